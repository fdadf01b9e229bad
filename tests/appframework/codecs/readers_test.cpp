/*
 * Calls the TGA, PNG, JPEG, WebP and JPEG 2000 readers directly and compares the result with pixel
 * words: alpha in the top byte, then red, green and blue. read_file publishes one file in a pak,
 * runs the reader passed in and returns the pixels. JPEG colours go through near, which allows a
 * difference per channel, while the lossless formats have to match exactly. The JPEG 2000 tests
 * share a fixture that loads the codec before each test and frees it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"
#include "tests/appframework/codecs/codec_test_support.h"

using namespace codec_test;

namespace {

Decoded read_file(const std::string& name, const std::string& bytes, ImageLib::Image* (*reader)(const std::string&))
{
    PakFiles files(std::map<std::string, std::string>{{name, bytes}});
    return take(reader(name));
}

// Every channel of every pixel within the tolerance.
::testing::AssertionResult near(const Pixels& got, const Pixels& want, int tolerance)
{
    // Sizes are compared first, since the loop indexes both pictures by the length of got.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            int a = static_cast<int>((got[i] >> shift) & 0xFF);
            int b = static_cast<int>((want[i] >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance)
                return ::testing::AssertionFailure()
                       << std::hex << "pixel " << std::dec << i << ": " << std::hex << got[i] << " vs " << want[i];
        }
    return ::testing::AssertionSuccess();
}

// Six words for a 3 x 2 picture, with alpha from 0 to 255. The third is fully transparent but has
// blue set, so a reader that scaled or cleared colour by alpha would fail.
const Pixels sample = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40123456, 0xFFFFFFFF, 0x01020304};

} // namespace

// ---- TGA ------------------------------------------------------------------------------------------------------

TEST(TgaReader, ReadsBottomUpAndTopDownRowsAndSkipsTheImageId)
{
    // make_tga takes the pixels top row first whichever way it stores them, so one expectation
    // serves all four cases.
    for (bool top_down : {false, true})
        for (std::string id : {std::string(), std::string("made by hand")}) {
            Decoded d = read_file("a.tga", make_tga(3, 2, sample, 32, id, top_down), &ImageLib::GetTGAImage);
            ASSERT_FALSE(d.null);
            EXPECT_EQ(d.width, 3);
            EXPECT_EQ(d.height, 2);
            EXPECT_EQ(d.pixels, sample) << "top_down " << top_down << " id " << id.size();
        }
}

TEST(TgaReader, OnlyUncompressed32BitFilesAreRead)
{
    // 24 bits per pixel here, image type 10 (run-length encoded) below; both are refused, not
    // converted.
    EXPECT_TRUE(read_file("a.tga", make_tga(3, 2, sample, 24), &ImageLib::GetTGAImage).null);
    EXPECT_TRUE(read_file("a.tga", make_tga(3, 2, sample, 32, "", false, 10), &ImageLib::GetTGAImage).null);
}

// ---- PNG ------------------------------------------------------------------------------------------------------

TEST(PngReader, EveryLayoutBecomesBgraWords)
{
    struct Case {
        const char* name;
        PngLayout layout;
        Pixels want;
    };
    // Each sample is two bytes, high one first. The low byte 0x55 must vanish: 0x1255 becomes
    // 0x12, and the first pixel 0x78123456.
    std::vector<std::uint8_t> rgba16;
    for (std::uint8_t v : {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})
        rgba16.insert(rgba16.end(), {v, 0x55});
    // A 9 x 9 interlaced picture exercises every pass.
    PngLayout interlaced{9, 9, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, {}};
    Pixels interlaced_want;
    // Colours differ from pixel to pixel, so one put in the wrong place by a pass shows. Pixel 10
    // is red 10, green 30, blue 245: 0xFF0A1EF5.
    for (int i = 0; i < 81; ++i) {
        auto r = static_cast<std::uint8_t>(i), g = static_cast<std::uint8_t>(i * 3),
             b = static_cast<std::uint8_t>(255 - i);
        interlaced.rows.insert(interlaced.rows.end(), {r, g, b});
        interlaced_want.push_back(0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
    }
    // 0xA0 is 1010 0000 in bits, so the three 1-bit greys are white, black, white. The
    // transparency list covers two of the three palette entries: the first keeps its colour at
    // alpha 0, the second gets 128 and the third stays opaque.
    const Case cases[] = {
        {"rgba",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
         {0x04010203, 0x08050607}},
        {"rgb opaque", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}}, {0xFF010203, 0xFF040506}},
        {"grey", {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 0x7F, 0xFF}, {}, {}}, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}},
        {"grey 1 bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0x20, 0x90}, {}, {}}, {0x90202020}},
        {"palette with transparency",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}},
         {0x000A141E, 0x8028323C, 0xFF46505A}},
        {"16-bit rgba", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, rgba16, {}, {}}, {0x78123456, 0xF09ABCDE}},
        {"interlaced", interlaced, interlaced_want},
    };
    for (const Case& c : cases) {
        Decoded d = read_file("a.png", encode_png(c.layout), &ImageLib::GetPNGImage);
        ASSERT_FALSE(d.null) << c.name;
        EXPECT_EQ(d.width, c.layout.width) << c.name;
        EXPECT_EQ(d.pixels, c.want) << c.name;
    }
}

// ---- JPEG -----------------------------------------------------------------------------------------------------

TEST(JpegReader, GreyAndColourPicturesAreOpaque)
{
    const int w = 32, h = 16;
    std::vector<std::uint8_t> grey, rgb;
    Pixels grey_want, rgb_want;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto g = static_cast<std::uint8_t>(x * 16);
            grey.push_back(g);
            grey_want.push_back(0xFF000000u | std::uint32_t(g) * 0x010101u);
            // The colour edges at column 16 and row 8 fall on borders of JPEG's 8 x 8 blocks, so
            // the brightness blocks are flat and lose little, which lets the tolerance stay at 12.
            std::uint8_t r = x < 16 ? 200 : 30, gg = y < 8 ? 90 : 160, b = x < 16 ? 20 : 220;
            rgb.insert(rgb.end(), {r, gg, b});
            rgb_want.push_back(0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(gg) << 8 | b);
        }
    Decoded d = read_file("a.jpg", encode_jpeg(w, h, 1, grey), &ImageLib::GetJPEGImage);
    ASSERT_FALSE(d.null);
    EXPECT_TRUE(near(d.pixels, grey_want, 6));
    d = read_file("a.jpg", encode_jpeg(w, h, 3, rgb), &ImageLib::GetJPEGImage);
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_TRUE(near(d.pixels, rgb_want, 12));
}

TEST(JpegReader, AFileCutShortStillDecodes)
{
    const int w = 64, h = 64;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i % 251), 128, static_cast<std::uint8_t>(i / 64 * 4)});
    std::string full = encode_jpeg(w, h, 3, rgb);
    Decoded whole = read_file("a.jpg", full, &ImageLib::GetJPEGImage);
    // Half the bytes hold the headers and the upper part of the picture. The size must still be
    // that of the whole, and the first 8 rows must match exactly, being decoded from the same
    // data.
    Decoded cut = read_file("a.jpg", full.substr(0, full.size() / 2), &ImageLib::GetJPEGImage);
    ASSERT_FALSE(cut.null);
    ASSERT_EQ(cut.pixels.size(), whole.pixels.size());
    EXPECT_TRUE(std::equal(cut.pixels.begin(), cut.pixels.begin() + w * 8, whole.pixels.begin()))
        << "the rows before the cut are as in the whole file";
}

TEST(JpegReader, CmykIsRefused)
{
    std::vector<std::uint8_t> cmyk(8 * 8 * 4, 100);
    EXPECT_TRUE(read_file("a.jpg", encode_jpeg(8, 8, 4, cmyk), &ImageLib::GetJPEGImage).null);
}

// ---- WebP -----------------------------------------------------------------------------------------------------

TEST(WebpReader, LosslessPictureKeepsEveryChannel)
{
    Pixels pixels = {0xFF102030, 0x80405060, 0x00000000, 0xC0FFEE11, 0xFF000000, 0x7F7F7F7F};
    for (const char* name : {"a.webp", "a.wep"}) {
        Decoded d = read_file(name, encode_webp(3, 2, pixels), &ImageLib::GetWebPImage);
        ASSERT_FALSE(d.null) << name;
        EXPECT_EQ(d.width, 3);
        EXPECT_EQ(d.height, 2);
        // Lossless WebP may change the colour of fully transparent pixels only.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] >> 24 != 0) {
                EXPECT_EQ(d.pixels[i], pixels[i]) << name << " " << i;
            } else {
                EXPECT_EQ(d.pixels[i] >> 24, 0u) << name << " " << i;
            }
        }
    }
}

// ---- JPEG 2000 --------------------------------------------------------------------------------------------------

class J2kReader : public ::testing::Test {
protected:
    void SetUp() override { ImageLib::LoadJ2kCodec(); }
    // Switching the library on again here, and not just in the test that turns it off, keeps later
    // tests working even when that one stops early.
    void TearDown() override
    {
        ImageLib::FreeJ2kCodec();
        platform::testing::set_library_enabled("j2k-codec.dll", true);
    }
};

TEST_F(J2kReader, CodeStreamsAndJp2FilesDecodeOpaque)
{
    const int w = 5, h = 3;
    std::vector<int> r, g, b, a;
    Pixels want;
    for (int i = 0; i < w * h; ++i) {
        // For the 15 samples red ends at 238 and green at 129, while blue has to wrap, so each
        // stays within 0 to 255. Sample 5 is 85, 210, 9, hence 0xFF55D209.
        r.push_back(i * 17);
        g.push_back(255 - i * 9);
        b.push_back((i * 53) % 256);
        a.push_back(i * 5);
        want.push_back(0xFF000000u | std::uint32_t(r.back()) << 16 | std::uint32_t(g.back()) << 8 |
                       std::uint32_t(b.back()));
    }
    Decoded d = read_file("a.j2k", encode_j2k(w, h, {r, g, b}, false), &ImageLib::GetJ2KImage);
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.pixels, want);

    // The file's own alpha is not kept.
    d = read_file("a.jp2", encode_j2k(w, h, {r, g, b, a}, true), &ImageLib::GetJ2KImage);
    ASSERT_FALSE(d.null);
    // The fourth component runs from 0 to 70, so alpha taken from it would differ from the 0xFF
    // expected.
    EXPECT_EQ(d.pixels, want);

    // A single component is copied into red, green and blue by the factor 0x010101: 17 gives
    // 0xFF111111.
    Pixels grey;
    for (int v : r)
        grey.push_back(0xFF000000u | std::uint32_t(v) * 0x010101u);
    d = read_file("a.j2k", encode_j2k(w, h, {r}, false), &ImageLib::GetJ2KImage);
    EXPECT_EQ(d.pixels, grey);
}

TEST_F(J2kReader, WithoutTheCodecLibraryNothingIsRead)
{
    std::string file = encode_j2k(2, 2, {{1, 2, 3, 4}}, false);
    // Undoes the load made in SetUp. The file itself is good, as the last check reads it.
    ImageLib::FreeJ2kCodec();
    EXPECT_TRUE(read_file("a.j2k", file, &ImageLib::GetJ2KImage).null) << "not loaded";

    platform::testing::set_library_enabled("j2k-codec.dll", false);
    // This load meets a disabled library and must leave the reader returning null. The failure
    // must not stick either, as the next load, after switching the library on, has to work.
    ImageLib::LoadJ2kCodec();
    EXPECT_TRUE(read_file("a.j2k", file, &ImageLib::GetJ2KImage).null) << "switched off";

    platform::testing::set_library_enabled("j2k-codec.dll", true);
    ImageLib::LoadJ2kCodec();
    EXPECT_FALSE(read_file("a.j2k", file, &ImageLib::GetJ2KImage).null) << "loaded again";
}
