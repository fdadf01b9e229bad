#pragma once
// Test hook of the triangle variants: the textured variants' blend over an ARGB8888 pixel, called directly, so
// that its fast path over opaque pixels and its divisions by reciprocal are checked against the division itself
// on every alpha and channel value.
#include <cstdint>

namespace Kite::testing {

// Source alpha a (0 to 255) and alpha-weighted channels r, g, b (0 to 255) over the pixel d.
std::uint32_t raster_blend_argb8888(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                    std::uint32_t d);

} // namespace Kite::testing
