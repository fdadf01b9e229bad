// The rasteriser as memory images reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appframework/image/graphics.h"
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
TEST(MemoryImageRasteriser, RegisteredBeforeMain) { EXPECT_EQ(GetPolygonRasteriser(), &rasterise_polygon); }

TEST(MemoryImageRasteriser, DrawModeAndVertexCountChecksAroundCommitBits)
{
    install_software_rasteriser();
    MemoryImage tex;
    fill_texture(tex);
    ASSERT_TRUE(tex.mNeedsCommit);
    std::vector<std::uint32_t> bits(16, 0xFF000000u);
    const PolygonVertex v[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 4, 0, 1, 0}};
    rasterise_polygon(v, 3, &tex, Color::White, 2, Rect(0, 0, 4, 4), bits.data(), 16, 0x8888, false, false);
    EXPECT_TRUE(tex.mNeedsCommit); // draw mode 2 (multiply) is not drawn here: nothing at all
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
    MemoryImage::DrawTexturedTriangles(&tex, tri, 2, Rect(0, 0, 4, 4), Color::White, 0, bits.data(), 16, 0x8888, 0, 0,
                                       false, 0, 0, 1, 1);
    // Each texel covers 2 x 2 pixels; the transparent texel leaves its pixels alone.
    const std::uint32_t expect[16] = {
        0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 0xFF000000u,
        0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu,
    };
    EXPECT_EQ(bits, std::vector<std::uint32_t>(expect, expect + 16));

    // Vertex colours count once any of them is not 0: half-transparent white vertices blend.
    for (TriangleVertex& t : tri)
        t.color = argb(128, 255, 255, 255);
    std::vector<std::uint32_t> faded(16, 0xFF000000u);
    MemoryImage::DrawTexturedTriangles(&tex, tri, 2, Rect(0, 0, 4, 4), Color::White, 0, faded.data(), 16, 0x8888, 0, 0,
                                       false, 0, 0, 1, 1);
    EXPECT_EQ(faded[0], argb(255, 126, 0, 0));
    EXPECT_EQ(faded[2], 0xFF000000u);
}

// The additive mode adds the source, weighted by its alpha, to what is there, each channel saturating, as the
// device's SRCALPHA / ONE blend does; a sprite drawn this way must never leave the frame as it was.
TEST(MemoryImageRasteriser, AdditiveModeAddsTheWeightedSourceAndSaturates)
{
    install_software_rasteriser();
    MemoryImage tex;
    const std::uint32_t texels[4] = {argb(255, 100, 40, 200), argb(255, 100, 40, 200), argb(255, 100, 40, 200),
                                     argb(255, 100, 40, 200)};
    tex.SetBits(texels, 2, 2, false);
    const PolygonVertex quad[4] = {{0, 0, 0, 0, 0}, {2, 0, 1, 0, 0}, {0, 2, 0, 1, 0}, {2, 2, 1, 1, 0}};
    struct Case {
        const char* name;
        Color color;
        std::uint32_t dest;
        std::uint32_t expect;
    };
    const Case cases[] = {
        {"white over grey", Color::White, argb(255, 50, 60, 70), argb(255, 150, 100, 255)},
        {"saturates per channel", Color::White, argb(255, 200, 250, 10), argb(255, 255, 255, 210)},
        // The drawing colour tints the source and its alpha weights it: half of (100, 0, 200).
        {"tinted and half strong", Color(255, 0, 255, 128), argb(255, 10, 10, 10), argb(255, 60, 10, 110)},
        // Onto transparent black the sum is the weighted source and the alpha grows by alpha squared.
        {"onto transparent black", Color(255, 255, 255, 128), 0u, argb(64, 50, 20, 100)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> bits(4, c.dest);
        rasterise_polygon(quad, 4, &tex, c.color, 1, Rect(0, 0, 2, 2), bits.data(), 8, 0x8888, false, false);
        for (std::uint32_t pixel : bits) {
            const auto near = [&](int shift) {
                return std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                static_cast<int>((c.expect >> shift) & 0xFF)) <= 1;
            };
            EXPECT_TRUE(near(24) && near(16) && near(8) && near(0))
                << c.name << ": " << std::hex << pixel << " want " << c.expect;
        }
    }

    // A transparent texel adds nothing; a 16-bit frame buffer adds as well.
    const std::uint32_t holes[4] = {0u, argb(255, 255, 255, 255), 0u, 0u};
    tex.SetBits(holes, 2, 2, false);
    std::vector<std::uint32_t> bits(4, argb(255, 1, 2, 3));
    rasterise_polygon(quad, 4, &tex, Color::White, 1, Rect(0, 0, 2, 2), bits.data(), 8, 0x8888, false, false);
    EXPECT_EQ(bits,
              (std::vector<std::uint32_t>{argb(255, 1, 2, 3), 0xFFFFFFFFu, argb(255, 1, 2, 3), argb(255, 1, 2, 3)}));
    tex.SetBits(texels, 2, 2, false);
    std::vector<std::uint16_t> packed(4, static_cast<std::uint16_t>(8u << 11 | 16u << 5 | 4u)); // 565: (66, 65, 33)
    rasterise_polygon(quad, 4, &tex, Color::White, 1, Rect(0, 0, 2, 2), reinterpret_cast<std::uint32_t*>(packed.data()),
                      4, 0x565, false, false);
    EXPECT_EQ(packed[3], static_cast<std::uint16_t>((166u >> 3) << 11 | (105u >> 2) << 5 | (233u >> 3)));
}

// The way a particle reaches it: a rotated, scaled sprite drawn additively through a Graphics onto a memory image.
TEST(MemoryImageRasteriser, AdditiveSpriteThroughGraphicsBrightensTheImage)
{
    install_software_rasteriser();
    MemoryImage sprite;
    std::vector<std::uint32_t> texels(16 * 16, argb(255, 80, 80, 80));
    sprite.SetBits(texels.data(), 16, 16, false);
    MemoryImage frame;
    frame.Create(32, 32);
    std::fill(frame.GetBits(), frame.GetBits() + 32 * 32, argb(255, 20, 30, 40));
    frame.BitsChanged();
    {
        Graphics g(&frame);
        g.SetDrawMode(1);
        Transform2D t;
        t.RotateRadians(0.3f);
        t.Scale(1.5f, 1.5f);
        g.DrawImageTransformF(&sprite, t, 16.0f, 16.0f);
    }
    // Within one step of the filtered sample's rounding.
    const std::uint32_t centre = frame.GetBits()[16 * 32 + 16];
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(static_cast<int>((centre >> shift) & 0xFF), static_cast<int>((0x646E78u >> shift) & 0xFF), 1)
            << std::hex << centre;
}

} // namespace
