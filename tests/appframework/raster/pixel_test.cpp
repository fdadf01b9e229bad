// The per-pixel formulas of every variant family, one pixel at a time through the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/appframework/raster/raster_support.h"

using namespace Kite;
using raster_test::argb;
using raster_test::channels;
using raster_test::one_pixel;
using raster_test::rgb555;
using raster_test::rgb565;
using raster_test::Values;

namespace {

// ---- untextured vertex-coloured -----------------------------------------------------------------------------------

struct Plain {
    // The tables use it as a set of bits: 0x01 bilinear, 0x02 drawing colour, 0x04 vertex colours,
    // 0x08 texture alpha, 0x10 textured, plus 0x00, 0x20, 0x40 or 0x60 for ARGB8888, opaque
    // 32-bit, 565 or 555. So 0x5B is a 565 entry with a texture, its alpha, the drawing colour and
    // bilinear sampling.
    int index;
    // Alpha first, then red, green and blue, in 16.16. Rows that need a fraction or a negative
    // value write the raw numbers; the others pass whole numbers through channels().
    Values values;
    // Held in 32 bits for both pixel sizes. The 16-bit test narrows it, so its rows must stay
    // within 0xFFFF.
    std::uint32_t dest;
    // Alpha comes first here too: RasterColor{255, 128, 0, 255} keeps the alpha, halves red and
    // removes green. Rows give a colour other than white only with index bit 0x02 set.
    RasterColor color;
    // Compared exactly, so a change in rounding of a single step fails the row.
    std::uint32_t expect;
};

// Vertex alpha alone decides between skip, blend and store here. A blend onto transparent black
// keeps the colour at nearly full strength and puts the weakness into the alpha, hence (127, 254,
// 0, 0) for half-transparent red. The 0x24 rows ignore the destination's alpha byte: 0x00FFFFFF
// still counts as white, and the stored alpha is 255.
TEST(UntexturedPixels, AlphaThresholdsAndBlends)
{
    const RasterColor white;
    // 255.0 in 16.16. The raw numbers below read the same way: 0xF00000 is 240.0, 0x80000 is 8.0,
    // 0x80001 is the smallest step above it, and 0x1000000 is 256.0, which has to come out as 255
    // rather than wrap to 0.
    const std::int32_t full = 255 << 16;
    const Plain cases[] = {
        // Above 240.0 stores, 240.0 blends, 8.0 skips, just above 8.0 blends with As 8.
        {0x04, Values{0xF00001, full, full, full}, 0, white, 0xFFFFFFFFu},
        {0x04, Values{0xF00000, full, full, full}, 0xFF000000u, white, argb(255, 239, 239, 239)},
        {0x04, Values{0x80000, full, full, full}, 0x12345678u, white, 0x12345678u},
        {0x04, Values{0x80001, full, full, full}, 0xFF000000u, white, argb(255, 7, 7, 7)},
        {0x04, channels(128, 255, 255, 255), 0xFF000000u, white, argb(255, 127, 127, 127)},
        {0x04, channels(128, 255, 0, 0), 0, white, argb(127, 254, 0, 0)},
        {0x04, channels(0, 255, 255, 255), 0x12345678u, white, 0x12345678u},
        {0x0D, channels(255, 10, 20, 30), 0, white, argb(255, 10, 20, 30)},
        {0x24, channels(128, 0, 0, 0), 0x00FFFFFFu, white, argb(255, 126, 126, 126)},
        {0x24, channels(255, 1, 2, 3), 0, white, argb(255, 1, 2, 3)},
        // Modulation happens once, on the vertex colours: alpha 127.5, channels 254 + 1/256.
        {0x06, channels(255, 255, 255, 255), 0xFF000000u, RasterColor{128, 255, 255, 255}, argb(255, 126, 126, 126)},
        {0x26, channels(255, 255, 255, 255), 0, RasterColor{255, 128, 0, 255}, argb(255, 127, 0, 254)},
        // Interpolants that drift below zero read as zero, not as an opaque saturated pixel.
        {0x04, Values{-1, -1, 0, 0}, 0x12345678u, white, 0x12345678u},
        {0x04, Values{0xFFFFFF, -1, 0x1000000, 0}, 0, white, argb(255, 0, 255, 0)},
        // Uncoloured untextured entries write nothing.
        {0x00, channels(255, 255, 255, 255), 0x12345678u, white, 0x12345678u},
        {0x2B, channels(255, 255, 255, 255), 0x12345678u, white, 0x12345678u},
    };
    // An empty texture goes in, because none of these indexes has the textured bit. A failing row
    // doesn't stop the loop, so one run reports every bad row by its index and destination.
    for (const Plain& c : cases)
        EXPECT_EQ(one_pixel<std::uint32_t>(c.index, c.values, c.dest, {}, c.color), c.expect)
            << std::hex << "index " << c.index << " dest " << c.dest;
}

// Channels lose their low bits on a store: 0x87 is 135, which gives 135 / 8 = 16 in five bits and
// 135 / 4 = 33 in six. A 555 write clears the unused top bit, so 0xFFFF becomes 0x7FFF, while a
// skipped pixel keeps it, as the rows with alpha 8 and with index 0x6A show.
TEST(UntexturedPixels, SixteenBitStoresAndBlends)
{
    const RasterColor white;
    const Plain cases[] = {
        {0x44, channels(255, 255, 255, 255), 0, white, 0xFFFF},
        {0x64, channels(255, 255, 255, 255), 0xFFFF, white, 0x7FFF},
        {0x44, channels(255, 0x87, 0x87, 0x87), 0, white, rgb565(16, 33, 16)},
        {0x44, channels(128, 0, 0, 0), 0xFFFF, white, rgb565(14, 29, 14)},
        {0x64, channels(128, 0, 0, 0), 0x7FFF, white, rgb555(14, 14, 14)},
        {0x44, channels(128, 255, 255, 255), 0, white, rgb565(15, 31, 15)},
        {0x64, channels(128, 255, 255, 255), 0x8000, white, rgb555(15, 15, 15)},
        {0x64, channels(8, 255, 255, 255), 0xFFFF, white, 0xFFFF},
        {0x46, channels(255, 255, 255, 255), 0, RasterColor{255, 128, 255, 255}, rgb565(15, 63, 31)},
        {0x4F, channels(255, 255, 255, 255), 0, RasterColor{255, 128, 255, 255}, rgb565(15, 63, 31)},
        // Uncoloured untextured entries write nothing here either.
        {0x41, channels(255, 255, 255, 255), 0x1234, white, 0x1234},
        {0x6A, channels(255, 255, 255, 255), 0x9234, white, 0x9234},
    };
    // The 16-bit result widens for the comparison with the 32-bit expectation, so an expectation
    // with bits above the low 16 could never match.
    for (const Plain& c : cases)
        EXPECT_EQ(one_pixel<std::uint16_t>(c.index, c.values, static_cast<std::uint16_t>(c.dest), {}, c.color),
                  c.expect)
            << std::hex << "index " << c.index << " dest " << c.dest;
}

// ---- textured ------------------------------------------------------------------------------------------------------

// Where the pixel samples: a one-texel texture at its centre, the centre of texel (1, 1) of an opaque white 4 x 4
// texture, the corner shared by its first four texels, or far outside any texture.
enum Where { texel, centre, corner, outside };

// One row for a textured entry. run() turns it into a texture, a sampling position and
// interpolants, so the tables hold plain 8-bit colours and no fixed-point numbers.
struct PixelCase {
    int index;
    // Decides which texture is used as well as the position: centre and corner switch to the white
    // 4 x 4 one, the other two stay on the single texel.
    Where where;
    // Read only when the one-texel texture is in use; rows with centre or corner leave it 0, and
    // their samples are white regardless.
    std::uint32_t texel;
    std::uint32_t vertex; // vertex colour, 0xAARRGGBB
    RasterColor color;
    // Cast to the pixel type in run(), so rows for check16 stay within 16 bits.
    std::uint32_t dest;
    std::uint32_t expect;
};

// Pixel has to agree with the index: the tables pair 32-bit pixels with indexes below 0x40 and
// 16-bit pixels with indexes from 0x40 up.
template <class Pixel>
Pixel run(const PixelCase& c)
{
    // The texture description only points into these two vectors, so both have to live until
    // one_pixel has returned.
    std::vector<std::uint32_t> one{c.texel};
    std::vector<std::uint32_t> white(16, 0xFFFFFFFFu);
    RasterTexture tex{one.data(), 1, 1};
    // Texel coordinates in 16.16: 0x8000 is 0.5, the middle of the single texel.
    std::int32_t u = 0x8000, v = 0x8000;
    if (c.where == centre || c.where == corner) {
        // Row length 4 and 16 texels in all, where the single texel has 1 and 1.
        tex = RasterTexture{white.data(), 4, 16};
        // 0x18000 is 1.5, the middle of texel (1, 1); 0x10000 is 1.0, the point where texels (0,
        // 0), (1, 0), (0, 1) and (1, 1) meet. Both keep the neighbouring texels inside the
        // texture, so a bilinear sample sees nothing but white.
        u = v = c.where == centre ? 0x18000 : 0x10000;
    } else if (c.where == outside) {
        u = 0x8000;
        // 3.5 rows down in a texture of one row. Only v leaves the texture; u stays at the middle
        // of the texel.
        v = 0x38000;
    }
    // The colour bytes go in as whole numbers from 0 to 255, but u and v are already 16.16 and
    // pass through unchanged.
    Values values = channels(static_cast<int>(c.vertex >> 24), static_cast<int>((c.vertex >> 16) & 0xFF),
                             static_cast<int>((c.vertex >> 8) & 0xFF), static_cast<int>(c.vertex & 0xFF), u, v);
    return one_pixel<Pixel>(c.index, values, static_cast<Pixel>(c.dest), tex, c.color);
}

// The default drawing colour, which changes nothing; it stands in rows whose entry has no
// drawing-colour bit and in rows that test something else.
const RasterColor white_color;
constexpr std::uint32_t W = 0xFFFFFFFFu; // opaque white texel, or white vertex colours

// The message prints index, texel and destination in hex because several rows share an index and
// differ only in these inputs.
void check32(const std::vector<PixelCase>& cases)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(run<std::uint32_t>(c), c.expect)
            << std::hex << "index " << c.index << " texel " << c.texel << " dest " << c.dest;
}

