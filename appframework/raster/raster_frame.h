#pragma once
// What every triangle variant shares: the frame (vertex ordering, edge set-up in 16.16 with 64-bit reciprocals,
// scan lines top to bottom and spans left to right) and texture sampling. A span policy names the interpolated
// fields and does the per-pixel work. Kept in a header so that tests can run the frame with a policy of their own
// and check sampling by itself.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "appframework/raster/raster_core.h"

namespace Kite::raster_detail {

using u32 = std::uint32_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// ---------------------------------------------------------------------------------------------------------------
// Fixed-point helpers. 32-bit sums wrap and 64-bit products keep their low 64 bits, as the edge stepping expects;
// both are done in unsigned types.

inline i32 add32(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline i64 mul64(i64 a, i64 b) { return static_cast<i64>(static_cast<u64>(a) * static_cast<u64>(b)); }
// 1/d in 32.32 for a 16.16 d (never 0 where used).
inline i64 recip(i64 d) { return (i64{1} << 48) / d; }
// Bits 32-63 and bits 16-47 of a 64-bit product.
inline i32 hi(i64 p) { return static_cast<i32>(p >> 32); }
inline i32 mid(i64 p) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(p >> 16))); }
// First row or column at or after a 16.16 position.
inline i32 ceil_int(i64 p) { return static_cast<i32>((p + 0xFFFF) >> 16); }

constexpr i32 RasterVertex::*vertex_fields[8] = {&RasterVertex::x, &RasterVertex::y, &RasterVertex::a,
                                                 &RasterVertex::r, &RasterVertex::g, &RasterVertex::b,
                                                 &RasterVertex::u, &RasterVertex::v};
constexpr int F_A = 2; // first colour field
constexpr int F_U = 6; // first texture field

