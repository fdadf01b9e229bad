// The table of bytes per pixel that the backends and the device layer share: sizes of each width, the marks of
// the block-compressed and of the Direct3D 8 formats, and the answer for a format it does not hold.
#include <gtest/gtest.h>

#include "platform/d3d/format_sizes.h"

namespace {

using platform::d3d::find_format_size;
using platform::d3d::format_pixel_bytes;

TEST(FormatSizes, EachFormatHasItsSizeAndMarks)
{
    struct Case {
        D3DFORMAT format;
        UINT pixel_bytes; // what a pixel store takes; 0 for blocks
        UINT row_bytes;
        bool block;
        bool direct3d8;
    };
    for (const Case& c : {
             Case{D3DFMT_A8R8G8B8, 4, 4, false, true},
             Case{D3DFMT_X8R8G8B8, 4, 4, false, true},
             Case{D3DFMT_R8G8B8, 3, 3, false, true},
             Case{D3DFMT_R5G6B5, 2, 2, false, true},
             Case{D3DFMT_A4R4G4B4, 2, 2, false, true},
             Case{D3DFMT_X4R4G4B4, 2, 2, false, true},
             Case{D3DFMT_P8, 1, 1, false, true},
             Case{D3DFMT_D24S8, 4, 4, false, true},
             Case{D3DFMT_INDEX16, 2, 2, false, true},
             Case{D3DFMT_DXT1, 0, 1, true, true},
             Case{D3DFMT_DXT5, 0, 1, true, true},
             Case{D3DFMT_A8B8G8R8, 4, 4, false, false},
             Case{D3DFMT_R32F, 4, 4, false, false},
             Case{D3DFMT_YUY2, 2, 2, false, false},
             Case{D3DFMT_A16B16G16R16, 8, 8, false, false},
             Case{D3DFMT_A32B32G32R32F, 16, 16, false, false},
         }) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format_pixel_bytes(c.format), c.pixel_bytes);
        const platform::d3d::FormatSize* row = find_format_size(c.format);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->format, c.format);
        EXPECT_EQ(row->bytes, c.row_bytes);
        EXPECT_EQ(row->block, c.block);
        EXPECT_EQ(row->direct3d8, c.direct3d8);
    }
}

TEST(FormatSizes, FormatsOutsideTheTableHaveNoSize)
{
    for (D3DFORMAT format : {D3DFMT_UNKNOWN, D3DFMT_VERTEXDATA, static_cast<D3DFORMAT>(12345)}) {
        EXPECT_EQ(find_format_size(format), nullptr) << format;
        EXPECT_EQ(format_pixel_bytes(format), 0u) << format;
    }
}

} // namespace