// Expectations are the packed pixel value, either written out in hex or built with rgb565 or
// rgb555 from channels already cut to five or six bits.
void check16(const std::vector<PixelCase>& cases)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(run<std::uint16_t>(c), c.expect)
            << std::hex << "index " << c.index << " texel " << c.texel << " dest " << c.dest;
}

// The texture's own alpha must not matter here: texels with alpha 0 or 7 are drawn like any other.
// A sample outside the texture is stored as opaque black, not skipped. A bilinear sample in the
// middle of the one-texel texture must also give black, not a part of the texel's colour.
TEST(OpaqueTexturedPixels, StoresAndDrawingColour)
{
    // Alpha is the first member, so this halves the opacity and leaves the colour alone.
    const RasterColor half{128, 255, 255, 255};
    check32({
        {0x10, texel, argb(0, 255, 0, 0), W, white_color, 0, 0xFFFF0000u},
        {0x30, outside, 0, W, white_color, 0x12345678u, 0xFF000000u},
        {0x11, centre, 0, W, white_color, 0, argb(255, 253, 253, 253)},
        {0x11, texel, argb(0, 255, 255, 255), W, white_color, 0x12345678u, 0xFF000000u},
        {0x12, texel, argb(7, 128, 128, 128), W, half, 0xFF000000u, argb(255, 63, 63, 63)},
        {0x33, centre, 0, W, half, 0xFFFFFFFFu, argb(255, 253, 253, 253)},
        // Drawing alpha 241 stores, 240 blends.
        {0x12, texel, W, W, RasterColor{241, 255, 255, 255}, 0x12345678u, argb(255, 254, 254, 254)},
        {0x12, texel, W, W, RasterColor{240, 255, 255, 255}, 0xFF000000u, argb(255, 237, 237, 237)},
        // Drawing alpha 0: only the destination, scaled.
        {0x12, texel, W, W, RasterColor{0, 255, 255, 255}, W, argb(254, 254, 254, 254)},
        {0x12, texel, W, W, RasterColor{1, 255, 255, 255}, 0x00FFFFFFu, 0},
        {0x32, texel, W, W, RasterColor{0, 255, 255, 255}, W, argb(255, 254, 254, 254)},
    });
    // A blend by nothing still costs the destination a step: drawing alpha 0 over 0xFFFF leaves
    // (30, 61, 30) instead of (31, 63, 31). The filtered white is 253 in the 32-bit rows, and 253
    // / 8 = 31 and 253 / 4 = 63, so that loss doesn't show in 565.
    check16({
        {0x50, texel, argb(0, 255, 0, 0), W, white_color, 0, 0xF800},
        {0x70, texel, argb(0, 255, 0, 0), W, white_color, 0xFFFF, 0x7C00},
        {0x50, outside, 0, W, white_color, 0xFFFF, 0},
        {0x51, centre, 0, W, white_color, 0, rgb565(31, 63, 31)},
        {0x52, texel, W, W, RasterColor{0, 255, 255, 255}, 0xFFFF, rgb565(30, 61, 30)},
        {0x72, texel, W, W, RasterColor{0, 255, 255, 255}, 0xFFFF, rgb555(30, 30, 30)},
        {0x73, centre, 0, W, RasterColor{255, 128, 255, 255}, 0, rgb555(15, 31, 31)},
    });
}

