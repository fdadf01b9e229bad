// Pixel layouts, channel rescaling, conversions, palettes and the pixel-format object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/pixel_format.h"

namespace {

using namespace oxlin::g;

// The layouts written out independently of the library's tags: bits and shift of red, green, blue, alpha, and the
// X mask. Index = format code.
struct Layout {
    int bytes;
    // A width of 0 marks a channel the layout lacks; reference_convert tests the fourth entry for
    // this before it rescales alpha.
    int bits[4];
    int shift[4];
    std::uint32_t x_mask;
};
// The empty first entry keeps the index equal to the format code, so the loops over layouts start
// at 1.
const Layout layouts[9] = {
    {},
    {3, {8, 8, 8, 0}, {16, 8, 0, 0}, 0},           // Rgb888
    {4, {8, 8, 8, 0}, {16, 8, 0, 0}, 0xFF000000u}, // Rgbx8888
    {4, {8, 8, 8, 8}, {16, 8, 0, 24}, 0},          // Rgba8888
    {2, {5, 6, 5, 0}, {11, 5, 0, 0}, 0},           // Rgb565
    {2, {5, 5, 5, 0}, {10, 5, 0, 0}, 0x8000u},     // Rgbx5551
    {2, {5, 5, 5, 1}, {10, 5, 0, 15}, 0},          // Rgba5551
    {2, {4, 4, 4, 0}, {8, 4, 0, 0}, 0xF000u},      // Rgbx4444
    {2, {4, 4, 4, 4}, {8, 4, 0, 12}, 0},           // Rgba4444
};

// Computes v * (2^to - 1) / (2^from - 1), rounded. For 3 from 5 to 8 bits that is 3 * 255 / 31 =
// 24.7, so 25. The divisor is odd, so an exact half cannot occur and the direction in which lround
// breaks ties plays no part. A from of 0 would divide by zero, so callers leave out missing
// channels.
unsigned nearest_rescale(unsigned v, int from, int to)
{
    if (from == to)
        return v;
    return static_cast<unsigned>(std::lround(v * double((1 << to) - 1) / double((1 << from) - 1)));
}

// Value-form conversion computed channel by channel in floating point.
std::uint32_t reference_convert(std::uint32_t s, int src, int dst)
{
    const Layout& S = layouts[src];
    const Layout& D = layouts[dst];
    // Drops the bytes above the source's pixel size. Four-byte layouts are handled apart because
    // shifting a 32-bit value by 32 is undefined.
    const std::uint32_t stored = S.bytes == 4 ? s : s & ((1u << (8 * S.bytes)) - 1);
    // A conversion to the same layout returns the stored value without going through the channels.
    // Only Rgbx8888 loses its X byte; the 16-bit X layouts keep theirs, so 0x8001 in Rgbx5551
    // stays 0x8001.
    if (src == dst)
        return src == format_rgbx8888 ? stored & 0xFFFFFFu : stored;
    std::uint32_t d = 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned v = (s >> S.shift[c]) & ((1u << S.bits[c]) - 1);
        // For 0x123456 to Rgb565 the channels 18, 52 and 86 become 2, 13 and 10, which gives
        // 0x1000 | 0x01A0 | 0x000A = 0x11AA.
        d |= nearest_rescale(v, S.bits[c], D.bits[c]) << D.shift[c];
    }
    if (D.bits[3] != 0) {
        // A source without alpha counts as opaque, so every alpha bit of the destination is set,
        // whatever the source's X bits hold.
        const unsigned a = S.bits[3] != 0
                               ? nearest_rescale((s >> S.shift[3]) & ((1u << S.bits[3]) - 1), S.bits[3], D.bits[3])
                               : (1u << D.bits[3]) - 1;
        d |= a << D.shift[3];
    }
    return d;
}

std::uint32_t convert_code(int src, std::uint32_t value, int dst)
{
    // All four bytes are handed over even for narrower sources, which lets the tests check that
    // bytes beyond the pixel are ignored.
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4); // the test machine is little-endian, like the stored pixels
    return convert_pixel(src, bytes, dst);
}

