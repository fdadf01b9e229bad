// stb_image_resize: box-filtered reductions of 4-channel 8-bit pictures.
#include <stb_image_resize.h>

#include <memory>

#include "bench/bench_support.h"

namespace {

// Measures stb's reduction of an m x m picture to n x n; the registrations below choose m for each
// case, and the body shares ownership of both buffers.
bench::Body reduce(int n, int m)
{
    auto src = std::make_shared<std::vector<std::uint32_t>>(bench::picture(m, m, false));
    auto dst = std::make_shared<std::vector<std::uint32_t>>(std::size_t(n) * n);
    return [=](benchmark::State& state) {
        bench::run(state, bench::probe<std::uint32_t>(dst->data(), n * 4, n / 2, n / 2, 0u), std::int64_t(n) * n, [&] {
            // Strides are in bytes, hence the factor 4. With no alpha channel named and a linear
            // colour space, all four channels are averaged alike: at m = 2n each output pixel is
            // the mean of a 2 x 2 block.
            stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(src->data()), m, m, m * 4,
                                       reinterpret_cast<unsigned char*>(dst->data()), n, n, n * 4, 4,
                                       STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                       STBIR_COLORSPACE_LINEAR, nullptr);
        });
    };
}

const bool registered = [] {
    namespace c = bench::cases;
    bench::add_sizes(c::mip, "stb", [](int n) { return reduce(n, bench::mip_source(n)); });
    bench::add_sizes(c::area, "stb", [](int n) { return reduce(n, bench::area_source(n)); });
    return true;
}();

} // namespace