// Coverage is judged on the sample before the drawing colour is applied: texel alpha 8 leaves the
// pixel untouched, while an opaque texel with drawing alpha 0 still writes the scaled destination.
// For red at 128 over blue at 128 the new alpha is 128 + 128 * 127 / 255, or 191, and red takes
// about two thirds of the colour, hence 169 against 84. The 0x38 rows give the same result for
// destination alpha 0 and 18.
TEST(AlphaTexturedPixels, ThirtyTwoBitDestinations)
{
    check32({
        // Coverage: sample alpha 8 leaves the pixel alone, 9 blends.
        {0x18, texel, argb(8, 255, 255, 255), W, white_color, 0x12345678u, 0x12345678u},
        {0x38, texel, argb(8, 255, 255, 255), W, white_color, 0x12345678u, 0x12345678u},
        {0x18, outside, 0, W, white_color, 0x12345678u, 0x12345678u},
        {0x18, texel, argb(9, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 8, 8, 8)},
        {0x38, texel, argb(9, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 8, 8, 8)},
        {0x18, texel, argb(9, 255, 255, 255), W, white_color, W, argb(255, 253, 253, 253)},
        {0x38, texel, argb(9, 255, 255, 255), W, white_color, W, argb(255, 253, 253, 253)},
        {0x18, texel, argb(239, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 238, 238, 238)},
        {0x18, texel, argb(239, 255, 255, 255), W, white_color, 0, argb(238, 254, 254, 254)},
        {0x18, texel, argb(240, 128, 128, 128), W, white_color, 0, argb(255, 128, 128, 128)},
        {0x38, texel, argb(240, 128, 128, 128), W, white_color, 0x00777777u, argb(255, 128, 128, 128)},
        // Over opaque, half-transparent and transparent destinations.
        {0x18, texel, argb(128, 255, 0, 0), W, white_color, argb(255, 0, 0, 255), argb(255, 127, 0, 127)},
        {0x18, texel, argb(128, 255, 0, 0), W, white_color, argb(128, 0, 0, 255), argb(191, 169, 0, 84)},
        {0x18, texel, argb(128, 255, 0, 0), W, white_color, 0, argb(127, 254, 0, 0)},
        {0x18, texel, argb(128, 128, 128, 128), W, white_color, 0, argb(127, 128, 128, 128)},
        {0x38, texel, argb(128, 255, 0, 0), W, white_color, argb(0, 0, 0, 255), argb(255, 127, 0, 126)},
        {0x38, texel, argb(128, 255, 0, 0), W, white_color, argb(18, 0, 0, 255), argb(255, 127, 0, 126)},
        // Bilinear samples are stored and blended as weighted colours.
        {0x19, centre, 0, W, white_color, 0, argb(255, 253, 253, 253)},
        {0x39, centre, 0, W, white_color, 0, argb(255, 253, 253, 253)},
        // Drawing colour.
        {0x1A, texel, W, W, RasterColor{254, 255, 255, 255}, 0, argb(255, 254, 254, 254)},
        {0x1B, centre, 0, W, RasterColor{254, 255, 255, 255}, 0, argb(255, 250, 250, 250)},
        {0x3B, centre, 0, W, RasterColor{254, 255, 255, 255}, 0, argb(255, 250, 250, 250)},
        {0x1A, texel, argb(255, 128, 128, 128), W, RasterColor{128, 255, 0, 128}, 0xFF000000u, argb(255, 63, 0, 31)},
        {0x3A, texel, argb(255, 128, 128, 128), W, RasterColor{128, 255, 0, 128}, 0xFF000000u, argb(255, 63, 0, 31)},
        {0x1A, texel, W, W, RasterColor{0, 255, 255, 255}, W, argb(254, 254, 254, 254)},
        {0x1A, texel, W, W, RasterColor{0, 255, 255, 255}, argb(128, 255, 255, 255), argb(127, 254, 254, 254)},
        {0x1A, texel, W, W, RasterColor{0, 255, 255, 255}, 0x00ABCDEFu, 0},
        {0x3A, texel, W, W, RasterColor{0, 255, 255, 255}, W, argb(255, 254, 254, 254)},
        {0x1A, texel, argb(8, 255, 255, 255), W, RasterColor{0, 255, 255, 255}, 0x12345678u, 0x12345678u},
        // A quotient of 256 is stored as 255.
        {0x1B, centre, 0, W, RasterColor{50, 255, 255, 255}, 0, argb(48, 255, 255, 255)},
    });
}

