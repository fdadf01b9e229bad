// pixman: solid fills, SRC conversions, OVER blends, scaled and rotated composites.
#include <pixman.h>

#include <memory>

#include "bench/bench_support.h"

namespace {

// A pixman image on rows the benchmark owns.
struct Img {
    // Allocates zeroed rows and wraps them. A start is copied only for 32-bit formats and is
    // ignored for others, so 16-bit and 8-bit images are filled by their callers. It must not hold
    // more than w * h pixels.
    Img(int w, int h, pixman_format_code_t format, std::vector<std::uint32_t> start = {}) : width(w), height(h)
    {
        const int bpp = PIXMAN_FORMAT_BPP(format);
        // Rounds the row up to a multiple of 4 bytes: three 16-bit pixels take 6 bytes, and (6 +
        // 3) / 4 * 4 gives 8.
        stride = ((w * bpp / 8) + 3) / 4 * 4;
        words.assign(std::size_t(stride / 4) * h, 0);
        // At 32 bits per pixel the stride is exactly w * 4, so rows have no padding and a single
        // copy will do.
        if (!start.empty() && bpp == 32)
            std::memcpy(words.data(), start.data(), start.size() * 4);
        // pixman uses these rows in place and does not own them, so the vector must keep its
        // buffer for as long as the image exists.
        image = pixman_image_create_bits(format, w, h, words.data(), stride);
    }
    // The destructor body runs before the members go, so the image is released while its rows
    // still exist.
    ~Img() { pixman_image_unref(image); }
    // A copy would release the same image twice, and its image would still point at the rows of
    // the original.
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;

    template <class T>
    bench::Probe<T> centre(T poison)
    {
        return bench::probe<T>(words.data(), stride, width / 2, height / 2, poison);
    }

    int width, height, stride;
    // 32-bit words keep every row aligned to 4 bytes, whatever the pixel format.
    std::vector<std::uint32_t> words;
    pixman_image_t* image;
};

// Copies row by row because an odd width leaves two bytes of padding at the end of each
// destination row.
std::shared_ptr<Img> from16(int w, int h, const std::vector<std::uint16_t>& p)
{
    auto img = std::make_shared<Img>(w, h, PIXMAN_r5g6b5);
    for (int y = 0; y < h; ++y)
        std::memcpy(reinterpret_cast<char*>(img->words.data()) + std::ptrdiff_t(y) * img->stride,
                    p.data() + std::size_t(y) * w, std::size_t(w) * 2);
    return img;
}

// The body shares ownership of the images, but solid is a bare pointer that the caller must keep
// valid while the body can run. T must match the destination's pixel size, as the probe address
// depends on it.
template <class T>
bench::Body composite(std::shared_ptr<Img> dst, std::shared_ptr<Img> src, pixman_op_t op, T poison,
                      std::shared_ptr<Img> mask = nullptr, pixman_image_t* solid = nullptr)
{
    return [=](benchmark::State& state) {
        // A solid image takes precedence over a mask; with neither, the null mask means plain
        // compositing.
        pixman_image_t* m = solid != nullptr ? solid : (mask ? mask->image : nullptr);
        bench::run(state, dst->centre<T>(poison), std::int64_t(dst->width) * dst->height, [&] {
            pixman_image_composite32(op, src->image, m, dst->image, 0, 0, 0, 0, 0, 0, dst->width, dst->height);
        });
    };
}

// The source scaled to the destination's size with `filter` (optionally with filter parameters made for it).
bench::Body scaled(int n, int m, pixman_filter_t filter, bool separable)
{
    // The transform and filter are stored on the source image, so each body needs a source of its
    // own.
    auto src = std::make_shared<Img>(m, m, PIXMAN_a8r8g8b8, bench::picture(m, m, false));
    auto dst = std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8);
    pixman_transform_t t;
    // pixman maps destination to source, so the ratio is m / n, the inverse of cairo's scale. A
    // 512 source on a 256 target gives 2.0, which is 0x20000 in 16.16 fixed point.
    const pixman_fixed_t ratio = pixman_double_to_fixed(double(m) / n);
    pixman_transform_init_scale(&t, ratio, ratio);
    pixman_image_set_transform(src->image, &t);
    if (separable) {
        int count = 0;
        // Builds box kernels sized for the reduction ratio. The two fours are subsample bits,
        // which gives 16 filter phases along each axis. On this path the filter argument is not
        // used.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &count, ratio, ratio, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        pixman_image_set_filter(src->image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
        // The image keeps its own copy of the parameters, so the array can be freed as soon as the
        // filter is set.
        std::free(params);
    } else {
        pixman_image_set_filter(src->image, filter, nullptr, 0);
    }
    // Filter samples past the border take the nearest edge pixel instead of transparent black.
    pixman_image_set_repeat(src->image, PIXMAN_REPEAT_PAD);
    return composite<std::uint32_t>(dst, src, PIXMAN_OP_SRC, 0u);
}

