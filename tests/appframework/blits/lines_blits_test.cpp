/*
 * Draws lines and unscaled blits into small memory images and compares the pixels read back with
 * values worked out by hand. Each test builds its own images through the helpers in
 * blit_support.h, so no state passes from one test to the next. Mode 0 blends and mode 1 adds, and
 * the expected channels carry the integer rounding of the path taken, which is why a full 255 can
 * come out as 254 or 199 stand for 200. Two tests also read the change count: a drawn line must
 * raise it, and a blit with an unknown mode must not.
 */
#include <gtest/gtest.h>

#include "blit_support.h"

using namespace blit_test;

namespace {

// Shifts 16, 8 and 0 pick red, green and blue; the mask drops whatever lies above the chosen byte.
// The result is a signed int so that it can be compared with int estimates within a tolerance.
int channel_of(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

} // namespace

TEST(MemoryLines, HorizontalAndVerticalLinesFillIncludingEnds)
{
    auto image = filled(10, 10, argb(255, 0, 0, 0));
    image->DrawLine(2.0, 5.0, 7.0, 5.0, Color(10, 20, 30), 1); // filled, never additive
    // The end points run upwards and carry fractions: x 9.7 falls in column 9, and y 8.9 and 2.2
    // become rows 8 and 2, so fractions are dropped rather than rounded.
    image->DrawLine(9.7, 8.9, 9.7, 2.2, Color(40, 50, 60), 0);
    // Column 9 is left out because the vertical line crosses row 5 there and has overwritten it.
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(at(*image, x, 5), x >= 2 && x <= 7 ? argb(255, 10, 20, 30) : argb(255, 0, 0, 0)) << x;
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(at(*image, 9, y), y >= 2 && y <= 8 ? argb(255, 40, 50, 60) : argb(255, 0, 0, 0)) << y;
}

TEST(MemoryLines, BlendRules)
{
    // One line colour and mode, the pixel value the image is filled with, and the value each pixel
    // on the line must then have.
    struct Case {
        Color color;
        int mode;
        std::uint32_t under;
        std::uint32_t expected;
    };
    // In mode 0 the colour is first scaled by its alpha, 200 * 128 / 255 = 100, and the result is
    // opaque even over a destination of alpha 0. In mode 1 sums stop at 255: 100 + 200 would be
    // 300.
    const Case cases[] = {
        {Color(255, 255, 255, 255), 0, argb(255, 0, 0, 0), argb(255, 254, 254, 254)},
        {Color(100, 100, 100, 255), 0, argb(255, 0, 0, 0), argb(255, 100, 100, 100)},
        {Color(200, 0, 0, 128), 0, argb(255, 0, 0, 0), argb(255, 100, 0, 0)},
        // Half the destination stays: floor((200 * 128 + 127) / 256) = 100, plus the colour's 100.
        {Color(200, 0, 0, 128), 0, argb(0, 200, 0, 0), argb(255, 200, 0, 0)},
        {Color(200, 200, 200, 255), 1, argb(255, 100, 100, 100), argb(255, 255, 255, 255)},
        // Additive lines scale the colour by its alpha (200 * 51 / 255 = 40) and come out opaque.
        {Color(200, 0, 0, 51), 1, argb(7, 10, 0, 0), argb(255, 50, 0, 0)},
    };
    for (const Case& c : cases) {
        auto image = filled(4, 4, c.under);
        image->DrawLine(0.0, 0.0, 3.0, 3.0, c.color, c.mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(at(*image, i, i), c.expected) << c.color.red << "/" << c.color.alpha << " mode " << c.mode;
        // The corner off the diagonal must keep its fill, so a line that spills sideways is
        // noticed.
        EXPECT_EQ(at(*image, 3, 0), c.under);
    }
}

TEST(MemoryLines, WalkPlotsOnePixelPerMajorStep)
{
    auto image = filled(12, 12, argb(255, 0, 0, 0));
    // Read before drawing because filling the image may already have moved the counter; the check
    // at the end needs just a rise, not an exact step.
    const int before = image->GetChangeCount();
    image->DrawLine(1.0, 1.0, 9.0, 5.0, Color(255, 0, 0), 0); // x-major, slope 1/2
    int plotted = 0;
    for (int x = 0; x < 12; ++x) {
        int in_column = 0;
        // Counting per column catches both gaps and doubled pixels. The row may differ from the
        // ideal by up to one, since at x = 2 the ideal y is 1.5 and either row 1 or row 2 is
        // acceptable.
        for (int y = 0; y < 12; ++y)
            if (at(*image, x, y) != argb(255, 0, 0, 0)) {
                ++in_column;
                EXPECT_NEAR(y, 1 + (x - 1) / 2.0, 1.0) << x;
            }
        EXPECT_EQ(in_column, x >= 1 && x <= 9 ? 1 : 0) << x;
        plotted += in_column;
    }
    EXPECT_EQ(plotted, 9);
    // Both ends must be hit exactly. Red is 254 rather than 255 because sloping lines go through
    // the blend, unlike the horizontal and vertical ones, which store the colour as given.
    EXPECT_EQ(at(*image, 1, 1), argb(255, 254, 0, 0));
    EXPECT_EQ(at(*image, 9, 5), argb(255, 254, 0, 0));
    EXPECT_GT(image->GetChangeCount(), before);

    // A 45-degree line walks y-major: one pixel per row, on the diagonal.
    auto diagonal = filled(8, 8, argb(255, 0, 0, 0));
    // Drawn from upper right to lower left, so x + y stays 7 on every plotted pixel.
    diagonal->DrawLine(6.0, 1.0, 1.0, 6.0, Color(0, 255, 0), 0);
    for (int y = 1; y <= 6; ++y)
        EXPECT_EQ(at(*diagonal, 7 - y, y), argb(255, 0, 254, 0)) << y;
}

TEST(MemoryLines, EndPointsOutsideTheImageAreSafe)
{
    // Callers that bypass Graphics may hand unclipped end points; only pixels inside are written.
    auto image = filled(6, 6, argb(255, 0, 0, 0));
    image->DrawLine(-20.0, -7.0, 30.0, 9.0, Color(255, 255, 255), 0);
    image->DrawLine(-3.0, 40.0, 2.0, -40.0, Color(255, 255, 255), 1);
    image->DrawLineAA(-30.0, -3.0, 40.0, 8.0, Color(255, 255, 255), 0);
    // A coordinate of 1e300 does not fit an int, and converting it directly would be undefined
    // behaviour, so clipping has to come before the conversion.
    image->DrawLine(1e300, 0.5, -1e300, 3.5, Color(255, 255, 255), 0);
    // The 6 by 6 pixels take indices 0 to 35, so index 36 is the word just behind them; a write
    // running past the last pixel would change it.
    EXPECT_EQ(image->GetBits()[36], MemoryImage::GuardWord);
}

TEST(MemoryBlits, FastPathCopiesOpaqueRunsAndBlendsPartialAlpha)
{
    auto src = from_pixels(4, 1, {argb(255, 1, 2, 3), argb(0, 9, 9, 9), argb(128, 200, 200, 200), argb(255, 4, 5, 6)});
    auto dest = filled(6, 1, argb(255, 100, 100, 100));
    // Drawing at x = 1 puts the four source pixels in columns 1 to 4, leaving column 0 as a
    // witness that nothing is written before the start. The half-transparent pixel lands midway
    // between 200 and 100, at 150.
    dest->Blt(src.get(), 1, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(at(*dest, 0, 0), argb(255, 100, 100, 100));
    EXPECT_EQ(at(*dest, 1, 0), argb(255, 1, 2, 3));
    EXPECT_EQ(at(*dest, 2, 0), argb(255, 100, 100, 100)); // transparent: left alone
    EXPECT_EQ(at(*dest, 3, 0), argb(255, 150, 150, 150));
    EXPECT_EQ(at(*dest, 4, 0), argb(255, 4, 5, 6));

    // Opaque source pixels are copied as they are, alpha included.
    auto opaque = coded(3, 3);
    auto plain = filled(3, 3, argb(255, 50, 50, 50));
    plain->Blt(opaque.get(), 0, 0, Rect(0, 0, 3, 3), Color::White, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(plain->GetBits()[i], opaque->GetBits()[i]);
}

TEST(MemoryBlits, WhitePathCountsTheDestinationAlpha)
{
    auto src = filled(1, 1, argb(255, 200, 200, 200));
    auto dest = filled(2, 1, argb(255, 0, 0, 0));
    // This mode sends the blit down the path that weighs the destination alpha. The opaque 200 is
    // then scaled to floor(200 * 255 / 256) = 199, where the plain path would copy it unchanged.
    dest->SetImageMode(false, true);
    dest->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(at(*dest, 0, 0), argb(255, 199, 199, 199));

    // Over a fully transparent destination the source colour comes through with its own alpha.
    auto half = filled(1, 1, argb(100, 200, 100, 50));
    auto clear = filled(1, 1, argb(0, 0, 0, 0));
    clear->Blt(half.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    // The colours lose one to the same scaling, 100 * 255 / 256 giving 99 and 50 giving 49, while
    // alpha 100 is kept as it was.
    EXPECT_EQ(at(*clear, 0, 0), argb(100, 199, 99, 49));
}

TEST(MemoryBlits, ColourModulates)
{
    auto src = filled(1, 1, argb(255, 200, 100, 40));
    auto dest = filled(1, 1, argb(255, 0, 0, 0));
    dest->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 255, 64, 255), 0);
    const std::uint32_t p = at(*dest, 0, 0);
    EXPECT_EQ(p >> 24, 255u);
    // floor(floor(s * c / 256) * 255 / 256), one lower allowed for the paired-channel rounding.
    EXPECT_NEAR(channel_of(p, 16), 99 * 255 / 256, 1);
    // The estimate is 99 * 255 / 256 = 98, so 97 to 99 pass. Green gives 100 * 255 / 256 = 99 and
    // then 98; red gives 200 * 128 / 256 = 100 and then 99, which is still inside.
    EXPECT_NEAR(channel_of(p, 8), 99 * 255 / 256, 1);
    EXPECT_NEAR(channel_of(p, 0), 10 * 255 / 256, 1);

    // The colour's alpha scales the source alpha; alpha 0 draws nothing.
    auto untouched = filled(1, 1, argb(255, 1, 1, 1));
    untouched->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 0), 0);
    EXPECT_EQ(at(*untouched, 0, 0), argb(255, 1, 1, 1));
}

TEST(MemoryBlits, AdditiveBlits)
{
    // Without the has-alpha flag the colour of transparent pixels is added too.
    auto src = from_pixels(2, 1, {argb(0, 50, 60, 70), argb(255, 200, 10, 0)});
    ASSERT_FALSE(src->HasAlpha());
    auto dest = filled(2, 1, argb(77, 100, 100, 100));
    dest->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    // The destination alpha 77 survives an additive blit, and red in the second pixel stops at 255
    // because 100 + 200 is too large.
    EXPECT_EQ(at(*dest, 0, 0), argb(77, 150, 160, 170));
    EXPECT_EQ(at(*dest, 1, 0), argb(77, 255, 110, 100));

    // With it, each channel is weighted by the pixel's alpha: 200 * 128 / 256 = 100.
    auto alpha = from_pixels(1, 1, {argb(128, 200, 0, 0)});
    ASSERT_TRUE(alpha->HasAlpha());
    auto d2 = filled(1, 1, argb(255, 10, 10, 10));
    d2->Blt(alpha.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_EQ(at(*d2, 0, 0), argb(255, 110, 10, 10));

    // A colour: k = 255 * 51 / 255 = 51 for red; floor(200 * 51 / 256) = 39.
    auto d3 = filled(1, 1, argb(255, 10, 10, 10));
    // The source rectangle starts at column 1, so the pixel used is (200, 10, 0). Green and blue
    // of the colour are 0, so those channels gain nothing and stay at 10, while red becomes 10 +
    // 39.
    d3->Blt(src.get(), 0, 0, Rect(1, 0, 1, 1), Color(255, 0, 0, 51), 1);
    EXPECT_EQ(at(*d3, 0, 0), argb(255, 49, 10, 10));
}

TEST(MemoryBlits, UnknownModeDrawsNothing)
{
    auto src = filled(2, 2, argb(255, 9, 9, 9));
    auto dest = filled(2, 2, argb(255, 1, 1, 1));
    const int before = dest->GetChangeCount();
    dest->Blt(src.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, 2);
    dest->BltMirror(src.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, 2);
    EXPECT_EQ(at(*dest, 0, 0), argb(255, 1, 1, 1));
    // A refused mode must not mark the image changed either, for the plain and the mirrored blit
    // alike.
    EXPECT_EQ(dest->GetChangeCount(), before);
}

TEST(MemoryBlits, MirrorClipsOnBothSides)
{
    auto src = coded(6, 1);
    auto dest = filled(4, 1, argb(255, 0, 0, 0));
    // Destination columns -1..4 would take source columns 5..0: only 0..3 remain, taking 4..1.
    dest->BltMirror(src.get(), -1, 0, Rect(0, 0, 6, 1), Color::White, 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(*dest, x, 0), argb(255, 4 - x, 0, 7)) << x;
    auto additive = filled(4, 1, argb(255, 0, 0, 0));
    additive->BltMirror(src.get(), -1, 0, Rect(0, 0, 6, 1), Color::White, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(at(*additive, x, 0), argb(255, 4 - x, 0, 7)) << x;
}

TEST(MemoryBlits, SourceRectanglesReachingOutsideAreCut)
{
    auto src = coded(4, 4);
    struct Case {
        Rect src;
        int x, y;
        bool mirror;
    };
    // Each remaining pixel must show the source pixel it would have shown unclipped; nothing is read outside.
    const Case cases[] = {
        {Rect(-2, -1, 5, 4), 3, 3, false},
        {Rect(2, 1, 6, 6), 0, 0, false},
        {Rect(-3, 0, 9, 4), 2, 1, true},
        {Rect(-100, -100, 300, 300), -50, -50, false},
    };
    for (const Case& c : cases) {
        // The source is opaque and the destination black, so blending and adding must give the
        // same pixels and one expectation serves both modes.
        for (int mode : {0, 1}) {
            auto dest = filled(12, 12, argb(255, 0, 0, 0));
            if (c.mirror)
                dest->BltMirror(src.get(), c.x, c.y, c.src, Color::White, mode);
            else
                dest->Blt(src.get(), c.x, c.y, c.src, Color::White, mode);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    const int j = x - c.x;
                    const int i = y - c.y;
                    // Recomputed from the unclipped rectangle, independently of any clipping: a
                    // mirrored row counts down from the rectangle's last column.
                    const int sx = c.mirror ? c.src.x + c.src.width - 1 - j : c.src.x + j;
                    const int sy = c.src.y + i;
                    const bool inside = j >= 0 && j < c.src.width && i >= 0 && i < c.src.height && sx >= 0 && sx < 4 &&
                                        sy >= 0 && sy < 4;
                    EXPECT_EQ(at(*dest, x, y), inside ? argb(255, sx, sy, 7) : argb(255, 0, 0, 0))
                        << x << "," << y << " case " << c.src.x << " mode " << mode;
                }
        }
    }
}

TEST(MemoryBlits, ViewsAndPalettizedSourcesDrawTheSamePixels)
{
    auto parent = std::shared_ptr<MemoryImage>(coded(8, 8));
    auto view = std::make_shared<Image>();
    // View pixel (1, 1) is parent pixel (1 + 2, 1 + 3) = (3, 4), so the blit has to add the view's
    // origin to the source rectangle.
    view->SetParentRect(parent, Rect(2, 3, 4, 4));
    auto via_view = filled(4, 4, argb(255, 0, 0, 0));
    via_view->Blt(view.get(), 0, 0, Rect(1, 1, 3, 3), Color::White, 0);
    EXPECT_EQ(at(*via_view, 0, 0), argb(255, 3, 4, 7));
    EXPECT_EQ(at(*via_view, 2, 2), argb(255, 5, 6, 7));

    auto plain = from_pixels(2, 2, {argb(255, 1, 1, 1), argb(128, 2, 2, 2), argb(0, 3, 3, 3), argb(255, 1, 1, 1)});
    // Built a second time from the same four pixels because Palletize works on the image it is
    // called on, and the plain copy has to remain for comparison.
    auto palettized = from_pixels(2, 2, {argb(255, 1, 1, 1), argb(128, 2, 2, 2), argb(0, 3, 3, 3), argb(255, 1, 1, 1)});
    ASSERT_TRUE(palettized->Palletize());
    for (int mode : {0, 1}) {
        auto a = filled(2, 2, argb(255, 90, 90, 90));
        auto b = filled(2, 2, argb(255, 90, 90, 90));
        a->Blt(plain.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, mode);
        b->Blt(palettized.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a->GetBits()[i], b->GetBits()[i]) << i << " mode " << mode;
    }
}

TEST(MemoryBlits, GraphicsDrawsIntoMemoryImages)
{
    auto src = coded(4, 4);
    auto dest = filled(10, 10, argb(255, 0, 0, 0));
    Kite::Graphics g(dest.get());
    g.Translate(2, 3);
    // The clip is given in translated coordinates, so the translation must come first: it covers
    // destination columns 2 to 4 from row 3 down.
    g.ClipRect(0, 0, 3, 10);
    // The image's origin lands at (1 + 2, 1 + 3) = (3, 4), so destination (5, 4) would have shown
    // source column 2 but lies one column past the clip.
    g.DrawImage(src.get(), 1, 1);
    EXPECT_EQ(at(*dest, 3, 4), argb(255, 0, 0, 7));
    EXPECT_EQ(at(*dest, 4, 7), argb(255, 1, 3, 7));
    EXPECT_EQ(at(*dest, 5, 4), argb(255, 0, 0, 0)); // cut by the clip
    g.SetColor(Color(255, 0, 0));
    // The line spans columns -3 to 17 after translation and is cut to 2 to 4. Being horizontal, it
    // stores the full 255 instead of a blended 254.
    g.DrawLine(-5, 0, 15, 0);
    EXPECT_EQ(at(*dest, 2, 3), argb(255, 255, 0, 0));
    EXPECT_EQ(at(*dest, 4, 3), argb(255, 255, 0, 0));
    EXPECT_EQ(at(*dest, 5, 3), argb(255, 0, 0, 0));
}
