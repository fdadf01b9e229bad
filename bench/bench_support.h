#pragma once
// What every benchmark file shares: the case names and sizes, registration under "<case> <N>x<N>/<library>", a
// probe that proves each timed call really wrote, and the test pictures every library draws from.
//
// Every case counts the pixels it writes per call, so Google Benchmark's items per second are pixels per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The two sizes every case runs at: the side of the square of pixels written.
inline constexpr int sizes[] = {64, 1024};

// Case names; the table groups our result and the peers' by them.
namespace cases {
inline constexpr const char* fill32 = "fill 32bpp";
inline constexpr const char* fill16 = "fill 16bpp";
inline constexpr const char* to565 = "convert argb8888 to rgb565";
inline constexpr const char* from565 = "convert rgb565 to argb8888";
inline constexpr const char* palette = "convert palette to argb8888";
inline constexpr const char* keyed = "colour-keyed copy";
inline constexpr const char* over8888 = "alpha over argb8888";
inline constexpr const char* over565 = "alpha over rgb565";
inline constexpr const char* constant_alpha = "constant alpha";
inline constexpr const char* mip = "mip reduction 2:1";
inline constexpr const char* area = "area resample 8:5";
inline constexpr const char* nearest = "nearest stretch 5:8";
inline constexpr const char* nearest_blit = "nearest stretch blit 5:8";
inline constexpr const char* rot_opaque = "rotated 256x256 opaque";
inline constexpr const char* rot_alpha = "rotated 256x256 alpha";
inline constexpr const char* rot_bilinear = "rotated 256x256 bilinear";
inline constexpr const char* rot_vertex = "rotated 256x256 vertex-coloured";
inline constexpr const char* blit_rot_opaque = "rotated blit 256x256 opaque";
inline constexpr const char* blit_rot_alpha = "rotated blit 256x256 alpha";
inline constexpr const char* blit_rot_bilinear = "rotated blit 256x256 bilinear";
inline constexpr const char* tex_triangles = "5000 textured triangles";
inline constexpr const char* tex_triangles_blit = "5000 textured triangles (BltTrianglesTex)";
inline constexpr const char* gouraud = "10000 gouraud triangles";
} // namespace cases

using Body = std::function<void(benchmark::State&)>;

// Registers `body` as "<case> <N>x<N>/<library>".
inline void add(const char* case_name, int size, const char* library, Body body)
{
    const std::string name =
        std::string(case_name) + " " + std::to_string(size) + "x" + std::to_string(size) + "/" + library;
    benchmark::RegisterBenchmark(name.c_str(), std::move(body))->Unit(benchmark::kMicrosecond);
}

// Registers one body per size; make(size) builds the body (and its pictures) for that size.
template <class Make>
void add_sizes(const char* case_name, const char* library, Make make)
{
    for (int size : sizes)
        add(case_name, size, library, make(size));
}

// A pixel of the destination that every call must change: poisoned before the call, checked after it. One store
// and one load, so it costs nothing next to the call.
template <class T>
struct Probe {
    T* at = nullptr;
    T poison = 0;

    void arm() const { *at = poison; }
    bool wrote() const { return *at != poison; }
};

template <class T>
Probe<T> probe(void* row0, std::ptrdiff_t pitch, int x, int y, T poison)
{
    return Probe<T>{reinterpret_cast<T*>(static_cast<char*>(row0) + pitch * y) + x, poison};
}

