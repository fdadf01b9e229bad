/*
 * Checks the GIF reader against files built in memory. read_gif publishes the bytes in a pak,
 * decodes them and returns the pixels, which are mostly compared with colours that expected_pixels
 * looks up from the indices the file was made from. The tests cover LZW decoding, the version,
 * transparency, interlacing, the choice of frame, data that ends early and indices without a
 * colour.
 */
#include <gtest/gtest.h>

#include "tests/appframework/codecs/codec_test_support.h"

using namespace codec_test;

namespace {

const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                            0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};

std::uint32_t opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// Indices with long repeats and varied runs, so the code table fills, codes grow and chains get long.
std::vector<std::uint8_t> busy_indices(int count, int colours)
{
    std::vector<std::uint8_t> out;
    // The fixed seed gives the same picture on each run of the tests. Runs are 1 to 7 long, and
    // the last is cut so that exactly count indices come back.
    std::uint32_t state = 12345;
    while (static_cast<int>(out.size()) < count) {
        state = state * 1103515245u + 12345u;
        int run = 1 + static_cast<int>((state >> 16) % 7);
        auto value = static_cast<std::uint8_t>((state >> 8) % static_cast<std::uint32_t>(colours));
        for (int i = 0; i < run && static_cast<int>(out.size()) < count; ++i)
            out.push_back(value);
    }
    return out;
}

Decoded read_gif(const std::string& bytes)
{
    PakFiles files({{"pic.gif", bytes}});
    return take(ImageLib::GetGIFImage("pic.gif"));
}

// A transparent pixel is a whole zero word, without the colour from the table. The default -1
// equals no 8-bit index. Indices must lie inside the table, since the look-up isn't checked.
Pixels expected_pixels(const std::vector<std::uint8_t>& indices, const std::vector<std::uint32_t>& table,
                       int transparent = -1)
{
    Pixels out;
    for (std::uint8_t i : indices)
        out.push_back(i == transparent ? 0u : opaque(table[i]));
    return out;
}

} // namespace

TEST(GifReader, DecodesPicturesOfEveryCodeSize)
{
    struct Case {
        int width, height, colours;
    };
    // 2 colours (code size 2), 8, and 256 colours over a picture big enough to fill the table several times.
    for (Case c : {Case{3, 2, 2}, Case{17, 5, 8}, Case{200, 150, 256}}) {
        std::vector<std::uint32_t> table;
        // The step 0x010203 is odd, so no two entries are equal within 24 bits and a wrong index
        // shows as a wrong colour. Entry 0 is 0x102030, entry 1 is 0x112233.
        for (int i = 0; i < c.colours; ++i)
            table.push_back(static_cast<std::uint32_t>(i * 0x010203 + 0x102030) & 0xFFFFFF);
        auto indices = busy_indices(c.width * c.height, c.colours);
        Decoded d = read_gif(make_gif(table, {{c.width, c.height, indices}}));
        ASSERT_FALSE(d.null) << c.colours;
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.pixels, expected_pixels(indices, table)) << c.colours;
    }
}

TEST(GifReader, AFullCodeTableWithoutClearCodeKeepsDecoding)
{
    const int w = 300, h = 200;
    std::vector<std::uint32_t> table(palette.begin(), palette.end());
    auto indices = busy_indices(w * h, 8);
    std::string bytes = "GIF89a" + le16(w) + le16(h) + "\x82" + std::string(2, '\0');
    for (std::uint32_t c : table)
        bytes += std::string{char(c >> 16), char(c >> 8), char(c)};
    // The code size byte 3 must match the 3 given to lzw_sub_blocks below, or the codes would be
    // read at the wrong width.
    bytes += "," + le16(0) + le16(0) + le16(w) + le16(h) + '\0' + '\x03';
    bytes += lzw_sub_blocks(indices, 3, /*clear_when_full=*/false) + ";";
    Decoded d = read_gif(bytes);
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.pixels, expected_pixels(indices, table));
}

TEST(GifReader, SignatureAndVersion)
{
    std::string good = make_gif(palette, {{2, 1, {1, 2}}});
    EXPECT_FALSE(read_gif(good).null);
    std::string v87 = good;
    // Byte 4 is the 9 of "GIF89a", so this makes 87a, which is accepted, and the copy below 88a,
    // which is not.
    v87[4] = '7';
    EXPECT_FALSE(read_gif(v87).null);
    std::string v88 = good;
    v88[4] = '8';
    EXPECT_TRUE(read_gif(v88).null);
}

