#pragma once
// The one table of how many bytes a pixel of each Direct3D 9 format takes. The backends size their pixel stores
// from it and the device layer (oxlin::g::d3d) answers its texel sizes from it, so that a format added here is
// known to every user at once instead of to whichever copy someone remembered.
//
// Rows carry two marks. Block-compressed formats (DXT1 to DXT5) have no size per pixel; they are listed with 1,
// the texel size the device layer counts them with. The Direct3D 8 formats (the packed YUV formats and the vertex
// data format aside) are the ones whose sizes the device layer answers; it refuses the newer ones.
#include "platform/d3d9/d3d9.h"

namespace platform::d3d {

struct FormatSize {
    D3DFORMAT format;
    UINT bytes;
    bool block;
    bool direct3d8;
};

// The row of the format; null for a format the table does not hold (D3DFMT_UNKNOWN among them).
const FormatSize* find_format_size(D3DFORMAT format);
// Bytes per pixel of a format stored pixel by pixel; 0 for block-compressed formats and for unknown ones.
UINT format_pixel_bytes(D3DFORMAT format);

} // namespace platform::d3d
