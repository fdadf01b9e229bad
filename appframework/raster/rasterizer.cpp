#include "appframework/raster/rasterizer.h"

#include "appframework/raster/raster_entry.h"

namespace Kite {

namespace {

const std::uint32_t* texture_texels(void* context)
{
    // Unpacks compressed pixels under the image's own lock when it has to.
    return static_cast<MemoryImage*>(context)->GetBits();
}

// The table is built at compile time, so filling it and registering with the memory images before main is safe:
// textured triangles on memory images work from the start, without a start-up call.
const bool registered = (install_software_rasteriser(), true);

} // namespace

int rasterise_polygon(const PolygonVertex* vertices, int count, MemoryImage* texture, const Color& color, int drawMode,
                      const Rect& clip, std::uint32_t* bits, int pitch, int format, bool blend, bool vertexColors)
{
    // Normal and additive; the multiplying mode is not drawn by this rasteriser.
    if (drawMode != 0 && drawMode != 1)
        return 0;
    RasterTextureSource source;
    if (texture != nullptr) {
        texture->CommitBits();
        source.width = texture->GetWidth();
        source.height = texture->GetHeight();
        source.has_alpha = texture->HasAlpha();
        source.has_transparency = texture->HasTransparency();
        source.get_texels = &texture_texels;
        source.context = texture;
    }
    RasterColor draw;
    draw.a = color.alpha;
    draw.r = color.red;
    draw.g = color.green;
    draw.b = color.blue;
    const RasterRect area{clip.x, clip.y, clip.width, clip.height};
    const RasterTarget target{bits, pitch, format};
    rasterise_strip(vertices, count, texture != nullptr ? &source : nullptr, draw, area, target, blend, vertexColors,
                    drawMode == 1);
    return 0;
}

void install_software_rasteriser()
{
    init_triangle_rasterisers();
    SetPolygonRasteriser(&rasterise_polygon);
}

} // namespace Kite
