// Our software imaging layer: fills, converting and keyed copies, per-pixel and constant alpha, and resampling.
#include <memory>

#include "bench/bench_support.h"
#include "imaging/image_context.h"
#include "imaging/resample.h"

namespace {

using namespace oxlin::g;

// An image on rows the benchmark owns, so that probes can reach its pixels.
template <class T>
struct Rows {
    // Takes a format code and sizes the buffer itself: an empty start becomes w * h zero pixels.
    // The resize has to come before attach, since growing the vector could move the rows whose
    // address the image is given.
    Rows(int w, int h, int code, std::vector<T> start = {}) : pixels(std::move(start))
    {
        pixels.resize(std::size_t(w) * h);
        image.attach(w, h, PelFmt(code), reinterpret_cast<std::uint8_t*>(pixels.data()), int(w * sizeof(T)));
    }
    // For a format that is already built, such as one carrying a palette. There is no resize here,
    // so start must already hold w * h elements.
    Rows(int w, int h, const PelFmt& format, std::vector<T> start) : pixels(std::move(start))
    {
        image.attach(w, h, format, reinterpret_cast<std::uint8_t*>(pixels.data()), int(w * sizeof(T)));
    }
    // Reads pitch and size back from the image, so the probe address follows the attached layout.
    // For a 5 by 5 image it is pixel (2, 2).
    bench::Probe<T> centre(T poison)
    {
        return bench::probe<T>(pixels.data(), image.pitch, image.width / 2, image.height / 2, poison);
    }

