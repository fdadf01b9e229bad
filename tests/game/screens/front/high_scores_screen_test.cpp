// The high-score overlay: where each line's name, days and money are drawn and in which colour, when the out line
// is drawn, what it draws without a font or with an empty table, the line height, and how it closes.
#include <gtest/gtest.h>

#include "game/screens/front/high_scores_screen.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "tests/game/screens/front/overlay_fixture.h"

namespace {

using oxlin::brackenfold::HighScores;
using oxlin::brackenfold::HighScoresScreen;
using test_support::DrawnText;

// The same values as font_color and selected_color in lang_body(), written there as text; a change
// to one needs the same change to the other, or the colour checks fail.
const Kite::Color font_color(10, 20, 30);
const Kite::Color selected_color(200, 100, 50);

// Gives each test a table of three entries whose names, days and money are all different texts, so
// that find() can tell the drawn pieces apart by their text alone.
class HighScoresTest : public overlay_test::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        tables().add_font("root/highscores/font", recording_font);
        tables().set_text("root/highscores/@out_line", L"You");
        // Must come before the entries are added: it removes the file and forgets the loaded
        // table, so the three below are all that the table holds.
        empty_table();
        table().add({"anna", 12, 5000, false});
        table().add({"bob", 30, 900, false});
        table().add({"cara", 45, 70, false});
    }
    std::string lang_body() override
    {
        // The first line stands at (100, 50) and each further one 20 pixels lower. The offset's
        // 200 also sets the right edge of the days, 100 + 200 = 300; the money ends 100 pixels
        // further, at 400.
        return R"(<highscores first_line_pos="100; 50" offset="200; 20" out_line_pos="100; 300"
                  font_color="10; 20; 30" selected_color="200; 100; 50"/>)";
    }
    static HighScores& table()
    {
        // The name is the one make() gives to the screen, so the entries added here are those the
        // screen draws. The check on the path is an EXPECT: it reports a wrong folder but does not
        // stop the caller.
        HighScores& scores = HighScores::get("adventure");
        // Never a table outside the test's own per-user folder.
        EXPECT_NE(scores.path().find("front_test_"), std::string::npos) << scores.path();
        return scores;
    }
    // Without its file the table starts empty (there is no default table here).
    static void empty_table()
    {
        std::filesystem::remove(platform::native_path(table().path()));
        oxlin::brackenfold::testing::reset_high_scores();
    }
    // A highlight of -1 marks no line, and days of -1 mean that there is no result to show. The
    // out line needs the first without the second, so make(-1) draws only the table.
    std::shared_ptr<HighScoresScreen> make(int highlight, int days = -1, int money = 0)
    {
        HighScores::Entry player;
        player.name = "you";
        player.days = days;
        player.money = money;
        return std::make_shared<HighScoresScreen>(&app, "adventure", highlight, player);
    }
    // What the screen's own drawing writes with the table font.
    std::vector<DrawnText> drawn(HighScoresScreen& screen)
    {
        // What earlier drawing recorded goes first, so the returned list holds the texts of this
        // one on_draw() call, in the order drawn.
        recording_font->drawn.clear();
        auto picture = overlay_test::solid(800, 600, 0xFF000000u);
        Kite::Graphics g(picture.get());
        screen.on_draw(&g);
        return recording_font->drawn;
    }
    // Gives the first text that matches exactly, or null. The pointer goes into the caller's
    // vector, which has to outlive it; a temporary vector will do only for a comparison within the
    // same statement.
    static const DrawnText* find(const std::vector<DrawnText>& texts, const std::wstring& text)
    {
        for (const DrawnText& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

TEST_F(HighScoresTest, EachLineHasItsNameDaysAndMoneyColumnsAndTheHighlightedLineItsColour)
{
    auto screen = make(1);
    const auto texts = drawn(*screen);
    // Three lines of three texts each; an out line would make it twelve.
    ASSERT_EQ(texts.size(), 9u);
    for (int i = 0; i < table().size(); ++i) {
        SCOPED_TRACE(i);
        const HighScores::Entry& entry = table().at(i);
        // The text's y lies 12 pixels below the line's position: 50 + 12 = 62 for the first line,
        // then 82 and 102.
        const int baseline = 62 + 20 * i;
        const std::wstring days = std::to_wstring(entry.days);
        const std::wstring money = std::to_wstring(entry.money);
        const DrawnText* name = find(texts, std::wstring(entry.name.begin(), entry.name.end()));
        const DrawnText* d = find(texts, days);
        const DrawnText* m = find(texts, money);
        ASSERT_TRUE(name && d && m);
        EXPECT_EQ(name->x, 100);
        EXPECT_EQ(name->y, baseline);
        // Days and money are aligned to the right, at 8 pixels a character in the recording font:
        // "12" starts at 300 - 16 = 284, and "5000" at 400 - 32 = 368.
        EXPECT_EQ(d->x, 300 - 8 * static_cast<int>(days.size()));
        EXPECT_EQ(d->y, baseline);
        EXPECT_EQ(m->x, 400 - 8 * static_cast<int>(money.size()));
        const Kite::Color expected = i == 1 ? selected_color : font_color;
        for (const DrawnText* t : {name, d, m})
            EXPECT_EQ(t->color, expected);
    }
    EXPECT_EQ(find(texts, L"You"), nullptr);
}

TEST_F(HighScoresTest, TheOutLineIsDrawnOnlyForAResultThatFellOutOfTheTable)
{
    auto screen = make(-1, 57, 1234);
    const auto texts = drawn(*screen);
    const DrawnText* out = find(texts, L"You");
    const DrawnText* days = find(texts, L"57");
    const DrawnText* money = find(texts, L"1234");
    ASSERT_TRUE(out && days && money);
    EXPECT_EQ(out->x, 100);
    // The out line uses the columns of the table with its own position: 300 + 12 = 312 down, "57"
    // at 300 - 16 = 284 and "1234" at 400 - 32 = 368.
    EXPECT_EQ(out->y, 312);
    EXPECT_EQ(days->x, 284);
    EXPECT_EQ(days->y, 312);
    EXPECT_EQ(money->x, 368);
    for (const DrawnText* t : {out, days, money})
        EXPECT_EQ(t->color, selected_color);

    struct Case {
        int highlight, days;
    };
    // Each case breaks one of the two conditions: the first has no result, the second has one that
    // is already highlighted as a line of the table.
    for (const Case& c : {Case{-1, -1}, Case{2, 57}}) {
        auto other = make(c.highlight, c.days, 1234);
        EXPECT_EQ(find(drawn(*other), L"You"), nullptr) << c.highlight << " " << c.days;
    }
}

TEST_F(HighScoresTest, AnEmptyTableStillDrawsTheOutLine)
{
    empty_table();
    ASSERT_EQ(table().size(), 0);
    auto screen = make(-1, 57, 1234);
    const auto texts = drawn(*screen);
    // Only the label, the days and the money of the out line remain, the label first.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, L"You");
}

TEST_F(HighScoresTest, WithoutAFontNothingOfTheTableIsDrawn)
{
    oxlin::kite::testing::reset_skins();
    // The reset took this text away together with the font. It is set again so that the font is
    // the only thing missing when nothing is drawn.
    tables().set_text("root/highscores/@out_line", L"You");
    auto screen = make(-1, 57, 1234);
    EXPECT_EQ(screen->font(), nullptr);
    EXPECT_TRUE(drawn(*screen).empty());
}

TEST_F(HighScoresTest, OkEscapeAndEnterClose)
{
    for (int how = 0; how < 3; ++how) {
        auto screen = make(-1);
        screens().push_overlay(screen);
        pass();
        // Without this check the last one could pass for a screen that never opened.
        ASSERT_EQ(screens().top(), screen);
        if (how == 0)
            screen->ok_button().set_pressed(true);
        else if (how == 1)
            screen->on_escape();
        else
            screen->on_enter();
        pass();
        EXPECT_NE(screens().top(), screen) << how;
    }
}

TEST_F(HighScoresTest, BackgroundSizesTheScreenAndScreenshots)
{
    write_png("data/highscores/highscores_background.png", 600, 450, 0xFF3A5A3Au);
    struct Case {
        const char* name;
        int highlight, days;
    };
    for (const Case& c : {Case{"highscores_highlighted", 1, -1}, Case{"highscores_out_line", -1, 57}}) {
        auto screen = make(c.highlight, c.days, 1234);
        // The picture's size differs from the 800 x 600 used elsewhere, so the dimensions below
        // can only have come from the background.
        ASSERT_NE(screen->control().background_image(), nullptr);
        EXPECT_EQ(screen->control().dimensions().width, 600);
        EXPECT_EQ(screen->control().dimensions().height, 450);
        screens().push_overlay(screen);
        steps(10); // the fade in over
        screenshot(c.name);
        // Clears the screens, so that the next case's picture does not show this one beneath it.
        system().reset();
    }
}

class HighScoresDefaultOffsetTest : public HighScoresTest {
protected:
    // Leaves out the offset, which then counts as zero both ways: the lines do not move down and
    // the days end at x = 100.
    std::string lang_body() override { return R"(<highscores first_line_pos="100; 50"/>)"; }
};

TEST_F(HighScoresDefaultOffsetTest, EveryLineIsDrawnOnTheFirst)
{
    auto screen = make(-1);
    const auto texts = drawn(*screen);
    ASSERT_EQ(texts.size(), 9u);
    for (const DrawnText& t : texts)
        EXPECT_EQ(t.y, 62) << std::string(t.text.begin(), t.text.end());
    // Days and money end at the line's left edge and 100 pixels right of it.
    EXPECT_EQ(find(texts, L"12")->x, 100 - 16);
    // The money's edge is still 100 pixels right of that of the days: 100 + 0 + 100 = 200, less 32
    // for the four digits.
    EXPECT_EQ(find(texts, L"5000")->x, 200 - 32);
}

} // namespace
