// The draw operation: per-pixel alpha blending, the assign fallback for sources without alpha, keys and rectangles.
#include <gtest/gtest.h>

#include "imaging/image_context.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/copy_support.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;

// Every row draws one 1 x 1 image onto another and compares the whole stored pixel, X and alpha
// bits included. The blended results agree with source * a / 256 plus target * (256 - a) / 256,
// each product cut to a whole number: 200 over 100 at 128 gives 100 + 50 = 150 (0x96), while white
// over white at 128 gives 127 + 127 = 254 rather than 255.
TEST(Draw, BlendsByTheSourcePixelsAlpha)
{
    struct Case {
        const char* what;
        int dst_code;
        std::uint32_t dst;
        int src_code;
        std::uint32_t src;
        std::uint32_t expected;
    };
    // The first Rgb565 row pins blending at the target's own channel width. Alpha nibble 1 widens
    // to 17 and 31 * 239 / 256 gives 28, stored as 0xE000; blending at 8 bits and cutting back
    // afterwards would give 29.
    const Case cases[] = {
        {"100 under 200 at 128, X kept", format_rgbx8888, 0x7F646464, format_rgba8888, 0x80C8C8C8, 0x7F969696},
        {"white over white at 128", format_rgbx8888, 0x00FFFFFF, format_rgba8888, 0x80FFFFFF, 0x00FEFEFE},
        {"white over black at 254", format_rgbx8888, 0x00000000, format_rgba8888, 0xFEFFFFFF, 0x00FDFDFD},
        {"opaque: the source value, X 255", format_rgbx8888, 0x12345678, format_rgba8888, 0xFF102030, 0xFF102030},
        {"transparent: untouched", format_rgbx8888, 0x12345678, format_rgba8888, 0x00FFFFFF, 0x12345678},
        {"blend keeps the alpha byte", format_rgba8888, 0x40646464, format_rgba8888, 0x80C8C8C8, 0x40969696},
        {"opaque on Rgb888", format_rgb888, 0x000000, format_rgba8888, 0xFF112233, 0x112233},
        {"5-bit 31 under 0 at 17", format_rgb565, 0xF800, format_rgba4444, 0x1000, 0xE000},
        {"nibble 8 is 136", format_rgbx8888, 0x00000000, format_rgba4444, 0x8F00, 0x00870000},
        {"blend keeps the alpha bit", format_rgba5551, 0xFC00, format_rgba4444, 0x8000, 0xB800},
        {"opaque conversion sets the alpha bit", format_rgba5551, 0x0000, format_rgba8888, 0xFFFF0000, 0xFC00},
        {"opaque 5551 keeps the X bit", format_rgbx5551, 0x0000, format_rgba5551, 0xFFFF, 0x7FFF},
        {"transparent 5551: untouched", format_rgb565, 0x1234, format_rgba5551, 0x7FFF, 0x1234},
        {"opaque 4444 keeps the X nibble", format_rgbx4444, 0xA000, format_rgba4444, 0xF123, 0xA123},
        {"opaque 4444 onto 8888", format_rgba8888, 0, format_rgba4444, 0xF12F, 0xFF1122FF},
    };
    for (const Case& c : cases) {
        ImageRow src(1, 1, PelFmt(c.src_code));
        put(src, 0, 0, c.src);
        ImageRow dst(1, 1, PelFmt(c.dst_code));
        put(dst, 0, 0, c.dst);
        draw(dst, 0, 0, src);
        EXPECT_EQ(raw(dst, 0, 0), c.expected) << c.what;
    }
}

TEST(Draw, SourcesWithoutAlphaAreAssigned)
{
    for (int s : {format_rgb888, format_rgbx8888, format_rgb565, format_rgbx5551, format_rgbx4444}) {
        for (int d : rgb_codes) {
            for (bool keyed : {false, true}) {
                ImageRow src;
                // The second pixel is stored from the same number that becomes the key, so a keyed
                // source has a pixel to leave out.
                make(src, 3, 1, PelFmt(s), {0x12345678, 0xFEDCBA98, 0x0F0F0F0F});
                if (keyed)
                    src.set_color_key(0xFEDCBA98);
                ImageRow by_draw;
                make(by_draw, 3, 1, PelFmt(d), {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A});
                // Cloned before the draw, so that both targets start from the same 0x5A bytes and
                // a skipped pixel shows as unchanged in both.
                auto by_assign = by_draw.clone();
                draw(by_draw, 0, 0, src);
                by_assign->assign(0, 0, src);
                EXPECT_EQ(pixels(by_draw), pixels(*by_assign)) << s << " -> " << d << (keyed ? " keyed" : "");
            }
        }
    }
}

