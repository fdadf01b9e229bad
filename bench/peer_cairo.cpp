// cairo's image backend: paints with the SOURCE and OVER operators, scaled and rotated sources.
#include <cairo.h>

#include <memory>

#include "bench/bench_support.h"

namespace {

// Times cairo drawing into image surfaces. Surface owns a cairo surface with its context and
// exposes the raw pixels, so that pictures can be copied in and a probe can reach the result.
// paint wraps a setup function and a full-surface paint, while the rotated and constant alpha
// cases need other drawing calls and build their own closures. Every closure saves the context
// state first and restores it at the end, and brackets each drawing with mark_dirty and flush.
struct Surface {
    // A non-empty start must hold w * h 32-bit pixels and the format must be a 32-bit one. Rows
    // are copied one at a time because cairo chooses the stride. In ARGB32, cairo takes the
    // colours as premultiplied by alpha.
    Surface(int w, int h, cairo_format_t format, const std::vector<std::uint32_t>& start = {}) : width(w), height(h)
    {
        surface = cairo_image_surface_create(format, w, h);
        stride = cairo_image_surface_get_stride(surface);
        data = cairo_image_surface_get_data(surface);
        if (!start.empty())
            for (int y = 0; y < h; ++y)
                std::memcpy(data + std::ptrdiff_t(y) * stride, start.data() + std::size_t(y) * w, std::size_t(w) * 4);
        // cairo must be told that the pixels were written behind its back before it draws with the
        // surface.
        cairo_surface_mark_dirty(surface);
        cr = cairo_create(surface);
    }
    // The context holds its own reference to the surface, so the pixel memory goes only once both
    // are released.
    ~Surface()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Copying is disabled because two copies would each destroy the same context and surface.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    template <class T>
    bench::Probe<T> centre(T poison)
    {
        return bench::probe<T>(data, stride, width / 2, height / 2, poison);
    }

    int width, height, stride;
    // Points into memory owned by the surface, so it is valid only as long as the surface is.
    unsigned char* data;
    cairo_surface_t* surface;
    cairo_t* cr;
};

// Fills the surface after construction, since the constructor's start takes four bytes per pixel.
// The stride can exceed the row: three pixels take 6 bytes, but cairo aligns rows to 4 bytes,
// giving 8.
std::shared_ptr<Surface> from16(int w, int h, const std::vector<std::uint16_t>& p)
{
    auto s = std::make_shared<Surface>(w, h, CAIRO_FORMAT_RGB16_565);
    for (int y = 0; y < h; ++y)
        std::memcpy(s->data + std::ptrdiff_t(y) * s->stride, p.data() + std::size_t(y) * w, std::size_t(w) * 2);
    cairo_surface_mark_dirty(s->surface);
    return s;
}

// Draws `src` onto `dst` with `setup` run once on the destination's context before timing.
template <class T, class Setup>
bench::Body paint(std::shared_ptr<Surface> dst, std::shared_ptr<Surface> src, T poison, std::int64_t pixels,
                  Setup setup)
{
    return [=](benchmark::State& state) {
        cairo_t* cr = dst->cr;
        // Without the save and restore, setup would pile up if the body ran again: a scale of 0.5
        // applied twice becomes 0.25.
        cairo_save(cr);
        // Fills pass no source, so setup may receive a null surface and must not use it then.
        setup(cr, src ? src->surface : nullptr);
        bench::run(state, dst->centre<T>(poison), pixels, [&] {
            // mark_dirty covers pixel writes made outside cairo, and the flush completes pending
            // drawing so that the memory can be read directly.
            cairo_surface_mark_dirty(dst->surface);
            cairo_paint(cr);
            cairo_surface_flush(dst->surface);
        });
        cairo_restore(cr);
    };
}

// Widens before multiplying: n = 65536 gives 4294967296, which does not fit in a 32-bit int.
std::int64_t area(int n) { return std::int64_t(n) * n; }

bench::Body scaled(int n, int m, cairo_filter_t filter)
{
    auto src = std::make_shared<Surface>(m, m, CAIRO_FORMAT_ARGB32, bench::picture(m, m, false));
    return paint<std::uint32_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32), src, 0u, area(n),
                                [n, m, filter](cairo_t* cr, cairo_surface_t* s) {
                                    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                                    // Must come before the source is set, because cairo fixes the
                                    // pattern to the transformation in force at that moment. A 512
                                    // source on a 256 target gives 0.5.
                                    cairo_scale(cr, double(n) / m, double(n) / m);
                                    cairo_set_source_surface(cr, s, 0, 0);
                                    // The filter and extend mode belong to the pattern that
                                    // set_source_surface has just created, so setting them any
                                    // earlier would affect the previous source.
                                    cairo_pattern_set_filter(cairo_get_source(cr), filter);
                                    // Samples beyond the edge repeat the border pixels; otherwise
                                    // a filter would mix in transparent black there.
                                    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                                });
}

