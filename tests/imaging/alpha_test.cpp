// The constant-alpha blend: its three mixing forms, the stores at full opacity, keys, palettes and refusals.
#include <gtest/gtest.h>

#include "imaging/image_context.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/copy_support.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;

// The pixel values are raw bits in the layout of their own format code, with expected in that of
// dst_code. The opacity k counts in 256ths, and larger values give the same result as 256.
struct BlendCase {
    const char* what;
    int dst_code;
    std::uint32_t dst;
    int src_code;
    std::uint32_t src;
    std::uint32_t k;
    std::uint32_t expected;
};

// Comparing the raw bits of a single blended pixel covers the alpha or X bits as well as the
// colour.
void check(const BlendCase& c)
{
    ImageRow src(1, 1, PelFmt(c.src_code));
    put(src, 0, 0, c.src);
    ImageRow dst(1, 1, PelFmt(c.dst_code));
    put(dst, 0, 0, c.dst);
    alpha_k(dst, 0, 0, src, c.k);
    EXPECT_EQ(raw(dst, 0, 0), c.expected) << c.what << ", k " << c.k;
}

TEST(AlphaK, TheThreeFormsAtEachOpacity)
{
    // The shortcut rows fit two products, each rounded down by itself: 10 and 200 at 128 give 5 +
    // 100 = 105 (0x69), but white over white gives 127 + 127 = 254. The difference rows add the
    // scaled difference, rounded down: from 31 to 0 at 255 it is -7905 / 256, so -31, which
    // reaches 0, while from 0 to 31 it is only 30.
    const BlendCase cases[] = {
        // Shortcut form (Rgba8888 onto Rgba8888).
        {"shortcut", format_rgba8888, 0x400A0A0A, format_rgba8888, 0x80C8C8C8, 0, 0x400A0A0A},
        {"shortcut 10 and 200", format_rgba8888, 0x400A0A0A, format_rgba8888, 0x80C8C8C8, 128, 0x40696969},
        {"shortcut stores the source", format_rgba8888, 0x400A0A0A, format_rgba8888, 0x80C8C8C8, 255, 0x80C8C8C8},
        {"shortcut", format_rgba8888, 0x400A0A0A, format_rgba8888, 0x80C8C8C8, 256, 0x40C8C8C8},
        {"shortcut beyond 256", format_rgba8888, 0x400A0A0A, format_rgba8888, 0x80C8C8C8, 1000, 0x40C8C8C8},
        {"shortcut white over white", format_rgba8888, 0x00FFFFFF, format_rgba8888, 0x00FFFFFF, 128, 0x00FEFEFE},
        // Plain form (Rgbx8888 onto Rgbx8888): byte 3 never written.
        {"plain", format_rgbx8888, 0x7F000000, format_rgbx8888, 0x11FFFFFF, 0, 0x7F000000},
        {"plain", format_rgbx8888, 0x7F000000, format_rgbx8888, 0x11FFFFFF, 128, 0x7F7F7F7F},
        {"plain 0 and 255 at 255", format_rgbx8888, 0x7F000000, format_rgbx8888, 0x11FFFFFF, 255, 0x7FFEFEFE},
        {"plain", format_rgbx8888, 0x7F000000, format_rgbx8888, 0x11FFFFFF, 256, 0x7FFFFFFF},
        {"plain beyond 256", format_rgbx8888, 0x7F000000, format_rgbx8888, 0x11FFFFFF, 0xFFFFFFFF, 0x7FFFFFFF},
        // Difference form (Rgb565 onto Rgb565), on the red field.
        {"difference 0 and 31", format_rgb565, 0x0000, format_rgb565, 0xF800, 255, 0xF000},
        {"difference 31 and 0", format_rgb565, 0xF800, format_rgb565, 0x0000, 255, 0x0000},
        {"difference 10 and 20", format_rgb565, 0x5000, format_rgb565, 0xA000, 128, 0x7800},
        {"difference", format_rgb565, 0x5000, format_rgb565, 0xA000, 0, 0x5000},
        {"difference", format_rgb565, 0x5000, format_rgb565, 0xA000, 256, 0xA000},
        {"difference beyond 256", format_rgb565, 0x5000, format_rgb565, 0xA000, 300, 0xA000},
        {"difference, all fields", format_rgb565, 0x0000, format_rgb565, 0xFFFF, 128, 0x7BEF},
    };
    for (const BlendCase& c : cases)
        check(c);
}

