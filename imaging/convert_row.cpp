#include "imaging/convert_row.h"

#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace oxlin::g::detail {

namespace {

using namespace rgb565_row;

// The pixels a vector loop leaves over, one at a time by the reference formula.
void rgb565_from_8888_tail(std::uint8_t* d, const std::uint8_t* s, int from, int w)
{
    for (int col = from; col < w; ++col)
        store_pixel<2>(d + std::ptrdiff_t(col) * 2,
                       convert_into<Rgb565, Rgba8888>(load_pixel<4>(s + std::ptrdiff_t(col) * 4), 0));
}

#if defined(__SSE2__)

// Per 32-bit pixel x, in 16-bit lanes (low, high):
//   rb = ((x & 0x00FF00FF) * 249 + 1014) >> 11            = (blue5, red5)
//   g  = mulhi(sat(x & 0x0000FF00 + (512, 0xFFFF)), (2024, 0xFFFF)) & (0x07E0, 0xFFF0)  = (green6 << 5, -16)
//   rb + g                                               = (blue5 | green6 << 5, red5 - 16)
//   multiply-add with (1, 2048)                          = the 565 value - 0x8000, a signed 16-bit number
// so the signed saturating pack keeps it whole, and flipping bit 15 afterwards gives the 565 value. The constant
// high lane of g (0xFFFF saturated, times 0xFFFF, high half 0xFFFE, masked to 0xFFF0) is what moves red down.
constexpr std::uint32_t rb_mask = 0x00FF00FFu;
constexpr std::uint32_t g_mask = 0x0000FF00u;
constexpr std::uint32_t g_add = 0xFFFF0000u | green_add;
constexpr std::uint32_t g_mul = 0xFFFF0000u | green_mul;
constexpr std::uint32_t g_keep = 0xFFF00000u | 0x07E0u;
constexpr std::uint32_t place = (2048u << 16) | 1u;
static_assert(((0xFFFFu * 0xFFFFu) >> 16 & 0xFFF0u) == 0x10000u - 16);

void rgb565_from_8888_sse2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    const __m128i rb_and = _mm_set1_epi32(int(rb_mask));
    // Kept opaque to the compiler, which would otherwise turn the multiply into four shifts and adds.
    __m128i rb_mul = _mm_set1_epi16(short(RedBlue::mul));
    __asm__("" : "+x"(rb_mul));
    const __m128i rb_add = _mm_set1_epi16(short(RedBlue::add));
    const __m128i g_and = _mm_set1_epi32(int(g_mask));
    const __m128i g_sum = _mm_set1_epi32(int(g_add));
    const __m128i g_times = _mm_set1_epi32(int(g_mul));
    const __m128i g_bits = _mm_set1_epi32(int(g_keep));
    const __m128i fields = _mm_set1_epi32(int(place));
    const __m128i flip = _mm_set1_epi16(short(0x8000));

    const auto four = [&](const std::uint8_t* p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(x, rb_and), rb_mul), rb_add),
                                          int(RedBlue::shift));
        const __m128i g =
            _mm_and_si128(_mm_mulhi_epu16(_mm_adds_epu16(_mm_and_si128(x, g_and), g_sum), g_times), g_bits);
        return _mm_madd_epi16(_mm_add_epi16(rb, g), fields);
    };
    int col = 0;
    for (; col + 8 <= w; col += 8) {
        const __m128i low = four(s + std::ptrdiff_t(col) * 4);
        const __m128i high = four(s + std::ptrdiff_t(col) * 4 + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + std::ptrdiff_t(col) * 2),
                         _mm_xor_si128(_mm_packs_epi32(low, high), flip));
    }
    rgb565_from_8888_tail(d, s, col, w);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define OX_RGB565_ROW_AVX2 1

// The same steps on 16 pixels at a time, for processors that have AVX2 (chosen once at run time).
__attribute__((target("avx2"))) __m256i rgb565_from_8888_avx2_eight(const std::uint8_t* p, __m256i rb_mul)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i rb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, _mm256_set1_epi32(int(rb_mask))), rb_mul),
                         _mm256_set1_epi16(short(RedBlue::add))),
        int(RedBlue::shift));
    const __m256i g =
        _mm256_and_si256(_mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_and_si256(x, _mm256_set1_epi32(int(g_mask))),
                                                              _mm256_set1_epi32(int(g_add))),
                                            _mm256_set1_epi32(int(g_mul))),
                         _mm256_set1_epi32(int(g_keep)));
    return _mm256_madd_epi16(_mm256_add_epi16(rb, g), _mm256_set1_epi32(int(place)));
}

__attribute__((target("avx2"))) void rgb565_from_8888_avx2(std::uint8_t* d, const std::uint8_t* s, int w)
{
    __m256i rb_mul = _mm256_set1_epi16(short(RedBlue::mul));
    __asm__("" : "+x"(rb_mul));
    const __m256i flip = _mm256_set1_epi16(short(0x8000));
    int col = 0;
    for (; col + 16 <= w; col += 16) {
        const __m256i low = rgb565_from_8888_avx2_eight(s + std::ptrdiff_t(col) * 4, rb_mul);
        const __m256i high = rgb565_from_8888_avx2_eight(s + std::ptrdiff_t(col) * 4 + 32, rb_mul);
        // The pack works within each 128-bit half; the permute puts the four groups of four back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + std::ptrdiff_t(col) * 2), _mm256_xor_si256(packed, flip));
    }
    // Clean upper halves before any SSE code runs again: left dirty, they slow every later SSE instruction of the
    // process (the compiler leaves this out here, as the call below is a tail call).
    _mm256_zeroupper();
    rgb565_from_8888_sse2(d + std::ptrdiff_t(col) * 2, s + std::ptrdiff_t(col) * 4, w - col);
}

#endif
#endif

} // namespace

void rgb565_from_8888_row(std::uint8_t* d, const std::uint8_t* s, int w)
{
#if defined(OX_RGB565_ROW_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        rgb565_from_8888_avx2(d, s, w);
    else
        rgb565_from_8888_sse2(d, s, w);
#elif defined(__SSE2__)
    rgb565_from_8888_sse2(d, s, w);
#else
    rgb565_from_8888_tail(d, s, 0, w);
#endif
}

} // namespace oxlin::g::detail
