#pragma once
// The software polygon rasteriser as memory images call it: a triangle strip of float vertices drawn into a
// frame buffer, sampling a memory image as the texture.
#include <cstdint>

#include "appframework/image/memory_image.h"

namespace Kite {

// Draws the strip vertices[0 .. count-1] into `bits` (pitch in bytes, format code 0x8888, 0x888, 0x565 or 0x555)
// within `clip` (right and bottom exclusive, inside the frame buffer). Draw mode 0 blends over, 1 adds (as the
// device's additive mode does); any other mode, or fewer than 3 vertices, draws nothing; a given texture's transparency flags are brought up to date first (CommitBits).
// `blend` is the linear-blend flag; `vertexColors` makes the vertex colours count. The result is not used.
int rasterise_polygon(const PolygonVertex* vertices, int count, MemoryImage* texture, const Color& color, int drawMode,
                      const Rect& clip, std::uint32_t* bits, int pitch, int format, bool blend, bool vertexColors);

// Fills the table of scan converters and hands rasterise_polygon to the memory images' textured triangles.
void install_software_rasteriser();

} // namespace Kite