// ---------------------------------------------------------------------------------------------------------------
// The frame shared by every variant. Span::first and Span::count name the interpolated fields (a contiguous run
// of vertex_fields); span(pixel, values) does one pixel. Pixels are visited top to bottom, left to right; top and
// left edges are inclusive, bottom and right edges exclusive.
// Long on purpose: the rasteriser's one frame, instantiated for every variant; its edge set-up and span loop
// share the edge steps, and the loop is the hottest code of the software path.
template <class Span>
void scan_triangle(const RasterVertex* v, void* destination, i32 pitch, const RasterClip* clip, const Span& given)
{
    // A copy of its own, which no pixel store can reach, so that the loop may keep it in registers.
    const Span span = given;
    using Pixel = typename Span::Pixel;
    constexpr int first_field = Span::first;
    constexpr int n = Span::count;

    const RasterVertex* t = &v[0];
    const RasterVertex* m = &v[1];
    const RasterVertex* b = &v[2];
    if (t->y > m->y)
        std::swap(t, m);
    if (m->y > b->y)
        std::swap(m, b);
    if (t->y > m->y)
        std::swap(t, m);

    const i32 first_row = ceil_int(t->y);
    const i32 mid_row = ceil_int(m->y);
    const i32 end_row = ceil_int(b->y);
    if (first_row == end_row)
        return;

    const i64 r_long = recip(i64{b->y} - t->y);
    const i32 sx = hi(mul64(i64{b->x} - t->x, r_long));
    const i64 my_ty = i64{m->y} - t->y;
    const i32 xm = add32(t->x, mid(mul64(sx, my_ty)));
    if (xm == m->x)
        return;
    const bool long_is_left = xm < m->x;
    const i64 r_w = recip(i64{m->x} - xm);

    i32 slope[n > 0 ? n : 1] = {};
    i32 grad[n > 0 ? n : 1] = {};
    i32 edge[n > 0 ? n : 1] = {};
    const i32 py = static_cast<i32>((i64{first_row} << 16) - t->y);
    for (int k = 0; k < n; ++k) {
        const auto f = vertex_fields[first_field + k];
        slope[k] = hi(mul64(i64{b->*f} - t->*f, r_long));
        const i64 diff = i64{m->*f} - t->*f - (mul64(slope[k], my_ty) >> 16);
        grad[k] = hi(mul64(diff, r_w));
        edge[k] = add32(t->*f, mid(mul64(slope[k], py)));
    }
    i32 x_long = add32(t->x, mid(mul64(sx, py)));

    const u32 pixel_size = sizeof(Pixel);
    const std::ptrdiff_t stride =
        static_cast<i32>((static_cast<u32>(pitch) / pixel_size) * pixel_size); // whole pixels only
    char* const base = static_cast<char*>(destination);

    i32 clip_left = INT32_MIN, clip_right = INT32_MAX, clip_top = INT32_MIN, clip_bottom = INT32_MAX;
    if (clip != nullptr) {
        clip_left = clip->left;
        clip_right = clip->right;
        clip_top = clip->top;
        clip_bottom = clip->bottom;
    }

    auto draw_rows = [&](i32 from, i32 to, i32 x_short, i32 short_slope) {
        for (i32 row = from; row < to; ++row) {
            if (row >= clip_top && row < clip_bottom) {
                const i32 left = long_is_left ? x_long : x_short;
                const i32 right = long_is_left ? x_short : x_long;
                i64 first = ceil_int(left);
                i64 end = ceil_int(right);
                // A safety net: only an edge whose slope 16.16 cannot hold reaches past the clip.
                if (first < clip_left)
                    first = clip_left;
                if (end > clip_right)
                    end = clip_right;
                if (end > first) {
                    // Pixel values are measured from the long edge.
                    const i64 px = (first << 16) - x_long;
                    i32 value[n > 0 ? n : 1] = {};
                    for (int k = 0; k < n; ++k)
                        value[k] = add32(edge[k], mid(mul64(grad[k], px)));
                    Pixel* p = reinterpret_cast<Pixel*>(base + static_cast<std::ptrdiff_t>(row) * stride) + first;
                    i64 c = end - first;
                    if constexpr (requires(u32 * s) { span.shade_run(p, s, 1); }) {
                        // A span that shades whole runs: the texels of up to 64 pixels are fetched first, then the
                        // run is shaded at once. Where the texels are the destination's own pixels, each must be
                        // read after the pixels before it are written: pixel by pixel, as below.
                        if (span.runs_allowed(p, c)) {
                            constexpr int run = 64;
                            u32 texels[run];
                            while (c > 0) {
                                const int m = c < run ? static_cast<int>(c) : run;
                                for (int q = 0; q < m; ++q) {
                                    texels[q] = span.sample(value);
                                    for (int k = 0; k < n; ++k)
                                        value[k] = add32(value[k], grad[k]);
                                }
                                span.shade_run(p, texels, m);
                                p += m;
                                c -= m;
                            }
                        }
                    }
                    for (; c > 0; --c, ++p) {
                        span(p, value);
                        for (int k = 0; k < n; ++k)
                            value[k] = add32(value[k], grad[k]);
                    }
                }
            }
            x_long = add32(x_long, sx);
            x_short = add32(x_short, short_slope);
            for (int k = 0; k < n; ++k)
                edge[k] = add32(edge[k], slope[k]);
        }
    };

    if (mid_row > first_row) {
        const i32 ss = hi(mul64(i64{m->x} - t->x, recip(my_ty)));
        draw_rows(first_row, mid_row, add32(t->x, mid(mul64(ss, py))), ss);
    }
    if (end_row > mid_row) {
        const i32 sl = hi(mul64(i64{b->x} - m->x, recip(i64{b->y} - m->y)));
        const i64 pm = (i64{mid_row} << 16) - m->y;
        draw_rows(mid_row, end_row, add32(m->x, mid(mul64(pm, sl))), sl);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Texture sampling. No coordinate is wrapped or clamped: the texel-count test alone keeps reads inside the array.

inline u32 texel_at(const RasterTexture& t, u32 index) { return index < t.texel_count ? t.texels[index] : 0; }

inline u32 sample_nearest(const RasterTexture& t, i32 u, i32 v)
{
    const u32 column = static_cast<u32>(u) >> 16;
    const u32 row = static_cast<u32>(v) >> 16;
    return texel_at(t, row * static_cast<u32>(t.width) + column);
}

// Bilinear sampling around the point half a texel up and left; the colour comes out weighted by the texels'
// alphas on a scale of 256, and the weights add up to just under one (65534 / 65536).
inline u32 sample_bilinear(const RasterTexture& t, i32 u, i32 v)
{
    const i32 us = static_cast<i32>(static_cast<u32>(u) - 0x8000u);
    const i32 vs = static_cast<i32>(static_cast<u32>(v) - 0x8000u);
    u32 bu = static_cast<u32>(us) & 0xFFFF0000u;
    if (us <= 0)
        bu -= 0x10000u;
    u32 bv = static_cast<u32>(vs) & 0xFFFF0000u;
    if (vs <= 0)
        bv -= 0x10000u;
    const i32 column = static_cast<i32>(bu) >> 16;
    const i32 row = static_cast<i32>(bv) >> 16;
    const u32 w = static_cast<u32>(t.width);
    const u32 i = static_cast<u32>(row) * w + static_cast<u32>(column);
    const u32 t00 = texel_at(t, i);
    const u32 t01 = texel_at(t, i + 1);
    const u32 t10 = texel_at(t, i + w);
    const u32 t11 = texel_at(t, i + w + 1);

    const u32 fu = (static_cast<u32>(us) & 0xFFFE) + 1;
    const u32 fv = (static_cast<u32>(vs) & 0xFFFE) + 1;
    const u32 k00 = ((((65536 - fu) * (65536 - fv)) >> 16) * (t00 >> 24)) >> 16;
    const u32 k01 = (((fu * (65536 - fv)) >> 16) * (t01 >> 24)) >> 16;
    const u32 k10 = ((((65536 - fu) * fv) >> 16) * (t10 >> 24)) >> 16;
    const u32 k11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;
    auto channel = [&](int shift) {
        return ((((t00 >> shift) & 0xFF) * k00 + ((t01 >> shift) & 0xFF) * k01 + ((t10 >> shift) & 0xFF) * k10 +
                 ((t11 >> shift) & 0xFF) * k11) >>
                8);
    };
    return (k00 + k01 + k10 + k11) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

} // namespace Kite::raster_detail
