/*
 * Blends one row of 8888 pixels onto an 8888 or 565 row, weighed either by each source pixel's
 * alpha or by one constant k. A row enters at the widest form available, and each form hands the
 * columns it cannot fill a vector with to the next narrower one: AVX2, then SSE2, then the plain
 * loop. All forms of a blend must therefore agree to the bit, or a pixel's colour would depend on
 * its column. The detail functions at the end are the entry points and go through the testing
 * wrappers.
 */
#include "imaging/blend_row.h"

#include <cstddef>

#include "imaging/blend_row_testing.h"
#include "imaging/copy_loop.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace oxlin::g {

// ---------------------------------------------------------------------------------------------------------------
// Plain forms: the per-pixel rules, from column `from` on (the vector forms finish their rows with them).

namespace {

// Alpha 255 is stored directly because weights are out of 256: mixing a source channel of 255 at
// weight 255 over 0 gives floor(65025 / 256) = 254, so opaque white would darken.
void over_8888_from(std::uint8_t* d, const std::uint8_t* s, int from, int w)
{
    for (int col = from; col < w; ++col) {
        std::uint8_t* dp = d + std::ptrdiff_t(col) * 4;
        const std::uint32_t sp = load_pixel<4>(s + std::ptrdiff_t(col) * 4);
        const unsigned a = sp >> 24;
        store_pixel<4>(dp, a == 255 ? sp : detail::mix<Rgba8888>(load_pixel<4>(dp), sp, a));
    }
}

// The source is narrowed to 565 before the mix, so the weights act on 5- and 6-bit fields. The
// vector form has to keep that order, as mixing at 8 bits first would round differently. Source
// columns are 4 bytes apart, destination columns 2.
void over_565_from(std::uint8_t* d, const std::uint8_t* s, int from, int w)
{
    for (int col = from; col < w; ++col) {
        std::uint8_t* dp = d + std::ptrdiff_t(col) * 2;
        const std::uint32_t sp = load_pixel<4>(s + std::ptrdiff_t(col) * 4);
        const unsigned a = sp >> 24;
        const std::uint32_t c = detail::convert_channels<Rgb565, Rgba8888>(sp);
        store_pixel<2>(dp, a == 255 ? c : detail::mix<Rgb565>(load_pixel<2>(dp), c, a));
    }
}

// No shortcut for any k here: the weighted sum runs at 0 and 255 too, and callers that want those
// cases treated apart handle them before the call.
void mix_8888_from(std::uint8_t* d, const std::uint8_t* s, int from, int w, unsigned k)
{
    for (int col = from; col < w; ++col) {
        std::uint8_t* dp = d + std::ptrdiff_t(col) * 4;
        store_pixel<4>(dp, detail::mix<Rgbx8888>(load_pixel<4>(dp), load_pixel<4>(s + std::ptrdiff_t(col) * 4), k));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// SSE2 forms

#if defined(__SSE2__)
#define OX_BLEND_ROW_SSE2 1

// Unaligned access, since a row may start at any address.
inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// floor(s ws / 256) + floor(d wd / 256) in each 16-bit lane.
inline __m128i mix_lanes(__m128i s, __m128i d, __m128i ws, __m128i wd)
{
    // The products fit 16 unsigned bits, as 255 x 256 is 65280, and the logical shift reads them
    // as unsigned. With weights that add up to 256 the sum stays within 255. Example: s 200 at 64
    // and d 100 at 192 give 50 + 75 = 125. Each half is floored on its own, so 255 mixed with 255
    // at 128 each gives 127 + 127 = 254.
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, ws), 8), _mm_srli_epi16(_mm_mullo_epi16(d, wd), 8));
}