TEST(AlphaK, StoresAtFullOpacity)
{
    // At exactly 255 these pairs store the source instead of mixing it. A whole store also takes
    // the source's top bits, while a colour-bits store keeps the destination's: 0xA000 with 0x0123
    // gives 0xA123. The rows at 254 and 256 are blends and leave alpha or X bits alone; at 254
    // white over black gives 255 * 254 / 256, rounded down to 253 (0xFD).
    const BlendCase cases[] = {
        {"whole: alpha into the X byte", format_rgbx8888, 0x00000000, format_rgba8888, 0x80112233, 255, 0x80112233},
        {"conv.: opaque alpha", format_rgba8888, 0x40000000, format_rgb565, 0xFFFF, 255, 0xFFFFFFFF},
        {"conv.: alpha kept below 255", format_rgba8888, 0x40000000, format_rgb565, 0xFFFF, 254, 0x40FDFDFD},
        {"conv.: X byte kept", format_rgbx8888, 0x7F000000, format_rgb565, 0xFFFF, 255, 0x7FFFFFFF},
        {"colour bits 5551", format_rgbx5551, 0x8000, format_rgba5551, 0x7FFF, 255, 0xFFFF},
        {"colour bits 4444", format_rgbx4444, 0xA000, format_rgba4444, 0x0123, 255, 0xA123},
        {"whole 5551 with its X bit", format_rgbx5551, 0x0000, format_rgbx5551, 0x8001, 255, 0x8001},
        {"whole 888", format_rgb888, 0x000000, format_rgb888, 0xABCDEF, 255, 0xABCDEF},
        {"a blend keeps the X nibble", format_rgbx4444, 0xA000, format_rgb565, 0xFFFF, 256, 0xAFFF},
    };
    for (const BlendCase& c : cases)
        check(c);
}

TEST(AlphaK, KeysCompareTheSourcesOwnBits)
{
    struct Case {
        int code;
        std::uint32_t key;
        std::uint32_t pixel;
        bool skipped;
    };
    // The X bits of a source pixel take no part in the key comparison, but alpha bits do. So
    // 0xAB123456 matches the key 0x00123456 as Rgbx8888 and is skipped, whereas as Rgba8888 its
    // alpha 0xAB makes it differ.
    const Case cases[] = {
        {format_rgbx8888, 0x00123456, 0xAB123456, true}, {format_rgba8888, 0x00123456, 0xAB123456, false},
        {format_rgbx5551, 0x0123, 0x8123, true},         {format_rgba5551, 0x0123, 0x8123, false},
        {format_rgb888, 0x123456, 0x123456, true},
    };
    for (const Case& c : cases) {
        ImageRow src(1, 1, PelFmt(c.code));
        put(src, 0, 0, c.pixel);
        src.set_color_key(c.key);
        ImageRow dst(1, 1, PelFmt(format_rgba8888));
        put(dst, 0, 0, 0x00555555);
        // Opacity 256 gives a drawn pixel the exact source colour, and no case draws 0x555555, so
        // an unchanged destination means the pixel was skipped.
        alpha_k(dst, 0, 0, src, 256);
        EXPECT_EQ(raw(dst, 0, 0) == 0x00555555, c.skipped) << c.code << " " << std::hex << c.pixel;
    }
}

