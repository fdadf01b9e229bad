// Checksums of a few small renders that go through every stage: clipping, the strip, fans, the frame and the
// per-pixel work. Any change to a formula, to the fill convention or to the stepping shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/appframework/raster/raster_support.h"

using namespace Kite;
using raster_test::checksum;
using raster_test::Frame;
using raster_test::Source;

namespace {

constexpr int size = 24;

// A square of side 16 around the frame's centre, turned by 30 degrees, as the strip TL, TR, BL, BR; it reaches
// past the clip rectangle (1, 2, 21, 20) on every side.
std::vector<PolygonVertex> turned_quad(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br)
{
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    auto at = [&](float x, float y, float u, float v, std::uint32_t color) {
        return PolygonVertex{12.0f + x * c - y * s, 11.5f + x * s + y * c, u, v, color};
    };
    return {at(-9, -9, 0, 0, tl), at(9, -9, 1, 0, tr), at(-9, 9, 0, 1, bl), at(9, 9, 1, 1, br)};
}

std::vector<std::uint32_t> checker()
{
    std::vector<std::uint32_t> t(16);
    for (int i = 0; i < 16; ++i)
        t[static_cast<std::size_t>(i)] = ((i + i / 4) % 2) ? 0xFFE0A040u : 0xFF2060C0u;
    return t;
}

std::vector<std::uint32_t> faded()
{
    // Alpha falling from left to right, colour changing from top to bottom, with a transparent corner.
    std::vector<std::uint32_t> t(16);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t a = 255 - static_cast<std::uint32_t>(i % 4) * 70;
        const std::uint32_t r = 60 * static_cast<std::uint32_t>(i / 4);
        t[static_cast<std::size_t>(i)] = a << 24 | r << 16 | (255 - r) << 8 | 90;
    }
    t[15] = 0;
    return t;
}

template <class Pixel>
std::uint32_t render(std::int32_t code, const std::vector<std::uint32_t>* texels, bool bilinear, bool vc,
                     const RasterColor& color, const std::vector<PolygonVertex>& strip)
{
    raster_test::ensure_table();
    Frame<Pixel> frame(size, size, static_cast<Pixel>(0x80336699u));
    Source src;
    RasterTextureSource tex;
    if (texels != nullptr) {
        src.texels = *texels;
        tex = src.describe(4, 4, false, texels->back() == 0);
    }
    rasterise_strip(strip.data(), static_cast<std::int32_t>(strip.size()), texels ? &tex : nullptr, color,
                    RasterRect{1, 2, 20, 18}, frame.target(code), bilinear, vc);
    return checksum(frame.pixels);
}

TEST(GoldenRenders, TurnedOpaqueTexture)
{
    const auto t = checker();
    const auto quad = turned_quad(0, 0, 0, 0);
    const RasterColor white;
    EXPECT_EQ(render<std::uint32_t>(0x8888, &t, false, false, white, quad), 1944449652u);
    EXPECT_EQ(render<std::uint32_t>(0x888, &t, false, false, RasterColor{200, 255, 128, 255}, quad), 2137672801u);
    EXPECT_EQ(render<std::uint16_t>(0x565, &t, false, false, white, quad), 1153512089u);
    EXPECT_EQ(render<std::uint16_t>(0x555, &t, false, false, white, quad), 565578912u);
}

TEST(GoldenRenders, BilinearAlphaTexture)
{
    const auto t = faded();
    const auto quad = turned_quad(0, 0, 0, 0);
    EXPECT_EQ(render<std::uint32_t>(0x8888, &t, true, false, RasterColor{}, quad), 3683408785u);
    EXPECT_EQ(render<std::uint32_t>(0x8888, &t, true, false, RasterColor{180, 255, 200, 255}, quad), 992764950u);
    EXPECT_EQ(render<std::uint16_t>(0x565, &t, true, false, RasterColor{}, quad), 2601786313u);
    EXPECT_EQ(render<std::uint16_t>(0x555, &t, false, false, RasterColor{}, quad), 1790388934u);
}

TEST(GoldenRenders, VertexColoured)
{
    const auto t = faded();
    const auto quad = turned_quad(0xFFFF0000u, 0xC000FF00u, 0x800000FFu, 0xFFFFFFFFu);
    EXPECT_EQ(render<std::uint32_t>(0x8888, nullptr, false, true, RasterColor{}, quad), 169249474u);
    EXPECT_EQ(render<std::uint16_t>(0x565, nullptr, false, true, RasterColor{}, quad), 3591866343u);
    EXPECT_EQ(render<std::uint32_t>(0x8888, &t, false, true, RasterColor{}, quad), 1883990889u);
    EXPECT_EQ(render<std::uint32_t>(0x888, &t, true, true, RasterColor{230, 255, 255, 128}, quad), 2344382134u);
    EXPECT_EQ(render<std::uint16_t>(0x555, &t, true, true, RasterColor{}, quad), 2595646153u);
}

} // namespace