bench::Body rotated(int n, bool alpha, cairo_filter_t filter)
{
    const int side = bench::rotated_side;
    // RGB24 ignores the top byte, so the opaque picture is drawn without reading alpha.
    auto src = std::make_shared<Surface>(side, side, alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                         bench::picture(side, side, !alpha));
    auto dst = std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32,
                                         std::vector<std::uint32_t>(std::size_t(n) * n, 0xFF202020u));
    const bench::Rotation r = bench::rotation(n);
    return [=, pixels = r.pixels](benchmark::State& state) {
        cairo_t* cr = dst->cr;
        cairo_save(cr);
        // The last call acts first on a point: the picture's centre (side / 2, side / 2) moves to
        // the origin, is scaled and turned there, and lands on (n / 2, n / 2).
        cairo_translate(cr, n / 2.0, n / 2.0);
        cairo_rotate(cr, bench::rotated_angle);
        cairo_scale(cr, r.scale, r.scale);
        cairo_translate(cr, -side / 2.0, -side / 2.0);
        cairo_set_source_surface(cr, src->surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        bench::run(state, dst->centre<std::uint32_t>(0u), pixels, [&] {
            cairo_surface_mark_dirty(dst->surface);
            // The rectangle is in picture coordinates, so only the turned square is filled.
            // cairo_fill clears the path, so it has to be added again on each pass.
            cairo_rectangle(cr, 0, 0, side, side);
            cairo_fill(cr);
            cairo_surface_flush(dst->surface);
        });
        cairo_restore(cr);
    };
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* lib = "cairo";
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, the 0x336699 used by the other 32-bit fills.
    auto fill = [](cairo_t* cr, cairo_surface_t*) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    };
    auto source = [](cairo_t* cr, cairo_surface_t* s) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, s, 0, 0);
    };
    // Sets no operator, which leaves cairo's default, OVER.
    auto over = [](cairo_t* cr, cairo_surface_t* s) { cairo_set_source_surface(cr, s, 0, 0); };
    bench::add_sizes(c::fill32, lib, [fill](int n) {
        return paint<std::uint32_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB24), nullptr, 0u, area(n), fill);
    });
    // The 16-bit template argument makes the probe address two-byte pixels.
    bench::add_sizes(c::fill16, lib, [fill](int n) {
        return paint<std::uint16_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB16_565), nullptr, 0, area(n), fill);
    });
    bench::add_sizes(c::to565, lib, [source](int n) {
        return paint<std::uint16_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB16_565),
                                    std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB24, bench::picture(n, n, true)), 1,
                                    area(n), source);
    });
    bench::add_sizes(c::from565, lib, [source](int n) {
        return paint<std::uint32_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32),
                                    from16(n, n, bench::picture565(n, n)), 1u, area(n), source);
    });
    bench::add_sizes(c::over8888, lib, [over](int n) {
        return paint<std::uint32_t>(std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32, bench::picture(n, n, true, 9)),
                                    std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32, bench::picture(n, n, false)),
                                    0u, area(n), over);
    });
    bench::add_sizes(c::over565, lib, [over](int n) {
        return paint<std::uint16_t>(from16(n, n, bench::picture565(n, n)),
                                    std::make_shared<Surface>(n, n, CAIRO_FORMAT_ARGB32, bench::picture(n, n, false)),
                                    0, area(n), over);
    });
    // paint always calls cairo_paint, so the constant alpha needs a closure of its own. RGB24 has
    // no alpha, which leaves 0.5 as the only weight.
    bench::add_sizes(c::constant_alpha, lib, [](int n) -> bench::Body {
        auto dst = std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB24, bench::picture(n, n, true, 9));
        auto src = std::make_shared<Surface>(n, n, CAIRO_FORMAT_RGB24, bench::picture(n, n, true));
        return [dst, src](benchmark::State& state) {
            cairo_t* cr = dst->cr;
            cairo_save(cr);
            cairo_set_source_surface(cr, src->surface, 0, 0);
            bench::run(state, dst->centre<std::uint32_t>(0u), area(dst->width), [&] {
                cairo_surface_mark_dirty(dst->surface);
                cairo_paint_with_alpha(cr, 0.5);
                cairo_surface_flush(dst->surface);
            });
            cairo_restore(cr);
        };
    });
    bench::add_sizes(c::mip, lib, [](int n) { return scaled(n, bench::mip_source(n), CAIRO_FILTER_BILINEAR); });
    bench::add_sizes(c::area, lib, [](int n) { return scaled(n, bench::area_source(n), CAIRO_FILTER_GOOD); });
    bench::add_sizes(c::nearest, lib, [](int n) { return scaled(n, bench::nearest_source(n), CAIRO_FILTER_NEAREST); });
    // The blit cases from here on reuse the bodies of the plain nearest and rotated cases, giving
    // both sets of names the same cairo work.
    bench::add_sizes(c::nearest_blit, lib,
                     [](int n) { return scaled(n, bench::nearest_source(n), CAIRO_FILTER_NEAREST); });
    bench::add_sizes(c::rot_opaque, lib, [](int n) { return rotated(n, false, CAIRO_FILTER_NEAREST); });
    bench::add_sizes(c::rot_alpha, lib, [](int n) { return rotated(n, true, CAIRO_FILTER_NEAREST); });
    bench::add_sizes(c::rot_bilinear, lib, [](int n) { return rotated(n, false, CAIRO_FILTER_BILINEAR); });
    bench::add_sizes(c::blit_rot_opaque, lib, [](int n) { return rotated(n, false, CAIRO_FILTER_NEAREST); });
    bench::add_sizes(c::blit_rot_alpha, lib, [](int n) { return rotated(n, true, CAIRO_FILTER_NEAREST); });
    bench::add_sizes(c::blit_rot_bilinear, lib, [](int n) { return rotated(n, false, CAIRO_FILTER_BILINEAR); });
    return true;
}();

} // namespace