// The thresholds are those of the 32-bit entries: 8 skips, 9 and 239 blend, 240 stores. Grey 128
// stores as 128 / 8 = 16 and 128 / 4 = 32. With no destination alpha to consider, the result
// depends on the colours alone.
TEST(AlphaTexturedPixels, SixteenBitDestinations)
{
    // No alpha bits are set, so each row can put its own in with a shift by 24 and an or.
    const std::uint32_t grey = 0x808080u;
    check16({
        {0x58, texel, 9u << 24 | grey, W, white_color, 0xFFFF, rgb565(29, 60, 29)},
        {0x58, texel, 239u << 24 | grey, W, white_color, 0xFFFF, rgb565(15, 32, 15)},
        {0x58, texel, 240u << 24 | grey, W, white_color, 0x1234, rgb565(16, 32, 16)},
        {0x58, outside, 0, W, white_color, 0x1234, 0x1234},
        {0x78, texel, 9u << 24 | grey, W, white_color, 0xFFFF, rgb555(29, 29, 29)},
        {0x78, texel, 240u << 24 | grey, W, white_color, 0xFFFF, rgb555(16, 16, 16)},
        {0x78, texel, 8u << 24 | grey, W, white_color, 0xFFFF, 0xFFFF},
        {0x5A, texel, W, W, RasterColor{0, 255, 255, 255}, 0xFFFF, rgb565(30, 61, 30)},
        {0x7A, texel, W, W, RasterColor{0, 255, 255, 255}, 0xFFFF, rgb555(30, 30, 30)},
        {0x5A, texel, argb(8, 255, 255, 255), W, RasterColor{0, 255, 255, 255}, 0xFFFF, 0xFFFF},
        {0x5A, texel, W, W, RasterColor{255, 128, 128, 128}, 0xFFFF, rgb565(15, 31, 15)},
        {0x7A, texel, W, W, RasterColor{255, 128, 128, 128}, 0xFFFF, rgb555(15, 15, 15)},
        {0x58, texel, W, W, white_color, 0, rgb565(31, 63, 31)},
        {0x78, texel, W, W, white_color, 0xFFFF, rgb555(31, 31, 31)},
        {0x59, centre, 0, W, white_color, 0, rgb565(31, 63, 31)},
        {0x5B, centre, 0, W, RasterColor{128, 255, 255, 255}, 0xFFFF, rgb565(30, 62, 30)},
    });
}

