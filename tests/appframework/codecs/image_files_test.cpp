/*
 * Checks how ImageLib picks, combines and writes picture files. Pictures in a pak have different
 * widths, so the width read tells which file was chosen, and ResolveImageFiles must name the same
 * one. Further cases take alpha from a companion picture, or read from disk while no pak is
 * published. The writer tests save to a temporary folder, read the result back and check that a
 * failed write leaves an existing file alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/appframework/codecs/codec_test_support.h"
#include "tests/support/temp_dir.h"

using namespace codec_test;

namespace {

// A picture whose width tells which file was read.
std::string png_of_width(int width, std::uint8_t grey = 0x40)
{
    return encode_png({width, 1, 0 /* grey */, 8, false, std::vector<std::uint8_t>(std::size_t(width), grey), {}, {}});
}

std::string jpeg_of_width(int width, std::uint8_t grey)
{
    return encode_jpeg(width, 1, 1, std::vector<std::uint8_t>(std::size_t(width), grey), 100);
}

std::string tga_of_width(int width) { return make_tga(width, 1, Pixels(std::size_t(width), 0xFF010101)); }

} // namespace

TEST(GetImage, ChoosesTheReaderByExtensionOrTriesThemInOrder)
{
    PakFiles files({{"sprites/tree.png", png_of_width(4)},
                    {"sprites/bush.gif", make_gif({0x112233, 0}, {{5, 1, {0, 0, 0, 0, 0}}})},
                    {"sprites/bush.png", png_of_width(6)},
                    {"sprites/rock.bmp", png_of_width(7)},
                    {"a.b/c.png", png_of_width(8)},
                    {"flat.tga", tga_of_width(9)},
                    {"pic.webp", encode_webp(10, 1, Pixels(10, 0xFF00FF00))},
                    {"pic.jp2", encode_j2k(11, 1, {std::vector<int>(11, 3)}, true)}});
    // Needed for pic.jp2; the plain name "pic" still goes to pic.webp, which is in the pak as
    // well.
    ImageLib::LoadJ2kCodec();
    struct Case {
        const char* path;
        int width; // 0: nothing read
        const char* file;
    };
    // An extension in the path binds the search to one reader: sprites/tree.jpg finds nothing
    // though tree.png exists. Without one, the extensions are tried in turn. The name reported is
    // built from the path as given, so the backslash stays in the last "a.b" case although the pak
    // entry was made with a slash.
    const Case cases[] = {
        {"sprites/tree", 4, "sprites/tree.png"},
        {"sprites/tree.PNG", 4, "sprites/tree.png"}, // the name is made with the reader's extension
        {"sprites/tree.jpg", 0, ""},
        {"sprites/bush", 5, "sprites/bush.gif"}, // ".gif" comes before ".png"
        {"sprites/rock.bmp", 0, ""},             // no reader has that extension
        {"sprites/rock", 0, ""},
        {"a.b/c", 8, "a.b/c.png"}, // the dot before the separator is no extension
        {"a.b\\c", 8, "a.b\\c.png"},
        {"flat", 9, "flat.tga"},
        {"pic", 10, "pic.webp"},
        {"pic.jp2", 11, "pic.jp2"},
    };
    for (const Case& c : cases) {
        Decoded d = take(ImageLib::GetImage(c.path, false));
        EXPECT_EQ(d.null ? 0 : d.width, c.width) << c.path;
        // The second name is the alpha file, empty here because its look-up is switched off.
        EXPECT_EQ(ImageLib::ResolveImageFiles(c.path, false), std::make_pair(std::string(c.file), std::string()))
            << c.path;
    }
    ImageLib::FreeJ2kCodec();
}

TEST(GetImage, AlphaComesFromTheBlueOfACompanionPicture)
{
    const int w = 4;
    std::vector<std::uint8_t> colour_rgb;
    for (int x = 0; x < w; ++x)
        colour_rgb.insert(colour_rgb.end(), {200, 100, 50});
    // Red and green are 9, so alpha taken from the wrong channel would show. Blue runs 0x10, 0x20,
    // 0x30, 0x40 and becomes the top byte over the colour 200, 100, 50, which is C8 64 32 in hex.
    PngLayout alpha_png{w, 1, PNG_COLOR_TYPE_RGB, 8, false, {9, 9, 0x10, 9, 9, 0x20, 9, 9, 0x30, 9, 9, 0x40}, {}, {}};
    PngLayout colour_png{w, 1, PNG_COLOR_TYPE_RGB, 8, false, colour_rgb, {}, {}};
    const Pixels want = {0x10C86432, 0x20C86432, 0x30C86432, 0x40C86432};

    {
        // "ui/_button.png" beside "ui/button.png" is taken before "ui/button_.png".
        PakFiles files({{"ui/button.png", encode_png(colour_png)},
                        {"ui/_button.png", encode_png(alpha_png)},
                        {"ui/button_.png", png_of_width(w, 0xEE)}});
        Decoded d = take(ImageLib::GetImage("ui/button.png", true));
        EXPECT_EQ(d.pixels, want) << "\"_name\" comes first";
        EXPECT_EQ(ImageLib::ResolveImageFiles("ui/button.png", true),
                  std::make_pair(std::string("ui/button.png"), std::string("ui/_button.png")));
        Decoded plain = take(ImageLib::GetImage("ui/button.png", false));
        EXPECT_EQ(plain.pixels[0], 0xFFC86432u) << "without the look-up the colour stays opaque";
    }
    {
        // "ui/button_" with any extension, here a JPEG for a PNG.
        PakFiles files({{"ui/button.png", encode_png(colour_png)}, {"ui/button_.jpg", jpeg_of_width(w, 0x80)}});
        Decoded d = take(ImageLib::GetImage("ui/button", true));
        ASSERT_EQ(d.pixels.size(), 4u);
        // The JPEG may lose a little of its 0x80, hence the margin of 2 on alpha; the colour comes
        // from the PNG and must match exactly.
        for (std::uint32_t p : d.pixels) {
            EXPECT_NEAR(int(p >> 24), 0x80, 2);
            EXPECT_EQ(p & 0xFFFFFF, 0xC86432u);
        }
        EXPECT_EQ(ImageLib::ResolveImageFiles("ui/button", true),
                  std::make_pair(std::string("ui/button.png"), std::string("ui/button_.jpg")));
    }
    {
        // An alpha picture of another size is ignored.
        PakFiles files({{"ui/button.png", encode_png(colour_png)}, {"ui/_button.png", png_of_width(w + 1)}});
        // The companion is 5 pixels wide against 4, so the colour stays opaque.
        Decoded d = take(ImageLib::GetImage("ui/button.png", true));
        EXPECT_EQ(d.pixels, Pixels(4, 0xFFC86432));
    }
    {
        // An alpha picture alone gives white with that alpha.
        PakFiles files({{"ui/_button.png", encode_png(alpha_png)}});
        // The colour file is missing, so the first name resolved is empty while a picture is still
        // made.
        Decoded d = take(ImageLib::GetImage("ui/button.png", true));
        EXPECT_EQ(d.pixels, (Pixels{0x10FFFFFF, 0x20FFFFFF, 0x30FFFFFF, 0x40FFFFFF}));
        EXPECT_EQ(ImageLib::ResolveImageFiles("ui/button.png", true),
                  std::make_pair(std::string(), std::string("ui/_button.png")));
    }
}

