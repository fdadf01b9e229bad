// Image resize: same-size copies, in-place resizes through a copy, mip chains, index images and refused sizes.
#include <gtest/gtest.h>

#include "imaging/resample.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/copy_support.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;
using Pixels = std::vector<std::uint32_t>;

// The list leaves out nearest. The mip chain test expects one result from all four, because
// halving even sides uses whole 2x2 blocks and the wrap mode has no edge to act on.
constexpr int area_filters[] = {area_clamp, area_wrap_x, area_wrap_y, area_wrap};

TEST(Resize, OntoItselfAtItsOwnSizeChangesNothing)
{
    imaging_test::CountingImage image(3, 2, format_rgb565);
    set_pixels(image, {1, 2, 3, 4, 5, 6});
    image.set_color_key(3);
    // Setting up the pixels may lock the image, so the counter is cleared here and only locks
    // taken by resize are counted. A result of zero means the resize returned without touching the
    // pixel memory.
    image.locks = 0;
    image.resize(&image, 3, 2, area_wrap);
    EXPECT_EQ(image.locks, 0);
    EXPECT_EQ(pixels(image), (Pixels{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(image.has_color_key);
    EXPECT_EQ(image.color_key, 3u);
}

TEST(Resize, SameSizeKeyedCopyIsExactForEveryLayout)
{
    for (int code : rgb_codes) {
        ImageRow src;
        // The key is cut to the bits this layout can hold, so that it equals the stored form of
        // pixels 1 and 3 below.
        const std::uint32_t key = 0x00A1B2C3u & value_mask(code);
        make(src, 3, 2, PelFmt(code), {0x11223344, key, 0x55667788, key, 0x99AABBCC, 0x0F0F0F0F});
        src.set_color_key(key);
        // The destination starts with another size and layout, so the resize has to replace both
        // and carry over the key.
        ImageRow dst(5, 5, PelFmt(format_rgb888));
        dst.resize(&src, 3, 2, area_clamp);
        EXPECT_EQ(dst.format.type, code);
        EXPECT_TRUE(dst.has_color_key) << code;
        EXPECT_EQ(dst.color_key, src.color_key) << code;
        EXPECT_EQ(dst.color_key_rgb, src.color_key_rgb) << code;
        EXPECT_EQ(pixels(dst), pixels(src)) << code;
    }
}

TEST(Resize, InPlaceReadsTheOldPixelsFromACopy)
{
    for (bool keyed : {false, true}) {
        ImageRow image(4, 4, PelFmt(format_rgb888));
        // Pixels whose x + y is 0, 3 or 6 take the key colour, six of the sixteen. The others are
        // greys, for example 0x101010 at (1, 0), and so never equal the key 0xFF00FF.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                put(image, x, y, (x + y) % 3 == 0 ? 0xFF00FF : 0x10101u * std::uint32_t(x * 16 + y * 3));
        if (keyed)
            image.set_color_key(0xFF00FF);
        // Each size below starts from this 4x4 image; without it the second resize would start
        // from the result of the first.
        auto original = image.clone();
        for (const auto& [w, h] : {std::pair{3, 2}, std::pair{2, 2}, std::pair{6, 5}}) {
            // Resizing into a separate image leaves the source intact while the result is written,
            // which makes it the reference for the in-place call. The sizes cover an uneven
            // shrink, a halving and an enlargement.
            ImageRow expected;
            expected.resize(original.get(), w, h, area_clamp);
            auto in_place = original->clone();
            in_place->resize(in_place.get(), w, h, area_clamp);
            EXPECT_EQ(in_place->width, w);
            EXPECT_EQ(in_place->height, h);
            EXPECT_EQ(pixels(*in_place), pixels(expected)) << w << "x" << h << (keyed ? " keyed" : "");
        }
    }
}

TEST(Resize, MipChainDownToOnePixel)
{
    for (int filter : area_filters) {
        ImageRow level;
        // The eight words are two rows of four, so the left 2x2 block is words 0, 1, 4 and 5, and
        // the right one is words 2, 3, 6 and 7.
        make(level, 4, 2, PelFmt(format_rgbx8888),
             {0x000A0000, 0x000B0001, 0x00200010, 0x00300020, 0x000C0002, 0x000D0003, 0x00400030, 0x00510041});
        level.resize(&level, 2, 1, filter);
        // Red: (10 + 11 + 12 + 13) / 4 = 11.5 and (32 + 48 + 64 + 81) / 4 = 56.25; blue: 1.5 and 40.25.
        EXPECT_EQ(pixels(level), (Pixels{0x000B0001, 0x00380028})) << filter;
        // This step averages the values already rounded down by the step before: 33.5 becomes 33
        // (0x21) and 20.5 becomes 20 (0x14).
        level.resize(&level, 1, 1, filter);
        EXPECT_EQ(pixels(level), (Pixels{0x00210014})) << filter; // (11 + 56) / 2, (1 + 40) / 2
    }
}

TEST(Resize, IndexImages)
{
    std::uint32_t entries[16];
    for (std::uint32_t i = 0; i < 16; ++i)
        entries[i] = i * 0x111111u;
    Palette palette(format_rgbx8888, 16, entries);
    ImageRow src(4, 4, PelFmt(format_p8, &palette));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, std::uint32_t(x + 4 * y));

    // The order matters: the keyed pass comes last and leaves key 5 set on src, and the refusals
    // further down depend on that key.
    for (bool keyed : {false, true}) {
        if (keyed)
            src.set_color_key(5);
        for (int filter : {nearest, area_clamp, area_wrap_x, area_wrap_y, area_wrap}) {
            ImageRow dst;
            dst.resize(&src, 2, 2, filter);
            // Indices are picked, not averaged, whichever filter is given: the results are the
            // source pixels at (1, 1), (3, 1), (1, 3) and (3, 3).
            EXPECT_EQ(pixels(dst), (Pixels{5, 7, 13, 15})) << filter;
            ASSERT_NE(dst.format.palette, nullptr);
            // The result owns a separate palette with equal entries instead of sharing the
            // source's.
            EXPECT_NE(dst.format.palette, src.format.palette);
            EXPECT_EQ(dst.format.palette->entries, palette.entries);
        }
    }

    // A keyed index image cannot be copied exactly: refused before the image changes, in place or not.
    const Pixels before = pixels(src);
    for (int w : {2, 4}) {
        try {
            src.resize(&src, w, 2, area_clamp);
            ADD_FAILURE() << "no exception for width " << w;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        }
        EXPECT_EQ(src.width, 4);
        EXPECT_EQ(pixels(src), before);
    }
    ImageRow other;
    make(other, 4, 4, PelFmt(format_rgb565), Pixels(16, 0x1234));
    // Even a same-size copy is refused while the source has a key, and the destination keeps its
    // layout and pixels.
    EXPECT_THROW(other.resize(&src, 4, 4, nearest), oxlin::Exception);
    EXPECT_EQ(other.format.type, format_rgb565);
    EXPECT_EQ(pixels(other), Pixels(16, 0x1234));

    // Without a key the same-size copy takes the indices and the palette.
    src.clear_color_key();
    other.resize(&src, 4, 4, nearest);
    EXPECT_EQ(pixels(other), before);
    ASSERT_NE(other.format.palette, nullptr);
}

TEST(Resize, RefusesSidesOutsideTheRangeBeforeChangingAnything)
{
    ImageRow image;
    make(image, 2, 2, PelFmt(format_rgb565), {1, 2, 3, 4});
    // Zero and negative sides are refused, and so is 32768, one more than a signed 16-bit value
    // can hold.
    for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}, std::pair{32768, 1}}) {
        EXPECT_THROW(image.resize(&image, w, h, area_clamp), oxlin::Exception) << w << "x" << h;
        ImageRow other;
        EXPECT_THROW(other.resize(&image, w, h, area_clamp), oxlin::Exception) << w << "x" << h;
    }
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(pixels(image), (Pixels{1, 2, 3, 4}));

    // An image without pixels and a null pointer are both refused as sources, and the target stays
    // as it was.
    ImageRow empty;
    EXPECT_THROW(image.resize(&empty, 1, 1, area_clamp), oxlin::Exception);
    EXPECT_THROW(image.resize(nullptr, 1, 1, area_clamp), oxlin::Exception);
    EXPECT_EQ(pixels(image), (Pixels{1, 2, 3, 4}));
}

TEST(Resize, UnknownFilterLeavesTheNewImageUnwritten)
{
    ImageRow src;
    make(src, 2, 2, PelFmt(format_rgb565), {1, 2, 3, 4});
    ImageRow dst;
    // No exception comes from filter 9. The destination still takes the new size and the source's
    // layout, but its pixels stay zero.
    dst.resize(&src, 3, 1, 9);
    EXPECT_EQ(dst.width, 3);
    EXPECT_EQ(dst.format.type, format_rgb565);
    EXPECT_EQ(pixels(dst), (Pixels{0, 0, 0}));
}

} // namespace
