// The software blits of memory images: nearest stretch, rotated and scaled matrix blits, and textured triangle
// lists, each into a memory image's own 32-bit bits.
#include <cmath>
#include <memory>

#include "appframework/image/memory_image.h"
#include "appframework/raster/rasterizer.h"
#include "bench/bench_support.h"

namespace {

using namespace Kite;

// Prepares and registers the timed bodies for blits between memory images. Each factory builds its
// source, an opaque backdrop and any matrix or triangle list once, then returns a closure that
// holds the images by shared pointer and gives bench::run a probe, a pixel count and the blit
// itself. The destination is not refilled between passes, so a blending blit draws over earlier
// results. The static initialiser at the end ties the factories to their case names.
std::shared_ptr<MemoryImage> image(const std::vector<std::uint32_t>& pixels, int w, int h)
{
    auto img = std::make_shared<MemoryImage>();
    img->SetBits(pixels.data(), w, h, true);
    return img;
}

// The pitch passed is width times 4, so this holds only for packed 32-bit rows. The poison 0 has
// alpha 0, unlike the opaque backdrop.
bench::Probe<std::uint32_t> probe(MemoryImage& img, int x, int y)
{
    return bench::probe<std::uint32_t>(img.GetBits(), img.GetWidth() * 4, x, y, 0u);
}

// The cast comes before the multiplication, so n * n is computed in std::size_t rather than int.
std::vector<std::uint32_t> backdrop(int n) { return std::vector<std::uint32_t>(std::size_t(n) * n, 0xFF202020u); }

bench::Body stretch(int n)
{
    const int m = bench::nearest_source(n);
    auto src = image(bench::picture(m, m, true), m, m);
    auto dst = image(backdrop(n), n, n);
    return [src, dst, n, m](benchmark::State& state) {
        bench::run(state, probe(*dst, n / 2, n / 2), std::int64_t(n) * n, [&] {
            dst->StretchBlt(src.get(), Rect(0, 0, n, n), Rect(0, 0, m, m), Rect(0, 0, n, n), Color::White, 0, true);
        });
    };
}

bench::Body rotated(int n, bool alpha, bool bilinear)
{
    // The rasteriser is installed here, before the body exists, so it stays out of the timed
    // closure.
    install_software_rasteriser();
    const int side = bench::rotated_side;
    auto src = image(bench::picture(side, side, !alpha), side, side);
    auto dst = image(backdrop(n), n, n);
    const bench::Rotation r = bench::rotation(n);
    Matrix3x3 m;
    // Folding the scale into both terms gives one matrix for rotation and uniform scaling: scale 2
    // at 90 degrees would give c = 0 and s = 2.
    const float c = float(std::cos(bench::rotated_angle) * r.scale);
    const float s = float(std::sin(bench::rotated_angle) * r.scale);
    m.m00 = c;
    m.m01 = -s;
    m.m10 = s;
    m.m11 = c;
    return [src, dst, n, m, bilinear, side, pixels = r.pixels](benchmark::State& state) {
        bench::run(state, probe(*dst, n / 2, n / 2), pixels, [&] {
            dst->BltMatrix(src.get(), n / 2.0f + 0.5f, n / 2.0f + 0.5f, m, Rect(0, 0, n, n), Color::White, 0,
                           Rect(0, 0, side, side), bilinear);
        });
    };
}

bench::Body triangles(int n)
{
    install_software_rasteriser();
    const int t = bench::triangle_texture_side;
    auto texture = image(bench::picture(t, t, true), t, t);
    auto dst = image(backdrop(n), n, n);
    auto list = std::make_shared<std::vector<TriangleVertex>>();
    for (const bench::Tri& tri : bench::triangles(n, bench::textured_count, bench::textured_leg, 11u))
        for (int k = 0; k < 3; ++k) {
            TriangleVertex v;
            v.x = tri.x[k];
            v.y = tri.y[k];
            v.u = tri.u[k];
            v.v = tri.v[k];
            v.color = tri.colour[k];
            list->push_back(v);
        }
    // The probe is two pixels right of and below the first triangle's first vertex: (10.5, 7.25)
    // gives (12, 9). The list must not be empty.
    const int px = int((*list)[0].x) + 2, py = int((*list)[0].y) + 2;
    return [texture, dst, list, n, px, py](benchmark::State& state) {
        bench::run(state, probe(*dst, px, py), bench::triangle_pixels(bench::textured_count, bench::textured_leg), [&] {
            // The call takes a count of triangles, not vertices, hence the division by 3.
            dst->BltTrianglesTex(texture.get(), list->data(), int(list->size() / 3), Rect(0, 0, n, n), Color::White, 0,
                                 0, 0, false);
        });
    };
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* ours = "ours";
    bench::add_sizes(c::nearest_blit, ours, stretch);
    bench::add_sizes(c::blit_rot_opaque, ours, [](int n) { return rotated(n, false, false); });
    bench::add_sizes(c::blit_rot_alpha, ours, [](int n) { return rotated(n, true, false); });
    bench::add_sizes(c::blit_rot_bilinear, ours, [](int n) { return rotated(n, false, true); });
    bench::add_sizes(c::tex_triangles_blit, ours, triangles);
    return true;
}();

} // namespace