// The 16-bit lane form of four 8888 pixels of s and d: two(s lanes, d lanes) on each pair of pixels, packed back.
template <class Two>
inline __m128i four_pixels(__m128i s, __m128i d, Two two)
{
    // Interleaving with zero widens bytes to lanes: the low unpack takes pixels 0 and 1, the high
    // one 2 and 3, and the pack restores that order. Its saturation changes nothing while the
    // lanes stay within 255.
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

// Two pixels of 8888 in 16-bit lanes (blue, green, red, byte 3 of each), weighed by their own alpha: the alpha
// repeated over the three colour lanes, 0 in the byte-3 lane so that the destination's byte stays.
inline __m128i over_two(__m128i s, __m128i d, __m128i colour_lanes, __m128i full)
{
    // 0xFF picks lane 3 for all four places, once for the low pixel and once for the high one. The
    // cleared byte-3 lane gives the destination weight 256, and d x 256 / 256 is d again.
    const __m128i a = _mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF), colour_lanes);
    return mix_lanes(s, d, a, _mm_sub_epi16(full, a));
}

void over_8888_sse2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    // The arguments run from the highest lane down, so the zeros fall on lanes 7 and 3, the byte-3
    // lanes of the two pixels.
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i alpha_bits = _mm_set1_epi32(int(0xFF000000u));
    int col = 0;
    // The bound keeps loads and stores inside the row; a row under 4 pixels skips the loop
    // altogether.
    for (; col + 4 <= w; col += 4) {
        const __m128i sv = load(s + std::ptrdiff_t(col) * 4);
        const __m128i dv = load(d + std::ptrdiff_t(col) * 4);
        const __m128i mixed =
            four_pixels(sv, dv, [&](__m128i sl, __m128i dl) { return over_two(sl, dl, colour_lanes, full); });
        // Alpha 255 stores the source pixel whole.
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(sv, alpha_bits), alpha_bits);
        // SSE2 has no blend instruction, so the choice is made with masks that are all ones or all
        // zeros for a whole pixel.
        store(d + std::ptrdiff_t(col) * 4, _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, mixed)));
    }
    // With w = 11 the loop covers columns 0 to 7 and this call 8 to 10.
    over_8888_from(d, s, col, w);
}

// Eight pixels' channel of 8888 (bits `shift` to `shift` + 7) in 16-bit lanes.
template <int Shift>
inline __m128i channel(__m128i low, __m128i high)
{
    // The pack saturates as signed, which leaves values up to 255 alone. Pixels of low land in the
    // lower four lanes, so column order is kept.
    const __m128i byte = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, Shift), byte),
                           _mm_and_si128(_mm_srli_epi32(high, Shift), byte));
}

// (v mul + add) >> shift in 16-bit lanes: the rounding rescale of 8-bit channels.
template <class A>
inline __m128i rescale_lanes(__m128i v)
{
    // Only the low 16 bits of the product are kept, so this is exact only while 255 x mul + add
    // stays below 65536.
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(short(A::mul))), _mm_set1_epi16(short(A::add))), int(A::shift));
}

// Eight 565 pixels fill one vector but need two vectors of source. Each colour field is worked in
// its own set of 16-bit lanes, then shifted back into place and joined.
void over_565_sse2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    using To5 = detail::RescaleArithmetic<8, 5>;
    using To6 = detail::RescaleArithmetic<8, 6>;
    const __m128i full = _mm_set1_epi16(256);
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i six = _mm_set1_epi16(0x3F);
    const __m128i opaque_alpha = _mm_set1_epi16(255);
    int col = 0;
    for (; col + 8 <= w; col += 8) {
        const __m128i s_low = load(s + std::ptrdiff_t(col) * 4);
        const __m128i s_high = load(s + std::ptrdiff_t(col) * 4 + 16);
        const __m128i dv = load(d + std::ptrdiff_t(col) * 2);
        const __m128i a = _mm_packs_epi32(_mm_srli_epi32(s_low, 24), _mm_srli_epi32(s_high, 24));
        const __m128i na = _mm_sub_epi16(full, a);
        const __m128i r = rescale_lanes<To5>(channel<16>(s_low, s_high));
        const __m128i g = rescale_lanes<To6>(channel<8>(s_low, s_high));
        const __m128i b = rescale_lanes<To5>(channel<0>(s_low, s_high));
        // Red needs no mask: the logical shift by 11 leaves just its five bits.
        const __m128i dr = _mm_srli_epi16(dv, 11);
        const __m128i dg = _mm_and_si128(_mm_srli_epi16(dv, 5), six);
        const __m128i db = _mm_and_si128(dv, five);
        // A mixed field never exceeds the larger of its inputs, 31 or 63 at most, so the fields
        // can be joined with OR without running into each other. Example: red 31 over 0 at alpha
        // 128 gives floor(3968 / 256) = 15.
        const __m128i mixed = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(mix_lanes(r, dr, a, na), 11), _mm_slli_epi16(mix_lanes(g, dg, a, na), 5)),
            mix_lanes(b, db, a, na));
        const __m128i converted = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
        // Compared per 16-bit lane, since here one lane is one destination pixel.
        const __m128i opaque = _mm_cmpeq_epi16(a, opaque_alpha);
        store(d + std::ptrdiff_t(col) * 2,
              _mm_or_si128(_mm_and_si128(opaque, converted), _mm_andnot_si128(opaque, mixed)));
    }
    over_565_from(d, s, col, w);
}

