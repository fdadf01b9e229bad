#pragma once
// Whole-row conversion for the pair the per-pixel loop leaves slow: Rgb565 from the two 8888 layouts (screens and
// textures of 16 bits are filled from 32-bit pictures all the time).
//
// The per-pixel loop vectorises, but the compiler splits each pixel into three 16-bit channels with long shuffles
// before it rescales them. Here the channels stay inside their 32-bit pixel: red and blue share one 16-bit multiply
// (one in each half), green takes a multiply-high on its own byte, and one multiply-add puts the three fields in
// place. The rounding is exactly that of rescale<8, 5> and rescale<8, 6>; the static_asserts below and the tests
// check every channel value.
#include <cstdint>
#include <type_traits>

#include "imaging/pixel_format.h"

namespace oxlin::g::detail {

// The layouts whose colour is red in bits 16-23, green 8-15 and blue 0-7 of a 4-byte pixel.
template <class S>
inline constexpr bool rgb565_row_source = std::is_same_v<S, Rgba8888> || std::is_same_v<S, Rgbx8888>;

namespace rgb565_row {

// Red and blue: one 16-bit lane each, (v * mul + add) >> shift with the 8-to-5 constants.
using RedBlue = RescaleArithmetic<8, 5>;

// Green: its byte stays where it is (v << 8 in the low lane), `green_add` is added with unsigned saturation and
// the high half of the product with `green_mul` holds the 6-bit value in bits 5 to 10, already in place.
inline constexpr unsigned green_add = 512;
inline constexpr unsigned green_mul = 2024;

constexpr unsigned green_lane(unsigned v)
{
    const unsigned sum = (v << 8) + green_add;
    const unsigned saturated = sum > 0xFFFFu ? 0xFFFFu : sum;
    return ((saturated * green_mul) >> 16) & 0x07E0u;
}

constexpr bool lanes_match_rescale()
{
    for (unsigned v = 0; v < 256; ++v) {
        if (green_lane(v) != unsigned(rescale_channel(v, 8, 6)) << 5)
            return false;
        // Red and blue must stay inside their 16-bit lane.
        if (v * RedBlue::mul + RedBlue::add > 0xFFFFu ||
            (v * RedBlue::mul + RedBlue::add) >> RedBlue::shift != unsigned(rescale_channel(v, 8, 5)))
            return false;
    }
    return true;
}
static_assert(lanes_match_rescale());

} // namespace rgb565_row

// w pixels of Rgba8888 or Rgbx8888 at s converted to Rgb565 at d, exactly as store_converted<Rgb565, S> converts
// each one (the two layouts hold their colour alike, so one routine serves both). The two rows must not overlap.
void rgb565_from_8888_row(std::uint8_t* d, const std::uint8_t* s, int w);

} // namespace oxlin::g::detail