    // The image refers to these elements, so the vector must not be resized or replaced after
    // construction. Being declared first, it is also destroyed after the image.
    std::vector<T> pixels;
    ImageRow image;
};

using bench::Probe;
using Rows32 = Rows<std::uint32_t>;
using Rows16 = Rows<std::uint16_t>;

// Wraps a two-image operation as a body; the captured shared pointers keep both images alive as
// long as the body. The poison's type comes from Dst's pixels and is not deduced from the
// argument, so a plain literal such as 0x0001 converts to 16 bits for a Rows16 target.
template <class Dst, class Src, class Call>
bench::Body copy_body(std::shared_ptr<Dst> dst, std::shared_ptr<Src> src,
                      typename decltype(Dst::pixels)::value_type poison, Call call)
{
    return [dst, src, poison, call](benchmark::State& state) {
        const std::int64_t pixels = std::int64_t(dst->image.width) * dst->image.height;
        bench::run(state, dst->centre(poison), pixels, [&] { call(*dst, *src); });
    };
}

void assign_into(ImageRow& dst, ImageRow& src) { dst.assign(0, 0, src); }

// The operator comes from the destination's context and is created on every call, so its creation
// is part of the work measured, not only the pixel loop.
void draw_into(ImageRow& dst, ImageRow& src)
{
    const std::unique_ptr<OpDrawStd> op = dst.context()->draw();
    dst.apply_with_source(dst.bounds(), src, nullptr, *op);
}

void alpha_into(ImageRow& dst, ImageRow& src)
{
    // 128 is the counterpart of the 0.5 in the cairo case and the 0x8000 alpha in the pixman case
    // of the same name.
    const std::unique_ptr<BOpAlphaK> op = dst.context()->alpha_k(128);
    dst.apply_with_source(dst.bounds(), src, nullptr, *op);
}

// The filter is a template argument, so each choice is its own function and needs no run-time
// parameter. Both locks live until the return, which keeps them in place for the whole resample;
// locking is therefore timed too.
template <int Filter>
void resample_into(ImageRow& dst, ImageRow& src)
{
    Image::Lock to(dst, nullptr, Image::lock_write);
    Image::Lock from(src, nullptr, Image::lock_read);
    resample_plain(dst.width, dst.height, Filter, to, from, 0, src.format, src);
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* ours = "ours";

    // Fills have no source, so this builds its own closure instead of going through copy_body. The
    // fill value is not 0, so it cannot be mistaken for the poison.
    bench::add_sizes(c::fill32, ours, [](int n) -> bench::Body {
        auto dst = std::make_shared<Rows32>(n, n, format_rgbx8888);
        return [dst](benchmark::State& state) {
            bench::run(state, dst->centre(0), std::int64_t(dst->image.width) * dst->image.height,
                       [&] { dst->image.fill(0xFF336699u); });
        };
    });
    bench::add_sizes(c::fill16, ours, [](int n) -> bench::Body {
        auto dst = std::make_shared<Rows16>(n, n, format_rgb565);
        return [dst](benchmark::State& state) {
            bench::run(state, dst->centre(0), std::int64_t(dst->image.width) * dst->image.height,
                       [&] { dst->image.fill(0x3366u); });
        };
    });
    bench::add_sizes(c::to565, ours, [](int n) {
        return copy_body(std::make_shared<Rows16>(n, n, format_rgb565),
                         std::make_shared<Rows32>(n, n, format_rgba8888, bench::picture(n, n, true)), 0x0001,
                         [](Rows16& d, Rows32& s) { assign_into(d.image, s.image); });
    });
    bench::add_sizes(c::from565, ours, [](int n) {
        return copy_body(std::make_shared<Rows32>(n, n, format_rgba8888),
                         std::make_shared<Rows16>(n, n, format_rgb565, bench::picture565(n, n)), 0x00000001u,
                         [](Rows32& d, Rows16& s) { assign_into(d.image, s.image); });
    });
    bench::add_sizes(c::palette, ours, [](int n) {
        const std::vector<std::uint32_t> entries = bench::palette_entries();
        Palette palette(format_rgbx8888, 256, entries.data());
        // The palette travels inside the pixel format, which is why this uses the constructor that
        // takes a PelFmt. One index byte per pixel makes the pitch n.
        auto src = std::make_shared<Rows<std::uint8_t>>(n, n, PelFmt(format_p8, &palette), bench::indices(n, n));
        return copy_body(std::make_shared<Rows32>(n, n, format_rgbx8888), src, 0x00000001u,
                         [](Rows32& d, Rows<std::uint8_t>& s) { assign_into(d.image, s.image); });
    });
    bench::add_sizes(c::keyed, ours, [](int n) {
        auto src = std::make_shared<Rows32>(n, n, format_rgbx8888, bench::keyed_picture(n, n));
        src->image.set_color_key(bench::key_colour);
        // The probe sits on a pixel the key does not skip.
        auto dst = std::make_shared<Rows32>(n, n, format_rgbx8888);
        // Index of the centre pixel in packed rows: n = 8 gives 4 * 8 + 4 = 36.
        int at = (n / 2) * n + n / 2;
        // The mask drops the top byte, so only the 24 colour bits are compared with the key. The
        // scan moves right and then on to later rows, and needs a pixel of another colour at or
        // after the centre.
        while ((src->pixels[std::size_t(at)] & 0xFFFFFFu) == bench::key_colour)
            ++at;
        // copy_body would probe the centre, which may be a keyed pixel left unwritten, so this
        // case builds its body around the index found above.
        return bench::Body([dst, src, at](benchmark::State& state) {
            const Probe<std::uint32_t> p{&dst->pixels[std::size_t(at)], 0x00000001u};
            bench::run(state, p, std::int64_t(dst->image.width) * dst->image.height,
                       [&] { assign_into(dst->image, src->image); });
        });
    });
    // Nothing refills the destination, so each pass blends over the result of the last. It starts
    // opaque, and blending over an opaque pixel keeps alpha at 255, so the poison 0 stays
    // distinct.
    bench::add_sizes(c::over8888, ours, [](int n) {
        return copy_body(std::make_shared<Rows32>(n, n, format_rgba8888, bench::picture(n, n, true, 9)),
                         std::make_shared<Rows32>(n, n, format_rgba8888, bench::picture(n, n, false)), 0u,
                         [](Rows32& d, Rows32& s) { draw_into(d.image, s.image); });
    });
    bench::add_sizes(c::over565, ours, [](int n) {
        return copy_body(std::make_shared<Rows16>(n, n, format_rgb565, bench::picture565(n, n)),
                         std::make_shared<Rows32>(n, n, format_rgba8888, bench::picture(n, n, false)), 0,
                         [](Rows16& d, Rows32& s) { draw_into(d.image, s.image); });
    });
    // Repeated passes move the destination towards the source: at one half, 0 under a source of
    // 200 goes to about 100, 150, then 175. The work per pass stays the same.
    bench::add_sizes(c::constant_alpha, ours, [](int n) {
        return copy_body(std::make_shared<Rows32>(n, n, format_rgbx8888, bench::picture(n, n, true, 9)),
                         std::make_shared<Rows32>(n, n, format_rgbx8888, bench::picture(n, n, true)), 0u,
                         [](Rows32& d, Rows32& s) { alpha_into(d.image, s.image); });
    });
    bench::add_sizes(c::mip, ours, [](int n) {
        const int m = bench::mip_source(n);
        return copy_body(std::make_shared<Rows32>(n, n, format_rgba8888),
                         std::make_shared<Rows32>(m, m, format_rgba8888, bench::picture(m, m, false)), 0u,
                         [](Rows32& d, Rows32& s) { resample_into<area_clamp>(d.image, s.image); });
    });
    // Uses the same filter as the mip case; only the source size differs, taken from area_source
    // instead of mip_source.
    bench::add_sizes(c::area, ours, [](int n) {
        const int m = bench::area_source(n);
        return copy_body(std::make_shared<Rows32>(n, n, format_rgba8888),
                         std::make_shared<Rows32>(m, m, format_rgba8888, bench::picture(m, m, false)), 0u,
                         [](Rows32& d, Rows32& s) { resample_into<area_clamp>(d.image, s.image); });
    });
    bench::add_sizes(c::nearest, ours, [](int n) {
        const int m = bench::nearest_source(n);
        return copy_body(std::make_shared<Rows32>(n, n, format_rgba8888),
                         std::make_shared<Rows32>(m, m, format_rgba8888, bench::picture(m, m, false)), 0u,
                         [](Rows32& d, Rows32& s) { resample_into<nearest>(d.image, s.image); });
    });
    return true;
}();

} // namespace