TEST(ChannelTables, EveryPairRoundsToTheNearestValue)
{
    const int pairs[16][2] = {{1, 4}, {1, 8}, {4, 1}, {4, 5}, {4, 6}, {4, 8}, {5, 4}, {5, 6},
                              {5, 8}, {6, 4}, {6, 5}, {6, 8}, {8, 1}, {8, 4}, {8, 5}, {8, 6}};
    for (const auto& p : pairs) {
        const std::uint8_t* table = channel_table(p[0], p[1]);
        ASSERT_NE(table, nullptr) << p[0] << "->" << p[1];
        for (unsigned v = 0; v < (1u << p[0]); ++v)
            ASSERT_EQ(table[v], nearest_rescale(v, p[0], p[1])) << p[0] << "->" << p[1] << " of " << v;
    }
    // A pair without a table gives null, so the result has to be checked before indexing. One-bit
    // channels occur only as alpha, and no layout has five bits of alpha; equal widths need no
    // rescaling.
    EXPECT_EQ(channel_table(5, 1), nullptr);
    EXPECT_EQ(channel_table(8, 8), nullptr);
}

TEST(ChannelTables, RoundingIsNotBitReplicationNorTruncation)
{
    struct Case {
        int from, to;
        unsigned v, expected;
    };
    // The values are chosen where the cheaper methods go wrong. Repeating the top bits turns 3 of
    // 5 bits into 24 instead of 25, and shifting 5 right by three gives 0 where 5 * 31 / 255 = 0.6
    // rounds to 1.
    const Case cases[] = {
        {5, 8, 3, 25}, {5, 8, 16, 132}, {6, 8, 32, 130}, {8, 5, 4, 0},   {8, 5, 5, 1},   {8, 4, 8, 0},   {8, 4, 9, 1},
        {4, 1, 7, 0},  {4, 1, 8, 1},    {8, 1, 127, 0},  {8, 1, 128, 1}, {4, 8, 7, 119}, {1, 8, 1, 255}, {1, 4, 1, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channel_table(c.from, c.to)[c.v], c.expected) << c.from << "->" << c.to << " of " << c.v;
}

TEST(ConvertPixel, EveryPairMatchesTheChannelRule)
{
    for (int src = 1; src <= 8; ++src) {
        // Two-byte sources exhaustively; wider ones by sweeping each byte over all values with the others fixed.
        std::vector<std::uint32_t> values;
        if (layouts[src].bytes == 2) {
            for (std::uint32_t v = 0; v < 0x10000; ++v)
                values.push_back(v);
        } else {
            // Gives 768 values for three-byte sources and 1024 for four-byte ones. The top byte of
            // the base is not 0, so three-byte sources are also tried with a stray fourth byte.
            const std::uint32_t base = 0x3C81C35Au;
            for (int b = 0; b < layouts[src].bytes; ++b)
                for (std::uint32_t v = 0; v < 256; ++v)
                    values.push_back((base & ~(0xFFu << (8 * b))) | (v << (8 * b)));
        }
        for (int dst = 1; dst <= 8; ++dst) {
            const PelFmt format(src);
            for (std::uint32_t v : values) {
                const std::uint32_t expected = reference_convert(v, src, dst);
                ASSERT_EQ(convert_code(src, v, dst), expected) << src << "->" << dst << " of 0x" << std::hex << v;
                // PelFmt::convert takes the value and convert_pixel takes the bytes; both entry
                // points must give the same result.
                ASSERT_EQ(format.convert(v, dst), expected) << src << "->" << dst << " of 0x" << std::hex << v;
            }
        }
    }
}

TEST(ConvertPixel, WorkedExamples)
{
    struct Case {
        int src;
        std::uint32_t value;
        int dst;
        std::uint32_t expected;
    };
    // The two alpha cases from Rgba4444 sit on either side of the rounding point: 7 / 15 is below
    // one half and gives 0, 8 / 15 is above it and gives 1.
    const Case cases[] = {
        {format_rgb565, 0xF800, format_rgb888, 0xFF0000},
        {format_rgb565, 0x07E0, format_rgba8888, 0xFF00FF00},
        {format_rgb888, 0x123456, format_rgb565, 0x11AA},
        {format_rgb888, 0x123456, format_rgba5551, 0x88CA},
        {format_rgb888, 0x123456, format_rgba4444, 0xF135},
        {format_rgba4444, 0x7F00, format_rgba5551, 0x7C00},
        {format_rgba4444, 0x8F00, format_rgba5551, 0xFC00},
        {format_rgba5551, 0x8000, format_rgba8888, 0xFF000000},
        // Value form: X written as 0, except the identities of the 16-bit X layouts.
        {format_rgbx8888, 0xAB123456, format_rgbx8888, 0x123456},
        {format_rgba8888, 0xAB123456, format_rgbx8888, 0x123456},
        {format_rgbx5551, 0x8001, format_rgbx5551, 0x8001},
        {format_rgbx4444, 0xF001, format_rgbx4444, 0xF001},
        {format_rgbx5551, 0xFFFF, format_rgbx4444, 0x0FFF},
        // A source X field is not alpha.
        {format_rgbx8888, 0x00FFFFFF, format_rgba8888, 0xFFFFFFFF},
        {format_rgbx4444, 0x0000, format_rgba4444, 0xF000},
        // Upper bytes beyond the source's size are ignored.
        {format_rgb565, 0xFFFF0000, format_rgb888, 0},
        {format_rgb888, 0xFF000000, format_rgb888, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_code(c.src, c.value, c.dst), c.expected)
            << c.src << "->" << c.dst << " of 0x" << std::hex << c.value;
}

TEST(ConvertPixel, CodesWithoutChannelsGiveZero)
{
    // Covers the codes without RGB channels as well as 13 and -1, which must give 0 instead of
    // being used as an index.
    for (int dst : {0, 9, 10, 11, 12, 13, -1})
        EXPECT_EQ(convert_code(format_rgba8888, 0xFFFFFFFF, dst), 0u) << dst;
    for (int src : {0, 9, 10, 11, 12})
        EXPECT_EQ(PelFmt(src).convert(0xFFFFFFFF, format_rgba8888), 0u) << src;
}

TEST(ConvertInto, KeepsTheDestinationXBitsAndNothingElse)
{
    // The destination layout is the first template argument, the source the second; the last
    // parameter is the pixel being overwritten. Red fills the colour bits and the old X byte 0xAB
    // stays.
    EXPECT_EQ((convert_into<Rgbx8888, Rgb565>(0xF800, 0xAB000000u)), 0xABFF0000u);
    EXPECT_EQ((convert_into<Rgbx8888, Rgb565>(0xF800, 0x00123456u)), 0x00FF0000u);
    EXPECT_EQ((convert_into<Rgbx5551, Rgb888>(0x000000, 0x8000u)), 0x8000u);
    EXPECT_EQ((convert_into<Rgbx4444, Rgba8888>(0x00FFFFFF, 0xA000u)), 0xAFFFu);
    // Rgba8888 has no X bits, so nothing of the old pixel survives, and the missing source alpha
    // becomes 0xFF. The Rgb565 case below likewise takes nothing from its old value.
    EXPECT_EQ((convert_into<Rgba8888, Rgb888>(0x000000, 0x12345678u)), 0xFF000000u);
    EXPECT_EQ((convert_into<Rgb565, Rgba4444>(0x0FFF, 0xFFFFu)), 0xFFFFu);
}

// ---------------------------------------------------------------------------------------------------------------
// Palettes

// An Rgbx8888 palette of colours given as 0xRRGGBB.
Palette make_palette(std::initializer_list<std::uint32_t> colours, int type = format_rgbx8888)
{
    // Entries are written four bytes apart, so type must be a four-byte layout.
    Palette p(type, static_cast<std::uint32_t>(colours.size()));
    std::uint32_t i = 0;
    for (std::uint32_t c : colours)
        store_pixel<4>(p.entries.data() + 4 * i++, c);
    return p;
}

TEST(Palette, NearestEntry)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> entries;
        std::uint32_t colour;
        std::uint32_t expected;
    };
    // The distance is the sum of the squared channel differences. A difference of 100 gives 10000
    // and is too far, 99 gives 9801 and is accepted. In the tie both entries are 5 * 5 + 5 * 5 =
    // 50 away. A result of 0 can mean either entry 0 or no match, so the other cases expect a
    // different index.
    const Case cases[] = {
        {"empty palette", {}, 0x123456, 0},
        {"exact match wins over an earlier close entry", {0x101010, 0x101011, 0x101012}, 0x101012, 2},
        {"closest entry", {0x000000, 0x505050, 0x202020}, 0x1E1E1E, 2},
        {"tie keeps the first", {0xFFFFFF, 0x0A0000, 0x000A00}, 0x050500, 1},
        {"every entry 10000 or more away gives 0", {0x640000, 0x006400}, 0x000000, 0},
        {"just below 10000 is chosen", {0xFFFFFF, 0x630000}, 0x000000, 1},
        {"alpha is ignored", {0xFF000000, 0x00202020}, 0xFF202020, 1},
    };
    for (const Case& c : cases) {
        Palette p(format_rgbx8888, static_cast<std::uint32_t>(c.entries.size()));
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            store_pixel<4>(p.entries.data() + 4 * i, c.entries[i]);
        EXPECT_EQ(p.nearest(c.colour), c.expected) << c.what;
    }
}

