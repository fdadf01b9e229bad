// Resampling: the area filters against a box-mean reference, the worked sizes of every filter and edge mode, keys,
// nearest neighbour, and the codes and sizes that write nothing or are refused.
#include <gtest/gtest.h>

#include <random>

#include "imaging/resample.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/copy_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;
using Pixels = std::vector<std::uint32_t>;

constexpr int resample_area_filters[] = {area_clamp, area_wrap_x, area_wrap_y, area_wrap};

Pixels resized(Image& src, int w, int h, int filter)
{
    // The destination starts without size or format; resize gives it both, the format being the
    // source's, so results can be compared as source values.
    ImageRow dst;
    dst.resize(&src, w, h, filter);
    return pixels(dst);
}

// Fields of the RGB layouts: bits and shifts of red, green, blue, alpha.
struct Fields {
    // A width of 0 makes a mask of 0, so a layout without alpha simply adds 0 to the fourth sum.
    int bits[4];
    int shifts[4];
};

Fields fields_of(int code)
{
    switch (code) {
    case format_rgba8888:
        return {{8, 8, 8, 8}, {16, 8, 0, 24}};
    case format_rgb565:
        return {{5, 6, 5, 0}, {11, 5, 0, 0}};
    case format_rgbx5551:
        return {{5, 5, 5, 0}, {10, 5, 0, 0}};
    case format_rgba5551:
        return {{5, 5, 5, 1}, {10, 5, 0, 15}};
    case format_rgbx4444:
        return {{4, 4, 4, 0}, {8, 4, 0, 0}};
    case format_rgba4444:
        return {{4, 4, 4, 4}, {8, 4, 0, 12}};
    // Serves Rgb888 and Rgbx8888, whose colour fields are in the same places.
    default:
        return {{8, 8, 8, 0}, {16, 8, 0, 0}};
    }
}

// The truncated mean of each channel over the block's pixels that are not the key; the key when all are.
std::uint32_t box_mean(Image& src, int x0, int y0, int x1, int y1, bool keyed, std::uint32_t key)
{
    const int code = src.format.type;
    // Leaves X bits out of the key test. With the Rgbx5551 key 0x0123, the pixel 0x8123 differs
    // only in 0x8000, which is masked away, so it counts as key.
    const std::uint32_t compared = value_mask(code) & ~x_mask(code);
    const Fields f = fields_of(code);
    std::uint64_t sums[4] = {0, 0, 0, 0};
    std::uint64_t count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = raw(src, x, y);
            if (keyed && ((p ^ key) & compared) == 0)
                continue;
            for (int c = 0; c < 4; ++c)
                sums[c] += (p >> f.shifts[c]) & ((1u << f.bits[c]) - 1);
            ++count;
        }
    // With nothing but key pixels there is no mean to take; returning here also keeps the division
    // below from dividing by zero.
    if (count == 0)
        return key & value_mask(code);
    std::uint32_t out = 0;
    // The integer division drops the fraction, as the filters must: 10 over 4 pixels gives 2.
    for (int c = 0; c < 4; ++c)
        out |= std::uint32_t(sums[c] / count) << f.shifts[c];
    return out;
}

TEST(Resample, WholeRatiosAreTruncatedBoxMeans)
{
    struct Size {
        int sw, sh, dw, dh;
    };
    // Each source side is a multiple of the destination side, so every destination pixel covers
    // whole source pixels and no filter has to read past an edge. The last entry keeps its size,
    // which makes the blocks 1 x 1.
    const Size sizes[] = {{4, 4, 2, 2}, {6, 4, 3, 2}, {6, 4, 2, 1}, {8, 6, 4, 3},
                          {8, 6, 1, 2}, {2, 2, 1, 1}, {9, 3, 3, 1}, {5, 4, 5, 4}};
    // The seed is fixed, so a failure comes back with the same pixels on the next run.
    std::mt19937 random(12);
    for (int code : rgb_codes) {
        for (const Size& s : sizes) {
            for (bool keyed : {false, true}) {
                ImageRow src(s.sw, s.sh, PelFmt(code));
                const std::uint32_t key = random();
                for (int y = 0; y < s.sh; ++y)
                    for (int x = 0; x < s.sw; ++x) {
                        // About a third of the pixels are the key, with random X bits.
                        const bool key_pixel = keyed && random() % 3 == 0;
                        put(src, x, y, key_pixel ? (key & ~x_mask(code)) | (random() & x_mask(code)) : random());
                    }
                if (keyed)
                    src.set_color_key(key);
                for (int filter : resample_area_filters) {
                    SCOPED_TRACE(::testing::Message()
                                 << "code " << code << ", " << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh
                                 << ", filter " << filter << (keyed ? " keyed" : ""));
                    // For Rgba8888 the area_wrap filter compares against the key with its alpha
                    // forced to 0xFF. The reference gets the same adjusted key; with the original
                    // one it would skip pixels that the filter averages.
                    std::uint32_t k = key;
                    if (code == format_rgba8888 && filter == area_wrap)
                        k |= 0xFF000000u;
                    const Pixels got = resized(src, s.dw, s.dh, filter);
                    const int bw = s.sw / s.dw;
                    const int bh = s.sh / s.dh;
                    const std::uint32_t compared = value_mask(code) & ~x_mask(code);
                    // Both sides are masked with compared, so the X bits of the result are not
                    // checked.
                    for (int i = 0; i < s.dh; ++i)
                        for (int j = 0; j < s.dw; ++j)
                            ASSERT_EQ(got[std::size_t(i) * s.dw + j] & compared,
                                      box_mean(src, j * bw, i * bh, (j + 1) * bw, (i + 1) * bh, keyed, k) & compared)
                                << "pixel " << j << ", " << i;
                }
            }
        }
    }
}

