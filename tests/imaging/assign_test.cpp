// The assign operation: conversion between every pair of layouts, colour keys, palettes, rows and self-copies.
#include <gtest/gtest.h>

#include "imaging/image_context.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/copy_support.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;

std::uint32_t alpha_mask(int code)
{
    switch (code) {
    case format_rgba8888:
        return 0xFF000000u;
    case format_rgba5551:
        return 0x8000u;
    case format_rgba4444:
        return 0xF000u;
    default:
        return 0;
    }
}

// One probe pixel per pair of layouts, in the plain loop and in the keyed loop with a key that does not match (and
// one that does).
TEST(Assign, EveryPairOfLayouts)
{
    const std::uint32_t probe = 0xA5C3E96Bu;  // X bits set in the source...
    const std::uint32_t before = 0x5A3C1796u; // ...and different ones in the destination
    for (int d : rgb_codes) {
        for (int s : rgb_codes) {
            SCOPED_TRACE(::testing::Message() << "destination " << d << ", source " << s);
            const std::uint32_t p = probe & value_mask(s);
            const bool whole = d == s || (d == format_rgbx8888 && s == format_rgba8888);
            const std::uint32_t expected = whole ? p : (before & x_mask(d)) | PelFmt(s).convert(p, d);
            for (int keyed = 0; keyed < 3; ++keyed) {
                ImageRow src(1, 1, PelFmt(s));
                put(src, 0, 0, p);
                if (keyed == 1)
                    src.set_color_key(p ^ 1u);
                if (keyed == 2)
                    src.set_color_key(p);
                ImageRow dst(1, 1, PelFmt(d));
                put(dst, 0, 0, before);
                dst.assign(0, 0, src);
                const std::uint32_t got = raw(dst, 0, 0);
                EXPECT_EQ(got, keyed == 2 ? before & value_mask(d) : expected) << "key mode " << keyed;
                if (keyed == 0 && alpha_mask(s) == 0) {
                    EXPECT_EQ(got & alpha_mask(d), alpha_mask(d)) << "a source without alpha is opaque";
                }
            }
        }
    }
}

TEST(Assign, ConversionExamples)
{
    struct Case {
        int src_code;
        std::uint32_t src;
        int dst_code;
        std::uint32_t dst_before;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {format_rgb565, 0x07E0, format_rgba4444, 0, 0xF0F0},
        {format_rgba4444, 0x8F00, format_rgba5551, 0, 0xFC00},
        {format_rgba8888, 0x80112233, format_rgbx8888, 0, 0x80112233},    // alpha into the X byte
        {format_rgbx8888, 0x00112233, format_rgba8888, 0, 0xFF112233},    // no alpha: opaque
        {format_rgb565, 0xFFFF, format_rgbx8888, 0x7F000000, 0x7FFFFFFF}, // X byte kept
        {format_rgbx5551, 0x8000, format_rgbx5551, 0x0000, 0x8000},       // same layout: X bit copied
        {format_rgbx8888, 0xAB000000, format_rgbx8888, 0, 0xAB000000},    // same layout: X byte copied
    };
    for (const Case& c : cases) {
        ImageRow src(1, 1, PelFmt(c.src_code));
        put(src, 0, 0, c.src);
        ImageRow dst(1, 1, PelFmt(c.dst_code));
        put(dst, 0, 0, c.dst_before);
        dst.assign(0, 0, src);
        EXPECT_EQ(raw(dst, 0, 0), c.expected) << c.src_code << " -> " << c.dst_code;
    }
}

TEST(Assign, KeyComparesTheLayoutsOwnBits)
{
    struct Case {
        int code;
        std::uint32_t key;
        std::uint32_t pixel;
        bool skipped;
    };
    const Case cases[] = {
        {format_rgbx8888, 0x00123456, 0xAB123456, true}, // X byte ignored
        {format_rgbx8888, 0x00123456, 0x00123457, false},
        {format_rgba8888, 0x00112233, 0xFF112233, false}, // alpha compared
        {format_rgb888, 0xFF123456, 0x123456, true},      // bytes beyond the pixel ignored
        {format_rgb565, 0xFFFF1234, 0x1234, true},
        {format_rgbx5551, 0x0123, 0x8123, true},
        {format_rgba5551, 0x1234, 0x9234, false},
        {format_rgbx4444, 0x0123, 0xF123, true},
        {format_rgba4444, 0x1234, 0x9234, false},
    };
    for (const Case& c : cases) {
        ImageRow src(2, 1, PelFmt(c.code));
        put(src, 0, 0, c.pixel);
        put(src, 1, 0, c.pixel ^ 0x3);
        src.set_color_key(c.key);
        ImageRow dst(2, 1, PelFmt(format_rgba8888));
        set_pixels(dst, {0xDEADBEEF, 0xDEADBEEF});
        dst.assign(0, 0, src);
        EXPECT_EQ(raw(dst, 0, 0) == 0xDEADBEEF, c.skipped) << "code " << c.code << " pixel " << std::hex << c.pixel;
        EXPECT_NE(raw(dst, 1, 0), 0xDEADBEEFu) << "code " << c.code << ": a pixel unlike the key is copied";
    }
}

