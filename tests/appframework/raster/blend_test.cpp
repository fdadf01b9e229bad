// The textured variants' blend over ARGB8888 against the rule with its divisions written out: over opaque pixels
// (its fast path) and over every destination alpha (its reciprocal divisions), at every source alpha.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appframework/raster/raster_entry.h"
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

namespace {

using namespace Kite;

// A texture the strip reads through its callback.
struct Source {
    std::vector<std::uint32_t>* texels;
    RasterTextureSource record(int side)
    {
        RasterTextureSource s;
        s.width = side;
        s.height = side;
        s.has_alpha = true;
        s.get_texels = [](void* self) -> const std::uint32_t* { return static_cast<Source*>(self)->texels->data(); };
        s.context = this;
        return s;
    }
};

// A turned quad of `side` texels over a w x h frame, shaded in runs and pixel by pixel.
std::vector<std::uint32_t> turned(std::vector<std::uint32_t> frame, int w, int h, std::vector<std::uint32_t>* texels,
                                  int side, bool runs)
{
    if (texels == nullptr)
        texels = &frame; // the frame's own pixels as the texture
    Source source{texels};
    const RasterTextureSource texture = source.record(side);
    const float c = 0.8f * w, s = 0.45f * w;
    std::vector<PolygonVertex> strip = {
        {0.5f * w - 0.4f * c + 0.3f * s, 1.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
        {float(w) - 1.5f, 0.45f * h, 1.0f, 0.0f, 0xFFFFFFFFu},
        {1.5f, 0.55f * h, 0.0f, 1.0f, 0xFFFFFFFFu},
        {0.5f * w + 0.4f * c - 0.3f * s, float(h) - 1.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
    };
    if (texels == &frame) {
        // Each pixel from the one on its left, which the row has just written.
        const float u = float(w - 1) / float(w);
        strip = {{1, 0, 0, 0, 0xFFFFFFFFu},
                 {float(w), 0, u, 0, 0xFFFFFFFFu},
                 {1, float(h), 0, 1, 0xFFFFFFFFu},
                 {float(w), float(h), u, 1, 0xFFFFFFFFu}};
    }
    Kite::testing::set_vector_runs(runs);
    rasterise_strip(strip.data(), 4, &texture, RasterColor{}, RasterRect{0, 0, w, h},
                    RasterTarget{frame.data(), w * 4, RASTER_CODE_ARGB8888}, false, false);
    Kite::testing::set_vector_runs(true);
    return frame;
}

// The runs shaded four pixels at a time give the pixel-by-pixel result: texel alphas at and around the thresholds
// (8 and less leaves the pixel, 240 and more stores), destinations opaque, nearly opaque (where the new alpha is
// sometimes 256 and sometimes not) and transparent, rows of odd lengths; and a texture that is the frame itself,
// which must be read after each pixel before it is written.
TEST(RasterBlend, RunsShadeLikeThePixelRule)
{
    struct Case {
        const char* what;
        int w, h;
        std::uint32_t (*dest)(std::uint32_t i);
        bool own_pixels;
    };
    const Case cases[] = {
        {"opaque frame", 37, 29, [](std::uint32_t i) { return 0xFF000000u | (i * 2654435761u >> 8); }, false},
        {"mixed alphas", 41, 23,
         [](std::uint32_t i) {
             const std::uint32_t alphas[] = {255, 254, 250, 128, 0};
             return alphas[i % 5] << 24 | (i * 40503u & 0xFFFFFF);
         },
         false},
        {"own pixels", 33, 33, [](std::uint32_t i) { return 0xFF000000u | (i * 2654435761u >> 8); }, true},
    };
    const int side = 16;
    std::vector<std::uint32_t> texels(side * side);
    const std::uint32_t alphas[] = {0, 8, 9, 100, 239, 240, 255, 17, 200, 128};
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = alphas[i * 7 % 10] << 24 | (std::uint32_t(i) * 2246822519u & 0xFFFFFF);
    for (const Case& c : cases) {
        std::vector<std::uint32_t> frame(std::size_t(c.w) * c.h);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = c.dest(std::uint32_t(i));
        const int s = c.own_pixels ? c.w : side;
        std::vector<std::uint32_t>* t = c.own_pixels ? nullptr : &texels;
        const std::vector<std::uint32_t> by_runs = turned(frame, c.w, c.h, t, s, true);
        const std::vector<std::uint32_t> by_pixels = turned(frame, c.w, c.h, t, s, false);
        EXPECT_NE(by_pixels, frame) << c.what << ": the strip drew nothing";
        EXPECT_EQ(by_runs, by_pixels) << c.what;
    }
}

} // namespace
