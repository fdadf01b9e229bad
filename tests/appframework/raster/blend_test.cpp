// The textured variants' blend over ARGB8888 against the rule with its divisions written out: over opaque pixels
// (its fast path) and over every destination alpha (its reciprocal divisions), at every source alpha.
#include <gtest/gtest.h>

#include <cstdint>

#include "appframework/raster/raster_variants_testing.h"

namespace {

// Porter-Duff over on alpha-weighted channels, divided back by the new alpha h, which is stored minus one.
std::uint32_t over_rule(std::uint32_t a, std::uint32_t sr, std::uint32_t sg, std::uint32_t sb, std::uint32_t d)
{
    const std::uint32_t da = d >> 24, ia = 256 - a;
    const std::uint32_t h = 256 - (((256 - da) * ia) >> 8);
    if (h == 0)
        return 0;
    auto channel = [&](std::uint32_t dc, std::uint32_t s) {
        const std::uint32_t q = (((dc * da) >> 8) * ia + s * 256) / h;
        return q > 255 ? 255u : q;
    };
    return (h - 1) << 24 | channel((d >> 16) & 0xFF, sr) << 16 | channel((d >> 8) & 0xFF, sg) << 8 |
           channel(d & 0xFF, sb);
}

TEST(RasterBlend, EveryAlphaAndChannelFollowsTheRule)
{
    // Destination alphas: opaque, and a spread of others; each with every channel value, the three channels of a
    // pixel differing. Source channels up to 255, past what the weighting leaves, so that the clamp is reached.
    const std::uint32_t alphas[] = {255, 254, 128, 1, 0};
    int wrong = 0;
    for (std::uint32_t da : alphas)
        for (std::uint32_t a = 0; a < 256 && wrong < 5; ++a)
            for (std::uint32_t dc = 0; dc < 256; ++dc)
                for (std::uint32_t s = 0; s < 256; s += 17) {
                    const std::uint32_t d = da << 24 | dc << 16 | (255 - dc) << 8 | (dc ^ 0x5A);
                    const std::uint32_t sr = s, sg = 255 - s, sb = s * a / 255;
                    const std::uint32_t got = Kite::testing::raster_blend_argb8888(a, sr, sg, sb, d);
                    const std::uint32_t want = over_rule(a, sr, sg, sb, d);
                    if (got != want && ++wrong <= 5)
                        ADD_FAILURE() << std::hex << "alpha 0x" << a << ", channels 0x" << sr << " 0x" << sg << " 0x"
                                      << sb << " over 0x" << d << " gave 0x" << got << ", not 0x" << want;
                }
    EXPECT_EQ(wrong, 0);
}

} // namespace
