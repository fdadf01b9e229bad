/*
 * Checks rotated, fractional-position and stretched blits against hand-computed filter weights.
 * BltF and BltRotated take samples weighted over four texels, and StretchBlt picks the nearest
 * pixel or averages neighbours according to its last argument. Most expectations start from an
 * opaque black destination, so a drawn pixel is recognised by differing from the background, and
 * its channels show the weight sum or the blend's 255 / 256 scaling. In the smooth filter, mode 3
 * replaces the destination instead of blending, which exposes the filtered values directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blit_support.h"

using namespace blit_test;

namespace {

const std::uint32_t Black = argb(255, 0, 0, 0);

// Compares whole words, so a pixel whose alpha alone differs counts too. The pixels are read as
// one run of width times height words without gaps between rows.
int count_changed(MemoryImage& image, std::uint32_t background)
{
    int n = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        n += image.GetBits()[i] != background;
    return n;
}

} // namespace

TEST(RotatedBlits, UnrotatedFloatBlitLeavesOutTheMarginsAndDarkensSlightly)
{
    auto src = filled(4, 4, argb(255, 200, 100, 50));
    auto dest = filled(20, 20, Black);
    // Of the 4 by 4 square just two columns and three rows are drawn, because samples along the
    // margins are left out.
    dest->BltF(src.get(), 10.0f, 10.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 0);
    // Four opaque texels at zero fraction weigh 254 together: each channel c becomes floor(c * 254 / 256).
    const std::uint32_t drawn = argb(255, 200 * 254 / 256, 100 * 254 / 256, 50 * 254 / 256);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = (x == 11 || x == 12) && y >= 10 && y <= 12;
            EXPECT_EQ(at(*dest, x, y), inside ? drawn : Black) << x << "," << y;
        }
}

TEST(RotatedBlits, QuarterTurnMapsRowsToColumns)
{
    auto src = coded(4, 4);
    auto dest = filled(20, 20, Black);
    dest->BltRotated(src.get(), 10.0f, 10.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 0, M_PI / 2, 2.0f,
                     2.0f);
    // Turned a quarter about the centre (2, 2): destination (X, Y) samples source (14 - Y, X - 10).
    int drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint32_t p = at(*dest, x, y);
            if (p == Black)
                continue;
            ++drawn;
            const int sx = 14 - y;
            const int sy = x - 10;
            // Asserted rather than expected, since the colour check that follows makes sense just
            // for a sample inside the source.
            ASSERT_TRUE(sx >= 0 && sx < 4 && sy >= 0 && sy < 4) << x << "," << y;
            EXPECT_EQ(p, argb(255, sx * 254 / 256, sy * 254 / 256, 7 * 254 / 256)) << x << "," << y;
        }
    // A low bound, because the margins of the square are left out; it keeps the loop from passing
    // on an empty image.
    EXPECT_GE(drawn, 4);
}

TEST(RotatedBlits, ArbitraryAngleStaysInsideTheTurnedSquare)
{
    auto src = filled(8, 8, argb(255, 100, 100, 100));
    auto dest = filled(30, 30, Black);
    // The square is 8 wide, so its corners reach 4 * sqrt(2), about 5.7, from the centre along the
    // axes once turned by 45 degrees.
    dest->BltRotated(src.get(), 10.0f, 10.0f, Rect(0, 0, 8, 8), Rect(0, 0, 30, 30), Color::White, 0, M_PI / 4, 4.0f,
                     4.0f);
    // A diamond about (14, 14): its centre is drawn, the corners of its bounding box are not.
    EXPECT_NE(at(*dest, 14, 14), Black);
    for (auto [x, y] : {std::pair{9, 9}, std::pair{19, 9}, std::pair{9, 19}, std::pair{19, 19}})
        EXPECT_EQ(at(*dest, x, y), Black) << x << "," << y;
    for (int i = 0; i < 900; ++i) {
        const std::uint32_t p = dest->GetBits()[i];
        if (p == Black)
            continue;
        const int x = i % 30, y = i / 30;
        // The turned square's edge is where both distances add up to about 5.7, so 7 leaves room
        // for pixel rounding.
        EXPECT_LE(std::abs(x - 14) + std::abs(y - 14), 7) << x << "," << y;
        // Inside the source every sample sees four opaque texels: weight 251..255 of 256.
        EXPECT_GE((p >> 16) & 0xFF, 100u * 251 / 256);
        EXPECT_LE((p >> 16) & 0xFF, 100u);
    }
    // The square's area is 64 pixels, so more than 40 must be drawn even with the edge left out.
    EXPECT_GT(count_changed(*dest, Black), 40);
}

TEST(RotatedBlits, ColourAndAdditiveModes)
{
    auto src = filled(4, 4, argb(255, 200, 100, 50));
    // Colour (255, 0, 127, 128): weights scaled by 128/256 (A = 127), channels by (c + 1) / 256, then blended.
    auto dest = filled(20, 20, Black);
    dest->BltF(src.get(), 10.0f, 10.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color(255, 0, 127, 128), 0);
    const std::uint32_t p = at(*dest, 11, 10);
    // The product is 1 * 129, which shifts down to 0, so the alpha stays 255. Green must vanish:
    // its factor is (0 + 1) / 256, and 100 / 256 floors to 0.
    EXPECT_EQ(p >> 24, 255u - ((256 - 255) * (256 - 127) >> 8));
    EXPECT_EQ((p >> 8) & 0xFF, 0u);
    EXPECT_NE((p >> 16) & 0xFF, 0u);

    auto add = filled(20, 20, argb(9, 100, 100, 100));
    add->BltF(src.get(), 10.0f, 10.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 1);
    // Red would be 100 + 198 = 298 and stops at 255, green is 199 and blue 149; the destination
    // alpha 9 is kept.
    EXPECT_EQ(at(*add, 11, 10), argb(9, 255, 100 + 100 * 254 / 256, 100 + 50 * 254 / 256));
    // Column 10 is the left margin, which stays undrawn in additive mode as well.
    EXPECT_EQ(at(*add, 10, 10), argb(9, 100, 100, 100));
}

TEST(RotatedBlits, OutsideTheClipNothingChanges)
{
    auto src = filled(4, 4, argb(255, 200, 100, 50));
    auto dest = filled(20, 20, Black);
    const int before = dest->GetChangeCount();
    // Three ways to have nothing to draw: a position beyond the image, a clip of zero width and a
    // position that is not a number. NaN makes ordered comparisons false, so it has to be rejected
    // by a test that it fails, not by one asking whether it is too large.
    dest->BltRotated(src.get(), 50.0f, 50.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 0, 0.3, 2.0f, 2.0f);
    dest->BltRotated(src.get(), 5.0f, 5.0f, Rect(0, 0, 4, 4), Rect(0, 0, 0, 20), Color::White, 0, 0.3, 2.0f, 2.0f);
    dest->BltRotated(src.get(), NAN, 5.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 0, 0.3, 2.0f, 2.0f);
    EXPECT_EQ(dest->GetChangeCount(), before);
    EXPECT_EQ(count_changed(*dest, Black), 0);
}

TEST(RotatedBlits, SourceRectangleReachingOutsideIsCut)
{
    auto src = coded(4, 4);
    // The part of (-2, -1, 7, 6) that exists is (0, 0, 4, 4), which lands 2 right and 1 down.
    auto cut = filled(20, 20, Black);
    // Angle and centre are zero, so turning has no influence and the result must match an
    // unrotated blit of the existing part at (12, 11) bit for bit.
    cut->BltRotated(src.get(), 10.0f, 10.0f, Rect(-2, -1, 7, 6), Rect(0, 0, 20, 20), Color::White, 0, 0.0, 0.0f, 0.0f);
    auto whole = filled(20, 20, Black);
    whole->BltF(src.get(), 12.0f, 11.0f, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Color::White, 0);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(cut->GetBits()[i], whole->GetBits()[i]) << i;
    // Two blank images would also be equal, so something must have been drawn.
    EXPECT_GT(count_changed(*cut, Black), 0);

    // Wholly outside the source: nothing.
    auto none = filled(20, 20, Black);
    none->BltRotated(src.get(), 1.0f, 1.0f, Rect(10, 10, 4, 4), Rect(0, 0, 20, 20), Color::White, 0, 0.7, 0, 0);
    EXPECT_EQ(count_changed(*none, Black), 0);
}

TEST(FastStretch, NearestPixelsAndOnlyWhite)
{
    auto src = from_pixels(2, 1, {argb(255, 10, 0, 0), argb(255, 20, 0, 0)});
    auto dest = filled(4, 1, Black);
    // Each source pixel covers two destination columns. The results are 10 * 255 / 256 = 9 and 20
    // * 255 / 256 = 19.
    dest->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true);
    // Blended as an opaque white-path pixel: floor(s * 255 / 256).
    const int expected[] = {9, 9, 19, 19};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(*dest, x, 0), argb(255, expected[x], 0, 0)) << x;

    auto red = filled(4, 1, Black);
    const int before = red->GetChangeCount();
    // The fast filter draws for white alone, so any other colour leaves the pixels as they were.
    red->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color(255, 0, 0, 255), 0, true);
    EXPECT_EQ(count_changed(*red, Black), 0);
    EXPECT_EQ(red->GetChangeCount(), before + 1); // marked changed all the same

    // Clipped on the left: the remaining pixels keep their source columns.
    auto clipped = filled(4, 1, Black);
    clipped->StretchBlt(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(1, 0, 3, 1), Color::White, 0, true);
    EXPECT_EQ(at(*clipped, 0, 0), Black);
    EXPECT_EQ(at(*clipped, 1, 0), argb(255, 9, 0, 0));
    // Source columns are still counted from the full rectangle's left edge, so column 3 shows
    // source column 1 just as it does without the clip.
    EXPECT_EQ(at(*clipped, 3, 0), argb(255, 19, 0, 0));
}

TEST(SmoothStretch, HalvingAveragesPairs)
{
    auto src = from_pixels(
        4, 1, {argb(255, 200, 100, 0), argb(255, 100, 50, 20), argb(255, 0, 0, 0), argb(255, 255, 255, 255)});
    auto dest = filled(2, 1, Black);
    // Two source pixels share each destination pixel: (200 + 100) / 2 = 150, and 255 * 128 / 256
    // floors to 127. The blend then takes 150 to 149 and 127 to 126.
    dest->StretchBlt(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Color::White, 0, false);
    // Weights 128 + 128: (150, 75, 10) and (127, 127, 127), alpha 255; blended over black: floor(s * 255 / 256).
    EXPECT_EQ(at(*dest, 0, 0), argb(255, 149, 74, 9));
    EXPECT_EQ(at(*dest, 1, 0), argb(255, 126, 126, 126));

    auto replaced = filled(2, 1, Black);
    replaced->StretchBlt(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Color::White, 3, false);
    // Mode 3 skips the blend, so the averages appear without the further loss.
    EXPECT_EQ(at(*replaced, 0, 0), argb(255, 150, 75, 10));
}

TEST(SmoothStretch, OnePixelWideSourceRepeats)
{
    // There is no right-hand neighbour to average with, and the two rows are equal, so any other
    // value in the result would mean a texel from outside the source was mixed in.
    auto src = from_pixels(1, 2, {argb(255, 40, 80, 120), argb(255, 40, 80, 120)});
    auto dest = filled(7, 2, Black);
    dest->StretchBlt(src.get(), Rect(0, 0, 7, 2), Rect(0, 0, 1, 2), Rect(0, 0, 7, 2), Color::White, 3, false);
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(at(*dest, x, 0), argb(255, 40, 80, 120)) << x;
        EXPECT_EQ(at(*dest, x, 1), argb(255, 40, 80, 120)) << x;
    }
}

TEST(SmoothStretch, TransparentPixelsReplaceOnlyInModeThree)
{
    auto src = filled(2, 2, argb(0, 10, 10, 10));
    auto kept = filled(4, 4, argb(255, 50, 60, 70));
    kept->StretchBlt(src.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0, false);
    EXPECT_EQ(count_changed(*kept, argb(255, 50, 60, 70)), 0);
    auto replaced = filled(4, 4, argb(255, 50, 60, 70));
    replaced->StretchBlt(src.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 3, false);
    // Just the alpha is checked: replacing must carry the transparency over, whereas blending
    // leaves all 16 pixels alone.
    EXPECT_EQ(at(*replaced, 0, 0) >> 24, 0u);
    EXPECT_EQ(at(*replaced, 3, 3) >> 24, 0u);
}

TEST(SmoothStretch, MagnifyAndMinifyStayInsideTheSource)
{
    // The window's last column is the image's last column: run under the address sanitizer, no read goes past it.
    auto src = coded(5, 3);
    // Enlarging, shrinking, equal size and a single destination pixel each step through the source
    // differently. Every pixel of the source has blue 7, so drawing shows up against black.
    for (const Rect& d : {Rect(0, 0, 13, 7), Rect(1, 1, 3, 2), Rect(0, 0, 5, 3), Rect(2, 0, 1, 1)}) {
        auto dest = filled(16, 8, Black);
        dest->StretchBlt(src.get(), d, Rect(0, 0, 5, 3), Rect(0, 0, 16, 8), Color::White, 3, false);
        EXPECT_GT(count_changed(*dest, Black), 0) << d.width;
    }
    // Same size is a plain copy.
    auto same = filled(5, 3, Black);
    same->StretchBlt(src.get(), Rect(0, 0, 5, 3), Rect(0, 0, 5, 3), Rect(0, 0, 5, 3), Color::White, 3, false);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(same->GetBits()[i], src->GetBits()[i]) << i;
}

TEST(Stretch, DegenerateAndOutsideRectangles)
{
    auto src = coded(4, 4);
    auto dest = filled(10, 10, Black);
    const int before = dest->GetChangeCount();
    for (bool fast : {true, false}) {
        // Zero width, negative height, an empty source and a source wholly outside the image must
        // all return before the image is marked changed, with either filter.
        dest->StretchBlt(src.get(), Rect(0, 0, 0, 5), Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), Color::White, 0, fast);
        dest->StretchBlt(src.get(), Rect(0, 0, 5, -1), Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), Color::White, 0, fast);
        dest->StretchBlt(src.get(), Rect(0, 0, 5, 5), Rect(0, 0, 0, 4), Rect(0, 0, 10, 10), Color::White, 0, fast);
        dest->StretchBlt(src.get(), Rect(0, 0, 5, 5), Rect(9, 9, 4, 4), Rect(0, 0, 10, 10), Color::White, 0, fast);
    }
    EXPECT_EQ(dest->GetChangeCount(), before);
    EXPECT_EQ(count_changed(*dest, Black), 0);

    // A source reaching before the image: only the destination pixels whose source exists are drawn, each with
    // the pixel it would have had.
    for (bool fast : {true, false}) {
        auto part = filled(10, 10, Black);
        // The scale is 2, so the missing source columns -2 and -1 account for destination columns
        // 0 to 3, and source columns 0 and 1 fill 4 to 7.
        part->StretchBlt(src.get(), Rect(0, 0, 8, 8), Rect(-2, -2, 4, 4), Rect(0, 0, 10, 10), Color::White, 3, fast);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
                EXPECT_TRUE(inside || at(*part, x, y) == Black) << x << "," << y << " fast " << fast;
            }
        // The fast filter blends (floor(c * 255 / 256)); the smooth one replaces in mode 3.
        EXPECT_EQ(at(*part, 4, 4), fast ? argb(255, 0, 0, 6) : argb(255, 0, 0, 7)) << fast;
        // This is source pixel (1, 1). With the fast filter its ones floor to 0 in the blend, so
        // it expects the same value as source pixel (0, 0).
        EXPECT_EQ(at(*part, 7, 7), fast ? argb(255, 0, 0, 6) : argb(255, 1, 1, 7)) << fast;
        // With the fast filter a source pixel fills a 2 by 2 block, so these two must be equal;
        // the smooth filter may mix neighbours here.
        EXPECT_TRUE(!fast || at(*part, 5, 5) == at(*part, 4, 4));
    }
}
