// System fonts: their metrics, widths and glyph image agree with each other and with the GDI they come from.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "appframework/image/graphics.h"
#include "appframework/fonts/image_font.h"
#include "appframework/fonts/system_font.h"
#include "tests/appframework/fonts/font_support.h"

using Kite::Color;
using Kite::ImageFont;
using Kite::Rect;
using Kite::SysFont;

namespace {

TEST(SystemFont, MetricsComeFromGdiAtNinetySixDots)
{
    SysFont font("Arial", 12, false, false, false);
    // 12 points at 96 dots per inch is a 16-pixel character height.
    HDC dc = GetDC(nullptr);
    // The reference font is created directly with GDI so that the metrics have an independent
    // source. A negative height asks for character height without internal leading, and 12 * 96 /
    // 72 = 16. The character set has to match too, since it can affect which font GDI picks.
    HFONT same = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, L"Arial");
    HGDIOBJ old = SelectObject(dc, same);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(font.GetAscent(), tm.tmAscent);
    EXPECT_EQ(font.GetHeight(), tm.tmHeight);
    EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
    EXPECT_EQ(font.GetDescent(), tm.tmDescent);
    SIZE size{};
    // The 11 is the number of characters in the string and must change with it.
    GetTextExtentPoint32W(dc, L"Brackenfold", 11, &size);
    EXPECT_EQ(font.StringWidth(L"Brackenfold"), size.cx);
    // The old font goes back into the context first, because GDI must not delete an object that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(same);
    ReleaseDC(nullptr, dc);

    EXPECT_EQ(font.StringWidth(L""), 0);
    int sum = 0;
    for (wchar_t c : std::wstring(L"Farm & field"))
        sum += font.CharWidth(c);
    EXPECT_EQ(font.StringWidth(L"Farm & field"), sum); // no prefix handling, no kerning
    // The previous character is ignored, so even a pair that typefaces often kern measures as the
    // plain width.
    EXPECT_EQ(font.CharWidthKern(L'a', L'V'), font.CharWidth(L'a'));

    SysFont big(Kite::GetGlobalFontHost(), "Arial", 24, RUSSIAN_CHARSET, false, false, false);
    EXPECT_GT(big.GetHeight(), font.GetHeight());
}

TEST(SystemFont, DuplicatesKeepTheStyle)
{
    SysFont font("Times New Roman", 14, true, true, false);
    std::unique_ptr<Kite::Font> copy(font.Duplicate());
    auto* sys = static_cast<SysFont*>(copy.get());
    ASSERT_NE(sys->mHFont, nullptr);
    // The duplicate has a GDI handle of its own, so neither font depends on the other's lifetime.
    EXPECT_NE(sys->mHFont, font.mHFont);
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(sys->mHFont, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_NE(lf.lfItalic, 0);
    EXPECT_EQ(copy->GetAscent(), font.GetAscent());
    EXPECT_EQ(copy->GetHeight(), font.GetHeight());
    EXPECT_EQ(copy->GetLineSpacingOffset(), 0);
    // The image font used for drawing is not copied; a duplicate builds its own when it first
    // draws.
    EXPECT_EQ(sys->mDrawFont, nullptr);
    EXPECT_EQ(copy->StringWidth(L"Same"), font.StringWidth(L"Same"));
}

// The glyph image is one row of cells, each c wide and 2h high, which is twice the width of "W"
// and twice the font height. Characters 31 to 255 take cells 0 to 224 and U+0400 to U+04FF take
// cells 225 to 480.
TEST(SystemFont, TheImageFontLaysOutEveryCell)
{
    SysFont font("Arial", 16, false, false, false);
    std::unique_ptr<ImageFont> image_font(font.CreateImageFont());
    const int c = 2 * font.CharWidth(L'W');
    const int h = font.GetHeight();
    const Kite::FontLayer& layer = image_font->mFontData->mFontLayerList.front();
    ASSERT_TRUE(layer.mImage);
    EXPECT_EQ(layer.mImage->GetWidth(), 514 * c);
    EXPECT_EQ(layer.mImage->GetHeight(), 2 * h);
    EXPECT_EQ(layer.mAscent, font.GetAscent());
    EXPECT_EQ(layer.mHeight, h);
    EXPECT_TRUE(layer.HasPage(0));
    EXPECT_TRUE(layer.HasPage(4));
    EXPECT_FALSE(layer.HasPage(0x20));
    // The image font comes back already prepared, so the metrics below are valid without a Prepare
    // call.
    EXPECT_TRUE(image_font->mActiveListValid);
    EXPECT_EQ(image_font->GetHeight(), h);
    EXPECT_EQ(image_font->GetAscent(), font.GetAscent());

    struct Cell {
        wchar_t ch;
        int k;
    } cells[] = {{31, 0}, {L'A', L'A' - 31}, {0xFF, 224}, {0x400, 225}, {0x416, 225 + 0x16}, {0x4FF, 480}};
    // The cases sit at both ends of each character range, with one inside. For U+0416 the cell is
    // 225 + 0x16 = 247.
    for (const Cell& cell : cells) {
        const Kite::CharData* e = layer.GetCharData(cell.ch);
        EXPECT_EQ(e->mImageRect, Rect(cell.k * c, 0, c, 2 * h)) << int(cell.ch);
        // Glyphs are drawn a quarter cell in and half a font height down, leaving room for ink
        // that overhangs. The negative offsets take that margin away again when drawing.
        EXPECT_EQ(e->mOffsetX, -(c / 4));
        EXPECT_EQ(e->mOffsetY, -(h / 2));
        EXPECT_EQ(e->mWidth, font.CharWidth(cell.ch));
    }
    for (int ch = 128; ch <= 255; ++ch)
        EXPECT_EQ(layer.GetCharData(static_cast<wchar_t>(ch))->mWidth, font.CharWidth(static_cast<wchar_t>(ch)));
    // Character 30 is just below the first one laid out. Its page exists, so the lookup returns an
    // entry, but an empty one.
    EXPECT_EQ(layer.GetCharData(30)->mImageRect, Rect());
    EXPECT_EQ(layer.GetCharData(30)->mWidth, 0);
    // Measured through the image font, a string is as wide as GDI says.
    EXPECT_EQ(image_font->StringWidth(L"Harvest \x0416"), font.StringWidth(L"Harvest \x0416"));
}

TEST(SystemFont, GlyphsAreWhiteCoverageThatSitsOnTheBaseline)
{
    SysFont font("Arial", 20, false, false, false);
    std::unique_ptr<ImageFont> image_font(font.CreateImageFont());
    auto* image = static_cast<Kite::MemoryImage*>(image_font->mFontData->mFontLayerList.front().mImage.get());
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    const int c = 2 * font.CharWidth(L'W');
    const int h = font.GetHeight();
    // Cells start at character 31, so "W" (87) is in cell 56.
    const int k = L'W' - 31;
    // Both start values are impossible results, so a cell without ink fails the check on `bottom`
    // below.
    int bottom = -1;
    int left = image->GetWidth();
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = k * c; x < (k + 1) * c; ++x) {
            const std::uint32_t p = bits[static_cast<std::size_t>(y) * image->GetWidth() + x];
            // The colour is white even where a pixel is fully transparent. Coverage lives in the
            // alpha alone, so tinting the glyph leaves no dark fringe.
            EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
            if (p >> 24) {
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
        }
    // Drawn at (c/4, h/2) in its cell: the offset (-c/4, -h/2) and the ascent bring the baseline back to y.
    ASSERT_GE(bottom, 0);
    // The text starts h/2 below the top of the cell and its baseline is one ascent further down.
    // "W" stands on the baseline, so its last inked row is the one just above.
    EXPECT_EQ(bottom, h / 2 + font.GetAscent() - 1);
    // One pixel of slack on the left, since antialiasing may reach slightly past the pen position.
    EXPECT_GE(left, k * c + c / 4 - 1);
    // A space has no ink.
    const int space = L' ' - 31;
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = space * c; x < (space + 1) * c; ++x)
            EXPECT_EQ(bits[static_cast<std::size_t>(y) * image->GetWidth() + x] >> 24, 0u);
}