TEST(Palette, ConvertedEntriesAreCachedPerCode)
{
    Palette p = make_palette({0xFF0000, 0x00FF00, 0x0000FF});
    // The pointer leads into the palette's single cache, which holds one code at a time. It is
    // good only until another code is asked for.
    const std::uint8_t* rgb565 = p.converted(format_rgb565);
    EXPECT_EQ(load_pixel<2>(rgb565), 0xF800u);
    EXPECT_EQ(load_pixel<2>(rgb565 + 2), 0x07E0u);
    EXPECT_EQ(load_pixel<2>(rgb565 + 4), 0x001Fu);
    // Any index byte can be looked up; indices beyond the entries give 0.
    EXPECT_EQ(load_pixel<2>(rgb565 + 2 * 255), 0u);
    EXPECT_EQ(p.cache.size(), 256u * 2);

    // Sets the lowest byte of entry 0, its blue, so red 0xFF0000 becomes 0xFF00FF. Code that edits
    // entries directly cannot count on converted() noticing.
    p.entries[0] = 0xFF; // not seen while the cache holds that code
    EXPECT_EQ(p.converted(format_rgb565), rgb565);
    EXPECT_EQ(load_pixel<2>(rgb565), 0xF800u);

    // A different code rebuilds the cache from the entries, and the edit shows up. The rgb565
    // pointer must not be read from here on.
    const std::uint8_t* rgb888 = p.converted(format_rgb888);
    EXPECT_EQ(p.cache_type, format_rgb888);
    EXPECT_EQ(load_pixel<3>(rgb888), 0xFF00FFu);
    EXPECT_EQ(load_pixel<3>(rgb888 + 6), 0x0000FFu);
    EXPECT_EQ(load_pixel<4>(p.converted(format_rgba8888) + 4), 0xFF00FF00u);

    // Assignment takes the entries but leaves the cache behind, so the copy converts afresh and
    // sees the changed first entry as 0xF81F.
    Palette copy;
    copy = p;
    EXPECT_EQ(copy.cache_type, 0);
    EXPECT_EQ(load_pixel<2>(copy.converted(format_rgb565)), 0xF81Fu);
}

