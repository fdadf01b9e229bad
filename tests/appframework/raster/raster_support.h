#pragma once
// Shared fixtures of the rasteriser tests: frame buffers, a one-pixel harness that runs a table entry over a
// triangle covering exactly one pixel, and a checksum for small renders.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appframework/raster/raster_core.h"

namespace raster_test {

inline void ensure_table() { Kite::init_triangle_rasterisers(); }

template <class Pixel>
struct Frame {
    int width;
    int height;
    std::vector<Pixel> pixels;
    Frame(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::int32_t pitch() const { return static_cast<std::int32_t>(width * sizeof(Pixel)); }
    Kite::RasterTarget target(std::int32_t code) { return Kite::RasterTarget{pixels.data(), pitch(), code}; }
};

// Interpolant values that are the same at all three vertices, so that the pixel sees them exactly.
struct Values {
    std::int32_t a = 0, r = 0, g = 0, b = 0, u = 0, v = 0;
};

inline std::int32_t fx(double value) { return static_cast<std::int32_t>(value * 65536.0); }
inline Values channels(int a, int r, int g, int b, std::int32_t u = 0, std::int32_t v = 0)
{
    return Values{a << 16, r << 16, g << 16, b << 16, u, v};
}

// Runs table entry `index` over the triangle (1, 1), (2, 1), (1, 2), which covers pixel (1, 1) alone, on a 3 x 3
// frame filled with `dest`; returns the pixel and checks that no other pixel changed.
template <class Pixel>
Pixel one_pixel(int index, const Values& values, Pixel dest, const Kite::RasterTexture& texture = {},
                const Kite::RasterColor& color = {})
{
    ensure_table();
    Frame<Pixel> frame(3, 3, dest);
    Kite::RasterVertex v[3];
    const std::int32_t xs[3] = {1, 2, 1}, ys[3] = {1, 1, 2};
    for (int k = 0; k < 3; ++k)
        v[k] = Kite::RasterVertex{xs[k] << 16, ys[k] << 16, values.a, values.r, values.g, values.b, values.u, values.v};
    Kite::triangle_rasterisers[index](v, frame.pixels.data(), frame.pitch(), &texture, &color, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1) {
                EXPECT_EQ(frame.at(x, y), dest) << "pixel " << x << "," << y;
            }
    return frame.at(1, 1);
}

// A texture of given texels, kept alive by the caller.
struct Texture {
    int width;
    std::vector<std::uint32_t> texels;
    Kite::RasterTexture record() const
    {
        return Kite::RasterTexture{texels.data(), width, static_cast<std::uint32_t>(texels.size())};
    }
};

inline Kite::RasterColor draw_color(int a, int r, int g, int b) { return Kite::RasterColor{a, r, g, b}; }

constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
constexpr std::uint16_t rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}
constexpr std::uint16_t rgb555(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

template <class Pixel>
std::uint32_t checksum(const std::vector<Pixel>& pixels)
{
    std::uint32_t h = 2166136261u;
    for (Pixel p : pixels)
        for (unsigned i = 0; i < sizeof(Pixel); ++i) {
            h ^= static_cast<std::uint8_t>(p >> (8 * i));
            h *= 16777619u;
        }
    return h;
}

// A texture source over a texel vector, counting how often the texels are fetched.
struct Source {
    std::vector<std::uint32_t> texels;
    int fetches = 0;
    Kite::RasterTextureSource describe(int width, int height, bool alpha = false, bool transparency = false)
    {
        Kite::RasterTextureSource s;
        s.width = width;
        s.height = height;
        s.has_alpha = alpha;
        s.has_transparency = transparency;
        s.get_texels = [](void* self) -> const std::uint32_t* {
            auto* me = static_cast<Source*>(self);
            ++me->fetches;
            return me->texels.data();
        };
        s.context = this;
        return s;
    }
};

} // namespace raster_test
