// The scan converters of the triangle table. Every variant is one instantiation of the frame of raster_frame.h
// with a span policy that names the interpolants it carries and does the per-pixel work, so that each combination
// of destination format and features gets a loop without feature tests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "appframework/raster/raster_core.h"
#include "appframework/raster/raster_frame.h"
#include "appframework/raster/raster_variants_testing.h"

namespace Kite {

TriangleVariant triangle_rasterisers[TRIANGLE_VARIANT_COUNT] = {};
TriangleVariant additive_triangle_rasterisers[TRIANGLE_VARIANT_COUNT] = {};

namespace {

using namespace raster_detail;

// ---------------------------------------------------------------------------------------------------------------
// Destination formats: the opaque store of an 8-bit colour and the blend of a weighted source over a pixel that
// the textured variants share.

u32 saturate(u32 channel) { return channel > 255 ? 255u : channel; }

// floor(n / h) for h from 1 to 256 as (n x reciprocal[h]) >> 32, with reciprocal[h] = floor(2^32 / h) + 1: one
// multiply in place of a division, which costs several times more and would be taken three times a pixel.
// Writing reciprocal[h] h = 2^32 + e (1 <= e <= h), the estimate exceeds n / h by n e / (h 2^32), which stays below
// the distance 1 / h to the next whole quotient while n e < 2^32: every n below 2^24 is exact, and the blend's
// dividends stay below 2^17 (its channels are at most 255).
constexpr std::array<std::uint64_t, 257> make_reciprocals()
{
    std::array<std::uint64_t, 257> r{};
    for (std::uint64_t h = 1; h <= 256; ++h)
        r[h] = (std::uint64_t(1) << 32) / h + 1;
    return r;
}
constexpr std::array<std::uint64_t, 257> reciprocal = make_reciprocals();
constexpr std::uint64_t exact_below = std::uint64_t(1) << 24;

constexpr bool reciprocals_are_exact()
{
    for (std::uint64_t h = 1; h <= 256; ++h)
        if ((exact_below - 1) * (reciprocal[h] * h - (std::uint64_t(1) << 32)) >= (std::uint64_t(1) << 32))
            return false;
    return true;
}
static_assert(reciprocals_are_exact());

struct Argb8888 {
    using Pixel = u32;
    static Pixel store(u32 r, u32 g, u32 b) { return 0xFF000000u | r << 16 | g << 8 | b; }
    // Porter-Duff over on alpha-weighted values, divided back by the new alpha, which is stored minus one.
    // Inlined into every span: a call per pixel costs as much as the blend's own arithmetic.
    [[gnu::always_inline]] static Pixel blend(u32 a, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        const u32 da = d >> 24;
        const u32 ia = 256 - a;
        const u32 h = 256 - (((256 - da) * ia) >> 8);
        if (h == 0)
            return 0;
        if (h == 256)
            return blend_full(da, ia, sr, sg, sb, d);
        const std::uint64_t inverse = reciprocal[h];
        auto channel = [&](u32 dc, u32 s) {
            const std::uint64_t n = (((dc * da) >> 8) * ia + s * 256);
            const u32 q = static_cast<u32>((n * inverse) >> 32);
            return q > 255 ? 255u : q;
        };
        return (h - 1) << 24 | channel((d >> 16) & 0xFF, sr) << 16 | channel((d >> 8) & 0xFF, sg) << 8 |
               channel(d & 0xFF, sb);
    }
    // The blend where the new alpha h comes out 256 (an opaque destination under any source alpha but 0, the
    // usual case of a frame, and nearly opaque ones under strong sources): the division is a shift, and each
    // channel is min(255, (((dc da) >> 8) ia) >> 8 + s). Red and blue are worked in the two 16-bit halves of one
    // word, green on its own: every product stays below 65536 in its lane, and a sum of at most 254 + 255 shows an
    // overflow in its bit 8.
    [[gnu::always_inline]] static Pixel blend_full(u32 da, u32 ia, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        const u32 rb = (((((d & 0xFF00FFu) * da) >> 8) & 0xFF00FFu) * ia >> 8 & 0xFF00FFu) + (sr << 16 | sb);
        const u32 g = (((((d & 0xFF00u) * da) >> 8) & 0xFF00u) * ia >> 8 & 0xFF00u) + (sg << 8);
        const u32 rb_over = rb & 0x01000100u;
        const u32 g_over = g & 0x00010000u;
        return 0xFF000000u | ((rb | (rb_over - (rb_over >> 8))) & 0xFF00FFu) |
               ((g | (g_over - (g_over >> 8))) & 0xFF00u);
    }
    // The device's additive blend, SRCALPHA / ONE on colour and alpha alike: the weighted source added to each
    // channel, saturating, and the alpha grown by alpha times alpha.
    static Pixel add(u32 a, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        return saturate((d >> 24) + a * a / 255) << 24 | saturate(((d >> 16) & 0xFF) + sr) << 16 |
               saturate(((d >> 8) & 0xFF) + sg) << 8 | saturate((d & 0xFF) + sb);
    }
};

// Same pixels as ARGB8888, but the top byte carries nothing: it is never read and always written as 0xFF.
struct Rgb888 {
    using Pixel = u32;
    static Pixel store(u32 r, u32 g, u32 b) { return Argb8888::store(r, g, b); }
    static Pixel blend(u32 a, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        const u32 k = 255 - a;
        const u32 dest = ((((d & 0xFF00FF) * k) >> 8) & 0xFF00FF) | ((((d & 0xFF00) * k) >> 8) & 0xFF00);
        return 0xFF000000u | (dest + (sr << 16 | sg << 8 | sb));
    }
    static Pixel add(u32 a, u32 sr, u32 sg, u32 sb, Pixel d) { return 0xFF000000u | Argb8888::add(a, sr, sg, sb, d); }
};

template <u32 RedShift, u32 GreenMask, u32 RedBlueMask, int GreenBits>
struct Packed16 {
    using Pixel = std::uint16_t;
    // Truncating pack: each field keeps the top bits of its channel.
    static Pixel store(u32 r, u32 g, u32 b)
    {
        return static_cast<Pixel>((r >> 3) << RedShift | (g >> (8 - GreenBits)) << 5 | b >> 3);
    }
    // The destination's fields scaled by a 5-bit weight plus the packed source; no field can reach its maximum,
    // so the sum never carries. Bit 15 of RGB555 is dropped.
    static Pixel scale(Pixel d, u32 k)
    {
        return static_cast<Pixel>(((((d & GreenMask) * k) >> 5) & GreenMask) |
                                  ((((d & RedBlueMask) * k) >> 5) & RedBlueMask));
    }
    static Pixel blend(u32 a, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        return static_cast<Pixel>(scale(d, (255 - a) >> 3) + store(sr, sg, sb));
    }
    // Each field widened to 8 bits (its top bits repeated below), the source added, saturating, packed again.
    static Pixel add(u32, u32 sr, u32 sg, u32 sb, Pixel d)
    {
        const u32 r5 = (d >> RedShift) & 0x1F;
        const u32 gn = (d >> 5) & ((1u << GreenBits) - 1);
        const u32 b5 = d & 0x1F;
        const u32 r = r5 << 3 | r5 >> 2;
        const u32 g = gn << (8 - GreenBits) | gn >> (2 * GreenBits - 8);
        const u32 b = b5 << 3 | b5 >> 2;
        return store(saturate(r + sr), saturate(g + sg), saturate(b + sb));
    }
};
using Rgb565 = Packed16<11, 0x7E0, 0xF81F, 6>;
using Rgb555 = Packed16<10, 0x3E0, 0x7C1F, 5>;

template <int Bits>
struct FormatOf;
template <>
struct FormatOf<TRI_FORMAT_ARGB8888> {
    using type = Argb8888;
};
template <>
struct FormatOf<TRI_FORMAT_RGB888> {
    using type = Rgb888;
};
template <>
struct FormatOf<TRI_FORMAT_RGB565> {
    using type = Rgb565;
};
template <>
struct FormatOf<TRI_FORMAT_RGB555> {
    using type = Rgb555;
};

// ---------------------------------------------------------------------------------------------------------------
// Untextured vertex-coloured pixels. Their own blends keep fraction bits of the interpolated channels, so they do
// not share the textured blends above.

// Interpolated channels are clamped to 0 .. 255.99: a value that the fixed-point stepping pushed a hair below zero
// would otherwise read as an opaque, saturated pixel.
u32 clamp_value(i32 v) { return v < 0 ? 0u : (v > 0xFFFFFF ? 0xFFFFFFu : static_cast<u32>(v)); }

template <class Fmt>
struct UntexturedPixel;

template <>
struct UntexturedPixel<Argb8888> {
    static u32 store(u32 r, u32 g, u32 b) { return 0xFF000000u | (r & 0xFF0000) | ((g >> 8) & 0xFF00) | (b >> 16); }
    static u32 blend(u32 as, u32 r, u32 g, u32 b, u32 d)
    {
        const u32 ad = d >> 24;
        const u32 ia = 256 - as;
        const u32 ao = 256 - (((256 - ad) * ia) >> 8);
        const u32 nr = ((((((d >> 16) & 0xFF) * ad) >> 8) * ia) << 16) + ((as * r) & 0xFF000000u);
        const u32 ng = ((((((d >> 8) & 0xFF) * ad) >> 8) * ia) << 8) + ((as * (g >> 8)) & 0xFF0000u);
        const u32 nb = ((((d & 0xFF) * ad) >> 8) * ia) + ((as * (b >> 16)) & 0xFF00u);
        return (ao - 1) << 24 | ((nr / ao) & 0xFF0000) | ((ng / ao) & 0xFF00) | ((nb / ao) & 0xFF);
    }
};

template <>
struct UntexturedPixel<Rgb888> {
    static u32 store(u32 r, u32 g, u32 b) { return UntexturedPixel<Argb8888>::store(r, g, b); }
    static u32 blend(u32 as, u32 r, u32 g, u32 b, u32 d)
    {
        const u32 w = 255 - as;
        const u32 dest = ((((d & 0xFF00FF) * w) >> 8) & 0xFF00FF) | ((((d & 0xFF00) * w) >> 8) & 0xFF00);
        const u32 src =
            (((((r & 0xFF0000) | (b >> 16)) * as) >> 8) & 0xFF00FF) | ((((g & 0xFF0000) * as) >> 16) & 0xFF00);
        return 0xFF000000u | (dest + src);
    }
};

template <u32 RedShift, u32 GreenMask, u32 RedBlueMask, int GreenBits>
struct UntexturedPixel<Packed16<RedShift, GreenMask, RedBlueMask, GreenBits>> {
    using Fmt = Packed16<RedShift, GreenMask, RedBlueMask, GreenBits>;
    static std::uint16_t store(u32 r, u32 g, u32 b) { return Fmt::store(r >> 16, g >> 16, b >> 16); }
    static std::uint16_t blend(u32 as, u32 r, u32 g, u32 b, std::uint16_t d)
    {
        const u32 t = ((((r & 0xFF0000) | (b >> 16)) * as) >> 8) & 0xFF00FF;
        const u32 q = (g & 0xFF0000) * as;
        // The weighted red sits in bits 16-23 of t and its top five bits move to the red field; green is
        // weighted and packed at once.
        const u32 src =
            ((t >> (19 - RedShift)) & (0x1Fu << RedShift)) | ((q >> (27 - GreenBits)) & GreenMask) | ((t >> 3) & 0x1F);
        return static_cast<std::uint16_t>(Fmt::scale(d, (255 - as) >> 3) + src);
    }
};

template <class Fmt, bool Modulate, bool Additive>
struct UntexturedSpan {
    using Pixel = typename Fmt::Pixel;
    static constexpr int first = F_A;
    static constexpr int count = 4;
    static constexpr bool modulate_vertices = Modulate;
    const RasterTexture* texture;
    const RasterColor* color;

