#pragma once
// The inside of the software triangle rasteriser. A strip is clipped in floating point, converted to 16.16 fixed
// point, cut into fans and every fan triangle is handed to one scan converter out of a table of 128, chosen once
// per call by the destination format and five feature bits, so that no inner loop ever tests a feature.
#include <cstdint>

#include "appframework/raster/raster_entry.h"

namespace Kite {

// A vertex in 16.16 fixed point as the scan converters see it: colours are channel << 16, u and v are in texels.
struct RasterVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t a = 0;
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
    std::int32_t u = 0;
    std::int32_t v = 0;
};

// The texture a variant samples: width x height texels row after row (0xAARRGGBB, not premultiplied).
struct RasterTexture {
    const std::uint32_t* texels = nullptr;
    std::int32_t width = 0;
    std::uint32_t texel_count = 0;
};

// The pixels a variant may write, right and bottom exclusive. Clipping already keeps every triangle inside; the
// variants clamp their rows and spans to this as well, so that edges whose slope 16.16 cannot represent never
// write outside it.
struct RasterClip {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// One scan converter: three vertex records (never changed), pixel (0, 0) of the frame buffer, its pitch in bytes,
// the texture (unused by untextured variants), the drawing colour and the pixels it may write (null: no limit).
using TriangleVariant = void (*)(const RasterVertex* vertices, void* destination, std::int32_t pitch,
                                 const RasterTexture* texture, const RasterColor* color, const RasterClip* clip);

// Empty until init_triangle_rasterisers runs; an empty entry draws nothing. The additive table has the same
// indices; its variants add the weighted source to the destination instead of blending over it.
extern TriangleVariant triangle_rasterisers[TRIANGLE_VARIANT_COUNT];
extern TriangleVariant additive_triangle_rasterisers[TRIANGLE_VARIANT_COUNT];

// What the table holds at `index` once filled, for callers that want one variant without the table.
TriangleVariant triangle_variant(int index);

// Storage for the vertices that clipping makes. Each call of `rasterise_strip` has its own, so that calls on
// different threads never share it.
struct ClipScratch {
    static constexpr int capacity = 64;
    PolygonVertex records[capacity];
    int count = 0;
};

// Longest vertex list clipping works with (a triangle never needs more than 7 vertices and the end marker).
constexpr int CLIP_LIST_SIZE = 64;

// Cuts the polygon of the null-terminated list `input` to left <= x <= right, top <= y <= bottom and fills
// `result` (CLIP_LIST_SIZE entries) with the null-terminated clipped polygon: pointers to input vertices or to
// records of `scratch`, which it resets. Returns the number of vertices, 0 when nothing is left. A polygon with a
// position that is not a finite number is dropped whole.
int clip_polygon(const PolygonVertex* const* input, const PolygonVertex** result, float left, float right, float top,
                 float bottom, ClipScratch& scratch);

} // namespace Kite
