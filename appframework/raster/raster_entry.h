#pragma once
// The entry of the software triangle rasteriser as the image side sees it: textured, coloured and blended
// triangle strips drawn straight into 32- and 16-bit frame buffers held in memory. The texture and the frame
// buffer are described with the plain records below; the scan converters themselves are in raster_core.h.
#include <cstdint>

namespace Kite {

// Feature bits of a variant index.
constexpr int TRI_TEXTURED = 16;
constexpr int TRI_ALPHA = 8;
constexpr int TRI_VERTEX_COLORS = 4;
constexpr int TRI_MODULATE = 2;
constexpr int TRI_BILINEAR = 1;

// Destination formats, the top bits of a variant index.
constexpr int TRI_FORMAT_ARGB8888 = 0x00;
constexpr int TRI_FORMAT_RGB888 = 0x20;
constexpr int TRI_FORMAT_RGB565 = 0x40;
constexpr int TRI_FORMAT_RGB555 = 0x60;

// Pixel-format codes that callers pass; any other code means ARGB8888.
constexpr std::int32_t RASTER_CODE_ARGB8888 = 0x8888;
constexpr std::int32_t RASTER_CODE_RGB888 = 0x888;
constexpr std::int32_t RASTER_CODE_RGB565 = 0x565;
constexpr std::int32_t RASTER_CODE_RGB555 = 0x555;

constexpr int TRIANGLE_VARIANT_COUNT = 128;

// An input vertex. Pixel centres lie at integer positions; u and v are fractions of the texture's size.
struct PolygonVertex {
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
    std::uint32_t color = 0; // 0xAARRGGBB
};

// The drawing colour, each channel 0 to 255.
struct RasterColor {
    std::int32_t a = 255;
    std::int32_t r = 255;
    std::int32_t g = 255;
    std::int32_t b = 255;
};

// The texture as the image side describes it. `get_texels` is called once per strip triangle that survives
// clipping (it may have to unpack the pixels first) and must return width x height texels.
struct RasterTextureSource {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool has_alpha = false;        // some texel has an alpha strictly between 0 and 255
    bool has_transparency = false; // some texel has alpha 0
    const std::uint32_t* (*get_texels)(void* context) = nullptr;
    void* context = nullptr;
};

// The frame buffer: pixel (0, 0), the distance between rows in bytes and the pixel-format code.
struct RasterTarget {
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::int32_t format_code = RASTER_CODE_ARGB8888;
};

// A clip rectangle in pixels; the right and bottom edges are exclusive.
struct RasterRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The table index for one call.
int raster_variant_index(std::int32_t format_code, const RasterTextureSource* texture, const RasterColor& color,
                         bool bilinear, bool vertex_colors);

// Reads vertex `index` of a caller's vertex list.
using PolygonVertexReader = PolygonVertex (*)(const void* vertices, std::int32_t index);

// Draws the triangle strip vertices[0 .. count-1] (0-1-2, 1-3-2, 2-3-4, ... so that every triangle keeps the
// first one's winding). `color` is the drawing colour as given; channels outside 0 to 255 are clamped. The clip
// rectangle must lie inside the frame buffer. Draws nothing for fewer than 3 vertices or for a texture whose
// size is negative or whose texel count does not fit 32 bits. `additive` adds the source, weighted by its alpha,
// to every channel, saturating (the device's SRCALPHA / ONE blend), instead of blending over.
void rasterise_strip(const void* vertices, PolygonVertexReader read, std::int32_t count,
                     const RasterTextureSource* texture, const RasterColor& color, const RasterRect& clip,
                     const RasterTarget& target, bool bilinear, bool vertex_colors, bool additive = false);

// The same for a caller's own vertex type (fields x, y, u, v and color as in PolygonVertex).
template <class Vertex>
void rasterise_strip(const Vertex* vertices, std::int32_t count, const RasterTextureSource* texture,
                     const RasterColor& color, const RasterRect& clip, const RasterTarget& target, bool bilinear,
                     bool vertex_colors, bool additive = false)
{
    const PolygonVertexReader read = [](const void* list, std::int32_t index) {
        const Vertex& v = static_cast<const Vertex*>(list)[index];
        return PolygonVertex{v.x, v.y, v.u, v.v, v.color};
    };
    rasterise_strip(vertices, read, count, texture, color, clip, target, bilinear, vertex_colors, additive);
}

// Fills the table of scan converters; calling it again writes the same values. Nothing is drawn before it ran.
void init_triangle_rasterisers();

} // namespace Kite