    void operator()(Pixel* p, const i32* value) const
    {
        const u32 a = clamp_value(value[0]);
        const u32 r = clamp_value(value[1]);
        const u32 g = clamp_value(value[2]);
        const u32 b = clamp_value(value[3]);
        if constexpr (Additive) {
            const u32 w = a >> 16;
            if (w != 0)
                *p = Fmt::add(w, (r >> 16) * w / 255, (g >> 16) * w / 255, (b >> 16) * w / 255, *p);
            return;
        }
        if (a > 0xF00000) {
            *p = UntexturedPixel<Fmt>::store(r, g, b);
        } else if (a > 0x80000) {
            *p = UntexturedPixel<Fmt>::blend(a >> 16, r, g, b, *p);
        }
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Textured pixels. The four families differ in where the blend alpha comes from and whether a low sample alpha
// leaves the pixel alone:
//   plain    - no alpha; without the drawing colour the sample is stored, with it the drawing alpha blends;
//   alpha    - the sample's alpha blends, and a sample alpha of 8 or less leaves the pixel alone;
//   vertex   - the interpolated vertex alpha blends and every pixel is written;
//   vertex_alpha - sample alpha times vertex alpha blends, with the coverage test of `alpha`.
// After that they share one path: opaque store from 240 up, otherwise the source (weighted by the alpha unless
// bilinear sampling weighted it already) is blended by the destination format.

enum class Family { plain, alpha, vertex, vertex_alpha };

// Off only in tests, which compare the runs with the pixel-by-pixel loop.
bool vector_runs = true;

// A run of m texels' alpha over ARGB8888 pixels: left alone at alpha 8 or less, stored from 240 up, else the
// channels weighted by the alpha (c a) >> 8 and blended. Four pixels at a time in 16-bit lanes where every blended
// pixel among them has a new alpha of 256, the frame's usual case (its division is then a shift, and the sum's
// clamp to 255 is the saturating pack); any other group goes to `one`, the per-pixel rule.
template <class One>
void shade_alpha_run(u32* p, const u32* texels, int m, One one)
{
    int q = 0;
#if defined(__SSE2__)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(256);
        const __m128i low_alpha = _mm_set1_epi16(9);
        const __m128i high_alpha = _mm_set1_epi16(239);
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        // Alpha of each pixel over its four lanes.
        const auto spread = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); };
        for (; q + 4 <= m; q += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + q));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q));
            const auto half = [&](__m128i s, __m128i d, __m128i& blended, __m128i& kept, __m128i& stored,
                                  __m128i& whole) {
                const __m128i a = spread(s);
                const __m128i da = spread(d);
                const __m128i ia = _mm_sub_epi16(full, a);
                kept = _mm_cmplt_epi16(a, low_alpha);
                stored = _mm_cmpgt_epi16(a, high_alpha);
                // (256 - da) ia >> 8 is 0 exactly when the new alpha is 256; it fits 16 bits for alpha above 8.
                whole = _mm_cmpeq_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, da), ia), 8), zero);
                const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(s, a), 8);
                const __m128i under = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, da), 8), ia), 8);
                blended = _mm_add_epi16(under, weighted);
            };
            __m128i b_lo, k_lo, s_lo, w_lo, b_hi, k_hi, s_hi, w_hi;
            half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), b_lo, k_lo, s_lo, w_lo);
            half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), b_hi, k_hi, s_hi, w_hi);
            const __m128i kept = _mm_packs_epi16(k_lo, k_hi);
            const __m128i stored = _mm_packs_epi16(s_lo, s_hi);
            const __m128i whole = _mm_packs_epi16(w_lo, w_hi);
            // Every pixel that blends must have the new alpha 256; else the group goes pixel by pixel.
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(kept, stored), whole)) != 0xFFFF) {
                for (int k = 0; k < 4; ++k)
                    one(p + q + k, texels[q + k]);
                continue;
            }
            const __m128i blended = _mm_or_si128(_mm_packus_epi16(b_lo, b_hi), opaque);
            const __m128i stores = _mm_or_si128(sv, opaque);
            const __m128i out = _mm_or_si128(
                _mm_and_si128(kept, dv),
                _mm_andnot_si128(kept, _mm_or_si128(_mm_and_si128(stored, stores), _mm_andnot_si128(stored, blended))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + q), out);
        }
    }