TEST(Draw, KeyComparesEveryStoredBit)
{
    struct Case {
        int code;
        std::uint32_t key;
        std::uint32_t pixel;
        bool skipped;
    };
    // The Rgba pairs differ from their keys in alpha alone, so a key test on colour only would
    // wrongly skip them. The last key has extra high bits that must not prevent a 16-bit match.
    const Case cases[] = {
        {format_rgba8888, 0xFF102030, 0xFF102030, true}, // opaque but the key
        {format_rgba8888, 0xFF102030, 0x80102030, false},
        {format_rgba4444, 0xF123, 0xF123, true},
        {format_rgba4444, 0xF123, 0x8123, false},
        {format_rgba5551, 0xFFFF8000, 0x8000, true}, // the key's low 16 bits
    };
    for (const Case& c : cases) {
        ImageRow src(1, 1, PelFmt(c.code));
        put(src, 0, 0, c.pixel);
        src.set_color_key(c.key);
        ImageRow dst(1, 1, PelFmt(format_rgbx8888));
        // None of the unskipped pixels can blend to 0x555555, so an unchanged target means that
        // the pixel was skipped.
        put(dst, 0, 0, 0x00555555);
        draw(dst, 0, 0, src);
        EXPECT_EQ(raw(dst, 0, 0) == 0x00555555, c.skipped) << c.code << " " << std::hex << c.pixel;
    }
}

TEST(Draw, DrawsTheSourceBlockAtTheRectanglesCorner)
{
    ImageRow src;
    make(src, 3, 2, PelFmt(format_rgba8888), {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    const Rect block{1, 0, 3, 1};
    auto op = src.context()->draw();

    ImageRow dst(4, 3, PelFmt(format_rgba8888));
    const Rect larger{1, 1, 4, 3};
    // The fields are set by hand because the run helper derives the target rectangle from the
    // source block, and the two sizes must differ here. The 3 x 2 target rectangle only supplies
    // its corner (1, 1): the 2 x 1 block lands at indices 5 and 6 of the 4-wide image.
    op->dst = &dst;
    op->src = &src;
    op->dst_rect = &larger;
    op->src_rect = &block;
    dst.apply(*op);
    EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0xFF000002, 0xFF000003, 0, 0, 0, 0, 0}));

    ImageRow at_origin(4, 3, PelFmt(format_rgba8888));
    op->dst = &at_origin;
    // Without a target rectangle the block goes to (0, 0); src and src_rect still hold from the
    // first use.
    op->dst_rect = nullptr;
    at_origin.apply(*op);
    EXPECT_EQ(pixels(at_origin), (std::vector<std::uint32_t>{0xFF000002, 0xFF000003, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // An empty source block writes nothing, though both images are locked and released.
    imaging_test::CountingImage counted(4, 3, format_rgba8888);
    const Rect empty{1, 0, 1, 2};
    draw(counted, 0, 0, src, &empty);
    EXPECT_EQ(counted.locks, 1);
    EXPECT_EQ(counted.unlocks, 1);
    EXPECT_EQ(pixels(counted), std::vector<std::uint32_t>(12, 0));
}

TEST(Draw, IndexAndUnsupportedLayouts)
{
    Palette palette(format_rgbx8888, 4);
    ImageRow indices;
    make(indices, 2, 1, PelFmt(format_p8), {3, 1});
    ImageRow paletted(2, 1, PelFmt(format_p8, &palette));
    draw(paletted, 0, 0, indices);
    EXPECT_EQ(pixels(paletted), (std::vector<std::uint32_t>{3, 1}));

    ImageRow rgba(2, 1, PelFmt(format_rgba8888));
    set_pixels(rgba, {0xFF000000, 0xFF000000});
    // Opaque RGB pixels drawn onto an indexed target leave the indices alone and raise no
    // exception, unlike the sources in the loop below.
    draw(paletted, 0, 0, rgba);
    EXPECT_EQ(pixels(paletted), (std::vector<std::uint32_t>{3, 1}));

    for (int code : {format_p8, format_code10, format_code12}) {
        imaging_test::CountingImage dst(2, 1, format_rgb565);
        ImageRow src(2, 1, PelFmt(code));
        try {
            draw(dst, 0, 0, src);
            ADD_FAILURE() << "no exception for source code " << code;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        }
        // The exception must come before the target is locked, so no lock is left to release.
        EXPECT_EQ(dst.locks, 0);
    }
}

} // namespace
