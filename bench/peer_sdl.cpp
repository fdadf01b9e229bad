// SDL2: surface fills and blitters (conversion, colour key, alpha, alpha modulation, nearest stretch) and the
// software renderer (rotated copies and SDL_RenderGeometry).
#include <SDL.h>

#include <memory>

#include "bench/bench_support.h"

namespace {

// Registers SDL2 versions of the shared benchmark cases during static initialisation, through the
// lambda at the end. For each case and size n, a factory builds the surfaces or the renderer,
// fills them and returns a body; that body hands bench::run a probe of one destination pixel, a
// pixel count and the callable that draws. Setup therefore stays outside the drawing callable. The
// bodies hold their surfaces and canvases by shared_ptr, so these live as long as any copy of the
// body. Nothing resets a destination between passes, so blended cases draw over their own earlier
// result.
struct Surf {
    // The depth argument is 32 even for the 565 and INDEX8 surfaces; the pixel layout follows from
    // the format.
    Surf(int w, int h, std::uint32_t format) : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
    ~Surf() { SDL_FreeSurface(surface); }
    // A copy would free the same surface twice.
    Surf(const Surf&) = delete;
    Surf& operator=(const Surf&) = delete;

    // T must have the size of one pixel of the surface, and p must hold w * h of them without
    // padding. Rows are copied one at a time because the pitch can exceed the row's bytes: a 565
    // surface 3 pixels wide has 6 bytes of pixels in a row but a pitch of 8.
    template <class T>
    void load(const std::vector<T>& p)
    {
        const int w = surface->w;
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(static_cast<char*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch,
                        p.data() + std::size_t(y) * w, std::size_t(w) * sizeof(T));
    }
    // T must match the surface's pixel size here too; the pitch is handed over so that row padding
    // is counted.
    template <class T>
    bench::Probe<T> probe(int x, int y, T poison)
    {
        return bench::probe<T>(surface->pixels, surface->pitch, x, y, poison);
    }
    template <class T>
    bench::Probe<T> centre(T poison)
    {
        return probe<T>(surface->w / 2, surface->h / 2, poison);
    }