void mix_8888_sse2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k)
{
    const short kk = short(k);
    // Weight 0 in the byte-3 lanes makes wd 256 there, which keeps the destination's byte. k must
    // not exceed 256, or 256 - k would wrap round to a huge unsigned weight.
    const __m128i ws = _mm_set_epi16(0, kk, kk, kk, 0, kk, kk, kk);
    const __m128i wd = _mm_sub_epi16(_mm_set1_epi16(256), ws);
    int col = 0;
    for (; col + 4 <= w; col += 4) {
        const __m128i sv = load(s + std::ptrdiff_t(col) * 4);
        const __m128i dv = load(d + std::ptrdiff_t(col) * 4);
        store(d + std::ptrdiff_t(col) * 4,
              four_pixels(sv, dv, [&](__m128i sl, __m128i dl) { return mix_lanes(sl, dl, ws, wd); }));
    }
    mix_8888_from(d, s, col, w, k);
}

// ---------------------------------------------------------------------------------------------------------------
// AVX2 forms: the same lanes on eight pixels at a time, for processors that have AVX2 (chosen once at run time).
// The unpacks, shuffles and packs work within each 128-bit half, so every half holds four pixels exactly as the
// SSE2 forms do. Written without helpers taking callables: a lambda's body would not inherit the AVX2 target.

#if defined(__x86_64__) && defined(__GNUC__)
#define OX_BLEND_ROW_AVX2 1
// Lets single functions use AVX2 while the rest of the file is built for the baseline processor.
// Such a function may run only after have_avx2 has said yes.
#define OX_AVX2 __attribute__((target("avx2")))

OX_AVX2 inline __m256i load8(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
OX_AVX2 inline void store8(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

OX_AVX2 inline __m256i mix_lanes8(__m256i s, __m256i d, __m256i ws, __m256i wd)
{
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, ws), 8),
                            _mm256_srli_epi16(_mm256_mullo_epi16(d, wd), 8));
}

OX_AVX2 inline __m256i over_two8(__m256i s, __m256i d, __m256i colour_lanes, __m256i full)
{
    const __m256i a = _mm256_and_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF), colour_lanes);
    return mix_lanes8(s, d, a, _mm256_sub_epi16(full, a));
}

OX_AVX2 void over_8888_avx2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    // A widened pixel takes 64 bits, and the clear top 16 of them are its byte-3 lane.
    const __m256i colour_lanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i alpha_bits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int col = 0;
    for (; col + 8 <= w; col += 8) {
        const __m256i sv = load8(s + std::ptrdiff_t(col) * 4);
        const __m256i dv = load8(d + std::ptrdiff_t(col) * 4);
        const __m256i low =
            over_two8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), colour_lanes, full);
        const __m256i high =
            over_two8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), colour_lanes, full);
        // Alpha 255 stores the source pixel whole.
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha_bits), alpha_bits);
        // The low unpack holds pixels 0, 1, 4, 5 and the high one 2, 3, 6, 7; packing within
        // halves brings back 0 to 7 with no extra permute. The blend takes sv wherever the mask
        // byte's top bit is set.
        store8(d + std::ptrdiff_t(col) * 4, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), sv, opaque));
    }
    // Clean upper halves before SSE code runs again (the compiler leaves this out before a tail call).
    _mm256_zeroupper();
    // The pointers move on because the SSE2 form counts from column 0. With w = 15, 8 pixels are
    // done here, 4 there and 3 in the plain loop.
    over_8888_sse2(d + std::ptrdiff_t(col) * 4, s + std::ptrdiff_t(col) * 4, w - col);
}