// Runs the timed loop: arm, call, check; reports `pixels` written per call.
template <class T, class Call>
void run(benchmark::State& state, const Probe<T>& p, std::int64_t pixels, Call call)
{
    for (auto _ : state) {
        p.arm();
        call();
        if (!p.wrote()) {
            state.SkipWithError("a timed call wrote nothing");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

// ---------------------------------------------------------------------------------------------------------------
// Test pictures, 0xAARRGGBB (bytes blue, green, red, alpha in memory), the same for every library.

inline std::uint32_t mix_bits(std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// Smooth colour gradients with noise; alpha 255 when `opaque`, else spread over 16 to 239.
inline std::vector<std::uint32_t> picture(int w, int h, bool opaque, std::uint32_t seed = 1)
{
    std::vector<std::uint32_t> p(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t n = mix_bits(seed * 0x9E3779B9u + std::uint32_t(y) * 65599u + std::uint32_t(x));
            const std::uint32_t r = (std::uint32_t(x) * 255 / std::max(w - 1, 1) + (n & 15)) & 0xFF;
            const std::uint32_t g = (std::uint32_t(y) * 255 / std::max(h - 1, 1) + ((n >> 4) & 15)) & 0xFF;
            const std::uint32_t b = ((n >> 8) & 0x7F) + 64;
            const std::uint32_t a = opaque ? 255u : 16u + ((n >> 16) % 224u);
            p[std::size_t(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return p;
}

// The same picture packed as RGB565 by truncation.
inline std::vector<std::uint16_t> picture565(int w, int h)
{
    const std::vector<std::uint32_t> src = picture(w, h, true, 2);
    std::vector<std::uint16_t> p(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        const std::uint32_t c = src[i];
        p[i] = static_cast<std::uint16_t>(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
    }
    return p;
}

// Index pictures and a 256-entry opaque palette.
inline std::vector<std::uint8_t> indices(int w, int h)
{
    std::vector<std::uint8_t> p(std::size_t(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(mix_bits(std::uint32_t(i) + 7));
    return p;
}

inline std::vector<std::uint32_t> palette_entries()
{
    std::vector<std::uint32_t> p(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        p[i] = 0xFF000000u | (mix_bits(i + 99) & 0xFFFFFFu);
    return p;
}

// The colour key of the keyed copy and a picture where about one pixel in four carries it.
inline constexpr std::uint32_t key_colour = 0x00FF00FFu;

inline std::vector<std::uint32_t> keyed_picture(int w, int h)
{
    std::vector<std::uint32_t> p = picture(w, h, true, 3);
    for (std::size_t i = 0; i < p.size(); ++i)
        if ((mix_bits(std::uint32_t(i) + 5) & 3) == 0)
            p[i] = 0xFF000000u | key_colour;
    return p;
}

// Source sides of the resampling cases for a destination side n.
inline int mip_source(int n) { return 2 * n; }
inline int area_source(int n) { return n * 8 / 5; }
inline int nearest_source(int n) { return n * 5 / 8; }

// ---------------------------------------------------------------------------------------------------------------
// The rotated-image cases: a 256x256 picture turned by 30 degrees and scaled so that it fits an n x n destination;
// the pixels written are its area.

inline constexpr int rotated_side = 256;
inline constexpr double rotated_angle = 30.0 * 3.14159265358979323846 / 180.0;

struct Rotation {
    double scale;        // destination pixels per source pixel
    double corner[4][2]; // destination positions of source corners (0,0), (256,0), (0,256), (256,256)
    std::int64_t pixels; // area covered
};

inline Rotation rotation(int n)
{
    const double c = std::cos(rotated_angle);
    const double s = std::sin(rotated_angle);
    const double side = n / (c + s); // the rotated square's bounding box is side x (c + s) wide
    Rotation r{};
    r.scale = side / rotated_side;
    // Source (u, v) maps to centre + R (u - 128, v - 128) scale.
    const double half = rotated_side / 2.0;
    const double uv[4][2] = {{0, 0}, {256, 0}, {0, 256}, {256, 256}};
    for (int k = 0; k < 4; ++k) {
        const double du = (uv[k][0] - half) * r.scale;
        const double dv = (uv[k][1] - half) * r.scale;
        r.corner[k][0] = n / 2.0 + c * du - s * dv;
        r.corner[k][1] = n / 2.0 + s * du + c * dv;
    }
    r.pixels = static_cast<std::int64_t>(side * side);
    return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Triangle batches: positions in an n x n destination, texture coordinates 0 to 1, colours 0xAARRGGBB.

struct Tri {
    float x[3], y[3], u[3], v[3];
    std::uint32_t colour[3];
};

// `count` right triangles with legs of `leg` pixels spread over n x n; their area is count * leg * leg / 2.
inline std::vector<Tri> triangles(int n, int count, int leg, std::uint32_t seed)
{
    std::vector<Tri> list(static_cast<std::size_t>(count));
    const int room = std::max(n - leg - 1, 1);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t a = mix_bits(seed + std::uint32_t(i) * 3);
        const std::uint32_t b = mix_bits(seed + std::uint32_t(i) * 3 + 1);
        const float x0 = float(a % std::uint32_t(room)), y0 = float(b % std::uint32_t(room));
        Tri& t = list[std::size_t(i)];
        const float xs[3] = {x0, x0 + leg, x0};
        const float ys[3] = {y0, y0, y0 + leg};
        const float us[3] = {0.1f, 0.9f, 0.1f};
        const float vs[3] = {0.1f, 0.1f, 0.9f};
        for (int k = 0; k < 3; ++k) {
            t.x[k] = xs[k];
            t.y[k] = ys[k];
            t.u[k] = us[k];
            t.v[k] = vs[k];
            t.colour[k] = 0xFF000000u | (mix_bits(a + std::uint32_t(k)) & 0xFFFFFFu);
        }
    }
    return list;
}

inline constexpr int textured_count = 5000;
inline constexpr int textured_leg = 12;
inline constexpr int gouraud_count = 10000;
inline constexpr int gouraud_leg = 10;
inline constexpr int triangle_texture_side = 64;

inline std::int64_t triangle_pixels(int count, int leg) { return std::int64_t(count) * leg * leg / 2; }

} // namespace bench