// The texture's alpha is ignored, and unlike the untextured entries these have no lower threshold:
// vertex alpha 0 still writes. White times white is 255 * 255 / 256, which truncates to 254. Over
// a fully transparent destination, vertex alphas 0 to 2 give 0, so the colour left under alpha 0
// (0x00ABCDEF) is wiped as well.
TEST(VertexColouredTexturedPixels, ThirtyTwoBitDestinations)
{
    const RasterColor half{128, 255, 255, 255};
    check32({
        {0x14, texel, W, W, white_color, 0x12345678u, argb(255, 254, 254, 254)},
        {0x34, texel, W, W, white_color, 0x12345678u, argb(255, 254, 254, 254)},
        {0x14, texel, 0x00FFFFFFu, W, white_color, 0, argb(255, 254, 254, 254)},
        {0x14, texel, W, argb(241, 255, 255, 255), white_color, 0x12345678u, argb(255, 254, 254, 254)},
        {0x14, texel, W, argb(240, 255, 255, 255), white_color, 0x80000000u, argb(247, 244, 244, 244)},
        // Vertex alpha 0 or 1 still writes the destination, scaled.
        {0x14, texel, W, argb(0, 255, 255, 255), white_color, W, argb(254, 254, 254, 254)},
        {0x14, texel, W, argb(1, 255, 255, 255), white_color, 0x00ABCDEFu, 0},
        {0x34, texel, W, argb(0, 255, 255, 255), white_color, 0x00FFFFFFu, argb(255, 254, 254, 254)},
        {0x14, texel, W, argb(2, 255, 255, 255), white_color, 0x00FFFFFFu, 0},
        {0x34, texel, W, argb(128, 255, 255, 255), white_color, 0, argb(255, 126, 126, 126)},
        {0x14, outside, 0, W, white_color, 0x12345678u, 0xFF000000u},
        {0x35, texel, 0x00FFFFFFu, W, white_color, 0x12345678u, 0xFF000000u},
        // Bilinear: the colour is weighted by the vertex alpha as well.
        {0x15, corner, 0, W, white_color, 0, argb(255, 249, 249, 249)},
        {0x35, corner, 0, W, white_color, 0, argb(255, 249, 249, 249)},
        {0x15, centre, 0, W, white_color, 0, argb(255, 251, 251, 251)},
        {0x15, corner, 0, argb(42, 255, 255, 255), white_color, 0x00FFFFFFu, argb(40, 255, 255, 255)},
        {0x15, centre, 0, argb(64, 255, 255, 255), white_color, 0x00FFFFFFu, argb(62, 255, 255, 255)},
        {0x15, centre, 0, argb(64, 255, 255, 255), white_color, 0xFF000000u, argb(255, 63, 63, 63)},
        // The drawing colour scales the vertex colours once, at set-up.
        {0x16, texel, W, W, half, 0, argb(125, 251, 251, 251)},
        {0x36, texel, W, W, half, 0, argb(255, 124, 124, 124)},
        {0x17, centre, 0, W, RasterColor{255, 255, 128, 255}, 0, argb(255, 249, 124, 249)},
    });
}