OX_AVX2 void mix_8888_avx2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k)
{
    // k in the three colour lanes of each pixel, 0 in its byte-3 lane.
    const __m256i ws = _mm256_set1_epi64x(static_cast<long long>(0x0000000100010001ull * k));
    // For k = 64 a pixel's source weights are 64, 64, 64, 0 and its destination weights 192, 192,
    // 192, 256.
    const __m256i wd = _mm256_sub_epi16(_mm256_set1_epi16(256), ws);
    const __m256i zero = _mm256_setzero_si256();
    int col = 0;
    for (; col + 8 <= w; col += 8) {
        const __m256i sv = load8(s + std::ptrdiff_t(col) * 4);
        const __m256i dv = load8(d + std::ptrdiff_t(col) * 4);
        const __m256i low = mix_lanes8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), ws, wd);
        const __m256i high = mix_lanes8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), ws, wd);
        store8(d + std::ptrdiff_t(col) * 4, _mm256_packus_epi16(low, high));
    }
    _mm256_zeroupper();
    mix_8888_sse2(d + std::ptrdiff_t(col) * 4, s + std::ptrdiff_t(col) * 4, w - col, k);
}

bool have_avx2()
{
    // The processor is asked once, at the first call; later calls read the stored answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

#endif
#endif

} // namespace

// ---------------------------------------------------------------------------------------------------------------

namespace testing {

// Whole rows by the per-pixel rule, giving a reference to compare the vector forms with.
void over_8888_row_plain(std::uint8_t* d, const std::uint8_t* s, int w) { over_8888_from(d, s, 0, w); }
void over_565_row_plain(std::uint8_t* d, const std::uint8_t* s, int w) { over_565_from(d, s, 0, w); }
void mix_8888_row_plain(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { mix_8888_from(d, s, 0, w, k); }

#if defined(OX_BLEND_ROW_SSE2)
// Tells whether the build has SSE2 forms; it says nothing about AVX2 on the running processor.
bool have_vector_rows() { return true; }
void over_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w) { over_8888_sse2(d, s, w); }
void over_565_row_vector(std::uint8_t* d, const std::uint8_t* s, int w) { over_565_sse2(d, s, w); }
void mix_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { mix_8888_sse2(d, s, w, k); }
#if defined(OX_BLEND_ROW_AVX2)
void over_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    // This test at run time is what keeps AVX2 instructions off processors that lack them.
    if (have_avx2())
        over_8888_avx2(d, s, w);
    else
        over_8888_sse2(d, s, w);
}
void mix_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k)
{
    if (have_avx2())
        mix_8888_avx2(d, s, w, k);
    else
        mix_8888_sse2(d, s, w, k);
}
#else
void over_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w) { over_8888_row_vector(d, s, w); }
void mix_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { mix_8888_row_vector(d, s, w, k); }
#endif
#else
// Without SSE2 every name still exists and runs the plain loop, so callers need no conditions of
// their own.
bool have_vector_rows() { return false; }
void over_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w) { over_8888_from(d, s, 0, w); }
void mix_8888_row_avx2(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { mix_8888_from(d, s, 0, w, k); }
void over_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w) { over_8888_from(d, s, 0, w); }
void over_565_row_vector(std::uint8_t* d, const std::uint8_t* s, int w) { over_565_from(d, s, 0, w); }
void mix_8888_row_vector(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { mix_8888_from(d, s, 0, w, k); }
#endif

} // namespace testing

namespace detail {

void over_8888_row(std::uint8_t* d, const std::uint8_t* s, int w) { testing::over_8888_row_avx2(d, s, w); }
// The 565 blend has no AVX2 form, so it enters at the SSE2 level.
void over_565_row(std::uint8_t* d, const std::uint8_t* s, int w) { testing::over_565_row_vector(d, s, w); }
void mix_8888_row(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k) { testing::mix_8888_row_avx2(d, s, w, k); }

} // namespace detail

} // namespace oxlin::g