bench::Body rotated(int n, bool alpha, pixman_filter_t filter)
{
    const int side = bench::rotated_side;
    auto src = std::make_shared<Img>(side, side, alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                                     bench::picture(side, side, !alpha));
    auto dst =
        std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8, std::vector<std::uint32_t>(std::size_t(n) * n, 0xFF202020u));
    const bench::Rotation r = bench::rotation(n);
    // Destination to source: translate the centre to the origin, rotate back, unscale, move to the picture's centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_translate(&f, -n / 2.0, -n / 2.0);
    // Each call is added after the ones before it, so the steps read in the order they act, the
    // reverse of the cairo version. The destination centre (n / 2, n / 2) goes to (0, 0), is
    // unmoved by rotation and scaling, and ends at (side / 2, side / 2).
    pixman_f_transform_rotate(&f, nullptr, std::cos(-bench::rotated_angle), std::sin(-bench::rotated_angle));
    pixman_f_transform_scale(&f, nullptr, 1 / r.scale, 1 / r.scale);
    pixman_f_transform_translate(&f, nullptr, side / 2.0, side / 2.0);
    pixman_transform_t t;
    // The matrix is composed in floating point and rounded to 16.16 only once, so the steps do not
    // add up rounding errors.
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src->image, &t);
    pixman_image_set_filter(src->image, filter, nullptr, 0);
    return [=, pixels = r.pixels](benchmark::State& state) {
        bench::run(state, dst->centre<std::uint32_t>(0u), pixels, [&] {
            // The composite spans all n * n pixels, while the reported count comes from the
            // rotation. Outside the picture the source is transparent, as no repeat is set, and
            // OVER leaves the backdrop there unchanged.
            pixman_image_composite32(PIXMAN_OP_OVER, src->image, nullptr, dst->image, 0, 0, 0, 0, 0, 0, n, n);
        });
    };
}