// The general (not whole-ratio) area filter without a key works by axes; it must give the collector's pixels, one
// destination pixel at a time, for shrinking, growing and mixed sizes (odd sides, one-pixel sides, ratios just off
// whole), every edge mode and field layout, on rows wider than their pixels.
template <int Filter, class Fmt>
void compare_area_forms(int sw, int sh, int dw, int dh, std::mt19937& random)
{
    // The odd extra bytes, different on each side, leave rows unaligned and expose code that steps
    // by width instead of pitch.
    const int sp = sw * Fmt::bytes + 3, dp = dw * Fmt::bytes + 5;
    // Both results start as the same 0xEE bytes and are compared whole, so a write into the
    // padding by only one of the forms shows up too.
    std::vector<std::uint8_t> src(std::size_t(sp) * sh), by_axes(std::size_t(dp) * dh, 0xEE);
    for (std::uint8_t& b : src)
        b = static_cast<std::uint8_t>(random());
    // Extremes too: whole rows of 0 and of 255 bytes.
    std::fill_n(src.begin(), sw * Fmt::bytes, 0xFF);
    // With a single source row this overwrites the 255 bytes just written, so the 5 x 1 source is
    // all zeros.
    std::fill_n(src.begin() + std::ptrdiff_t(sh - 1) * sp, sw * Fmt::bytes, 0x00);
    std::vector<std::uint8_t> by_collector = by_axes;
    // Both forms are called directly, past any choice that resize makes between them, so they are
    // compared even for 9 x 9 to 1 x 1, a whole ratio.
    detail::area_by_axes<Filter, Fmt>(by_axes.data(), dp, dw, dh, src.data(), sp, sw, sh);
    detail::area_by_collector<Filter, Fmt, false>(by_collector.data(), dp, dw, dh, src.data(), sp, sw, sh, 0);
    ASSERT_EQ(by_axes, by_collector) << "filter " << Filter << ", layout " << Fmt::code << ", " << sw << "x" << sh
                                     << " to " << dw << "x" << dh;
}

template <class Fmt>
void compare_area_forms_of_every_filter(std::mt19937& random)
{
    const int sizes[][4] = {
        {16, 16, 10, 10}, {10, 10, 16, 16}, {33, 7, 20, 11}, {7, 33, 11, 20}, {1, 5, 3, 2},
        {5, 1, 2, 3},     {9, 9, 1, 1},     {2, 2, 7, 5},    {64, 3, 63, 2},  {40, 40, 13, 17},
        {100, 30, 7, 29}, {2100, 3, 1, 2}, // counts above those the multiply divides
    };
    for (const auto& s : sizes) {
        // A failed ASSERT inside compare_area_forms ends only that call, so the remaining sizes
        // and filters still run and are reported.
        compare_area_forms<area_clamp, Fmt>(s[0], s[1], s[2], s[3], random);
        compare_area_forms<area_wrap_x, Fmt>(s[0], s[1], s[2], s[3], random);
        compare_area_forms<area_wrap_y, Fmt>(s[0], s[1], s[2], s[3], random);
        compare_area_forms<area_wrap, Fmt>(s[0], s[1], s[2], s[3], random);
    }
}