// Packing hides some of the losses seen in 32 bits. White times white is 254, and 254 / 8 = 31 and
// 254 / 4 = 63 still make 0xFFFF. The bilinear centre sample is 251, and 251 / 4 = 62, so only the
// six-bit green of 565 shows it.
TEST(VertexColouredTexturedPixels, SixteenBitDestinations)
{
    check16({
        {0x54, texel, W, W, white_color, 0x1234, 0xFFFF},
        {0x74, texel, 0x00FFFFFFu, W, white_color, 0xFFFF, 0x7FFF},
        {0x54, texel, W, argb(241, 255, 255, 255), white_color, 0x1234, 0xFFFF},
        {0x74, texel, W, argb(241, 255, 255, 255), white_color, 0xFFFF, 0x7FFF},
        {0x54, texel, W, argb(240, 255, 255, 255), white_color, 0xFFFF, rgb565(30, 62, 30)},
        {0x74, texel, W, argb(240, 255, 255, 255), white_color, 0xFFFF, rgb555(30, 30, 30)},
        {0x54, texel, W, argb(0, 255, 255, 255), white_color, 0xFFFF, rgb565(30, 61, 30)},
        {0x74, texel, W, argb(1, 255, 255, 255), white_color, 0xFFFF, rgb555(30, 30, 30)},
        {0x54, texel, W, argb(128, 255, 255, 255), white_color, 0, rgb565(15, 31, 15)},
        {0x74, texel, W, argb(128, 255, 255, 255), white_color, 0, rgb555(15, 15, 15)},
        {0x55, centre, 0, W, white_color, 0, rgb565(31, 62, 31)},
        {0x75, centre, 0, W, white_color, 0, rgb555(31, 31, 31)},
        {0x55, texel, 0x00FFFFFFu, W, white_color, 0xFFFF, 0},
        {0x74, outside, 0, W, white_color, 0xFFFF, 0},
        {0x56, texel, W, W, RasterColor{128, 255, 255, 255}, 0, rgb565(15, 31, 15)},
        {0x76, texel, W, W, RasterColor{128, 255, 255, 255}, 0, rgb555(15, 15, 15)},
        {0x56, texel, W, W, RasterColor{255, 128, 255, 255}, 0, rgb565(15, 63, 31)},
        {0x76, texel, W, W, RasterColor{255, 128, 255, 255}, 0x8000, rgb555(15, 31, 31)},
    });
}

TEST(VertexColouredTexturedPixels, FactorsBelowZeroCountAsZero)
{
    // A red pixel value of -1 in 16.16 is a factor of 0; an alpha of -1 makes the pixel blend by nothing.
    Values v = channels(255, 255, 255, 255, 0x8000, 0x8000);
    // Set by hand after channels(), as the raw value -1 lies just below zero. Cut down to a byte
    // without a clamp it would read as 255, full red instead of none.
    v.r = -1;
    const std::vector<std::uint32_t> one{W};
    const RasterTexture tex{one.data(), 1, 1};
    // Vertex alpha 255 stores, so the transparent destination plays no part; green and blue show
    // the usual 254 beside the red of 0.
    EXPECT_EQ(one_pixel<std::uint32_t>(0x14, v, 0, tex), argb(255, 0, 254, 254));
    // Built afresh so that red is whole again and the alpha is the one value below zero.
    v = channels(0, 255, 255, 255, 0x8000, 0x8000);
    v.a = -1;
    // The same result as for a vertex alpha of exactly 0: the destination is written back one
    // scaling step darker.
    EXPECT_EQ(one_pixel<std::uint16_t>(0x54, v, 0xFFFF, tex), rgb565(30, 61, 30));
}

