#pragma once
// The fixed-point tables that turn decoded VP8 pictures (Y'CbCr 4:2:0, studio range) into 32-bit image pixels,
// built once per process. The luma scaling is folded into the clamp table, so a pixel costs table look-ups,
// additions and shifts only. The converters themselves are VP8VideoImage::copy_to_texture and
// copy_to_texture_alpha_mode.
#include <cstdint>

namespace Kite {

struct VP8ColourTables {
    std::int16_t red_from_v[256];
    std::int32_t green_from_u[256];
    std::int32_t green_from_v[256];
    std::int16_t blue_from_u[256];
    // Indexed by k + clamp_offset for k = -227..481.
    std::uint8_t clamp[709];
    static constexpr int clamp_offset = 227;
};

// Builds the tables on the first call.
const VP8ColourTables& vp8_colour_tables();

} // namespace Kite