TEST(Resample, UnkeyedAreasByAxesMatchTheCollector)
{
    std::mt19937 random(94);
    // One generator is passed by reference through all the calls, so each comparison works on new
    // pixels. Adding or moving a call changes the data of those after it.
    compare_area_forms_of_every_filter<Rgba8888>(random);
    compare_area_forms_of_every_filter<Rgb888>(random);
    compare_area_forms_of_every_filter<Rgb565>(random);
    compare_area_forms_of_every_filter<Rgba4444>(random);
    compare_area_forms_of_every_filter<Rgba5551>(random);
}

// Nearest neighbour at every pixel size, on padded rows: growing (rows repeat, and are copied from the row
// before), shrinking and mixed, with widths around the four-pixel step. Destination (j, i) takes source pixel
// ((step_x / 2 + j step_x) >> 16, (step_y / 2 + i step_y) >> 16), steps in 16.16; the padding stays.
template <int Bytes>
void check_nearest(int sw, int sh, int dw, int dh, std::mt19937& random)
{
    const int sp = sw * Bytes + 3, dp = dw * Bytes + 5;
    std::vector<std::uint8_t> src(std::size_t(sp) * sh), dst(std::size_t(dp) * dh, 0xEE);
    for (std::uint8_t& b : src)
        b = static_cast<std::uint8_t>(random());
    copy_nearest<Bytes>(dst.data(), dp, dw, dh, src.data(), sp, sw, sh);
    // From 5 to 8 columns the step is 40960, or 0.625, and the first sample is at half of it. The
    // columns taken are 0, 0, 1, 2, 2, 3, 4, 4. Starting half a step in keeps the last sample
    // inside the source. The 64-bit type keeps sw * 65536 from overflowing.
    const std::int64_t step_x = std::int64_t(sw) * 65536 / dw, step_y = std::int64_t(sh) * 65536 / dh;
    for (int i = 0; i < dh; ++i)
        for (int b = 0; b < dp; ++b) {
            // The loop runs over bytes, padding included. Once j reaches dw the byte is past the
            // last pixel and must still be 0xEE; the conditional then leaves src unread, where the
            // computed position could lie outside the row.
            const int j = b / Bytes;
            const std::int64_t sx = (step_x / 2 + j * step_x) >> 16, sy = (step_y / 2 + i * step_y) >> 16;
            const std::uint8_t want = j < dw ? src[std::size_t(sy * sp + sx * Bytes + b % Bytes)] : 0xEE;
            ASSERT_EQ(dst[std::size_t(i * dp + b)], want) << Bytes << " bytes, " << sw << "x" << sh << " to " << dw
                                                          << "x" << dh << ", row " << i << ", byte " << b;
        }
}

TEST(Resample, NearestAtEveryPixelSize)
{
    std::mt19937 random(58);
    const int sizes[][4] = {{5, 5, 8, 8},  {40, 25, 64, 40}, {64, 40, 40, 25},
                            {3, 9, 13, 2}, {1, 1, 7, 3},     {9, 2, 4, 9}};
    for (const auto& s : sizes) {
        check_nearest<1>(s[0], s[1], s[2], s[3], random);
        check_nearest<2>(s[0], s[1], s[2], s[3], random);
        check_nearest<3>(s[0], s[1], s[2], s[3], random);
        check_nearest<4>(s[0], s[1], s[2], s[3], random);
    }
}

TEST(Resample, FourByFourToTwoByTwo)
{
    ImageRow src(4, 4, PelFmt(format_rgb888));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, std::uint32_t(x + 4 * y));
    // The first block holds 0, 1, 4 and 5, whose mean of 2.5 is cut to 2; the others are 4.5, 10.5
    // and 12.5. All four filters agree because the ratio is whole.
    for (int filter : resample_area_filters)
        EXPECT_EQ(resized(src, 2, 2, filter), (Pixels{2, 4, 10, 12})) << filter;
    // The step is 2 and the first sample is at 1 on both axes, so the pixels taken are (1, 1), (3,
    // 1), (1, 3) and (3, 3).
    EXPECT_EQ(resized(src, 2, 2, nearest), (Pixels{5, 7, 13, 15}));
}