#endif
    for (; q < m; ++q)
        one(p + q, texels[q]);
}

// Whole part of an interpolated vertex channel, clamped to 0 .. 255 (see clamp_value).
u32 vertex_factor(i32 v) { return v < 0 ? 0u : (v > 0xFFFFFF ? 255u : static_cast<u32>(v) >> 16); }

template <class Fmt, Family F, bool Modulate, bool Bilinear, bool Additive>
struct TexturedSpan {
    using Pixel = typename Fmt::Pixel;
    static constexpr bool vertex = F == Family::vertex || F == Family::vertex_alpha;
    static constexpr int first = vertex ? F_A : F_U;
    static constexpr int count = vertex ? 6 : 2;
    // The vertex-coloured families take the drawing colour once per triangle, through their vertex colours.
    static constexpr bool modulate_vertices = vertex && Modulate;
    // Copies, not pointers: a pixel store could change an integer behind a pointer as far as the compiler knows,
    // and every pixel would then read the texture's sizes and the colour again.
    RasterTexture texture_copy;
    RasterColor color_copy;
    const RasterTexture* texture = &texture_copy;
    const RasterColor* color = &color_copy;

    TexturedSpan(const RasterTexture* t, const RasterColor* c)
        : texture_copy(t != nullptr ? *t : RasterTexture{}), color_copy(c != nullptr ? *c : RasterColor{})
    {
    }
    TexturedSpan(const TexturedSpan& other) : texture_copy(other.texture_copy), color_copy(other.color_copy) {}
    TexturedSpan& operator=(const TexturedSpan&) = delete;

