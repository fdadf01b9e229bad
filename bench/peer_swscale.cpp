// libswscale: pixel-format conversions and scaling (area, point) of packed pictures, on one thread.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "bench/bench_support.h"

namespace {

// One scaler from a w x h picture of `from` to an n x n picture of `to`, both in buffers of their own.
struct Scaler {
    // Both buffers are tightly packed, so the byte counts must match the formats: 4 for BGRA, 2
    // for RGB565, 1 for PAL8.
    Scaler(int w, int h, AVPixelFormat from, int bytes_in, int n, AVPixelFormat to, int bytes_out, int flags)
        : src(std::size_t(w) * h * bytes_in), dst(std::size_t(n) * n * bytes_out), width(w), height(h), side(n),
          in(bytes_in), out(bytes_out)
    {
        context = sws_getContext(w, h, from, n, n, to, flags, nullptr, nullptr, nullptr);
    }
    ~Scaler() { sws_freeContext(context); }
    // A copy would free the same context twice.
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    // p must not exceed w * h * bytes_in bytes, the size src was given; nothing here checks it.
    template <class T>
    void load(const std::vector<T>& p)
    {
        std::memcpy(src.data(), p.data(), p.size() * sizeof(T));
    }
    void scale()
    {
        // swscale takes the palette of a PAL8 picture from the second plane; for the other formats
        // that plane stays null.
        const std::uint8_t* planes[4] = {src.data(), palette.empty() ? nullptr : palette.data(), nullptr, nullptr};
        const int strides[4] = {width * in, 0, 0, 0};
        std::uint8_t* out_planes[4] = {dst.data(), nullptr, nullptr, nullptr};
        const int out_strides[4] = {side * out, 0, 0, 0};
        // Passes the whole picture as a single slice, from row 0 to the full height.
        sws_scale(context, planes, strides, 0, height, out_planes, out_strides);
    }

    // The palette stays empty unless the source is PAL8.
    std::vector<std::uint8_t> src, dst, palette;
    int width, height, side, in, out;
    SwsContext* context = nullptr;
};

// T must be as wide as one output pixel, because the probe reads the destination through it.
template <class T>
bench::Body run(std::shared_ptr<Scaler> s, T poison)
{
    return [s, poison](benchmark::State& state) {
        const int n = s->side;
        bench::run(state, bench::probe<T>(s->dst.data(), n * s->out, n / 2, n / 2, poison), std::int64_t(n) * n,
                   [&] { s->scale(); });
    };
}

// Input and output formats are the same, so only the size changes.
std::shared_ptr<Scaler> rgba(int n, int m, int flags)
{
    auto s = std::make_shared<Scaler>(m, m, AV_PIX_FMT_BGRA, 4, n, AV_PIX_FMT_BGRA, 4, flags);
    s->load(bench::picture(m, m, false));
    return s;
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* lib = "swscale";
    bench::add_sizes(c::to565, lib, [](int n) {
        // Source and destination are both n x n, so the point filter has nothing to resample and
        // the work is conversion. BGRA names the byte order, which on a little-endian machine is a
        // 0xAARRGGBB word.
        auto s = std::make_shared<Scaler>(n, n, AV_PIX_FMT_BGRA, 4, n, AV_PIX_FMT_RGB565LE, 2, SWS_POINT);
        s->load(bench::picture(n, n, true));
        return run<std::uint16_t>(s, 1);
    });
    bench::add_sizes(c::from565, lib, [](int n) {
        auto s = std::make_shared<Scaler>(n, n, AV_PIX_FMT_RGB565LE, 2, n, AV_PIX_FMT_BGRA, 4, SWS_POINT);
        s->load(bench::picture565(n, n));
        return run<std::uint32_t>(s, 1u);
    });
    bench::add_sizes(c::palette, lib, [](int n) {
        auto s = std::make_shared<Scaler>(n, n, AV_PIX_FMT_PAL8, 1, n, AV_PIX_FMT_BGRA, 4, SWS_POINT);
        s->load(bench::indices(n, n));
        const std::vector<std::uint32_t> entries = bench::palette_entries();
        // 256 entries of 4 bytes, 1024 in all; the copy below needs at least that many entries.
        s->palette.resize(256 * 4);
        std::memcpy(s->palette.data(), entries.data(), 256 * 4);
        return run<std::uint32_t>(s, 1u);
    });
    // SWS_AREA averages the source pixels under each output pixel, whereas the nearest cases use
    // SWS_POINT to pick one.
    bench::add_sizes(c::mip, lib,
                     [](int n) { return run<std::uint32_t>(rgba(n, bench::mip_source(n), SWS_AREA), 0u); });
    bench::add_sizes(c::area, lib,
                     [](int n) { return run<std::uint32_t>(rgba(n, bench::area_source(n), SWS_AREA), 0u); });
    for (const char* name : {c::nearest, c::nearest_blit})
        bench::add_sizes(name, lib,
                         [](int n) { return run<std::uint32_t>(rgba(n, bench::nearest_source(n), SWS_POINT), 0u); });
    return true;
}();

} // namespace