// Two alphas work together. The texel's decides coverage, so 8 skips whatever the vertex says; the
// product A decides between blend and store. Texel 240 under vertex alpha 255 gives 240 * 255 /
// 256 = 239 and blends, 241 gives 240 and stores. Over a destination with alpha 18 the 0x1C entry
// stores 128 + 18 * 127 / 255 = 136, while 0x3C gives one result for destination alphas 0, 18 and
// 128.
TEST(VertexAlphaTexturedPixels, ThirtyTwoBitDestinations)
{
    // The 128 is in the red place, after alpha. Each modulation truncates again: white comes out
    // as 254 with vertex colours alone and as 253 once this colour is applied too.
    const RasterColor red_half{255, 128, 255, 255};
    std::vector<PixelCase> cases = {
        {0x1C, texel, argb(8, 255, 255, 255), W, white_color, 0x12345678u, 0x12345678u},
        {0x1C, outside, 0, W, white_color, 0x12345678u, 0x12345678u},
        {0x1C, texel, argb(9, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 7, 7, 7)},
        {0x3C, texel, argb(9, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 7, 7, 7)},
        {0x1C, texel, argb(9, 255, 255, 255), W, white_color, W, argb(255, 253, 253, 253)},
        {0x3C, texel, argb(9, 255, 255, 255), W, white_color, W, argb(255, 253, 253, 253)},
        {0x1C, texel, W, W, white_color, 0x12345678u, argb(255, 254, 254, 254)},
        {0x1C, texel, W, argb(255, 128, 255, 0), white_color, 0x12345678u, argb(255, 127, 254, 0)},
        {0x1C, texel, W, argb(0, 255, 255, 255), white_color, W, argb(254, 254, 254, 254)},
        {0x1C, texel, W, argb(0, 255, 255, 255), white_color, argb(128, 255, 255, 255), argb(127, 254, 254, 254)},
        {0x1C, texel, W, argb(0, 255, 255, 255), white_color, 0x00ABCDEFu, 0},
        {0x3C, texel, W, argb(0, 255, 255, 255), white_color, W, argb(255, 254, 254, 254)},
        {0x3C, texel, W, argb(0, 255, 255, 255), white_color, argb(0, 10, 20, 30), argb(255, 9, 19, 29)},
        {0x1C, texel, W, argb(240, 255, 255, 255), white_color, 0xFF000000u, argb(255, 237, 237, 237)},
        {0x1C, texel, argb(241, 255, 255, 255), W, white_color, 0x12345678u, argb(255, 254, 254, 254)},
        {0x1C, texel, argb(240, 255, 255, 255), W, white_color, 0xFF000000u, argb(255, 237, 237, 237)},
        {0x1C, texel, argb(128, 255, 0, 0), W, white_color, argb(255, 0, 0, 255), argb(255, 126, 0, 127)},
        {0x1C, texel, argb(128, 255, 0, 0), W, white_color, argb(128, 0, 0, 255), argb(191, 168, 0, 85)},
        {0x1C, texel, argb(128, 255, 0, 0), W, white_color, argb(18, 0, 0, 255), argb(136, 235, 0, 16)},
        {0x1C, texel, argb(128, 255, 0, 0), W, white_color, 0, argb(126, 253, 0, 0)},
        {0x3C, texel, argb(128, 255, 0, 0), W, white_color, argb(0, 0, 0, 255), argb(255, 126, 0, 127)},
        {0x3C, texel, argb(128, 255, 0, 0), W, white_color, argb(128, 0, 0, 255), argb(255, 126, 0, 127)},
        {0x3C, texel, argb(128, 255, 0, 0), W, white_color, argb(18, 0, 0, 255), argb(255, 126, 0, 127)},
        {0x3C, texel, argb(128, 255, 0, 0), W, white_color, 0, argb(255, 126, 0, 0)},
        {0x1C, texel, argb(128, 128, 128, 128), W, white_color, W, argb(255, 190, 190, 190)},
        {0x3C, texel, argb(128, 128, 128, 128), W, white_color, W, argb(255, 190, 190, 190)},
        {0x1D, centre, 0, W, white_color, 0, argb(255, 251, 251, 251)},
        {0x3D, centre, 0, W, white_color, 0, argb(255, 251, 251, 251)},
        {0x1E, texel, W, W, red_half, 0, argb(255, 126, 253, 253)},
        {0x3E, texel, W, W, red_half, 0, argb(255, 126, 253, 253)},
        {0x1E, texel, W, W, RasterColor{0, 255, 255, 255}, W, argb(254, 254, 254, 254)},
        {0x1F, centre, 0, W, RasterColor{0, 255, 255, 255}, 0x00ABCDEFu, 0},
    };
    check32(cases);
}

