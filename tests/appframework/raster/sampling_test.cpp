#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appframework/raster/raster_frame.h"
#include "tests/appframework/raster/raster_support.h"

using Kite::RasterTexture;
using Kite::raster_detail::sample_bilinear;
using Kite::raster_detail::sample_nearest;
using raster_test::argb;

namespace {

// Texel i holds i + 1 in every byte but alpha 255, so that a sample names the texel it came from.
std::vector<std::uint32_t> numbered(int count)
{
    std::vector<std::uint32_t> t(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        t[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    return t;
}

RasterTexture record(const std::vector<std::uint32_t>& t, int width)
{
    return RasterTexture{t.data(), width, static_cast<std::uint32_t>(t.size())};
}

TEST(NearestSampling, OnlyTheTexelCountBoundsTheRead)
{
    const auto t4 = numbered(4 * 3);
    const auto t256 = numbered(256 * 256);
    const auto t16 = numbered(16 * 16);
    struct Case {
        const std::vector<std::uint32_t>* texels;
        int width;
        std::int32_t u, v;
        std::uint32_t expect;
    };
    const Case cases[] = {
        {&t4, 4, 0x28000, 0x18000, t4[6]},
        {&t4, 4, (4 << 16) + 0x1000, 0x8000, t4[4]}, // past the row's end: the next row's first texel
        {&t4, 4, 0x8000, -1, 0},                     // row 65535
        {&t4, 4, 0x8000, 3 << 16, 0},                // below the last row
        {&t256, 256, -1, 0x8000, t256[65535]},       // column 65535 of row 0 is still inside
        {&t16, 16, -1, 0x8000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sample_nearest(record(*c.texels, c.width), c.u, c.v), c.expect) << c.u << "," << c.v;
}

TEST(BilinearSampling, WeightsAlphaAndEdges)
{
    const std::vector<std::uint32_t> white(16, 0xFFFFFFFFu);
    const RasterTexture w4 = record(white, 4);
    // Texel centre: all weight on one texel, which gives 254 and 253 at most.
    EXPECT_EQ(sample_bilinear(w4, 0x18000, 0x18000), argb(254, 253, 253, 253));
    // A quarter texel further on.
    EXPECT_EQ(sample_bilinear(w4, 0x1C000, 0x1C000), argb(252, 251, 251, 251));
    // Alpha-0 texels add nothing, whatever their colour.
    const std::vector<std::uint32_t> clear(16, 0x00FFFFFFu);
    EXPECT_EQ(sample_bilinear(record(clear, 4), 0x18000, 0x18000), 0u);

    // u' = 0 takes base column -1: the last texel of the row above carries the weight.
    std::vector<std::uint32_t> marked(16, 0x00000000u);
    marked[3] = argb(255, 200, 100, 50);
    EXPECT_EQ(sample_bilinear(record(marked, 4), 0x8000, 0x18000), argb(254, 198, 99, 49));
    // In the first row that texel's index is -1: it is outside, and only the neighbour below counts.
    EXPECT_EQ(sample_bilinear(w4, 0x8000, 0x10000), argb(127, 126, 126, 126));
    // Below the last row the lower texels are outside: the edge fades.
    EXPECT_EQ(sample_bilinear(w4, 0x18000, 0x40000) >> 24, 127u);
    // In the last column the right-hand texels come from the start of the next row.
    std::vector<std::uint32_t> rows(16, 0xFF000000u);
    rows[4] = argb(255, 255, 0, 0);
    const std::uint32_t s = sample_bilinear(record(rows, 4), 0x40000, 0x8001);
    EXPECT_GT((s >> 16) & 0xFF, 100u);
}

} // namespace