TEST(Resample, EdgeModesOfEachFilter)
{
    struct Case {
        const char* what;
        int code;
        int sw, sh;
        // Since all rows are the same, the vertical edge mode leaves no trace in the result, and
        // each filter can be judged by its horizontal mode alone.
        Pixels row; // every source row holds these values in blue
        int dw, dh;
        Pixels clamp_x; // the result row under the filters that clamp the horizontal axis
        Pixels wrap_x;  // ... and under those that wrap it
    };
    // The second case keeps its width, yet the clamping filters change the row, because a height
    // that is not a whole ratio sends both axes through the general filter. The third case halves
    // the height, a whole ratio, and the row stays as it was. In the one-row case the means of 1,
    // 5 and of 9, 13 are 3 and 11.
    const Case cases[] = {
        {"enlarged", format_rgb565, 3, 2, {1, 5, 9}, 5, 2, {1, 2, 4, 5, 7}, {1, 4, 5, 8, 5}},
        {"height not a whole ratio", format_rgb888, 4, 4, {0, 8, 16, 24}, 4, 3, {0, 7, 14, 18}, {0, 8, 16, 24}},
        {"whole ratio", format_rgb888, 4, 4, {0, 8, 16, 24}, 4, 2, {0, 8, 16, 24}, {0, 8, 16, 24}},
        {"one row", format_rgb888, 4, 1, {1, 5, 9, 13}, 2, 1, {3, 11}, {3, 11}},
        {"one column enlarged", format_rgb888, 1, 2, {7}, 3, 2, {7, 7, 7}, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        ImageRow src(c.sw, c.sh, PelFmt(c.code));
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x)
                put(src, x, y, c.row[x]);
        for (int filter : resample_area_filters) {
            const bool wraps_x = filter == area_wrap_x || filter == area_wrap;
            Pixels expected;
            for (int y = 0; y < c.dh; ++y)
                for (std::uint32_t v : wraps_x ? c.wrap_x : c.clamp_x)
                    expected.push_back(v);
            EXPECT_EQ(resized(src, c.dw, c.dh, filter), expected) << c.what << ", filter " << filter;
        }
    }
}