TEST(GifReader, TransparentIndexFromTheGraphicControlExtension)
{
    std::vector<std::uint8_t> indices = {0, 5, 1, 5, 7, 6};
    Decoded d = read_gif(make_gif(palette, {{3, 2, indices, {}, false, 5}}));
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.pixels, expected_pixels(indices, palette, 5));

    // A later extension whose transparency bit is clear keeps the index set before it.
    std::string twice = make_gif(palette, {{3, 2, indices, {}, false, 5}});
    // The search starts after the 13 header bytes and the 24 of the table, where a colour byte
    // could equal a comma. The extension put in before the image names index 2 with its flag
    // clear, yet index 5 has to stay transparent.
    std::size_t image = twice.find(',', 13 + 24);
    twice.insert(image, std::string("\x21\xF9\x04\x00\x00\x00\x02\x00", 8));
    d = read_gif(twice);
    EXPECT_EQ(d.pixels, expected_pixels(indices, palette, 5));
}

TEST(GifReader, InterlacedRowsArriveInPassOrder)
{
    // Row r of the data is written with colour index r; the picture shows in which row it landed.
    std::vector<std::uint32_t> table;
    for (int i = 0; i < 16; ++i)
        table.push_back(static_cast<std::uint32_t>(i));
    std::vector<std::uint8_t> indices;
    for (int r = 0; r < 10; ++r)
        indices.insert(indices.end(), 2, static_cast<std::uint8_t>(r));
    Decoded d = read_gif(make_gif(table, {{2, 10, indices, {}, true}}));
    ASSERT_FALSE(d.null);
    // The passes take every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd
    // from 1. Data row 3 lands in picture row 2, so at a width of 2 it is pixel 4 that holds
    // colour 3.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(d.pixels[static_cast<std::size_t>(order[r] * 2)], opaque(static_cast<std::uint32_t>(r)))
            << "data row " << r;
}

TEST(GifReader, FirstFrameOfAnAnimationAtItsOwnSize)
{
    std::string bytes =
        make_gif(palette, {{2, 3, {1, 1, 2, 2, 3, 3}}, {4, 4, std::vector<std::uint8_t>(16, 4)}}, 10, 10);
    // A looping extension before the first frame changes nothing.
    bytes.insert(6 + 7 + 24, std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    Decoded d = read_gif(bytes);
    ASSERT_FALSE(d.null);
    // The size is the frame's own 2 x 3, neither the 10 x 10 screen nor the 4 x 4 second frame.
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.pixels, expected_pixels({1, 1, 2, 2, 3, 3}, palette));
}

TEST(GifReader, DataEndingEarlyKeepsTheRowsDecoded)
{
    const int w = 16, h = 16;
    std::vector<std::uint8_t> indices = busy_indices(w * h, 8);
    std::string full = make_gif(palette, {{w, h, indices}});
    // Keep the first data bytes as one shortened sub-block, then the block terminator.
    std::size_t data = 6 + 7 + 24 + 10 + 1;
    // Offset 48 holds the first sub-block's length. It becomes 20, the next 20 bytes are kept and
    // a zero ends the data; these 160 bits are enough for the first row of 16 pixels but not for
    // the whole picture.
    std::string cut = full.substr(0, data) + char(20) + full.substr(data + 1, 20) + '\0';
    Decoded d = read_gif(cut);
    ASSERT_FALSE(d.null);
    ASSERT_EQ(d.pixels.size(), std::size_t(w * h));
    EXPECT_EQ(d.pixels[0], opaque(palette[indices[0]]));
    EXPECT_EQ(d.pixels.back(), 0u) << "pixels the data never reached are transparent black";
    Pixels want = expected_pixels(indices, palette);
    EXPECT_TRUE(std::equal(d.pixels.begin(), d.pixels.begin() + w, want.begin())) << "first row decoded";
}

TEST(GifReader, IndicesWithoutColourAreTransparentBlack)
{
    // A 4-entry table used with indices up to 7; and a file with no table at all.
    Decoded d = read_gif(
        make_gif({0x112233, 0x445566, 0x778899, 0xAABBCC}, {{4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {}, false, -1, 3}}));
    // Code size 3 is passed for this file, since size 2, enough for four colours, could not
    // express indices 4 to 7.
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.pixels, (Pixels{opaque(0x112233), opaque(0x445566), opaque(0x778899), opaque(0xAABBCC), 0, 0, 0, 0}));

    d = read_gif(make_gif({}, {{2, 2, {0, 1, 1, 0}, {}, false, -1, 2}}));
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.pixels, Pixels(4, 0u));
}

TEST(GifReader, LocalTableWinsOverTheGlobalOne)
{
    Decoded d = read_gif(make_gif(palette, {{2, 1, {0, 1}, {0x010203, 0x040506}}}));
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.pixels, (Pixels{opaque(0x010203), opaque(0x040506)}));
}