    // The texel at the pixel's texture position.
    u32 sample(const i32* value) const
    {
        const i32 u = value[count - 2];
        const i32 v = value[count - 1];
        return Bilinear ? sample_bilinear(*texture, u, v) : sample_nearest(*texture, u, v);
    }

    // Whether the pixels p to p + n may be shaded as runs: not when they share memory with the texels (nor when a
    // test has switched runs off).
    bool runs_allowed(const Pixel* p, std::ptrdiff_t n) const
    {
        const auto first = reinterpret_cast<std::uintptr_t>(p);
        const auto texels = reinterpret_cast<std::uintptr_t>(texture->texels);
        return vector_runs && !(first < texels + std::uintptr_t(texture->texel_count) * sizeof(u32) &&
                                texels < first + std::uintptr_t(n) * sizeof(Pixel));
    }

    // The texture's alpha over ARGB8888 without a drawing colour, the common sprite, shades whole runs: see
    // shade_alpha_run.
    void shade_run(Pixel* p, const u32* texels, int m) const
        requires(std::is_same_v<Fmt, Argb8888>&& F == Family::alpha && !Modulate && !Bilinear && !Additive)
    {
        shade_alpha_run(p, texels, m, [this](Pixel* q, u32 s) { shade(q, s, nullptr); });
    }