TEST(AlphaK, PaletteSources)
{
    const std::uint32_t entries[] = {0x80FFFFFF, 0xFF102030, 0x00F80000};
    Palette palette(format_rgba8888, 3, entries);
    ImageRow src;
    make(src, 3, 1, PelFmt(format_p8, &palette), {0, 1, 2});

    struct Case {
        int dst_code;
        std::uint32_t dst;
        std::uint32_t k;
        std::uint32_t key; // 0: no key
        std::vector<std::uint32_t> expected;
    };
    // Keys are compared with the index, not the entry's colour, and at full width: 257 does not
    // wrap round to index 1. In the last row, red 0xF8 scales to 248 * 31 / 255, about 30, and 30
    // * 255 / 256 rounds down to 29, hence 0xE800 and not the 0xF000 that white's red field of 31
    // would give.
    const Case cases[] = {
        {format_rgba8888, 0x11000000, 255, 0, {0x80FFFFFF, 0xFF102030, 0x00F80000}},   // whole entries
        {format_rgba8888, 0x11000000, 255, 1, {0x80FFFFFF, 0x11000000, 0x00F80000}},   // index 1 skipped
        {format_rgba8888, 0x11000000, 255, 257, {0x80FFFFFF, 0xFF102030, 0x00F80000}}, // matches no index
        {format_rgba8888, 0x11000000, 128, 0, {0x117F7F7F, 0x11081018, 0x117C0000}},   // alpha kept
        {format_rgbx8888, 0x11000000, 255, 0, {0x11FEFEFE, 0x110F1F2F, 0x11F70000}},   // plain form
        {format_rgb565, 0x0000, 255, 0, {0xF7DE, 0x08E5, 0xE800}},                     // difference form
    };
    for (const Case& c : cases) {
        // The source is shared by all cases, so the key of the case before has to be cleared
        // explicitly.
        if (c.key != 0)
            src.set_color_key(c.key);
        else
            src.clear_color_key();
        ImageRow dst(3, 1, PelFmt(c.dst_code));
        set_pixels(dst, {c.dst, c.dst, c.dst});
        alpha_k(dst, 0, 0, src, c.k);
        EXPECT_EQ(pixels(dst), c.expected) << "code " << c.dst_code << ", k " << c.k << ", key " << c.key;
    }
}

TEST(AlphaK, RefusedLayoutsThrowBeforeAnyLock)
{
    Palette palette(format_rgb565, 2);
    ImageRow rgb(2, 1, PelFmt(format_rgb565));
    // An indexed destination is refused even when it has a palette, although a source with one is
    // accepted.
    for (const PelFmt& format : {PelFmt(format_p8), PelFmt(format_p8, &palette), PelFmt(format_code10)}) {
        imaging_test::CountingImage dst(2, 1, format_rgb565);
        dst.create(2, 1, format);
        EXPECT_THROW(alpha_k(dst, 0, 0, rgb, 128), oxlin::Exception) << format.type;
        EXPECT_EQ(dst.locks, 0);
    }
    for (int code : {format_p8, format_code10, format_code11, format_code12}) {
        imaging_test::CountingImage dst(2, 1, format_rgb565);
        put(dst, 0, 0, 0x1234);
        // Setting up the pixel may lock the image too, so the count restarts here and covers
        // alpha_k alone.
        dst.locks = 0;
        ImageRow src(2, 1, PelFmt(code));
        try {
            alpha_k(dst, 0, 0, src, 128);
            ADD_FAILURE() << "no exception for source code " << code;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        }
        // The count is checked before raw() reads the pixel, as that read could add a lock of its
        // own.
        EXPECT_EQ(dst.locks, 0);
        EXPECT_EQ(raw(dst, 0, 0), 0x1234u);
    }
}

TEST(AlphaK, BlendsOnlyTheSourceBlock)
{
    ImageRow src;
    make(src, 2, 2, PelFmt(format_rgb888), {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    const Rect one{0, 0, 1, 2};
    // The operation is filled in by hand here to give it a destination rectangle larger than the
    // source block. It holds plain pointers, so the images and rectangles must outlive apply().
    auto op = src.context()->alpha_k(256);
    ImageRow dst(3, 3, PelFmt(format_rgb888));
    const Rect larger{1, 1, 3, 3};
    op->dst = &dst;
    op->src = &src;
    op->dst_rect = &larger;
    op->src_rect = &one;
    dst.apply(*op);
    // The source rectangle sets the size: one column of two pixels lands at (1, 1) and (1, 2), and
    // column 2 stays 0 although the destination rectangle reaches it.
    EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{0, 0, 0, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0}));

    imaging_test::CountingImage counted(3, 3, format_rgb888);
    const Rect empty{0, 0, 2, 0};
    alpha_k(counted, 0, 0, src, 256, &empty);
    // An empty block is not refused: the destination is still locked once and unlocked once, with
    // no pixel changed.
    EXPECT_EQ(counted.locks, 1);
    EXPECT_EQ(counted.unlocks, 1);
    EXPECT_EQ(pixels(counted), std::vector<std::uint32_t>(9, 0));
}

} // namespace