TEST(Assign, PalettedSourcesAndIndexCopies)
{
    std::vector<std::uint32_t> entries;
    for (std::uint32_t i = 0; i < 8; ++i)
        entries.push_back(0xFF000000u | (i * 0x102030u));
    Palette palette(format_rgba8888, 8, entries.data());
    const std::vector<std::uint32_t> indices{5, 1, 5, 2};

    for (std::uint32_t key : {5u, 261u}) {
        ImageRow src;
        make(src, 4, 1, PelFmt(format_p8, &palette), indices);
        src.set_color_key(key);
        ImageRow dst(4, 1, PelFmt(format_rgb888));
        set_pixels(dst, {0xEEEEEE, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE});
        dst.assign(0, 0, src);
        const std::uint32_t five = key == 5 ? 0xEEEEEE : entries[5] & 0xFFFFFF;
        EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{five, entries[1] & 0xFFFFFF, five, entries[2] & 0xFFFFFF}))
            << "key " << key;
    }

    // Into four-byte pixels, rows of four at a time and the rest one by one: every width up to two groups and a
    // tail, each pixel its entry (an index past the palette's entries reads 0).
    for (int width = 1; width <= 11; ++width) {
        std::vector<std::uint32_t> row, want;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t index = x == 6 ? 255u : static_cast<std::uint32_t>(x * 3 % 8);
            row.push_back(index);
            want.push_back(index < 8 ? entries[index] : 0u);
        }
        ImageRow src;
        make(src, width, 2, PelFmt(format_p8, &palette), [&] {
            std::vector<std::uint32_t> both = row;
            both.insert(both.end(), row.begin(), row.end());
            return both;
        }());
        ImageRow dst(width, 2, PelFmt(format_rgba8888));
        dst.assign(0, 0, src);
        std::vector<std::uint32_t> both = want;
        both.insert(both.end(), want.begin(), want.end());
        EXPECT_EQ(pixels(dst), both) << "width " << width;
    }

    // Index to index: the palettes are not consulted and the key's low byte is compared.
    for (const PelFmt& dst_format : {PelFmt(format_p8), PelFmt(format_p8, &palette)}) {
        ImageRow src;
        make(src, 4, 1, PelFmt(format_p8), indices);
        src.set_color_key(261);
        ImageRow dst;
        make(dst, 4, 1, dst_format, {7, 7, 7, 7});
        dst.assign(0, 0, src);
        EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{7, 1, 7, 2}));
        src.clear_color_key();
        dst.assign(0, 0, src);
        EXPECT_EQ(pixels(dst), indices);
    }
}

