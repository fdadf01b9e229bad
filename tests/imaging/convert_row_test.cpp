// The whole-row Rgb565 conversion from the 8888 layouts: every colour, every row length and position the vector
// loops split differently, and the assign operation that runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/convert_row.h"
#include "imaging/image_context.h"
#include "tests/imaging/copy_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;

// Walks the whole 24-bit colour space as row * 4096 + i, so row 1, i 2 gives colour 0x001002, and
// holds each result against the single-pixel template.
TEST(Rgb565Row, EveryColourMatchesThePerPixelConversion)
{
    // 2^24 colours in rows of 4096; the alpha byte varies and must not matter.
    std::vector<std::uint32_t> src(4096);
    std::vector<std::uint16_t> dst(4096);
    int wrong = 0;
    for (std::uint32_t row = 0; row < 4096; ++row) {
        // The top byte steps by 37 per pixel, out of pace with the colour, so alpha leaking into a
        // 565 field would show as mismatches.
        for (std::uint32_t i = 0; i < 4096; ++i)
            src[i] = ((row * 4096 + i) & 0xFFFFFFu) | ((i * 37u + row) & 0xFFu) << 24;
        detail::rgb565_from_8888_row(reinterpret_cast<std::uint8_t*>(dst.data()),
                                     reinterpret_cast<const std::uint8_t*>(src.data()), 4096);
        // The count after && rises only on a mismatch: wrong totals every bad pixel while only the
        // first five are printed.
        for (std::uint32_t i = 0; i < 4096; ++i)
            if (dst[i] != convert_value<Rgb565, Rgba8888>(src[i]) && ++wrong <= 5)
                ADD_FAILURE() << std::hex << "pixel 0x" << src[i] << " gave 0x" << dst[i];
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Rgb565Row, EveryLengthAndOffsetWritesExactlyItsPixels)
{
    // Unaligned rows, lengths around the 8- and 16-pixel steps; the pixels around the row keep their value.
    std::vector<std::uint8_t> src(4 * 80 + 3);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 151 + 7);
    for (int offset = 0; offset < 2; ++offset) {
        for (int w = 0; w <= 40; ++w) {
            // The longest row, offset 1 and w 40, ends at byte 2 + 1 + 80 = 83 of 85, so guard
            // bytes remain on both sides at every width.
            std::vector<std::uint8_t> dst(2 * 42 + 1, 0xEE);
            // In each pass one row starts an odd number of bytes into its buffer: the source at
            // offset 0, the destination at offset 1.
            detail::rgb565_from_8888_row(dst.data() + 2 + offset, src.data() + 1 + offset, w);
            for (int i = 0; i < w; ++i) {
                std::uint32_t s = 0;
                std::memcpy(&s, src.data() + 1 + offset + 4 * i, 4);
                std::uint16_t d = 0;
                std::memcpy(&d, dst.data() + 2 + offset + 2 * i, 2);
                ASSERT_EQ(d, (convert_value<Rgb565, Rgbx8888>(s))) << "width " << w << ", pixel " << i;
            }
            for (int i = 0; i < 2 + offset; ++i)
                ASSERT_EQ(dst[std::size_t(i)], 0xEE) << "width " << w;
            // At w 0 the two guard loops together cover the whole buffer, so an empty row must
            // write nothing.
            for (std::size_t i = std::size_t(2 + offset + 2 * w); i < dst.size(); ++i)
                ASSERT_EQ(dst[i], 0xEE) << "width " << w;
        }
    }
}

TEST(Rgb565Row, AssignRunsItForBothSourceLayoutsAndKeepsKeyedCopies)
{
    for (int code : {format_rgba8888, format_rgbx8888}) {
        for (int keyed = 0; keyed < 2; ++keyed) {
            SCOPED_TRACE(::testing::Message() << "source " << code << ", keyed " << keyed);
            ImageRow src(37, 3, PelFmt(code));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 37; ++x)
                    put(src, x, y, (std::uint32_t(x) * 0x9E3779B9u) ^ (std::uint32_t(y) * 0x85EBCA6Bu));
            // Pixel (5, 1) lies inside the copied part, so the keyed pass skips at least
            // destination pixel (6, 2).
            const std::uint32_t key = raw(src, 5, 1);
            if (keyed == 1)
                src.set_color_key(key);
            ImageRow dst(40, 4, PelFmt(format_rgb565));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 40; ++x)
                    put(dst, x, y, 0x1234u);
            // Columns 2 to 34 make rows of 33 pixels, one past a multiple of 8 and 16, which
            // leaves a tail.
            const Rect part{2, 0, 35, 3};
            dst.assign(3, 1, src, &part);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 40; ++x) {
                    const bool inside = x >= 3 && x < 36 && y >= 1;
                    const std::uint32_t s = inside ? raw(src, x - 1, y - 1) : 0;
                    // The mask drops the top byte. Rgba8888 keys compare alpha too, so this
                    // expectation relies on no source pixel sharing the key's colour under another
                    // alpha.
                    const bool skipped = keyed == 1 && ((s ^ key) & 0xFFFFFFu) == 0;
                    const std::uint32_t expected = inside && !skipped ? convert_value<Rgb565, Rgba8888>(s) : 0x1234u;
                    ASSERT_EQ(raw(dst, x, y), expected) << "at " << x << ", " << y;
                }
        }
    }
}

} // namespace
