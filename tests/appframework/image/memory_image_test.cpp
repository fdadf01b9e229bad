/*
 * Follows an in-memory picture through its storage states and then through drawing, locking and
 * size accounting. Pixels may live in a plain array, in a compressed copy, in both, or as a
 * palette with indices; run lengths and native colours are built from these on request and must be
 * dropped or rebuilt when their source changes. GetBits is more than a getter, since it restores a
 * purged picture or allocates a cleared array, so storage state is checked before pixels are read.
 * Many tests also inspect the guard word just past the last pixel to catch writes beyond the
 * array.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "appframework/image/memory_image.h"
#include "oxlin/core/exception.h"

using Kite::Color;
using Kite::Image;
using Kite::MemoryImage;
using Kite::Rect;

namespace {

// Opaque blocks of 8 by 8 equal pixels, so the data repeats enough to compress well, and a 64 by
// 32 picture has only 8 * 4 = 32 colours, few enough for a palette.
std::vector<std::uint32_t> gradient(int w, int h)
{
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>((x / 8) << 16 | (y / 8) << 8);
    return p;
}

// The fixed seed gives the same pixels in each run, with too little repetition for compression to
// save space.
std::vector<std::uint32_t> noise(int w, int h)
{
    std::mt19937 random(7);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (auto& v : p)
        v = random();
    return p;
}

// Goes through GetBits, so calling it on a purged image brings the bits back; check HasBits first.
// The guard word is left out of the result.
std::vector<std::uint32_t> pixels_of(MemoryImage& image)
{
    const std::uint32_t* bits = image.GetBits();
    return std::vector<std::uint32_t>(bits, bits + image.GetWidth() * image.GetHeight());
}

std::uint32_t pixel(MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

} // namespace

TEST(MemoryImage, PurgeAndRestoreThroughTheCodec)
{
    const auto picture = gradient(64, 48);
    MemoryImage image;
    image.SetBits(picture.data(), 64, 48, true);
    EXPECT_EQ(image.GetBits()[64 * 48], MemoryImage::GuardWord);
    // Taken before purging, because dropping and restoring the array leaves the picture as it was
    // and must not count as a change.
    const int changes = image.GetChangeCount();

    image.PurgeBits(); // loaded -> purged
    EXPECT_FALSE(image.HasBits());
    EXPECT_TRUE(image.HasCompressedBits());
    EXPECT_TRUE(image.GetPurgeAfterTexture());
    EXPECT_LT(image.mCompressedSize, 64 * 48 * 4);

    EXPECT_EQ(pixels_of(image), picture); // purged -> restored
    EXPECT_EQ(image.GetBits()[64 * 48], MemoryImage::GuardWord);
    EXPECT_TRUE(image.HasCompressedBits());
    EXPECT_EQ(image.GetChangeCount(), changes);

    image.PurgeBits(); // restored -> purged reuses the compressed copy
    EXPECT_FALSE(image.HasBits());
    EXPECT_EQ(pixels_of(image), picture);

    // Once the pixels are declared changed the compressed copy no longer matches them, so it is
    // discarded; a later purge would otherwise bring back the old picture.
    image.BitsChanged(); // restored -> loaded
    EXPECT_FALSE(image.HasCompressedBits());
    EXPECT_EQ(image.mCompressedSize, 0);
    EXPECT_EQ(image.GetChangeCount(), changes + 1);
}

TEST(MemoryImage, IncompressiblePixelsStay)
{
    const auto picture = noise(40, 40);
    MemoryImage image;
    image.SetBits(picture.data(), 40, 40, true);
    // Purging gives up when compression gains nothing. The array is then the only holder of the
    // picture and has to stay.
    image.PurgeBits();
    EXPECT_TRUE(image.HasBits());
    EXPECT_FALSE(image.HasCompressedBits());
    EXPECT_FALSE(image.GetPurgeAfterTexture());
    EXPECT_EQ(pixels_of(image), picture);

    MemoryImage empty; // nothing to compress either
    empty.Create(0, 0);
    empty.GetBits();
    empty.PurgeBits();
    EXPECT_TRUE(empty.HasBits());
}

TEST(MemoryImage, CreateDropsTheOldPicture)
{
    const auto picture = gradient(100, 100);
    MemoryImage image;
    image.SetBits(picture.data(), 100, 100, true);
    image.PurgeBits();
    // The compressed 100 by 100 copy must go, or the next GetBits would unpack it into an array of
    // 16 pixels. Both flags start out set because nothing has scanned the new pixels yet.
    image.Create(4, 4);
    EXPECT_FALSE(image.HasCompressedBits());
    EXPECT_FALSE(image.GetPurgeAfterTexture());
    EXPECT_TRUE(image.HasTransparency());
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(pixels_of(image), std::vector<std::uint32_t>(16, 0));
    EXPECT_EQ(image.GetBits()[16], MemoryImage::GuardWord);
}

TEST(MemoryImage, RejectsImpossibleSizes)
{
    MemoryImage image;
    EXPECT_THROW(image.Create(-1, 5), oxlin::Exception);
    // 70000 * 70000 is 4.9 billion pixels, more than 32 bits can count. In the next case 65536 *
    // 16384 is 2^30 pixels, whose 2^32 bytes would wrap to 0; the size has to be refused before
    // the null source is touched.
    EXPECT_THROW(image.Create(70000, 70000), oxlin::Exception);
    EXPECT_THROW(image.SetBits(nullptr, 65536, 16384, false), oxlin::Exception);
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(MemoryImage, ConcurrentRestoreDecompressesOnce)
{
    const auto picture = gradient(256, 256);
    MemoryImage image;
    image.SetBits(picture.data(), 256, 256, true);
    image.PurgeBits();
    // Each thread writes its own element, so the vector needs no lock, and the values are read
    // after all the joins.
    std::vector<std::uint32_t*> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = image.GetBits(); });
    for (auto& t : threads)
        t.join();
    // All threads must get the array the image still holds; a second decompression could leave an
    // earlier caller with a pointer to a replaced one.
    for (auto* p : seen)
        EXPECT_EQ(p, image.GetBits());
    EXPECT_EQ(pixels_of(image), picture);
}

TEST(MemoryImage, CopyKeepsThePurgedSourcePurged)
{
    const auto picture = gradient(32, 32);
    MemoryImage source;
    source.SetBits(picture.data(), 32, 32, true);
    source.GetRLAlphaData();
    source.PurgeBits();
    // Copying must not restore the source as a side effect. The copy receives plain bits of its
    // own and no compressed data, and it takes over the change count.
    MemoryImage copy(source);
    EXPECT_FALSE(source.HasBits());
    EXPECT_TRUE(source.HasCompressedBits());
    EXPECT_FALSE(copy.HasCompressedBits());
    EXPECT_EQ(copy.GetChangeCount(), source.GetChangeCount());
    EXPECT_EQ(pixels_of(copy), picture);
    EXPECT_EQ(copy.GetBits()[32 * 32], MemoryImage::GuardWord);
}

TEST(MemoryImage, RegistersWithItsHost)
{
    // Declared outside the inner scope so that it outlives the images, which sign off from it when
    // they are destroyed.
    Kite::BasicMemoryImageHost host;
    {
        MemoryImage image(&host);
        EXPECT_TRUE(host.Contains(&image));
        MemoryImage copy(image);
        EXPECT_EQ(copy.GetApp(), &host);
        EXPECT_EQ(host.Count(), 2u);
    }
    EXPECT_EQ(host.Count(), 0u);
    // The table is indexed by the sum of two channel values and saturates: 255 + 1 = 256 still
    // gives 255.
    const std::uint8_t* table = host.GetAdditiveTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(table[256], 255);
    EXPECT_EQ(table[511], 255);
}

TEST(MemoryImage, TransparencyFlags)
{
    struct Case {
        std::vector<std::uint32_t> pixels;
        bool transparency, alpha;
    };
    // Transparency means some pixel has alpha 0, and alpha means some pixel lies strictly between
    // 0 and 255. The two are independent, so the third row has partial alpha but no transparency.
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00123456}, true, false},
        {{0x80000000, 0xFF000000}, false, true},
        {{0x00000000, 0x01000000}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.SetBits(c.pixels.data(), 2, 1, true);
        EXPECT_EQ(image.HasTransparency(), c.transparency);
        EXPECT_EQ(image.HasAlpha(), c.alpha);
    }

    // Forced flags survive later commits.
    MemoryImage forced;
    const std::uint32_t see_through[] = {0x00000000, 0x80000000};
    // Without this call these two pixels would set both flags, one having alpha 0 and the other
    // alpha 0x80.
    forced.SetImageMode(false, false);
    forced.SetBits(see_through, 2, 1, true);
    forced.BitsChanged();
    forced.CommitBits();
    EXPECT_FALSE(forced.HasTransparency());
    EXPECT_FALSE(forced.HasAlpha());
}

TEST(MemoryImage, RunLengthAlphaData)
{
    std::vector<std::uint32_t> row(300, 0xFF102030u);
    MemoryImage image;
    image.SetBits(row.data(), 300, 1, true);
    // Each byte counts the pixels from its own position to the end of the run, capped at 255.
    // Position 45 still has 300 - 45 = 255 ahead of it, so the values start to fall at position
    // 46.
    const std::uint8_t* rl = image.GetRLAlphaData();
    for (int i = 0; i < 46; ++i)
        ASSERT_EQ(rl[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        ASSERT_EQ(rl[i], 300 - i) << i;

    // Runs join pixels of the same kind: fully transparent, partial or opaque. Alphas 0x80 and
    // 0x01 are both partial and form the run 2, 1, and the colour under alpha 0 does not matter.
    const std::uint32_t mixed[] = {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x01000000,
                                   0xFF000000, 0xFF000000, 0x00000000, 0x00000000, 0x10000000};
    image.SetBits(mixed, 5, 2, true); // runs end at the row's end
    const std::uint8_t* r2 = image.GetRLAlphaData();
    EXPECT_EQ(std::vector<int>(r2, r2 + 10), (std::vector<int>{2, 1, 1, 2, 1, 2, 1, 2, 1, 1}));

    const std::uint32_t one = 0x80000000;
    image.SetBits(&one, 1, 1, true);
    EXPECT_EQ(image.GetRLAlphaData()[0], 1);
}

TEST(MemoryImage, NativeAndAdditiveData)
{
    const std::uint32_t px[] = {0x80FF0000, 0xFF000000, 0x00FFFFFF, 0xFF0000FF};
    MemoryImage image;
    image.SetBits(px, 4, 1, true);
    const Kite::NativePixelFormat argb;
    const std::uint32_t* native = image.GetNativeAlphaData(argb);
    // Red becomes 255 * 129 / 256 = 128, or 0x80. Adding one to alpha lets an opaque pixel keep
    // its exact colour, since 255 * 256 / 256 = 255.
    EXPECT_EQ(native[0], 0x80800000u); // premultiplied by (alpha + 1) / 256
    EXPECT_EQ(native[1], 0xFF000000u);
    EXPECT_EQ(native[2], 0x00000000u);
    EXPECT_EQ(native[3], 0xFF0000FFu);
    EXPECT_EQ(image.GetNativeAlphaData(argb), native); // cached until the bits change
    // Black after premultiplying, black, black, coloured.
    const std::uint8_t* additive = image.GetRLAdditiveData(argb);
    // Runs here depend on colour and not on alpha: 0xFF000000 and 0 are both black and share the
    // run 2, 1.
    EXPECT_EQ(std::vector<int>(additive, additive + 4), (std::vector<int>{1, 2, 1, 1}));

    Kite::NativePixelFormat rgb565;
    rgb565.red_mask = 0xF800;
    rgb565.green_mask = 0x07E0;
    rgb565.blue_mask = 0x001F;
    rgb565.red_bits = 5;
    rgb565.green_bits = 6;
    rgb565.blue_bits = 5;
    rgb565.red_shift = 11;
    rgb565.green_shift = 5;
    rgb565.blue_shift = 0;
    const std::uint32_t white = 0xFFFFFFFF;
    MemoryImage small;
    small.SetBits(&white, 1, 1, true);
    // Alpha stays in the top byte while the colour is packed into the low 16 bits: 31 << 11 | 63
    // << 5 | 31 = 0xFFFF.
    EXPECT_EQ(small.GetNativeAlphaData(rgb565)[0], 0xFF00FFFFu);

    image.BitsChanged();
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mRLAdditiveData, nullptr);
}

TEST(MemoryImage, Palletize)
{
    // 256 greys, each used twice, exactly fill a palette. They descend so that a palette sorted by
    // value would differ from one in order of first appearance.
    std::vector<std::uint32_t> colours(512);
    for (int i = 0; i < 512; ++i)
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>((255 - i % 256) * 0x010101); // descending values
    MemoryImage image;
    image.SetBits(colours.data(), 32, 16, true);
    ASSERT_TRUE(image.Palletize());
    EXPECT_TRUE(image.IsPalettized());
    EXPECT_FALSE(image.HasBits());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(image.GetPalette()[i], colours[i]) << i; // first-appearance order
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(image.GetColorIndices()[i], i % 256);
    EXPECT_TRUE(image.Palletize());                                  // already has a palette
    // The picture now lives in the palette and indices; GetBits does not expand them but hands out
    // zeros.
    EXPECT_EQ(pixels_of(image), std::vector<std::uint32_t>(512, 0)); // a fresh, cleared array

    // The grey replaced here also occurs at index 300 - 256 = 44, so all 256 greys remain and the
    // new colour is one too many.
    colours[300] = 0xFF123457; // a 257th colour
    MemoryImage too_many;
    too_many.SetBits(colours.data(), 32, 16, true);
    EXPECT_FALSE(too_many.Palletize());
    EXPECT_FALSE(too_many.IsPalettized());
    EXPECT_EQ(too_many.GetPalette(), nullptr);
    // A failed attempt must leave the picture as it was, with no half-built palette.
    EXPECT_EQ(pixels_of(too_many), colours);
}

// A palettized picture is read through its palette until bits appear beside it; the native data (256 entries for
// the palette, one per pixel for bits) and the runs must follow whichever the blitters read.
TEST(MemoryImage, DerivedBuffersFollowThePaletteOrTheBits)
{
    const Kite::NativePixelFormat argb;
    std::vector<std::uint32_t> two(512);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = i % 2 ? 0xFF0000FFu : 0x80FF0000u;

    // Bits appear after the palette's native data was built: 512 pixels must not be read from 256 entries.
    MemoryImage wide;
    wide.SetBits(two.data(), 32, 16, true);
    ASSERT_TRUE(wide.Palletize());
    // Both buffers are built from the palette first, so that stale ones would show up in the
    // checks after GetBits.
    wide.GetNativeAlphaData(argb);
    wide.GetRLAlphaData();
    wide.GetBits(); // a fresh, cleared array
    const std::uint8_t* additive = wide.GetRLAdditiveData(argb);
    EXPECT_EQ(additive[0], 32);              // all black now
    EXPECT_EQ(wide.GetRLAlphaData()[0], 32); // one transparent run per row, not the palette's alternation

    // Purging those bits makes the palette the picture again.
    wide.PurgeBits();
    ASSERT_FALSE(wide.HasBits());
    // Entry 1 is the second colour met in the picture; the native data is indexed by palette entry
    // again and no longer by pixel.
    EXPECT_EQ(wide.GetNativeAlphaData(argb)[1], 0xFF0000FFu);
    const std::uint8_t* runs = wide.GetRLAlphaData();
    EXPECT_EQ(std::vector<int>(runs, runs + 3), (std::vector<int>{1, 1, 1})); // half-transparent, opaque, ...
    // Both palette colours are non-black, so the additive run covers the whole 32-pixel row
    // although the alpha runs alternate.
    EXPECT_EQ(wide.GetRLAdditiveData(argb)[0], 32);

    // A copy takes as many native words as the source's native data holds.
    MemoryImage small;
    // Eight pixels are fewer than 256 palette entries, so a copy that assumed a palette-sized
    // buffer would read past the end of the source's native data.
    small.SetBits(two.data(), 4, 2, true);
    ASSERT_TRUE(small.Palletize());
    small.GetBits();
    small.GetNativeAlphaData(argb); // 8 words, from the bits
    MemoryImage copy(small);
    EXPECT_EQ(std::vector<std::uint32_t>(copy.mNativeAlphaData.get(), copy.mNativeAlphaData.get() + 8),
              std::vector<std::uint32_t>(8, 0));
}

TEST(MemoryImage, PaletteTailKeepsTheFlagsOfThePicture)
{
    const std::uint32_t two[] = {0xFF112233, 0xFF445566, 0xFF112233, 0xFF445566};
    MemoryImage image;
    image.SetBits(two, 2, 2, true);
    ASSERT_TRUE(image.Palletize());
    // Unused entries repeat the first colour. Left at zero they would count as transparent when
    // the commit scans the entire palette, and this opaque picture would be flagged as
    // see-through.
    for (int i = 2; i < 256; ++i)
        ASSERT_EQ(image.GetPalette()[i], 0xFF112233u);
    // Set by hand to force a new scan, since the flags have already been settled.
    image.mNeedsCommit = true;
    image.CommitBits(); // scans all 256 entries
    EXPECT_FALSE(image.HasTransparency());
    EXPECT_FALSE(image.HasAlpha());
    const std::uint8_t* rl = image.GetRLAlphaData();
    EXPECT_EQ(std::vector<int>(rl, rl + 4), (std::vector<int>{2, 1, 2, 1}));
}

TEST(MemoryImage, FillRectBlends)
{
    MemoryImage image;
    image.Create(4, 2);
    image.Clear();
    image.FillRect(Rect(0, 0, 2, 1), Color(255, 0, 0, 128), 0);
    // Blending loses one step, turning red 255 into 0xFE, whereas the opaque fill below stores its
    // colour unchanged.
    EXPECT_EQ(pixel(image, 0, 0), 0x80FE0000u);
    EXPECT_EQ(pixel(image, 2, 0), 0u);

    image.FillRect(Rect(0, 1, 4, 1), Color(1, 2, 3), 0);
    EXPECT_EQ(pixel(image, 3, 1), 0xFF010203u);

    // Alpha 0: pixels with alpha stay, fully transparent pixels become 0.
    image.GetBits()[2] = 0x00ABCDEF;
    const int before = image.GetChangeCount();
    image.FillRect(Rect(0, 0, 4, 2), Color(9, 9, 9, 0), 0);
    EXPECT_EQ(pixel(image, 0, 0), 0x80FE0000u);
    EXPECT_EQ(pixel(image, 3, 1), 0xFF010203u);
    EXPECT_EQ(pixel(image, 2, 0), 0u);
    // Even a fill with alpha 0 counts as one change, because it may rewrite pixels.
    EXPECT_EQ(image.GetChangeCount(), before + 1);

    // A stray rectangle is kept inside the picture; a degenerate outline writes one pixel.
    image.Clear();
    image.FillRect(Rect(-3, -3, 100, 100), Color(0, 0, 255), 0);
    EXPECT_EQ(pixels_of(image), std::vector<std::uint32_t>(8, 0xFF0000FFu));
    EXPECT_EQ(image.GetBits()[8], MemoryImage::GuardWord);
    image.Clear();
    // Of the four fills this makes, two hit the same pixel and two have height -1 and draw
    // nothing. The pixel is index 1 * 4 + 2 = 6.
    image.DrawRect(Rect(2, 1, 0, 0), Color(255, 255, 255), 0);
    auto expected = std::vector<std::uint32_t>(8, 0);
    expected[6] = 0xFFFFFFFF;
    EXPECT_EQ(pixels_of(image), expected);
}

TEST(MemoryImage, CoverageFill)
{
    MemoryImage image;
    image.Create(6, 3);
    image.Clear();
    // Coverage rectangle at (1, 1), 4 wide, 2 high.
    const std::uint8_t coverage[8] = {255, 0, 127, 255, 0, 0, 0, 0};
    const Kite::ScanSpan span = {1, 1, 4};
    image.FillScanLinesWithCoverage(&span, 1, Color(0, 255, 0), 0, coverage, 1, 1, 4, 2);
    EXPECT_EQ(pixel(image, 1, 1), 0xFF00FE00u); // weight 255
    EXPECT_EQ(pixel(image, 2, 1), 0u);          // coverage 0: untouched
    EXPECT_EQ(pixel(image, 3, 1), 0x7F00FE00u); // weight (255 x 128) >> 8 = 127
    EXPECT_EQ(pixel(image, 4, 1), 0xFF00FE00u);
    EXPECT_EQ(pixel(image, 5, 1), 0u);

    // A span running out of the image and the coverage is cut to both.
    const Kite::ScanSpan wide = {2, -4, 50};
    image.FillScanLinesWithCoverage(&wide, 1, Color(0, 255, 0), 0, coverage, 1, 1, 4, 2);
    EXPECT_EQ(pixel(image, 0, 2), 0u);
    EXPECT_EQ(image.GetBits()[18], MemoryImage::GuardWord);
}

TEST(MemoryImage, AntiAliasedLineBody)
{
    MemoryImage image;
    image.Create(5, 4);
    image.Clear();
    image.DrawLineAABody(0, 0, 3, 3, Color(255, 0, 0)); // one pixel per step, full weight
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixel(image, x, y), x == y && x < 4 ? 0xFFFE0000u : 0u) << x << "," << y;

    image.Clear();
    // The line falls half a row per column. At x = 1 the exact y is 0.5, so the weight is shared
    // between rows 0 and 1 as 127 and 128, which add up to 255; at x = 2 it lands on row 1 and a
    // single pixel takes it all.
    image.DrawLineAABody(4, 2, 0, 0, Color(255, 0, 0)); // end points swapped into top-down order
    EXPECT_EQ(pixel(image, 0, 0), 0xFFFE0000u);
    EXPECT_EQ(pixel(image, 1, 0), 0x7FFE0000u); // weight 127
    EXPECT_EQ(pixel(image, 1, 1), 0x80FE0000u); // weight 128
    EXPECT_EQ(pixel(image, 2, 1), 0xFFFE0000u);
    EXPECT_EQ(pixel(image, 3, 1), 0x7FFE0000u);
    EXPECT_EQ(pixel(image, 3, 2), 0x80FE0000u);
    EXPECT_EQ(pixel(image, 4, 2), 0x7FFE0000u); // the end takes the last fraction

    image.Clear();
    // In row 3 the exact x is 0.75, so the right pixel gets 192 (0xC0) and the left one 255 - 192
    // = 63 (0x3F).
    image.DrawLineAABody(0, 0, 1, 4, Color(0, 0, 255)); // steep: a quarter pixel to the right per row
    EXPECT_EQ(pixel(image, 0, 0), 0xFF0000FEu);
    EXPECT_EQ(pixel(image, 0, 1), 0xBF0000FEu); // 255 - 64
    EXPECT_EQ(pixel(image, 1, 1), 0x400000FEu); // 64
    EXPECT_EQ(pixel(image, 0, 3), 0x3F0000FEu);
    EXPECT_EQ(pixel(image, 1, 3), 0xC00000FEu);
    EXPECT_EQ(image.GetBits()[20], MemoryImage::GuardWord); // the end pixel (1, 4) lies below the image
}

TEST(MemoryImage, AntiAliasedLinesStayInsideTheImage)
{
    struct Case {
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {-5, -5, 20, 3},    // leaves on every side
        {0, 0.9, 5, 0.1},   // flat, shares a row while its exact y falls: a negative step
        {3.9, 0, 3.1, 3.5}, // steep, shares a column while its exact x moves left
        {4, 0, -3, 3},      // runs to the left, past the edge
        {1.5, 1.5, 1.7, 1.9},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.Create(4, 3);
        image.Clear();
        image.DrawLineAABody(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255));
        // A 4 by 3 picture has 12 pixels, so index 12 is the first word past the end.
        EXPECT_EQ(image.GetBits()[12], MemoryImage::GuardWord);
    }
}

TEST(MemoryImage, LocksAndPixels)
{
    MemoryImage image;
    image.Create(4, 4);
    image.Clear();
    // Create leaves the alpha flag set, so the cleared picture is committed before the lock;
    // otherwise the HasAlpha check below could pass without the unlock having scanned anything.
    image.CommitBits();
    const int changes = image.GetChangeCount();
    {
        Image::Lock lock(&image, Rect(1, 2, 2, 1), Image::Lock::Write);
        ASSERT_NE(lock.bits, nullptr);
        // Pitch is in bytes: 4 pixels of 4 bytes. The first word is pixel (1, 2), the corner of
        // the locked rectangle.
        EXPECT_EQ(lock.pitch, 16);
        lock.bits[0] = 0xFF00FF00;
        lock.bits[1] = 0x8000FF00;
    }
    EXPECT_EQ(image.GetChangeCount(), changes + 1);
    EXPECT_TRUE(image.HasAlpha()); // committed on unlock
    EXPECT_EQ(image.GetPixel(1, 2), Color(0, 255, 0));
    {
        Image::Lock lock(&image, Rect(0, 0, 1, 1), Image::Lock::Read);
    }
    // Read locks leave the count alone, so caches built from the pixels stay valid.
    EXPECT_EQ(image.GetChangeCount(), changes + 1);
    {
        // The rectangle reaches column and row 4 of a 4 by 4 picture. It is refused as a whole and
        // not trimmed, and a refused write lock counts no change.
        Image::Lock outside(&image, Rect(3, 3, 2, 2), Image::Lock::Write);
        EXPECT_EQ(outside.bits, nullptr);
    }
    EXPECT_EQ(image.GetChangeCount(), changes + 1);

    auto parent = std::make_shared<MemoryImage>();
    parent->Create(8, 8);
    parent->Clear();
    // View position (2, 1) plus the view's origin (4, 4) is (6, 5) in the parent.
    parent->GetBits()[5 * 8 + 6] = 0xFF010203;
    Image view;
    view.SetParentRect(parent, Rect(4, 4, 4, 4));
    EXPECT_EQ(view.GetPixel(2, 1), Color(1, 2, 3));

    MemoryImage empty;
    EXPECT_EQ(empty.GetPixel(0, 0), Color(0, 0, 0, 0)); // 0 by 0: nothing to read
}

namespace {
std::vector<Kite::PolygonVertex> g_vertices;
std::vector<bool> g_vertex_colors;
// Draws nothing and copies the vertices, so the test can examine them after the call has returned.
// The flag is logged once per call, which here means once per triangle.
int fake_rasteriser(const Kite::PolygonVertex* v, int count, MemoryImage*, const Color&, int, const Rect&,
                    std::uint32_t*, int, int, bool, bool vertex_colors)
{
    g_vertices.insert(g_vertices.end(), v, v + count);
    g_vertex_colors.push_back(vertex_colors);
    return 0;
}
} // namespace

TEST(MemoryImage, TexturedTrianglesGoToTheRasteriser)
{
    Kite::TriangleVertex tris[6];
    for (int i = 0; i < 6; ++i) {
        tris[i].x = static_cast<float>(i);
        tris[i].y = 10.0f + i;
        tris[i].u = 0.5f;
        tris[i].v = 1.0f;
    }
    // A colour on one vertex turns on vertex colours for its own triangle, the second, and leaves
    // the first without them.
    tris[4].color = 0xFF00FF00;
    MemoryImage dest;
    dest.Create(4, 4);
    const Kite::PolygonRasteriser installed = Kite::GetPolygonRasteriser();
    Kite::SetPolygonRasteriser(&fake_rasteriser);
    // Positions are shifted by (2, 3): vertex 1 goes from (1, 11) to (3, 14). Texture coordinates
    // are scaled and then offset: u = 0.5 * 0.5 + 0.25 = 0.5 and v = 1.0 * 0.25 + 0.5 = 0.75.
    MemoryImage::DrawTexturedTriangles(nullptr, tris, 2, Rect(0, 0, 4, 4), Color(), 0, dest.GetBits(), 16, 0x8888, 2, 3,
                                       false, 0.25f, 0.5f, 0.5f, 0.25f);
    Kite::SetPolygonRasteriser(installed);
    ASSERT_EQ(g_vertices.size(), 6u);
    EXPECT_EQ(g_vertices[1].x, 3.0f);
    EXPECT_EQ(g_vertices[1].y, 14.0f);
    EXPECT_EQ(g_vertices[1].u, 0.5f);
    EXPECT_EQ(g_vertices[1].v, 0.75f);
    EXPECT_EQ(g_vertices[4].color, 0xFF00FF00u);
    EXPECT_EQ(g_vertex_colors, (std::vector<bool>{false, true}));
}

namespace {

// A host whose renderer holds 1000 bytes of textures for the one texture set it knows.
struct TextureHost : Kite::BasicMemoryImageHost {
    int GetTextureMemorySize(const Kite::TextureData* data) override { return data == textures ? 1000 : 0; }
    // Serves as a unique address to compare with; there is no TextureData object behind it, so it
    // must not be read through.
    Kite::TextureData* textures = reinterpret_cast<Kite::TextureData*>(&marker);
    int marker = 0;
};

} // namespace

TEST(MemoryImage, MemorySizeCountsBitsCompressedBitsAndTexturesButNotThePalette)
{
    const int object = static_cast<int>(sizeof(MemoryImage));
    TextureHost host;
    MemoryImage image(&host);
    EXPECT_EQ(image.GetMemorySize(), object);

    const auto picture = gradient(64, 32);
    image.SetBits(picture.data(), 64, 32, true);
    EXPECT_EQ(image.GetMemorySize(), object + 4 * 64 * 32);

    image.PurgeBits();
    ASSERT_EQ(image.mBits, nullptr);
    ASSERT_GT(image.mCompressedSize, 0);
    EXPECT_EQ(image.GetMemorySize(), object + image.mCompressedSize);
    image.GetBits();
    // Restoring keeps the compressed copy, so both buffers count: 8192 bytes of pixels plus the
    // packed size.
    EXPECT_EQ(image.GetMemorySize(), object + 4 * 64 * 32 + image.mCompressedSize);

    image.mTextureData = host.textures;
    // The field is assigned directly, so the image has to be told before its reported size can
    // follow.
    image.TextureDataChanged();
    EXPECT_EQ(image.GetMemorySize(), object + 4 * 64 * 32 + image.mCompressedSize + 1000);
    image.mTextureData = nullptr;
    image.TextureDataChanged();
    EXPECT_EQ(image.GetMemorySize(), object + 4 * 64 * 32 + image.mCompressedSize);

    MemoryImage palettized(&host);
    palettized.SetBits(picture.data(), 64, 32, true);
    ASSERT_TRUE(palettized.Palletize());
    // The 2048 index bytes and the palette are left out, so only the object itself remains.
    EXPECT_EQ(palettized.GetMemorySize(), object);
}

// The resource manager's ruler sums sizes on its own thread while the main thread purges, restores and uploads:
// every figure it reads must be one the image really had, and (under ThreadSanitizer) it must touch nothing the
// main thread changes.
TEST(MemoryImage, MemorySizeIsReadWhileAnotherThreadChangesTheBuffers)
{
    const int object = static_cast<int>(sizeof(MemoryImage));
    TextureHost host;
    MemoryImage image(&host);
    const auto picture = gradient(64, 32);
    image.SetBits(picture.data(), 64, 32, true);
    image.PurgeBits();
    // Read before the second thread starts. The pixels never change afterwards, so each later
    // purge reuses this copy and the figure stays valid.
    const int packed = image.mCompressedSize;
    image.GetBits();
    const int bits = 4 * 64 * 32;

    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    std::thread ruler([&] {
        while (!done.load()) {
            const int size = image.GetMemorySize() - object;
            bool known = false;
            // Pixels alone, packed alone or both, each with or without the 1000 texture bytes, are
            // the accepted sums; a mix of old and new figures would match none of them.
            for (int buffers : {bits, packed, bits + packed})
                known = known || size == buffers || size == buffers + 1000;
            if (!known)
                odd.store(size);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        image.PurgeBits();
        // Alternates between having and not having textures, so the size moves for two separate
        // reasons while the other thread reads it.
        image.mTextureData = round % 2 ? host.textures : nullptr;
        image.TextureDataChanged();
        image.GetBits();
    }
    // Must come before the join, because the reading loop ends only when it sees this flag.
    done.store(true);
    ruler.join();
    EXPECT_EQ(odd.load(), 0);
}
