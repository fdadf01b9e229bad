// The rasteriser as memory images reach it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appframework/image/memory_image.h"
#include "appframework/raster/rasterizer.h"

using namespace Kite;

namespace {

constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// A 2 x 2 texture: opaque red, transparent, opaque green, opaque blue.
void fill_texture(MemoryImage& tex)
{
    const std::uint32_t texels[4] = {0xFFFF0000u, 0x00FFFFFFu, 0xFF00FF00u, 0xFF0000FFu};
    tex.SetBits(texels, 2, 2, false);
}

// Comes first in this folder: nothing here has installed the rasteriser by hand yet, so this sees what the
// registration before main left.
TEST(MemoryImageRasteriser, RegisteredBeforeMain)
{
    EXPECT_EQ(GetPolygonRasteriser(), &rasterise_polygon);
}

TEST(MemoryImageRasteriser, DrawModeAndVertexCountChecksAroundCommitBits)
{
    install_software_rasteriser();
    MemoryImage tex;
    fill_texture(tex);
    ASSERT_TRUE(tex.mNeedsCommit);
    std::vector<std::uint32_t> bits(16, 0xFF000000u);
    const PolygonVertex v[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
    rasterise_polygon(v, 3, &tex, Color::White, 1, Rect(0, 0, 4, 4), bits.data(), 16, 0x8888, false, false);
    EXPECT_TRUE(tex.mNeedsCommit); // draw mode 1: nothing at all
    EXPECT_EQ(bits, std::vector<std::uint32_t>(16, 0xFF000000u));
    rasterise_polygon(v, 2, &tex, Color::White, 0, Rect(0, 0, 4, 4), bits.data(), 16, 0x8888, false, false);
    EXPECT_FALSE(tex.mNeedsCommit); // two vertices draw nothing, but the flags are up to date
    EXPECT_TRUE(tex.HasTransparency());
    EXPECT_EQ(bits, std::vector<std::uint32_t>(16, 0xFF000000u));
}

TEST(MemoryImageRasteriser, TexturedTrianglesOfAMemoryImageReachTheRasteriser)
{
    install_software_rasteriser();
    MemoryImage tex;
    fill_texture(tex);
    std::vector<std::uint32_t> bits(16, 0xFF000000u);
    // The quad of the whole 4 x 4 destination as two triangles.
    TriangleVertex tri[6];
    const float corners[6][4] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1}, {4, 0, 1, 0}, {4, 4, 1, 1}, {0, 4, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        tri[i].x = corners[i][0];
        tri[i].y = corners[i][1];
        tri[i].u = corners[i][2];
        tri[i].v = corners[i][3];
    }
    MemoryImage::DrawTexturedTriangles(&tex, tri, 2, Rect(0, 0, 4, 4), Color::White, 0, bits.data(), 16, 0x8888, 0,
                                       0, false, 0, 0, 1, 1);
    // Each texel covers 2 x 2 pixels; the transparent texel leaves its pixels alone.
    const std::uint32_t expect[16] = {
        0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 0xFF000000u,
        0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu,
    };
    EXPECT_EQ(bits, std::vector<std::uint32_t>(expect, expect + 16));

    // Vertex colours count once any of them is not 0: half-transparent white vertices blend.
    for (TriangleVertex& t : tri) t.color = argb(128, 255, 255, 255);
    std::vector<std::uint32_t> faded(16, 0xFF000000u);
    MemoryImage::DrawTexturedTriangles(&tex, tri, 2, Rect(0, 0, 4, 4), Color::White, 0, faded.data(), 16, 0x8888,
                                       0, 0, false, 0, 0, 1, 1);
    EXPECT_EQ(faded[0], argb(255, 126, 0, 0));
    EXPECT_EQ(faded[2], 0xFF000000u);
}

} // namespace
