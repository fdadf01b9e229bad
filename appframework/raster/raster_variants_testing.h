#pragma once
// Test hooks of the triangle variants: the textured variants' blend over an ARGB8888 pixel, called directly, so
// that its fast path over opaque pixels and its divisions by reciprocal are checked against the division itself
// on every alpha and channel value; and the switch of the vector shading of whole runs.
#include <cstdint>

namespace Kite::testing {

// Source alpha a (0 to 255) and alpha-weighted channels r, g, b (0 to 255) over the pixel d.
std::uint32_t raster_blend_argb8888(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                    std::uint32_t d);

// Switches the shading of whole runs (on by default: texels fetched a run at a time, shaded four pixels at a time)
// off or on again, so that a test can compare it with the pixel-by-pixel loop.
void set_vector_runs(bool on);

} // namespace Kite::testing
