// Widgets given no font make "Arial Unicode MS" system fonts, which are real FreeType fonts even headless.
#include <gtest/gtest.h>

#include "appframework/fonts/system_font.h"
#include "appframework/widgets/button_widget.h"
#include "appframework/widgets/dialog.h"
#include "appframework/widgets/edit_widget.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;

int height_of(const std::shared_ptr<Kite::Font>& font)
{
    EXPECT_NE(dynamic_cast<Kite::SysFont*>(font.get()), nullptr);
    return font ? font->GetHeight() : 0;
}

// Whether any pixel of the rectangle is darker than the colour's channels by more than 60 (text was drawn).
bool has_ink(stock_test::Canvas& c, Kite::Rect r, Color paper)
{
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const Color p = c.at(x, y);
            if (p.red < paper.red - 60 || p.green < paper.green - 60 || p.blue < paper.blue - 60)
                return true;
        }
    return false;
}

TEST(StockWidgetFonts, ButtonEditAndDialogDrawWithTheirFallbackFonts)
{
    stock_test::Stock s;
    Kite::ButtonWidget button(1, nullptr);
    button.mLabel = L"Press";
    button.Resize(0, 0, 100, 30);
    Kite::EditWidget edit(2, nullptr);
    edit.SetText(L"Text");
    edit.mHilitePos = -1;
    edit.Resize(0, 40, 150, 30);
    Kite::Dialog dialog(nullptr, nullptr, 3, false, L"Header", L"Some body text", L"", 1);
    dialog.Resize(0, 80, 300, 200);
    for (Kite::Widget* w :
         {static_cast<Kite::Widget*>(&button), static_cast<Kite::Widget*>(&edit), static_cast<Kite::Widget*>(&dialog)})
        s.wm.AddWidget(w);

    stock_test::Canvas screen(400, 300);
    Kite::Graphics g(&screen.image);
    s.wm.DrawWidgetsTo(&g);

    const int button_font = height_of(button.mFont);
    const int lines_font = height_of(dialog.mLinesFont);
    const int header_font = height_of(dialog.mHeaderFont);
    EXPECT_GT(button_font, 0);
    EXPECT_EQ(height_of(edit.mFont), button_font);              // both 10 points
    EXPECT_GT(lines_font, button_font);                         // 12
    EXPECT_GT(header_font, lines_font);                         // 14
    EXPECT_EQ(height_of(dialog.mYesButton->mFont), lines_font); // 12, with its own character set

    EXPECT_TRUE(has_ink(screen, Kite::Rect(2, 2, 96, 26), Color(212, 212, 212)));
    EXPECT_TRUE(has_ink(screen, Kite::Rect(4, 42, 100, 26), Color(255, 255, 255)));
    // The dialog's header lies in its upper part, over the grey fill: white text is lighter, so look for change.
    bool header_drawn = false;
    for (int x = 13; x < 287 && !header_drawn; ++x)
        for (int y = 80 + 13; y < 80 + 60 && !header_drawn; ++y)
            header_drawn = screen.at(x, y) != Color(80, 80, 80);
    EXPECT_TRUE(header_drawn);
    s.wm.RemoveAllWidgets();
}

TEST(StockWidgetFonts, EditingWithoutAFontMeasuresWithTheFallback)
{
    stock_test::Stock s;
    Kite::EditWidget edit(2, nullptr);
    edit.Resize(0, 0, 150, 30);
    edit.mMaxPixels = 1000;
    edit.KeyChar(L'a');
    EXPECT_EQ(edit.mString, L"a");
    ASSERT_NE(edit.mFont, nullptr);
    EXPECT_GT(edit.mFont->StringWidth(L"a"), 0);

    Kite::EditWidget pointing(3, nullptr);
    pointing.mString = L"abc";
    EXPECT_EQ(pointing.GetCharAt(1000, 0), 3);
    EXPECT_NE(pointing.mFont, nullptr);

    Kite::Dialog dialog(nullptr, nullptr, 3, false, L"Header", L"Body", L"", 0);
    EXPECT_GT(dialog.GetPreferredHeight(300), 48);
}

} // namespace