// The 32-bit results carry over, cut to the format: A = 239 over black gives 237, which packs to
// 237 / 8 = 29 and 237 / 4 = 59. A vertex red of 128 halves the texel to 127, which packs to 15.
TEST(VertexAlphaTexturedPixels, SixteenBitDestinations)
{
    check16({
        {0x5C, texel, argb(8, 255, 255, 255), W, white_color, 0xFFFF, 0xFFFF},
        {0x7C, texel, argb(8, 255, 255, 255), W, white_color, 0xFFFF, 0xFFFF},
        {0x5C, texel, argb(9, 255, 255, 255), W, white_color, 0xFFFF, rgb565(29, 60, 29)},
        {0x5C, texel, W, argb(0, 255, 255, 255), white_color, 0xFFFF, rgb565(30, 61, 30)},
        {0x7C, texel, W, argb(0, 255, 255, 255), white_color, 0xFFFF, rgb555(30, 30, 30)},
        {0x5C, texel, W, W, white_color, 0x1234, rgb565(31, 63, 31)},
        {0x7C, texel, W, W, white_color, 0xFFFF, rgb555(31, 31, 31)},
        {0x5C, texel, W, argb(255, 128, 255, 0), white_color, 0, rgb565(15, 63, 0)},
        {0x7C, texel, W, argb(255, 128, 255, 0), white_color, 0, rgb555(15, 31, 0)},
        // Texel 255 under vertex alpha 240 and texel 240 under 255 give A = 239 and blend; texel 241 stores.
        {0x5C, texel, W, argb(240, 255, 255, 255), white_color, 0, rgb565(29, 59, 29)},
        {0x5C, texel, argb(240, 255, 255, 255), W, white_color, 0, rgb565(29, 59, 29)},
        {0x5C, texel, argb(241, 255, 255, 255), W, white_color, 0x1234, rgb565(31, 63, 31)},
        {0x7C, texel, argb(241, 255, 255, 255), W, white_color, 0xFFFF, rgb555(31, 31, 31)},
        {0x5C, texel, argb(128, 128, 128, 128), W, white_color, 0xFFFF, rgb565(22, 46, 22)},
        {0x7C, texel, argb(128, 128, 128, 128), W, white_color, 0xFFFF, rgb555(22, 22, 22)},
        {0x5E, texel, W, W, RasterColor{255, 128, 255, 255}, 0, rgb565(15, 63, 31)},
        {0x7E, texel, W, W, RasterColor{255, 128, 255, 255}, 0, rgb555(15, 31, 31)},
        {0x5D, centre, 0, W, white_color, 0, rgb565(31, 62, 31)},
        {0x7D, centre, 0, W, white_color, 0xFFFF, rgb555(31, 31, 31)},
    });
}

// The alpha an ARGB8888 blend stores: over an opaque destination 255 for every A of 1 or more and 254 for A = 0;
// over a transparent one A - 1, 0 for A = 0, and 255 once A reaches 240. A is swept through the drawing alpha
// (texel alpha 255, A = ca - 1) and through the vertex alpha (A = va - 1).
TEST(AlphaRules, StoredAlphaOverOpaqueAndTransparentDestinations)
{
    const std::vector<std::uint32_t> one{W};
    const RasterTexture tex{one.data(), 1, 1};
    // Starts at 1 because A is alpha - 1 in unsigned arithmetic, and 0 would wrap round.
    for (int alpha = 1; alpha <= 255; ++alpha) {
        // 255 * alpha / 256 truncates to alpha - 1 for every alpha from 1 to 255.
        const std::uint32_t A = static_cast<std::uint32_t>(alpha - 1);
        // A of 1 already gives 0 like A of 0, 239 gives 238, and from 240 on the pixel is stored
        // outright with 255.
        const std::uint32_t over_clear = A == 0 ? 0u : (A >= 240 ? 255u : A - 1);
        // The 254 also proves that A = 0 writes the pixel: a skip would have left 255.
        const std::uint32_t over_opaque = A == 0 ? 254u : 255u;
        const RasterColor color{alpha, 255, 255, 255};
        // Opaque white vertex colours, so in the 0x1A checks the sweep acts through the drawing
        // alpha alone.
        const Values plain = channels(255, 255, 255, 255, 0x8000, 0x8000);
        // Carries the sweep in the vertex alpha; the 0x1C checks leave the drawing colour at its
        // default.
        const Values vertex = channels(alpha, 255, 255, 255, 0x8000, 0x8000);
        // The shift keeps just the stored alpha; colours are checked by the tables above. The
        // texel is opaque, so coverage lets the pixel through at every step of the sweep.
        EXPECT_EQ(one_pixel<std::uint32_t>(0x1A, plain, W, tex, color) >> 24, over_opaque) << "A " << A;
        EXPECT_EQ(one_pixel<std::uint32_t>(0x1A, plain, 0x00FFFFFFu, tex, color) >> 24, over_clear) << "A " << A;
        EXPECT_EQ(one_pixel<std::uint32_t>(0x1C, vertex, W, tex) >> 24, over_opaque) << "A " << A;
        EXPECT_EQ(one_pixel<std::uint32_t>(0x1C, vertex, 0x00FFFFFFu, tex) >> 24, over_clear) << "A " << A;
    }
}

} // namespace