TEST(SystemFont, DrawsThroughItsImageFont)
{
    SysFont font("Courier New", 12, false, false, false);
    font_test::RecordingImage screen(800, 100);
    Kite::Graphics g(&screen);
    font.DrawString(&g, 10, 40, L"Hi\x2014!", Color(200, 100, 0, 255), Rect());
    ASSERT_NE(font.mDrawFont, nullptr);
    // The pointer is kept so that the last check can tell reuse from a rebuild.
    ImageFont* built = font.mDrawFont;
    // U+2014 reads the empty entry 0x14 of page 0: queued with nothing to draw, no advance.
    std::list<Rect> rects;
    int width = 0;
    font.mDrawFont->DrawStringEx(&g, 10, 40, L"Hi\x2014!", Color::White, Rect(), &rects, &width);
    // The dash adds nothing, so the width equals that of the string without it.
    EXPECT_EQ(width, font.StringWidth(L"Hi!"));
    // There is one rectangle per character, including the empty one for the dash.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(std::next(rects.begin(), 2)->width, 0);
    const int c = 2 * font.CharWidth(L'W');
    // The first cell starts at the pen position less the margin of c/4, and its top is the
    // baseline 40 less the ascent and the margin of h/2.
    EXPECT_EQ(rects.front(), Rect(10 - c / 4, 40 - font.GetAscent() - font.GetHeight() / 2, c, 2 * font.GetHeight()));
    ASSERT_GE(screen.draws.size(), 3u);
    EXPECT_EQ(screen.draws[0].color, Color(200, 100, 0, 255));
    font.DrawString(&g, 0, 40, L"again", Color::White, Rect());
    EXPECT_EQ(font.mDrawFont, built); // built once
}

// Each thread has its own image and Graphics, so the font is the only thing they share, and both
// may find mDrawFont unset and try to build it.
TEST(SystemFont, TheFirstDrawIsSafeFromTwoThreads)
{
    SysFont font("Arial", 10, false, false, false);
    auto draw = [&font] {
        font_test::RecordingImage screen(200, 50);
        Kite::Graphics g(&screen);
        font.DrawString(&g, 0, 20, L"race", Color::White, Rect());
    };
    std::thread a(draw);
    std::thread b(draw);
    // Both joins come before mDrawFont is read and before `font`, which the lambda captures by
    // reference, goes out of scope.
    a.join();
    b.join();
    EXPECT_NE(font.mDrawFont, nullptr);
}

} // namespace