// The keyed copy against a plain reference: the unkeyed copy of the same block with the destination's own pixels put
// back wherever the source holds the key. Widths that leave every remainder after a group of pixels, offsets on
// both sides (and none, on whole images), and key pixels at the first and the last pixel of rows.
TEST(Assign, KeyedCopyIsThePlainCopyWithKeyedPixelsKept)
{
    std::vector<std::uint32_t> entries(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        entries[i] = i * 0x01030507u;
    Palette palette(format_rgba8888, 256, entries.data());
    struct Case {
        int dst;
        PelFmt src;
    };
    const Case cases[] = {
        {format_rgbx8888, PelFmt(format_rgbx8888)}, // the whole value copied
        {format_rgbx8888, PelFmt(format_rgba8888)},
        {format_rgba8888, PelFmt(format_rgbx8888)}, // converted
        {format_rgb565, PelFmt(format_rgba8888)},   // the plain loop's row form
        {format_rgb888, PelFmt(format_rgb888)},     // three-byte pixels
        {format_rgbx4444, PelFmt(format_rgb565)},   // the destination's X bits kept
        {format_rgba8888, PelFmt(format_p8, &palette)},
        {format_rgb888, PelFmt(format_p8, &palette)},
        {format_p8, PelFmt(format_p8)},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {17, 3}, {37, 5}};
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    };
    for (const Case& c : cases) {
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(::testing::Message()
                         << "destination " << c.dst << ", source " << c.src.type << ", " << w << "x" << h);
            const std::uint32_t src_mask = value_mask(c.src.type);
            const std::uint32_t key = next() & src_mask;
            ImageRow src(w + 3, h + 2, c.src);
            ImageRow plain(w + 3, h + 2, c.src);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    // Unlike the key in the lowest blue bit (or index bit), which every key test compares.
                    std::uint32_t v = ((next() & src_mask) & ~1u) | (~key & 1u);
                    const bool row_end = x == 1 || x == w;
                    if ((row_end && (y + x) % 2 == 1) || next() % 3 == 0)
                        v = key;
                    put(src, x, y, v);
                    put(plain, x, y, v);
                }
            ImageRow dst(w + 4, h + 3, PelFmt(c.dst));
            for (int y = 0; y < dst.height; ++y)
                for (int x = 0; x < dst.width; ++x)
                    put(dst, x, y, next());
            ImageRow want(w + 4, h + 3, PelFmt(c.dst));
            set_pixels(want, pixels(dst));
            const Rect block{1, 1, 1 + w, 1 + h};
            want.assign(2, 1, plain, &block);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (raw(src, 1 + x, 1 + y) == key)
                        put(want, 2 + x, 1 + y, raw(dst, 2 + x, 1 + y));

            // The same block as whole images, whose rows follow each other without a gap.
            ImageRow tight_src(w, h, c.src);
            ImageRow tight_dst(w, h, PelFmt(c.dst));
            ImageRow tight_want(w, h, PelFmt(c.dst));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    put(tight_src, x, y, raw(src, 1 + x, 1 + y));
                    put(tight_dst, x, y, raw(dst, 2 + x, 1 + y));
                    put(tight_want, x, y, raw(want, 2 + x, 1 + y));
                }

            src.set_color_key(key);
            dst.assign(2, 1, src, &block);
            EXPECT_EQ(pixels(dst), pixels(want));
            tight_src.set_color_key(key);
            tight_dst.assign(0, 0, tight_src);
            EXPECT_EQ(pixels(tight_dst), pixels(tight_want)) << "whole images";
        }
    }
}

TEST(Assign, UnsupportedPairs)
{
    Palette palette(format_rgb565, 2);
    // Sources without a loop throw before the destination is touched.
    for (int code : {format_p8, format_code10, format_code11, format_code12}) {
        imaging_test::CountingImage dst(2, 2, format_rgb888);
        ImageRow src(2, 2, PelFmt(code));
        try {
            dst.assign(0, 0, src);
            ADD_FAILURE() << "no exception for source code " << code;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        }
        EXPECT_EQ(dst.locks, 0);
    }
    // Destinations without a loop for the source do nothing.
    ImageRow rgb(2, 2, PelFmt(format_rgb565));
    for (const PelFmt& format : {PelFmt(format_p8), PelFmt(format_p8, &palette), PelFmt(format_code11)}) {
        imaging_test::CountingImage dst(2, 2, format_rgb565);
        dst.create(2, 2, format);
        dst.assign(0, 0, rgb);
        EXPECT_EQ(dst.locks, 0) << format.type;
    }
}

TEST(Assign, WritesExactlyTheBlockBetweenPaddedRows)
{
    imaging_test::PaddedImage src(4, 4, format_rgb565, 3, 0x00);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src.image, x, y, 0x0841u * std::uint32_t(x + 4 * y + 1));
    imaging_test::PaddedImage dst(5, 5, format_rgb888, 7, 0xEE);
    const Rect q{1, 1, 4, 4};
    dst.image.assign(2, 1, src.image, &q);
    for (std::size_t i = 0; i < dst.bytes.size(); ++i) {
        const int y = static_cast<int>(i / dst.pitch);
        const int column = static_cast<int>(i % dst.pitch) / 3;
        const bool inside = y >= 1 && y < 4 && column >= 2 && column < 5 && int(i % dst.pitch) < 15;
        if (!inside) {
            ASSERT_EQ(dst.bytes[i], 0xEE) << "byte " << i;
        }
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(raw(dst.image, 2 + x, 1 + y), PelFmt(format_rgb565).convert(raw(src.image, 1 + x, 1 + y), 1));
}

TEST(Assign, CopiesWithinOneImageOverThemselves)
{
    const std::pair<int, int> moves[] = {{1, 1}, {0, 1}, {-1, -1}, {2, 0}, {0, -2}, {1, -1}, {-2, 1}};
    for (auto [dx, dy] : moves) {
        ImageRow image(5, 4, PelFmt(format_rgb565));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                put(image, x, y, 0x100u * (x + 1) + y + 1);
        auto original = image.clone();
        ImageRow expected(5, 4, PelFmt(format_rgb565));
        expected.assign(0, 0, *original);
        const Rect block{1, 1, 4, 3};
        expected.assign(1 + dx, 1 + dy, *original, &block);
        image.assign(1 + dx, 1 + dy, image, &block);
        EXPECT_EQ(pixels(image), pixels(expected)) << dx << ", " << dy;
    }
}

} // namespace
