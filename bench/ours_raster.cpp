// Our triangle rasteriser: a rotated and scaled image drawn as a two-triangle strip, and batches of small
// triangles, into 32-bit ARGB frame buffers.
#include <memory>

#include "appframework/raster/raster_entry.h"
#include "bench/bench_support.h"

namespace {

using namespace Kite;

// Times the triangle rasteriser on a rotated picture and on batches of separate triangles. Texture
// and Frame own the pixels, while the structures given to the rasteriser only point into them, so
// each body keeps both objects alive through shared pointers. The factories initialise the
// rasterisers and build the vertices once; the closure then derives clip, target and probe from
// the frame and repeats the draw calls. A static initialiser registers a factory for each case.
struct Texture {
    // The source stores this object's address as its context, so a Texture must stay where it was
    // built; copying or moving one would leave the new source pointing at the old object.
    // make_shared gives it a fixed place.
    explicit Texture(std::vector<std::uint32_t> texels, int side, bool alpha) : pixels(std::move(texels))
    {
        source.width = side;
        source.height = side;
        source.has_alpha = alpha;
        source.has_transparency = false;
        // A lambda without captures converts to a plain function pointer, so the object has to
        // come back through the context argument.
        source.get_texels = [](void* self) -> const std::uint32_t* {
            return static_cast<Texture*>(self)->pixels.data();
        };
        source.context = this;
    }
    std::vector<std::uint32_t> pixels;
    RasterTextureSource source;
};

// A square frame that starts as opaque dark grey. Rows are packed, so the pitch is side * 4 bytes
// throughout.
struct Frame {
    explicit Frame(int n) : side(n), pixels(std::size_t(n) * n, 0xFF202020u) {}
    // The target borrows the pixel pointer and is valid only while this frame lives and its vector
    // is not resized.
    RasterTarget target() { return RasterTarget{pixels.data(), side * 4, RASTER_CODE_ARGB8888}; }
    RasterRect clip() const { return RasterRect{0, 0, side, side}; }
    bench::Probe<std::uint32_t> probe(int x, int y, std::uint32_t poison)
    {
        return bench::probe<std::uint32_t>(pixels.data(), side * 4, x, y, poison);
    }
    int side;
    std::vector<std::uint32_t> pixels;
};

// opaque and bilinear use a texture without alpha; alpha and vertex use one with it, and vertex
// also tints each corner.
enum class Look { opaque, alpha, bilinear, vertex };

bench::Body rotated(int n, Look look)
{
    init_triangle_rasterisers();
    const bool alpha = look == Look::alpha || look == Look::vertex;
    auto texture = std::make_shared<Texture>(bench::picture(bench::rotated_side, bench::rotated_side, !alpha),
                                             bench::rotated_side, alpha);
    auto frame = std::make_shared<Frame>(n);
    const bench::Rotation r = bench::rotation(n);
    // Strip order: (0,0), (256,0), (0,256), (256,256).
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static constexpr std::uint32_t colours[4] = {0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu, 0xFFFFFFFFu};
    std::vector<PolygonVertex> strip(4);
    // Corners come from the shared rotation and are already in frame coordinates, so no matrix is
    // passed. Outside the vertex look, white corners leave the texels untinted.
    for (int k = 0; k < 4; ++k)
        strip[std::size_t(k)] = PolygonVertex{float(r.corner[k][0]), float(r.corner[k][1]), uv[k][0], uv[k][1],
                                              look == Look::vertex ? colours[k] : 0xFFFFFFFFu};
    return [texture, frame, strip, look, pixels = r.pixels](benchmark::State& state) {
        const RasterColor white;
        const RasterRect clip = frame->clip();
        const RasterTarget target = frame->target();
        // Opaque results have alpha 255, and blends over an opaque frame do too.
        const auto p = frame->probe(frame->side / 2, frame->side / 2, 0x00000000u);
        bench::run(state, p, pixels, [&] {
            // Four strip vertices make two triangles, (0, 1, 2) and (1, 2, 3), which share the
            // diagonal.
            rasterise_strip(strip.data(), 4, &texture->source, white, clip, target, look == Look::bilinear,
                            look == Look::vertex);
        });
    };
}

bench::Body batch(int n, bool textured)
{
    init_triangle_rasterisers();
    auto texture =
        std::make_shared<Texture>(bench::picture(bench::triangle_texture_side, bench::triangle_texture_side, true),
                                  bench::triangle_texture_side, false);
    auto frame = std::make_shared<Frame>(n);
    const int count = textured ? bench::textured_count : bench::gouraud_count;
    const int leg = textured ? bench::textured_leg : bench::gouraud_leg;
    auto list = std::make_shared<std::vector<PolygonVertex>>();
    // The textured list is made with the same arguments as the one for the memory image blits.
    for (const bench::Tri& t : bench::triangles(n, count, leg, textured ? 11u : 12u))
        for (int k = 0; k < 3; ++k)
            list->push_back(PolygonVertex{t.x[k], t.y[k], t.u[k], t.v[k], t.colour[k]});
    const int px = int((*list)[0].x) + 2, py = int((*list)[0].y) + 2;
    return [texture, frame, list, textured, count, leg, px, py](benchmark::State& state) {
        const RasterColor white;
        const RasterRect clip = frame->clip();
        const RasterTarget target = frame->target();
        const auto p = frame->probe(px, py, 0x00000000u);
        bench::run(state, p, bench::triangle_pixels(count, leg), [&] {
            // Each group of three vertices is drawn as its own strip, so the cost of a call per
            // triangle is included. Without a texture the source is null and the colour comes from
            // the vertices.
            for (std::size_t i = 0; i < list->size(); i += 3)
                rasterise_strip(list->data() + i, 3, textured ? &texture->source : nullptr, white, clip, target, false,
                                true);
        });
    };
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* ours = "ours";
    bench::add_sizes(c::rot_opaque, ours, [](int n) { return rotated(n, Look::opaque); });
    bench::add_sizes(c::rot_alpha, ours, [](int n) { return rotated(n, Look::alpha); });
    bench::add_sizes(c::rot_bilinear, ours, [](int n) { return rotated(n, Look::bilinear); });
    bench::add_sizes(c::rot_vertex, ours, [](int n) { return rotated(n, Look::vertex); });
    bench::add_sizes(c::tex_triangles, ours, [](int n) { return batch(n, true); });
    bench::add_sizes(c::gouraud, ours, [](int n) { return batch(n, false); });
    return true;
}();

} // namespace