TEST(GetImage, ReadsLooseFilesWhenNoPakIsPublished)
{
    ox_test::TempDir dir;
    std::string path = dir.write("loose/pic.png", png_of_width(3));
    // The call hands back the interface published before. It is put back ahead of the checks, so
    // later tests start from the state this one found.
    PakInterface* previous = publish_pak_interface(nullptr);
    Decoded d = take(ImageLib::GetImage(dir.str() + "/loose/pic", false));
    auto resolved = ImageLib::ResolveImageFiles(dir.str() + "/loose/pic", false);
    publish_pak_interface(previous);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(resolved.first, path);
}

// ---- Writers --------------------------------------------------------------------------------------------------

TEST(ImageWriters, PngRoundTripsExactlyAndJpegClosely)
{
    ox_test::TempDir dir;
    ImageLib::Image image;
    image.width = 7;
    image.height = 5;
    image.pixels = new std::uint32_t[35];
    // Pixel 8 gets alpha 56, red 60, green 70 and blue 128: 0x383C4680. Alpha peaks at 34 * 7 =
    // 238, red and green at 160, so no channel spills into its neighbour. The gentle colour steps
    // suit the JPEG comparison below.
    for (std::uint32_t i = 0; i < 35; ++i)
        image.pixels[i] = (i * 7) << 24 | (i % 7 * 20 + 40) << 16 | (i / 7 * 30 + 40) << 8 | 0x80;

    std::string png = dir.str() + "/shot.png";
    ASSERT_TRUE(ImageLib::WritePNGImage(png, image));
    Decoded d = take(ImageLib::GetImage(png, false));
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.pixels, Pixels(image.pixels, image.pixels + 35));

    std::string jpg = dir.str() + "/shot.jpg";
    ASSERT_TRUE(ImageLib::WriteJPEGImage(jpg, image, 95));
    d = take(ImageLib::GetImage(jpg, false));
    ASSERT_EQ(d.pixels.size(), 35u);
    for (std::size_t i = 0; i < 35; ++i) {
        EXPECT_EQ(d.pixels[i] >> 24, 0xFFu) << "alpha is dropped";
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((d.pixels[i] >> shift) & 0xFF), int((image.pixels[i] >> shift) & 0xFF), 24) << i;
    }
    // shot.png and shot.jpg are the two entries; a leftover from writing would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary files left";
}

TEST(ImageWriters, RefuseUnusablePicturesAndPathsAndKeepTheOldFile)
{
    ox_test::TempDir dir;
    std::string existing = dir.write("old.png", "old contents");
    ImageLib::Image empty;
    // The target already exists, and both writers must refuse without changing it, as its contents
    // are read back afterwards.
    EXPECT_FALSE(ImageLib::WritePNGImage(existing, empty));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(existing, empty, 80));
    EXPECT_EQ(dir.read("old.png"), "old contents");

    ImageLib::Image one;
    one.width = one.height = 1;
    one.pixels = new std::uint32_t[1]{0xFFFFFFFF};
    EXPECT_FALSE(ImageLib::WritePNGImage(dir.str() + "/missing/folder/a.png", one));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(dir.str() + "/missing/folder/a.jpg", one, 80));

    // A JPEG larger than the format allows fails inside the library.
    ImageLib::Image wide;
    // libjpeg allows 65500 pixels a side, so 65535 is over its limit although it fits the format's
    // 16-bit field. The old file has to survive this failure too.
    wide.width = 65535;
    wide.height = 1;
    wide.pixels = new std::uint32_t[65535]();
    EXPECT_FALSE(ImageLib::WriteJPEGImage(existing, wide, 80));
    EXPECT_EQ(dir.read("old.png"), "old contents");
}
