/*
 * Feeds broken pictures to ImageLib::GetImage and checks how reading ends. Small builders assemble
 * PNG chunks, patch a good JPEG or lay out a GIF by hand, so that a chosen field is wrong. The
 * table test publishes its pictures in one pak, loads the JPEG 2000 codec and expects a null
 * picture for each name. The last test is the opposite case: a PNG whose palette indices are out
 * of range still decodes.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "tests/appframework/codecs/codec_test_support.h"

using namespace codec_test;

namespace {

std::string be32(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The length counts the data alone, while the checksum runs over type and data, so the two are
// joined before crc32 is taken.
std::string png_chunk(const std::string& type, const std::string& data)
{
    std::string body = type + data;
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}

// A PNG whose header claims a size, with a little pixel data.
std::string png_claiming(std::uint32_t width, std::uint32_t height)
{
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", ihdr) +
           png_chunk("IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9)) + png_chunk("IEND", "");
}

std::string noisy_png()
{
    PngLayout layout{32, 32, 2 /* RGB */, 8, false, {}, {}, {}};
    for (int i = 0; i < 32 * 32 * 3; ++i)
        layout.rows.push_back(static_cast<std::uint8_t>(i * 7919 % 251));
    return encode_png(layout);
}

std::string jpeg_sample()
{
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 16 * 16 * 3; ++i)
        rgb.push_back(static_cast<std::uint8_t>(i * 31 % 256));
    return encode_jpeg(16, 16, 3, rgb);
}

// The JPEG with its frame header's height and width replaced.
std::string jpeg_claiming(int width, int height)
{
    std::string j = jpeg_sample();
    // FF C0 starts the baseline frame header: two marker bytes, two of length and one of
    // precision, so the height sits at offset 5 and the width at 7, high byte first. 60000 is
    // written as EA 60.
    std::size_t sof = j.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    j[sof + 5] = char(height >> 8);
    j[sof + 6] = char(height);
    j[sof + 7] = char(width >> 8);
    j[sof + 8] = char(width);
    return j;
}

const std::vector<std::uint32_t> gif_palette = {0x000000, 0xFFFFFF};

// code_size is just the byte written before the data; the LZW codes themselves are made for size
// 2, so 12 contradicts what follows it.
std::string gif_with_descriptor(int width, int height, int code_size)
{
    return "GIF89a" + le16(2) + le16(2) + std::string("\x80\x00\x00", 3) + std::string(6, '\x7F') + "," + le16(0) +
           le16(0) + le16(width) + le16(height) + '\0' + char(code_size) + lzw_sub_blocks({0, 1, 1, 0}, 2) + ";";
}

} // namespace

TEST(DamagedFiles, AllReadAsNoPicture)
{
    std::string png = noisy_png();
    std::string bad_crc = png;
    // Bytes 0 to 7 are the signature, 8 to 15 the chunk's length and type, 16 to 19 the width, so
    // this is the top byte of the height. The stored checksum no longer matches.
    bad_crc[20] ^= 0x01; // inside the header chunk's data
    std::string jpeg = jpeg_sample();
    std::string webp = encode_webp(8, 8, Pixels(64, 0xFF336699));
    std::string j2k =
        encode_j2k(8, 8, {std::vector<int>(64, 7), std::vector<int>(64, 9), std::vector<int>(64, 11)}, false);
    std::string gif = make_gif(gif_palette, {{2, 2, {0, 1, 1, 0}}});
    std::string tga = make_tga(4, 4, Pixels(16, 0xFF00FF00));

    // The GIF has 13 bytes of signature and screen descriptor, 6 of colour table and 10 of image
    // descriptor, so 15 ends inside the table and 13 + 6 + 10 just before the code size. The cut
    // TGA keeps 18 header bytes and 32 of its 64 pixel bytes. Names must differ, as the map below
    // keeps one entry per name.
    const std::pair<const char*, std::string> cases[] = {
        {"empty.png", ""},
        {"signature.png", png.substr(0, 8)},
        {"cut-header.png", png.substr(0, 20)},
        {"cut-data.png", png.substr(0, png.size() * 2 / 3)},
        {"bad-crc.png", bad_crc},
        {"huge.png", png_claiming(100000, 100000)},
        {"too-many-pixels.png", png_claiming(40000, 40000)},
        {"zero.png", png_claiming(0, 5)},
        {"empty.jpg", ""},
        {"garbage.jpg", "this is not a picture at all"},
        {"start-only.jpg", "\xFF\xD8"},
        {"huge.jpg", jpeg_claiming(60000, 60000)},
        {"zero-height.jpg", jpeg_claiming(16, 0)},
        {"empty.webp", ""},
        {"garbage.webp", "RIFF\x10\x00\x00\x00WEBPVP8 garbage"},
        {"cut.webp", webp.substr(0, webp.size() / 2)},
        {"empty.gif", ""},
        {"signature.gif", "GIF89a"},
        {"cut-table.gif", gif.substr(0, 15)},
        {"trailer.gif", gif.substr(0, 13 + 6) + ";"},
        {"cut-descriptor.gif", gif.substr(0, 13 + 6 + 5)},
        {"zero-width.gif", gif_with_descriptor(0, 2, 2)},
        {"negative-height.gif", gif_with_descriptor(2, -2, 2)},
        {"code-size-12.gif", gif_with_descriptor(2, 2, 12)},
        {"no-data.gif", gif.substr(0, 13 + 6 + 10)},
        {"short.tga", tga.substr(0, 10)},
        {"cut-pixels.tga", tga.substr(0, 18 + 4 * 4 * 2)},
        {"zero.tga", make_tga(0, 3, {})},
        {"garbage.j2k", "\xFF\x4F\xFF\x51 and nothing that follows makes sense"},
        {"cut.j2k", j2k.substr(0, j2k.size() / 2)},
        {"header-only.j2k", j2k.substr(0, 30)},
        {"signature.jp2", std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12)},
        {"wrong-kind.j2k", png},
    };
    std::map<std::string, std::string> files(std::begin(cases), std::end(cases));
    PakFiles pak(files);
    // Without the codec the JPEG 2000 cases would read as null whatever their bytes, and prove
    // nothing.
    ImageLib::LoadJ2kCodec();
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(take(ImageLib::GetImage(name, false)).null) << name;
    ImageLib::FreeJ2kCodec();
}

TEST(DamagedFiles, PaletteIndicesBeyondThePaletteStayInBounds)
{
    // Made by hand: libpng refuses to write such a file.
    std::string raw("\x00\x00\x01\x07\xC8", 5); // filter 0, indices 0, 1, 7, 200
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                       static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(size);
    // Colour type 3 at 8 bits, 4 x 1 pixels. PLTE has six bytes, which makes two entries, so
    // indices 7 and 200 point past its end.
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
                      png_chunk("IHDR", be32(4) + be32(1) + std::string("\x08\x03\x00\x00\x00", 5)) +
                      png_chunk("PLTE", "\x01\x02\x03\x04\x05\x06") + png_chunk("IDAT", packed) + png_chunk("IEND", "");
    PakFiles files({{"a.png", png}});
    Decoded d = take(ImageLib::GetImage("a.png", false));
    ASSERT_FALSE(d.null);
    // The two stray indices come out as opaque black; the GIF reader's tests expect transparent
    // black in the like case.
    EXPECT_EQ(d.pixels, (Pixels{0xFF010203, 0xFF040506, 0xFF000000, 0xFF000000}));
}
