#pragma once
// Whole-row forms of the blends the per-pixel loops leave slow: per-pixel alpha over the two 8888 layouts and over
// Rgb565, and the constant-alpha mix of the 8888 layouts. Menus, fades and sprites run these on every frame.
//
// The per-pixel rules live in copy_loop.h and draw.cpp; these routines give bit for bit the same result. Each
// channel is a 16-bit lane: floor(s w / 256) + floor(d (256 - w) / 256) needs products up to 255 x 256, which
// still fits, so a lane never needs more. The X or alpha byte of the destination keeps its value by taking weight
// 0 from the source and 256 from the destination. The tests compare every routine, its vector form and its
// plain form, with the per-pixel rules.
#include <cstdint>

namespace oxlin::g::detail {

// w pixels of Rgba8888 at s drawn over Rgba8888 or Rgbx8888 at d: alpha 255 stores the source pixel whole, any
// other alpha a mixes the colour bytes by a and keeps the destination's byte 3. The rows must not overlap.
void over_8888_row(std::uint8_t* d, const std::uint8_t* s, int w);

// w pixels of Rgba8888 at s drawn over Rgb565 at d: the source colour rounded to 5, 6, 5 bits, stored at alpha 255,
// else each field mixed by the alpha. The rows must not overlap.
void over_565_row(std::uint8_t* d, const std::uint8_t* s, int w);

// w pixels of an 8888 layout at s mixed into an 8888 destination at d with weight k (0 to 256): each colour byte
// floor(s k / 256) + floor(d (256 - k) / 256), byte 3 of the destination kept. The rows must not overlap.
void mix_8888_row(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k);

} // namespace oxlin::g::detail