    SDL_Surface* surface;
};

// The surface is shared because the bodies that capture it outlive the factory call. Without
// pixels it keeps SDL's zero fill, and T must then be written out, since it can't be deduced from
// a default argument.
template <class T>
std::shared_ptr<Surf> make(int w, int h, std::uint32_t format, const std::vector<T>& pixels = {})
{
    auto s = std::make_shared<Surf>(w, h, format);
    if (!pixels.empty())
        s->load(pixels);
    return s;
}

// T is the destination's pixel type, whatever the source holds. The poison must be a value that
// the blit won't leave in the centre pixel.
template <class T>
bench::Body blit(std::shared_ptr<Surf> dst, std::shared_ptr<Surf> src, T poison, bool scaled = false)
{
    return [=](benchmark::State& state) {
        const std::int64_t pixels = std::int64_t(dst->surface->w) * dst->surface->h;
        bench::run(state, dst->centre<T>(poison), pixels, [&] {
            // Built anew for each pass, because SDL writes the clipped rectangle back into it. Its
            // size sets the stretch for SDL_BlitScaled; SDL_BlitSurface uses only its position.
            SDL_Rect to{0, 0, dst->surface->w, dst->surface->h};
            if (scaled)
                SDL_BlitScaled(src->surface, nullptr, dst->surface, &to);
            else
                SDL_BlitSurface(src->surface, nullptr, dst->surface, &to);
        });
    };
}

// A software renderer drawing into an n x n ARGB surface.
struct Canvas {
    explicit Canvas(int n) : target(n, n, SDL_PIXELFORMAT_ARGB8888)
    {
        target.load(std::vector<std::uint32_t>(std::size_t(n) * n, 0xFF202020u));
        renderer = SDL_CreateSoftwareRenderer(target.surface);
    }
    // The texture goes before its renderer, since destroying the renderer also frees its textures.
    // The target's surface goes last, as members are destroyed after this body, so the renderer
    // never outlives the pixels it draws into.
    ~Canvas()
    {
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Expects side * side pixels. Call it at most once per canvas: it overwrites the texture
    // pointer without destroying an earlier texture.
    void set_texture(const std::vector<std::uint32_t>& pixels, int side, bool alpha, SDL_ScaleMode mode)
    {
        Surf s(side, side, SDL_PIXELFORMAT_ARGB8888);
        s.load(pixels);
        // The texture takes its own copy of the pixels, so the local surface may be freed on
        // return.
        texture = SDL_CreateTextureFromSurface(renderer, s.surface);
        // Set explicitly in both cases, because a texture made from a surface with alpha starts
        // with that surface's blending mode.
        SDL_SetTextureBlendMode(texture, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture, mode);
    }

    // Declared before the renderer so that it is constructed first and destroyed last.
    Surf target;
    SDL_Renderer* renderer = nullptr;
    // Stays null for the Gouraud batch, where SDL_RenderGeometry then draws with the vertex
    // colours alone.
    SDL_Texture* texture = nullptr;
};

// alpha and vertex blend, the other two overwrite. Only bilinear filters linearly, and only vertex
// gives the corners different colours.
enum class Look { opaque, alpha, bilinear, vertex };

// The rotated picture: SDL_RenderCopyEx for the plain looks, two triangles of SDL_RenderGeometry for the
// vertex-coloured one.
bench::Body rotated(int n, Look look, bool geometry)
{
    const int side = bench::rotated_side;
    const bool alpha = look == Look::alpha || look == Look::vertex;
    auto canvas = std::make_shared<Canvas>(n);
    canvas->set_texture(bench::picture(side, side, !alpha), side, alpha,
                        look == Look::bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const bench::Rotation r = bench::rotation(n);
    auto vertices = std::make_shared<std::vector<SDL_Vertex>>();
    // Corner order is top left, top right, bottom left, bottom right in the texture; r.corner is
    // indexed by the same k.
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static constexpr SDL_Color colours[4] = {
        {255, 128, 128, 255}, {128, 255, 128, 255}, {128, 128, 255, 255}, {255, 255, 255, 255}};
    // Two triangles, 0-1-2 and 1-3-2, share the diagonal from corner 1 to corner 2. The six
    // vertices are written out in full, so no index list is passed. White leaves the texels
    // unchanged for looks other than vertex.
    for (int k : {0, 1, 2, 1, 3, 2})
        vertices->push_back(SDL_Vertex{{float(r.corner[k][0]), float(r.corner[k][1])},
                                       look == Look::vertex ? colours[k] : SDL_Color{255, 255, 255, 255},
                                       {uv[k][0], uv[k][1]}});
    return [=, pixels = r.pixels](benchmark::State& state) {
        const double drawn = side * r.scale;
        // Centres the unrotated square in the canvas: with n = 512 and drawn = 300, its left and
        // top are 256 - 150 = 106. SDL then turns it 30 degrees clockwise about its own centre, as
        // the null centre point asks.
        const SDL_FRect to{float(n / 2.0 - drawn / 2), float(n / 2.0 - drawn / 2), float(drawn), float(drawn)};
        bench::run(state, canvas->target.centre<std::uint32_t>(0u), pixels, [&] {
            if (geometry)
                SDL_RenderGeometry(canvas->renderer, canvas->texture, vertices->data(), int(vertices->size()), nullptr,
                                   0);
            else
                SDL_RenderCopyExF(canvas->renderer, canvas->texture, nullptr, &to, 30.0, nullptr, SDL_FLIP_NONE);
            // SDL may queue render commands; flushing makes the drawing happen inside this
            // callable instead of in a later pass.
            SDL_RenderFlush(canvas->renderer);
        });
    };
}

bench::Body batch(int n, bool textured)
{
    auto canvas = std::make_shared<Canvas>(n);
    if (textured)
        canvas->set_texture(bench::picture(bench::triangle_texture_side, bench::triangle_texture_side, true),
                            bench::triangle_texture_side, false, SDL_ScaleModeNearest);
    const int count = textured ? bench::textured_count : bench::gouraud_count;
    const int leg = textured ? bench::textured_leg : bench::gouraud_leg;
    auto vertices = std::make_shared<std::vector<SDL_Vertex>>();
    // Flattens the triangles into three consecutive vertices each, the layout SDL_RenderGeometry
    // expects without indices.
    for (const bench::Tri& t : bench::triangles(n, count, leg, textured ? 11u : 12u))
        for (int k = 0; k < 3; ++k) {
            // The colour is packed as 0xAARRGGBB: 0xFF336699 gives red 0x33, green 0x66, blue 0x99
            // and alpha 0xFF.
            const std::uint32_t c = t.colour[k];
            vertices->push_back(SDL_Vertex{
                {t.x[k], t.y[k]},
                SDL_Color{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)},
                {t.u[k], t.v[k]}});
        }
    // Probes two pixels right of and below the first vertex, so (10.7, 20.2) gives (12, 22). This
    // needs at least one triangle, and one that covers that point.
    const int px = int((*vertices)[0].position.x) + 2, py = int((*vertices)[0].position.y) + 2;
    return [=](benchmark::State& state) {
        bench::run(state, canvas->target.probe<std::uint32_t>(px, py, 0u), bench::triangle_pixels(count, leg), [&] {
            SDL_RenderGeometry(canvas->renderer, canvas->texture, vertices->data(), int(vertices->size()), nullptr, 0);
            SDL_RenderFlush(canvas->renderer);
        });
    };
}

// The value is of no use in itself; initialising it runs the registrations.
const bool registered = [] {
    namespace c = bench::cases;
    const char* lib = "SDL2";
    bench::add_sizes(c::fill32, lib, [](int n) -> bench::Body {
        auto dst = make<std::uint32_t>(n, n, SDL_PIXELFORMAT_XRGB8888);
        return [dst, n](benchmark::State& state) {
            // The poison 0 differs from the fill colour, so a completed fill changes the probed
            // pixel.
            bench::run(state, dst->centre<std::uint32_t>(0u), std::int64_t(n) * n,
                       [&] { SDL_FillRect(dst->surface, nullptr, 0xFF336699u); });
        };
    });
    bench::add_sizes(c::fill16, lib, [](int n) -> bench::Body {
        auto dst = make<std::uint16_t>(n, n, SDL_PIXELFORMAT_RGB565);
        return [dst, n](benchmark::State& state) {
            bench::run(state, dst->centre<std::uint16_t>(0), std::int64_t(n) * n,
                       [&] { SDL_FillRect(dst->surface, nullptr, 0x3366u); });
        };
    });
    bench::add_sizes(c::to565, lib, [](int n) {
        auto src = make(n, n, SDL_PIXELFORMAT_ARGB8888, bench::picture(n, n, true));
        // A surface with an alpha channel starts in blend mode; without this line the case would
        // measure blending as well as conversion.
        SDL_SetSurfaceBlendMode(src->surface, SDL_BLENDMODE_NONE);
        return blit<std::uint16_t>(make<std::uint16_t>(n, n, SDL_PIXELFORMAT_RGB565), src, 1);
    });
    bench::add_sizes(c::from565, lib, [](int n) {
        return blit<std::uint32_t>(make<std::uint32_t>(n, n, SDL_PIXELFORMAT_ARGB8888),
                                   make(n, n, SDL_PIXELFORMAT_RGB565, bench::picture565(n, n)), 1u);
    });
    bench::add_sizes(c::palette, lib, [](int n) {
        auto src = make(n, n, SDL_PIXELFORMAT_INDEX8, bench::indices(n, n));
        SDL_Color colours[256];
        const std::vector<std::uint32_t> entries = bench::palette_entries();
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t e = entries[std::size_t(i)];
            // Alpha is forced to 255, whatever the entry's top byte holds.
            colours[i] = SDL_Color{std::uint8_t(e >> 16), std::uint8_t(e >> 8), std::uint8_t(e), 255};
        }
        // SDL allocates a 256-entry palette with an INDEX8 surface, so the colours can be set in
        // place.
        SDL_SetPaletteColors(src->surface->format->palette, colours, 0, 256);
        return blit<std::uint32_t>(make<std::uint32_t>(n, n, SDL_PIXELFORMAT_XRGB8888), src, 1u);
    });
    bench::add_sizes(c::keyed, lib, [](int n) -> bench::Body {
        const std::vector<std::uint32_t> pixels = bench::keyed_picture(n, n);
        auto src = make(n, n, SDL_PIXELFORMAT_XRGB8888, pixels);
        // The key is a raw pixel value in the source's format, which is why the 0xRRGGBB colour
        // serves without mapping.
        SDL_SetColorKey(src->surface, SDL_TRUE, 0xFF000000u | bench::key_colour);
        auto dst = make<std::uint32_t>(n, n, SDL_PIXELFORMAT_XRGB8888);
        // Keyed pixels are never written to the destination, so the probe must sit on another one.
        // The search starts at the centre in row-major order: for n = 64 it starts at 32 * 64 + 32
        // = 2080, and if 2080 and 2081 are keyed it stops at 2082, which is x = 34, y = 32. It has
        // no bound, so an unkeyed pixel must follow the centre.
        int at = (n / 2) * n + n / 2;
        while ((pixels[std::size_t(at)] & 0xFFFFFFu) == bench::key_colour)
            ++at;
        return [dst, src, at, n](benchmark::State& state) {
            bench::run(state, dst->probe<std::uint32_t>(at % n, at / n, 1u), std::int64_t(n) * n,
                       [&] { SDL_BlitSurface(src->surface, nullptr, dst->surface, nullptr); });
        };
    });
    bench::add_sizes(c::over8888, lib, [](int n) {
        auto src = make(n, n, SDL_PIXELFORMAT_ARGB8888, bench::picture(n, n, false));
        SDL_SetSurfaceBlendMode(src->surface, SDL_BLENDMODE_BLEND);
        return blit<std::uint32_t>(make(n, n, SDL_PIXELFORMAT_ARGB8888, bench::picture(n, n, true, 9)), src, 0u);
    });
    bench::add_sizes(c::over565, lib, [](int n) {
        auto src = make(n, n, SDL_PIXELFORMAT_ARGB8888, bench::picture(n, n, false));
        SDL_SetSurfaceBlendMode(src->surface, SDL_BLENDMODE_BLEND);
        return blit<std::uint16_t>(make(n, n, SDL_PIXELFORMAT_RGB565, bench::picture565(n, n)), src, 0);
    });
    bench::add_sizes(c::constant_alpha, lib, [](int n) {
        auto src = make(n, n, SDL_PIXELFORMAT_XRGB8888, bench::picture(n, n, true));
        // XRGB surfaces start without blending, and the alpha modulation of 128 (about half) acts
        // on the result only once blending is on.
        SDL_SetSurfaceBlendMode(src->surface, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src->surface, 128);
        return blit<std::uint32_t>(make(n, n, SDL_PIXELFORMAT_XRGB8888, bench::picture(n, n, true, 9)), src, 0u);
    });
    // Both case names get the same stretch from an m x m source to n x n, with blending off so
    // that the source's alpha has no effect.
    for (const char* name : {c::nearest, c::nearest_blit})
        bench::add_sizes(name, lib, [](int n) {
            const int m = bench::nearest_source(n);
            auto src = make(m, m, SDL_PIXELFORMAT_ARGB8888, bench::picture(m, m, false));
            SDL_SetSurfaceBlendMode(src->surface, SDL_BLENDMODE_NONE);
            return blit<std::uint32_t>(make<std::uint32_t>(n, n, SDL_PIXELFORMAT_ARGB8888), src, 0u, true);
        });
    bench::add_sizes(c::rot_opaque, lib, [](int n) { return rotated(n, Look::opaque, false); });
    bench::add_sizes(c::rot_alpha, lib, [](int n) { return rotated(n, Look::alpha, false); });
    bench::add_sizes(c::rot_bilinear, lib, [](int n) { return rotated(n, Look::bilinear, false); });
    // Goes through SDL_RenderGeometry because SDL_RenderCopyExF has no colour per corner.
    bench::add_sizes(c::rot_vertex, lib, [](int n) { return rotated(n, Look::vertex, true); });
    bench::add_sizes(c::blit_rot_opaque, lib, [](int n) { return rotated(n, Look::opaque, false); });
    bench::add_sizes(c::blit_rot_alpha, lib, [](int n) { return rotated(n, Look::alpha, false); });
    bench::add_sizes(c::blit_rot_bilinear, lib, [](int n) { return rotated(n, Look::bilinear, false); });
    bench::add_sizes(c::tex_triangles, lib, [](int n) { return batch(n, true); });
    bench::add_sizes(c::tex_triangles_blit, lib, [](int n) { return batch(n, true); });
    bench::add_sizes(c::gouraud, lib, [](int n) { return batch(n, false); });
    return true;
}();

} // namespace