const bool registered = [] {
    namespace c = bench::cases;
    const char* lib = "pixman";
    bench::add_sizes(c::fill32, lib, [](int n) -> bench::Body {
        auto dst = std::make_shared<Img>(n, n, PIXMAN_x8r8g8b8);
        return [dst](benchmark::State& state) {
            bench::run(state, dst->centre<std::uint32_t>(0u), std::int64_t(dst->width) * dst->height, [&] {
                // pixman_fill measures the stride in 32-bit words, not bytes, hence the division
                // by 4.
                pixman_fill(dst->words.data(), dst->stride / 4, 32, 0, 0, dst->width, dst->height, 0xFF336699u);
            });
        };
    });
    bench::add_sizes(c::fill16, lib, [](int n) -> bench::Body {
        auto dst = std::make_shared<Img>(n, n, PIXMAN_r5g6b5);
        return [dst](benchmark::State& state) {
            bench::run(state, dst->centre<std::uint16_t>(0), std::int64_t(dst->width) * dst->height, [&] {
                // The stride is in 32-bit words here too, although pixels are 16 bits: n = 64
                // gives 128 bytes and so 32 words.
                pixman_fill(dst->words.data(), dst->stride / 4, 16, 0, 0, dst->width, dst->height, 0x3366u);
            });
        };
    });
    bench::add_sizes(c::to565, lib, [](int n) {
        return composite<std::uint16_t>(std::make_shared<Img>(n, n, PIXMAN_r5g6b5),
                                        std::make_shared<Img>(n, n, PIXMAN_x8r8g8b8, bench::picture(n, n, true)),
                                        PIXMAN_OP_SRC, 1);
    });
    bench::add_sizes(c::from565, lib, [](int n) {
        return composite<std::uint32_t>(std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8),
                                        from16(n, n, bench::picture565(n, n)), PIXMAN_OP_SRC, 1u);
    });
    bench::add_sizes(c::palette, lib, [](int n) -> bench::Body {
        auto src = std::make_shared<Img>(n, n, PIXMAN_c8);
        const std::vector<std::uint8_t> idx = bench::indices(n, n);
        // The constructor copies only 32-bit pictures, so the index bytes go in here, row by row
        // because the stride may be padded.
        for (int y = 0; y < n; ++y)
            std::memcpy(reinterpret_cast<char*>(src->words.data()) + std::ptrdiff_t(y) * src->stride,
                        idx.data() + std::size_t(y) * n, std::size_t(n));
        auto indexed = std::make_shared<pixman_indexed_t>();
        // The inverse table used for writing to indexed images stays zero; this image is only
        // read, which needs just the rgba entries.
        std::memset(indexed.get(), 0, sizeof(pixman_indexed_t));
        const std::vector<std::uint32_t> entries = bench::palette_entries();
        for (int i = 0; i < 256; ++i)
            indexed->rgba[i] = entries[std::size_t(i)];
        pixman_image_set_indexed(src->image, indexed.get());
        bench::Body inner =
            composite<std::uint32_t>(std::make_shared<Img>(n, n, PIXMAN_x8r8g8b8), src, PIXMAN_OP_SRC, 1u);
        // pixman keeps a pointer to the table and does not copy it, so the wrapper captures it to
        // keep it alive as long as the inner body.
        return [inner, indexed](benchmark::State& state) { inner(state); };
    });
    // The destination is not reset, so later passes blend over earlier results; it starts opaque
    // and keeps alpha 255.
    bench::add_sizes(c::over8888, lib, [](int n) {
        return composite<std::uint32_t>(std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8, bench::picture(n, n, true, 9)),
                                        std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8, bench::picture(n, n, false)),
                                        PIXMAN_OP_OVER, 0u);
    });
    bench::add_sizes(c::over565, lib, [](int n) {
        return composite<std::uint16_t>(from16(n, n, bench::picture565(n, n)),
                                        std::make_shared<Img>(n, n, PIXMAN_a8r8g8b8, bench::picture(n, n, false)),
                                        PIXMAN_OP_OVER, 0);
    });
    bench::add_sizes(c::constant_alpha, lib, [](int n) {
        // Used as a mask, only the alpha counts: 0x8000 of 0xFFFF is about one half. The x8r8g8b8
        // source reads as opaque, so the mask alone sets the weight.
        const pixman_color_t half{0, 0, 0, 0x8000};
        pixman_image_t* solid = pixman_image_create_solid_fill(&half); // lives as long as the program
        return composite<std::uint32_t>(std::make_shared<Img>(n, n, PIXMAN_x8r8g8b8, bench::picture(n, n, true, 9)),
                                        std::make_shared<Img>(n, n, PIXMAN_x8r8g8b8, bench::picture(n, n, true)),
                                        PIXMAN_OP_OVER, 0u, nullptr, solid);
    });
    bench::add_sizes(c::mip, lib, [](int n) { return scaled(n, bench::mip_source(n), PIXMAN_FILTER_BILINEAR, false); });
    // Passing true selects the separable convolution, so PIXMAN_FILTER_GOOD is not applied here;
    // the mip case above does use its bilinear filter.
    bench::add_sizes(c::area, lib, [](int n) { return scaled(n, bench::area_source(n), PIXMAN_FILTER_GOOD, true); });
    bench::add_sizes(c::nearest, lib,
                     [](int n) { return scaled(n, bench::nearest_source(n), PIXMAN_FILTER_NEAREST, false); });
    bench::add_sizes(c::nearest_blit, lib,
                     [](int n) { return scaled(n, bench::nearest_source(n), PIXMAN_FILTER_NEAREST, false); });
    bench::add_sizes(c::rot_opaque, lib, [](int n) { return rotated(n, false, PIXMAN_FILTER_NEAREST); });
    bench::add_sizes(c::rot_alpha, lib, [](int n) { return rotated(n, true, PIXMAN_FILTER_NEAREST); });
    bench::add_sizes(c::rot_bilinear, lib, [](int n) { return rotated(n, false, PIXMAN_FILTER_BILINEAR); });
    // The blit cases repeat the three rotated bodies above under their own names.
    bench::add_sizes(c::blit_rot_opaque, lib, [](int n) { return rotated(n, false, PIXMAN_FILTER_NEAREST); });
    bench::add_sizes(c::blit_rot_alpha, lib, [](int n) { return rotated(n, true, PIXMAN_FILTER_NEAREST); });
    bench::add_sizes(c::blit_rot_bilinear, lib, [](int n) { return rotated(n, false, PIXMAN_FILTER_BILINEAR); });
    return true;
}();

} // namespace