TEST(Resample, KeyedAreas)
{
    struct Case {
        const char* what;
        int code;
        std::uint32_t key;
        int sw, sh;
        Pixels src;
        int filter;
        int dw, dh;
        Pixels expected;
    };
    // In the first case three pixels are skipped and the mean of the one left is that pixel. The
    // two Rgba8888 cases use the same pixels: area_clamp skips the three key pixels and returns
    // 0x80000000, while under area_wrap the key becomes 0xFF102030, matches nothing, and all four
    // are averaged: 3 * 0x10 / 4 = 0x0C, and likewise 0x18 and 0x24.
    const Case cases[] = {
        {"one pixel of four",
         format_rgb565,
         0x1234,
         2,
         2,
         {0x1234, 0x1234, 0x1234, 0xABCD},
         area_clamp,
         1,
         1,
         {0xABCD}},
        {"all key", format_rgb565, 0x1234, 2, 2, {0x1234, 0x1234, 0x1234, 0x1234}, area_wrap, 1, 1, {0x1234}},
        {"X bits ignored",
         format_rgbx5551,
         0x0123,
         2,
         2,
         {0x8123, 0x0123, 0x8123, 0x0042},
         area_wrap_x,
         1,
         1,
         {0x0042}},
        {"Rgba8888 key under area_clamp",
         format_rgba8888,
         0x80102030,
         2,
         2,
         {0x80102030, 0x80102030, 0x80102030, 0x80000000},
         area_clamp,
         1,
         1,
         {0x80000000}},
        {"Rgba8888 key made opaque under area_wrap",
         format_rgba8888,
         0x80102030,
         2,
         2,
         {0x80102030, 0x80102030, 0x80102030, 0x80000000},
         area_wrap,
         1,
         1,
         {0x800C1824}},
        // A void pixel hands its whole weight to its partner, even where the partner's own weight is 0.
        {"enlarged next to the key",
         format_rgb888,
         0x000000,
         2,
         1,
         {0x000000, 0x102030},
         area_clamp,
         4,
         1,
         {0x102030, 0x102030, 0x102030, 0x102030}},
        {"one row: the neighbour outside counts as key",
         format_rgb888,
         0xFFFFFF,
         4,
         1,
         {0xFFFFFF, 0x000005, 0xFFFFFF, 0xFFFFFF},
         area_clamp,
         2,
         1,
         {0x000005, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        ImageRow src;
        make(src, c.sw, c.sh, PelFmt(c.code), c.src);
        // The key belongs to the source image; resize gets no key argument and takes it from
        // there.
        src.set_color_key(c.key);
        EXPECT_EQ(resized(src, c.dw, c.dh, c.filter), c.expected) << c.what;
    }
}

TEST(Resample, OneBitAlphaAveragesToOpaqueOnlyWhenAllAre)
{
    ImageRow src;
    // Three of the four alpha bits are set and 3 / 4 is cut to 0. The colour fields are full in
    // all four pixels and stay at 31.
    make(src, 2, 2, PelFmt(format_rgba5551), {0xFFFF, 0xFFFF, 0xFFFF, 0x7FFF});
    for (int filter : resample_area_filters)
        EXPECT_EQ(resized(src, 1, 1, filter), (Pixels{0x7FFF})) << filter;
}

TEST(Resample, IndexImagesAreAlwaysNearest)
{
    ImageRow src(4, 4, PelFmt(format_p8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, std::uint32_t(x + 4 * y));
    // Palette indices cannot be averaged into a meaningful colour, so each filter must return the
    // same four samples as nearest does.
    for (int filter : {nearest, area_clamp, area_wrap_x, area_wrap_y, area_wrap})
        EXPECT_EQ(resized(src, 2, 2, filter), (Pixels{5, 7, 13, 15})) << filter;
}

TEST(Resample, UnknownFiltersAndFormatsWriteNothing)
{
    struct Case {
        int filter;
        int code;
    };
    // The first two cases pair a filter number outside the known ones with a supported layout, the
    // others a known filter with a layout that has no loop. Neither throws.
    for (const Case& c : {Case{5, format_rgb565}, Case{-1, format_rgba8888}, Case{area_clamp, format_code10},
                          Case{nearest, format_code11}, Case{area_wrap, format_code12}}) {
        ImageRow src(4, 4, PelFmt(c.code));
        ImageRow dst(2, 2, PelFmt(c.code));
        set_pixels(src, Pixels(16, 0x1111));
        set_pixels(dst, Pixels(4, 0xABAB));
        {
            // The inner block releases both locks before pixels(dst) reads the result.
            Image::Lock to(dst, nullptr, Image::lock_discard);
            Image::Lock from(src, nullptr, Image::lock_read);
            resample_plain(2, 2, c.filter, to, from, 0, dst.format, src);
            resample_keyed(2, 2, c.filter, to, from, 0, dst.format, src);
        }
        // The expected value is masked because a pixel may be narrower than the 16 bits of 0xABAB.
        EXPECT_EQ(pixels(dst), Pixels(4, 0xABAB & value_mask(c.code))) << c.filter << " " << c.code;
    }
}

TEST(Resample, SidesOutsideTheSupportedRangeAreRefused)
{
    ImageRow src(2, 2, PelFmt(format_rgb565));
    ImageRow dst(2, 2, PelFmt(format_rgb565));
    Image::Lock to(dst, nullptr, Image::lock_discard);
    Image::Lock from(src, nullptr, Image::lock_read);
    // A zero width is tried on the plain entry point and a zero height on the keyed one, since
    // each has to check the sizes for itself.
    EXPECT_THROW(resample_plain(0, 2, area_clamp, to, from, 0, dst.format, src), oxlin::Exception);
    EXPECT_THROW(resample_keyed(2, 0, nearest, to, from, 0, dst.format, src), oxlin::Exception);
    // The lock covers just 2 x 2 pixels, so the refusal has to come before the first write.
    EXPECT_THROW(resample_plain(32768, 1, area_clamp, to, from, 0, dst.format, src), oxlin::Exception);
    // The source's sides are held to the same limit: here the destination is an acceptable 2 x 2
    // and only the source is too wide.
    ImageRow wide(32768, 1, PelFmt(format_rgb565));
    Image::Lock wide_lock(wide, nullptr, Image::lock_read);
    EXPECT_THROW(resample_plain(2, 2, area_wrap, to, wide_lock, 0, dst.format, wide), oxlin::Exception);
}

TEST(Resample, VoidCollectorRules)
{
    const std::uint32_t key = 0x0000;
    const std::uint32_t red = 31u << 11;
    RGBCollectorVoid<Rgb565> c(key);
    // The third argument is the weight of the second pixel. Red would get 1000 of 65536, but its
    // void partner's share passes to it, so the average is red at full strength.
    c.add_linear(key, red, 1000); // the void pixel passes its weight on
    EXPECT_EQ(c.average(), red);
    c.add_linear(key, key, 1000);
    c.add_bilinear(key, key, key, key, 100, 200);
    c.add_pixel(key);
    // Red was added earlier, so a count of 0 here also shows that average() empties the collector.
    // None of the three additions since then counted, as they held only void pixels, and an empty
    // collector answers with the key.
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.average(), key);
    c.add_bilinear(key, key, red, key, 30000, 30000); // only the bottom-left pixel counts
    EXPECT_EQ(c.average(), red);

    RGBCollector<Rgb565> plain;
    // Weights are in 65536ths, so 32768 mixes the left and right columns equally. The red channel
    // is 15.5, cut to 15.
    plain.add_bilinear(0, red, 0, red, 32768, 0); // half of 31
    EXPECT_EQ(plain.average(), 15u << 11);
}

} // namespace