TEST(Palette, EntryRgbaGivesDirect3DByteOrder)
{
    Palette rgba = make_palette({0x80112233}, format_rgba8888);
    // The buffers are filled with 9 first, so a byte that was left alone can be told from one
    // written as 0.
    std::uint8_t out[4] = {9, 9, 9, 9};
    rgba.entry_rgba(out, 0);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0x11, 0x22, 0x33, 0x80}));

    Palette rgbx = make_palette({0x80112233});
    // An Rgbx8888 entry has no alpha to give, so the fourth byte stays as the caller had it. A
    // caller that needs alpha has to set it beforehand.
    std::uint8_t keep[4] = {9, 9, 9, 9};
    rgbx.entry_rgba(keep, 0);
    EXPECT_EQ(std::vector<int>(keep, keep + 4), (std::vector<int>{0x11, 0x22, 0x33, 9}));

    Palette rgb565(format_rgb565, 1);
    std::uint8_t zero[4] = {9, 9, 9, 9};
    rgb565.entry_rgba(zero, 0);
    EXPECT_EQ(std::vector<int>(zero, zero + 4), (std::vector<int>{0, 0, 0, 0}));
    // An index past the last entry clears all four bytes, the fourth included, even though this
    // palette's layout is supported.
    rgba.entry_rgba(keep, 7); // not an entry
    EXPECT_EQ(std::vector<int>(keep, keep + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(PelFmt, PalettedConvertReadsTheEntryAndRejectsIndicesBeyondIt)
{
    Palette p = make_palette({0x80FF0000, 0x000000FF}, format_rgba8888);
    const PelFmt format(format_p8, &p);
    EXPECT_EQ(format.convert(0, format_rgba8888), 0x80FF0000u);
    EXPECT_EQ(format.convert(0, format_rgba4444), 0x8F00u);
    EXPECT_EQ(format.convert(1, format_rgb565), 0x001Fu);
    // The palette has two entries, so 2 is the first index outside it; it must give 0 and not read
    // past the entries.
    EXPECT_EQ(format.convert(2, format_rgb565), 0u);
    EXPECT_EQ(format.convert(0xFFFFFFFF, format_rgb565), 0u);

    Palette odd(format_p8, 1); // entries without a colour layout
    EXPECT_EQ(PelFmt(format_p8, &odd).convert(0, format_rgb888), 0u);
}

TEST(PelFmt, FromRgb)
{
    // The colour is 0xAARRGGBB. Its alpha of 0x80 rounds to 8 in four bits (128 * 15 / 255 = 7.5)
    // and to 1 in one bit, while X layouts drop it and write 0 there.
    const std::uint32_t colour = 0x80FF0000;
    EXPECT_EQ(PelFmt(format_rgba4444).from_rgb(colour), 0x8F00u);
    EXPECT_EQ(PelFmt(format_rgbx4444).from_rgb(colour), 0x0F00u);
    EXPECT_EQ(PelFmt(format_rgba5551).from_rgb(colour), 0xFC00u);
    EXPECT_EQ(PelFmt(format_rgbx8888).from_rgb(colour), 0x00FF0000u);
    EXPECT_EQ(PelFmt(format_rgba8888).from_rgb(colour), 0x80FF0000u);
    EXPECT_EQ(PelFmt(format_p8).from_rgb(colour), 0u);
    // With a palette the result is the index of the nearest entry: 0xF00000 is 15 * 15 = 225 away
    // from red. Without one, as above, it is 0.
    Palette p = make_palette({0x000000, 0x00FF00, 0xF00000});
    EXPECT_EQ(PelFmt(format_p8, &p).from_rgb(colour), 2u);
}

TEST(PelFmt, CopiesOwnADeepCopyOfThePalette)
{
    // Both objects live on the heap so that the test can destroy them while the copy is still in
    // use.
    auto source_palette = std::make_unique<Palette>(make_palette({0x112233, 0x445566}));
    auto borrowing = std::make_unique<PelFmt>(format_p8, source_palette.get());
    EXPECT_FALSE(borrowing->owned);

    PelFmt copy;
    copy = *borrowing;
    ASSERT_NE(copy.palette, nullptr);
    EXPECT_NE(copy.palette, source_palette.get());
    EXPECT_TRUE(copy.owned);
    // The format goes before the palette it borrows. After this the copy can only answer from a
    // palette of its own; a shared pointer would read freed memory.
    borrowing.reset();
    source_palette.reset();
    EXPECT_EQ(copy.convert(1, format_rgb888), 0x445566u);

    const Palette* before = copy.palette;
    // Self-assignment must leave the owned palette in place. Freeing it before cloning would
    // destroy the very entries being copied.
    copy = copy;
    EXPECT_EQ(copy.palette, before);
    EXPECT_EQ(copy.convert(0, format_rgb888), 0x112233u);

    PelFmt constructed(copy);
    EXPECT_NE(constructed.palette, copy.palette);
    // Assigning a format without a palette clears both the pointer and the ownership flag. The
    // format constructed from this one has its own clone and is not affected.
    copy = PelFmt(format_rgb565);
    EXPECT_EQ(copy.palette, nullptr);
    EXPECT_FALSE(copy.owned);
    EXPECT_EQ(constructed.convert(0, format_rgb888), 0x112233u);
}

} // namespace
