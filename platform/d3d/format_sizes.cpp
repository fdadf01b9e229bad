/*
 * Answers how large a Direct3D 9 format's pixels are, from a constant table searched row by row.
 * find_format_size hands out the whole row, marks included, and format_pixel_bytes builds on it
 * for callers that want only a size they can multiply by a width. A format without a row is
 * reported as null by the one and as 0 by the other, so both results need a check before use.
 */
#include "platform/d3d/format_sizes.h"

namespace platform::d3d {

namespace {

// Ordered by size, then as the format list declares them.
constexpr FormatSize table[] = {
    // 16 bytes
    {D3DFMT_A32B32G32R32F, 16, false, false},
    // 8 bytes
    {D3DFMT_A16B16G16R16, 8, false, false},
    {D3DFMT_Q16W16V16U16, 8, false, false},
    {D3DFMT_A16B16G16R16F, 8, false, false},
    {D3DFMT_G32R32F, 8, false, false},
    // 4 bytes
    {D3DFMT_A8R8G8B8, 4, false, true},
    {D3DFMT_X8R8G8B8, 4, false, true},
    {D3DFMT_A2B10G10R10, 4, false, true},
    {D3DFMT_A8B8G8R8, 4, false, false},
    {D3DFMT_X8B8G8R8, 4, false, false},
    {D3DFMT_G16R16, 4, false, true},
    {D3DFMT_A2R10G10B10, 4, false, false},
    {D3DFMT_X8L8V8U8, 4, false, true},
    {D3DFMT_Q8W8V8U8, 4, false, true},
    {D3DFMT_V16U16, 4, false, true},
    {D3DFMT_A2W10V10U10, 4, false, true},
    {D3DFMT_D32, 4, false, true},
    {D3DFMT_D24S8, 4, false, true},
    {D3DFMT_D24X8, 4, false, true},
    {D3DFMT_D24X4S4, 4, false, true},
    {D3DFMT_D32F_LOCKABLE, 4, false, false},
    {D3DFMT_D24FS8, 4, false, false},
    {D3DFMT_INDEX32, 4, false, true},
    {D3DFMT_R32F, 4, false, false},
    {D3DFMT_G16R16F, 4, false, false},
    {D3DFMT_MULTI2_ARGB8, 4, false, false},
    // 3 bytes
    {D3DFMT_R8G8B8, 3, false, true},
    // 2 bytes
    {D3DFMT_R5G6B5, 2, false, true},
    {D3DFMT_X1R5G5B5, 2, false, true},
    {D3DFMT_A1R5G5B5, 2, false, true},
    {D3DFMT_A4R4G4B4, 2, false, true},
    {D3DFMT_A8R3G3B2, 2, false, true},
    {D3DFMT_X4R4G4B4, 2, false, true},
    {D3DFMT_A8P8, 2, false, true},
    {D3DFMT_A8L8, 2, false, true},
    {D3DFMT_V8U8, 2, false, true},
    {D3DFMT_L6V5U5, 2, false, true},
    {D3DFMT_UYVY, 2, false, false},
    {D3DFMT_R8G8_B8G8, 2, false, false},
    {D3DFMT_YUY2, 2, false, false},
    {D3DFMT_G8R8_G8B8, 2, false, false},
    {D3DFMT_D16_LOCKABLE, 2, false, true},
    {D3DFMT_D15S1, 2, false, true},
    {D3DFMT_D16, 2, false, true},
    {D3DFMT_L16, 2, false, false},
    {D3DFMT_INDEX16, 2, false, true},
    {D3DFMT_R16F, 2, false, false},
    {D3DFMT_CxV8U8, 2, false, false},
    // 1 byte
    {D3DFMT_R3G3B2, 1, false, true},
    {D3DFMT_A8, 1, false, true},
    {D3DFMT_P8, 1, false, true},
    {D3DFMT_L8, 1, false, true},
    {D3DFMT_A4L4, 1, false, true},
    // blocks
    {D3DFMT_DXT1, 1, true, true},
    {D3DFMT_DXT2, 1, true, true},
    {D3DFMT_DXT3, 1, true, true},
    {D3DFMT_DXT4, 1, true, true},
    {D3DFMT_DXT5, 1, true, true},
};

} // namespace

// A linear search in which the first match wins, so a second row for the same format would never
// be found. The row returned lives in the constant table: it stays valid for the whole run and is
// not the caller's to free.
const FormatSize* find_format_size(D3DFORMAT format)
{
    for (const FormatSize& row : table)
        if (row.format == format)
            return &row;
    return nullptr;
}

UINT format_pixel_bytes(D3DFORMAT format)
{
    const FormatSize* row = find_format_size(format);
    // The block mark has to be tested, since DXT rows carry 1 in bytes and would pass for one-byte
    // pixels. D3DFMT_R5G6B5 gives 2, D3DFMT_DXT1 gives 0, and so does a format not in the table.
    return row != nullptr && !row->block ? row->bytes : 0;
}

} // namespace platform::d3d
