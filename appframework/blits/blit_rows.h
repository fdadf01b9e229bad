#pragma once
// Whole-row forms of the software blits' per-pixel rules that the nearest stretch runs on every destination row.
//
// The vector forms give bit for bit the per-pixel result; the tests check both forms through
// blit_rows_testing.h.
#include <cstdint>

namespace Kite::blit {

// An opaque source pixel p over d: alpha 255 and weight 255, so (d + p * 255) >> 8 per channel. Each channel's sum
// is below 65536, so red and blue are worked in the two 16-bit halves of one word.
inline std::uint32_t stretch_opaque(std::uint32_t d, std::uint32_t p)
{
    const std::uint32_t rb = (((d & 0x00FF00FFu) + (p & 0x00FF00FFu) * 255u) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((d >> 8) & 0xFFu) + ((p >> 8) & 0xFFu) * 255u) >> 8;
    return 0xFF000000u | rb | (g << 8);
}

// stretch_opaque of each of w source pixels at p over the destination pixels at d. The rows must not overlap.
void stretch_opaque_row(std::uint32_t* d, const std::uint32_t* p, int w);

// Whether a stretch's source columns repeat every eight destination columns with one advance (a ratio of whole
// numbers over eight, as 5:8): column[j + 8] == column[j] + a for every j, and each column lies less than eight past
// the first of its eight. Such a row is gathered eight pixels at a time.
bool columns_repeat_by_eight(const int* column, int w);

// out[j] = source_row[column[j]] for the w columns of a row whose columns repeat by eight (above); the source row
// holds source_width pixels.
void gather_repeating_row(std::uint32_t* out, const std::uint32_t* source_row, int source_width, const int* column,
                          int w);

} // namespace Kite::blit
