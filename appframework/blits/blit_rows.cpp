/*
 * Blends whole rows of opaque pixels and picks source pixels by a column table, several at a time
 * where the build and processor allow. The blend works as a chain in which each form hands its
 * remainder to a narrower one: eight pixels with AVX2, four with SSE2, then single pixels. The
 * public blit functions forward to the testing ones, where the form is chosen, so tests and real
 * drawing share one selection. gather_repeating_row relies on its caller having got true from
 * columns_repeat_by_eight for the same table; it does not check again.
 */
#include "appframework/blits/blit_rows.h"

#include "appframework/blits/blit_rows_testing.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Kite {

namespace {

void stretch_opaque_from(std::uint32_t* d, const std::uint32_t* p, int from, int w)
{
    // Starting at from lets a vector loop hand over the pixels it could not fill a register with;
    // when from has reached w nothing is touched.
    for (int j = from; j < w; ++j)
        d[j] = blit::stretch_opaque(d[j], p[j]);
}

void gather_from(std::uint32_t* out, const std::uint32_t* source_row, const int* column, int from, int w)
{
    for (int j = from; j < w; ++j)
        out[j] = source_row[column[j]];
}

#if defined(__SSE2__)
#define OX_BLIT_ROWS_SSE2 1

// Each channel in a 16-bit lane: d + p x 255 is at most 65280.
void stretch_opaque_sse2(std::uint32_t* d, const std::uint32_t* p, int w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // White over black gives 0 + 65025, which shifts down to 254; white over white gives 65280,
    // which shifts to 255. Sums pass 32767, so the shift must be the logical one: an arithmetic
    // shift would take them for negative numbers.
    const auto half = [&](__m128i dv, __m128i pv) {
        return _mm_srli_epi16(_mm_add_epi16(dv, _mm_mullo_epi16(pv, weight)), 8);
    };
    int j = 0;
    for (; j + 4 <= w; j += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i low = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(pv, zero));
        const __m128i high = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(pv, zero));
        // No lane exceeds 255 after the shift, so the pack does not saturate. Alpha was blended
        // along with the colours, and the OR then forces it to 255 as the one-pixel rule does.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    stretch_opaque_from(d, p, j, w);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define OX_BLIT_ROWS_AVX2 1

// The same on eight pixels at a time, for processors that have AVX2 (chosen once at run time). The unpacks work
// within each 128-bit half, and so does the pack, which puts the pixels back in their order.
__attribute__((target("avx2"))) void stretch_opaque_avx2(std::uint32_t* d, const std::uint32_t* p, int w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weight = _mm256_set1_epi16(255);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int j = 0;
    for (; j + 8 <= w; j += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
        const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
        const __m256i low =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(dv, zero),
                                               _mm256_mullo_epi16(_mm256_unpacklo_epi8(pv, zero), weight)),
                              8);
        const __m256i high =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(dv, zero),
                                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(pv, zero), weight)),
                              8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_or_si256(_mm256_packus_epi16(low, high), opaque));
    }
    // Clean upper halves before SSE code runs again.
    _mm256_zeroupper();
    // At most seven pixels are left: a row of 15 goes as eight here, four in SSE2 and three one by
    // one.
    stretch_opaque_sse2(d + j, p + j, w - j);
}

// Eight source pixels loaded from the first column of each eight, put in their columns' places by one permutation;
// an eight whose load would pass the source row's end, and what follows it, pixel by pixel.
__attribute__((target("avx2"))) void gather_repeating_avx2(std::uint32_t* out, const std::uint32_t* source_row,
                                                           int source_width, const int* column, int w)
{
    // Reads eight column entries at once, so w must be at least 8. The offsets of the first eight
    // serve the later ones, which are the same columns moved on by a constant. At 5:8 the columns
    // 0 0 1 1 2 3 3 4 are the offsets, and the next eight starts at column 5.
    const __m256i offsets =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(column)), _mm256_set1_epi32(column[0]));
    int j = 0;
    // The load takes eight neighbouring pixels even if the last ones are not used. With 20 source
    // pixels at 5:8, the eights starting at columns 0, 5 and 10 are loaded; the one at 15 would
    // read up to pixel 22 and is left to gather_from.
    for (; j + 8 <= w && column[j] + 8 <= source_width; j += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source_row + column[j]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_permutevar8x32_epi32(pixels, offsets));
    }
    _mm256_zeroupper();
    gather_from(out, source_row, column, j, w);
}
#endif
#endif

} // namespace

namespace testing {

void stretch_opaque_row_plain(std::uint32_t* d, const std::uint32_t* p, int w) { stretch_opaque_from(d, p, 0, w); }

void stretch_opaque_row_sse2(std::uint32_t* d, const std::uint32_t* p, int w)
{
#if defined(OX_BLIT_ROWS_SSE2)
    stretch_opaque_sse2(d, p, w);
#else
    stretch_opaque_from(d, p, 0, w);
#endif
}

void stretch_opaque_row_vector(std::uint32_t* d, const std::uint32_t* p, int w)
{
#if defined(OX_BLIT_ROWS_AVX2)
    // The processor is asked on the first call only; later rows just read the stored answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        stretch_opaque_avx2(d, p, w);
    else
        stretch_opaque_sse2(d, p, w);
#elif defined(OX_BLIT_ROWS_SSE2)
    stretch_opaque_sse2(d, p, w);
#else
    stretch_opaque_from(d, p, 0, w);
#endif
}

void gather_repeating_row_plain(std::uint32_t* out, const std::uint32_t* source_row, int source_width,
                                const int* column, int w)
{
    (void)source_width;
    gather_from(out, source_row, column, 0, w);
}

void gather_repeating_row_vector(std::uint32_t* out, const std::uint32_t* source_row, int source_width,
                                 const int* column, int w)
{
#if defined(OX_BLIT_ROWS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // A shorter row would make the eight-entry load of the column table read past its end.
    if (avx2 && w >= 8) {
        gather_repeating_avx2(out, source_row, source_width, column, w);
        return;
    }
#endif
    gather_repeating_row_plain(out, source_row, source_width, column, w);
}

} // namespace testing

void blit::stretch_opaque_row(std::uint32_t* d, const std::uint32_t* p, int w)
{
    testing::stretch_opaque_row_vector(d, p, w);
}

bool blit::columns_repeat_by_eight(const int* column, int w)
{
    // Two full eights are needed before repetition can be shown, and column[8] below must exist.
    if (w < 16)
        return false;
    // The permutation looks at only the low three bits of an offset, so an offset of 8 would fetch
    // pixel 0. Halving, with columns 0 2 4 6 8, is refused here for that reason.
    for (int j = 1; j < 8; ++j)
        if (column[j] < column[0] || column[j] - column[0] >= 8)
            return false;
    const int advance = column[8] - column[0];
    // Compares each column with the one eight before it, an incomplete last eight included, so the
    // limit on offsets proved for the first eight carries over to the rest.
    for (int j = 8; j < w; ++j)
        if (column[j] != column[j - 8] + advance)
            return false;
    return true;
}

void blit::gather_repeating_row(std::uint32_t* out, const std::uint32_t* source_row, int source_width,
                                const int* column, int w)
{
    testing::gather_repeating_row_vector(out, source_row, source_width, column, w);
}

} // namespace Kite