    void operator()(Pixel* p, const i32* value) const { shade(p, sample(value), value); }

    // The pixel at p from its texel s.
    void shade(Pixel* p, u32 s, const i32* value) const
    {
        const u32 sa = s >> 24;
        u32 r = (s >> 16) & 0xFF;
        u32 g = (s >> 8) & 0xFF;
        u32 b = s & 0xFF;
        u32 a = 0;

        if constexpr (F == Family::alpha || F == Family::vertex_alpha) {
            if (sa <= 8)
                return;
        }
        if constexpr (F == Family::plain) {
            if constexpr (!Modulate) {
                if constexpr (Additive) {
                    *p = Fmt::add(255, r, g, b, *p);
                } else {
                    *p = Fmt::store(r, g, b);
                }
                return;
            } else {
                r = (r * static_cast<u32>(color->r)) >> 8;
                g = (g * static_cast<u32>(color->g)) >> 8;
                b = (b * static_cast<u32>(color->b)) >> 8;
                const u32 ca = static_cast<u32>(color->a);
                if constexpr (Bilinear) {
                    r = (r * ca) >> 8;
                    g = (g * ca) >> 8;
                    b = (b * ca) >> 8;
                }
                a = (ca * 255) >> 8;
            }
        } else if constexpr (F == Family::alpha) {
            if constexpr (Modulate) {
                const u32 ca = static_cast<u32>(color->a);
                a = (sa * ca) >> 8;
                r = (r * static_cast<u32>(color->r)) >> 8;
                g = (g * static_cast<u32>(color->g)) >> 8;
                b = (b * static_cast<u32>(color->b)) >> 8;
                if constexpr (Bilinear) {
                    r = (r * ca) >> 8;
                    g = (g * ca) >> 8;
                    b = (b * ca) >> 8;
                }
            } else {
                a = sa;
            }
        } else {
            const u32 va = vertex_factor(value[0]);
            r = ((r * vertex_factor(value[1])) >> 8) & 0xFF;
            g = ((g * vertex_factor(value[2])) >> 8) & 0xFF;
            b = ((b * vertex_factor(value[3])) >> 8) & 0xFF;
            if constexpr (Bilinear) {
                r = ((r * va) >> 8) & 0xFF;
                g = ((g * va) >> 8) & 0xFF;
                b = ((b * va) >> 8) & 0xFF;
            }
            if constexpr (F == Family::vertex)
                a = (va * 255) >> 8;
            else
                a = (sa * va) >> 8;
        }

        if constexpr (Additive) {
            // Bilinear samples come weighted by their alphas already; the others are weighted here, exactly.
            if constexpr (!Bilinear) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            *p = Fmt::add(a, r, g, b, *p);
            return;
        }
        if (a >= 240) {
            *p = Fmt::store(r, g, b);
            return;
        }
        if constexpr (!Bilinear) {
            r = (r * a) >> 8;
            g = (g * a) >> 8;
            b = (b * a) >> 8;
        }
        *p = Fmt::blend(a, r, g, b, *p);
    }
};

// ---------------------------------------------------------------------------------------------------------------
// A variant: the drawing colour applied to copies of the vertex colours where the span asks for it, then the frame.

template <class Span>
void run_variant(const RasterVertex* vertices, void* destination, i32 pitch, const RasterTexture* texture,
                 const RasterColor* color, const RasterClip* clip)
{
    const Span span{texture, color};
    if constexpr (Span::modulate_vertices) {
        RasterVertex own[3] = {vertices[0], vertices[1], vertices[2]};
        const u32 ca = static_cast<u32>(color->a), cr = static_cast<u32>(color->r);
        const u32 cg = static_cast<u32>(color->g), cb = static_cast<u32>(color->b);
        for (RasterVertex& w : own) {
            w.a = static_cast<i32>((static_cast<u32>(w.a) * ca) >> 8);
            w.r = static_cast<i32>((static_cast<u32>(w.r) * cr) >> 8);
            w.g = static_cast<i32>((static_cast<u32>(w.g) * cg) >> 8);
            w.b = static_cast<i32>((static_cast<u32>(w.b) * cb) >> 8);
        }
        scan_triangle(own, destination, pitch, clip, span);
    } else {
        scan_triangle(vertices, destination, pitch, clip, span);
    }
}

void empty_variant(const RasterVertex*, void*, i32, const RasterTexture*, const RasterColor*, const RasterClip*) {}

template <int Index, bool Additive>
constexpr TriangleVariant variant_for()
{
    constexpr int format = Index & 0x60;
    constexpr int i = Index & 0x1F;
    constexpr bool modulate = (i & TRI_MODULATE) != 0;
    constexpr bool bilinear = (i & TRI_BILINEAR) != 0;
    if constexpr ((i & TRI_TEXTURED) == 0) {
        if constexpr ((i & TRI_VERTEX_COLORS) == 0)
            return &empty_variant;
        else
            return &run_variant<UntexturedSpan<typename FormatOf<format>::type, modulate, Additive>>;
    } else {
        constexpr bool alpha = (i & TRI_ALPHA) != 0;
        constexpr bool vertex = (i & TRI_VERTEX_COLORS) != 0;
        constexpr Family family =
            alpha ? (vertex ? Family::vertex_alpha : Family::alpha) : (vertex ? Family::vertex : Family::plain);
        // The plain stores write the same 32-bit pixels for both formats: one variant serves both.
        // Added pixels keep the format's own alpha, so they are never shared.
        constexpr bool shared = !Additive && format == TRI_FORMAT_RGB888 && family == Family::plain && !modulate;
        using Fmt = typename FormatOf<shared ? TRI_FORMAT_ARGB8888 : format>::type;
        return &run_variant<TexturedSpan<Fmt, family, modulate, bilinear, Additive>>;
    }
}

template <bool Additive, std::size_t... I>
constexpr std::array<TriangleVariant, TRIANGLE_VARIANT_COUNT> make_table(std::index_sequence<I...>)
{
    return {variant_for<static_cast<int>(I), Additive>()...};
}

constexpr std::array<TriangleVariant, TRIANGLE_VARIANT_COUNT> variant_table =
    make_table<false>(std::make_index_sequence<TRIANGLE_VARIANT_COUNT>{});
constexpr std::array<TriangleVariant, TRIANGLE_VARIANT_COUNT> additive_variant_table =
    make_table<true>(std::make_index_sequence<TRIANGLE_VARIANT_COUNT>{});

} // namespace

void init_triangle_rasterisers()
{
    for (int i = 0; i < TRIANGLE_VARIANT_COUNT; ++i) {
        triangle_rasterisers[i] = variant_table[static_cast<std::size_t>(i)];
        additive_triangle_rasterisers[i] = additive_variant_table[static_cast<std::size_t>(i)];
    }
}

std::uint32_t testing::raster_blend_argb8888(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                             std::uint32_t d)
{
    return Argb8888::blend(a, r, g, b, d);
}

void testing::set_vector_runs(bool on) { vector_runs = on; }

TriangleVariant triangle_variant(int index)
{
    if (index < 0 || index >= TRIANGLE_VARIANT_COUNT)
        return nullptr;
    return variant_table[static_cast<std::size_t>(index)];
}

} // namespace Kite
