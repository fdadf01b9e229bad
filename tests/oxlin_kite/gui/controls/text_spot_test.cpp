/*
 * Checks how a text spot breaks a string into lines, measures and places them, and draws them in
 * full or partly revealed. A test font of fixed character size records each draw call, so the
 * expected positions can be worked out by hand. Most settings are made on the spot first and the
 * resulting lines are then read back, either directly or from the font's record. The tests also
 * cover replaced escapes, repeated text and a spot without a font.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "appframework/image/graphics.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::kite::TextSpot;
using oxlin::math::Dimensions2;
using oxlin::math::Vector2;
using test_support::TestFont;

std::vector<std::wstring> lines_of(TextSpot& spot)
{
    std::vector<std::wstring> lines;
    for (int i = 0; i < spot.line_count(); ++i)
        lines.push_back(spot.line(i));
    return lines;
}

class TextSpots : public ::testing::Test {
protected:
    std::shared_ptr<TestFont> font = std::make_shared<TestFont>(); // 8 wide, 16 high, ascent 12
    TextSpot spot;
    void SetUp() override { spot.set_font(font); }
};

TEST_F(TextSpots, Layout)
{
    struct Case {
        const char* what;
        const wchar_t* text;
        int width;
        bool break_words;
        std::vector<std::wstring> lines;
    };
    // Characters are 8 wide. A width of 60 holds seven, exactly "aaa bbb"; a width of 30 holds
    // three, so the long word splits into 3, 3 and 2. At width 5 not even one fits: the first line
    // stays empty and each character then gets its own line, so the layout still comes to an end.
    const Case cases[] = {
        {"wrap at a space, dropped", L"aaa bbb ccc", 60, true, {L"aaa bbb", L"ccc"}},
        {"trailing spaces stay", L"ab cd  ", 100, true, {L"ab cd  "}},
        {"a long word broken", L"abcdefgh", 30, true, {L"abc", L"def", L"gh"}},
        {"a long word kept", L"abcdefgh", 30, false, {L"abcdefgh"}},
        {"trailing line feed", L"ab\n", 100, true, {L"ab"}},
        {"double line feed", L"a\n\nb", 100, true, {L"a", L"", L"b"}},
        {"narrower than a character", L"ab", 5, true, {L"", L"a", L"b"}},
    };
    for (const Case& c : cases) {
        TextSpot s;
        s.set_font(font);
        s.set_break_words(c.break_words);
        s.set_dimensions(Dimensions2<int>(c.width, 100));
        s.set_text(c.text);
        EXPECT_EQ(lines_of(s), c.lines) << c.what;
    }
}

TEST_F(TextSpots, ParagraphsAndExtent)
{
    // The first number indents the first line of each paragraph, the second adds space above each
    // paragraph after the first.
    spot.set_paragraph_offset(4, 3);
    spot.set_dimensions(Dimensions2<int>(70, 100));
    spot.set_text(L"aaaa bbbb\ncc");
    // Nine characters need 72 pixels plus the indent of 4, more than the 70 available, so the
    // first paragraph wraps.
    EXPECT_EQ(lines_of(spot), (std::vector<std::wstring>{L"aaaa", L"bbbb", L"cc"}));
    EXPECT_EQ(spot.line_offset(0), Vector2<int>(4, 0));
    EXPECT_EQ(spot.line_offset(1), Vector2<int>(0, 0)); // a continuation
    EXPECT_EQ(spot.line_offset(2), Vector2<int>(4, 3)); // a new paragraph
    // Index 3 is one past the last line: an offset out of range is zero, and a line out of range
    // is empty.
    EXPECT_EQ(spot.line_offset(3), Vector2<int>(0, 0));
    EXPECT_EQ(spot.line(7), L"");
    // The widest line is the indented first one, 4 + 4 * 8 = 36. The paragraph gap counts once in
    // the height, 48 + 3.
    EXPECT_EQ(spot.text_extent(), Dimensions2<int>(36, 16 * 3 + 3));

    // Fitting makes the spot as large as its text; the layout it forces gives the same lines.
    TextSpot wrapped;
    wrapped.set_font(font);
    wrapped.set_dimensions(Dimensions2<int>(60, 100));
    wrapped.set_text(L"aaa bbb ccc");
    // The text wraps at 60 first, and the spot then shrinks to the longest line, 7 * 8 = 56, and
    // two lines of 16.
    wrapped.fit_dimensions_to_text();
    EXPECT_EQ(wrapped.dimensions(), Dimensions2<int>(56, 32));
    EXPECT_EQ(lines_of(wrapped), (std::vector<std::wstring>{L"aaa bbb", L"ccc"}));
}

TEST_F(TextSpots, EscapesAndRepeatedText)
{
    int changes = 0;
    spot.set_callback([&changes] { ++changes; });
    spot.set_dimensions(Dimensions2<int>(500, 100));
    spot.set_text(L"a\\nb &quot;c&quot;\\td");
    EXPECT_EQ(spot.text(), L"a\nb \"c\"    d");
    EXPECT_EQ(lines_of(spot), (std::vector<std::wstring>{L"a", L"b \"c\"    d"}));
    // Each quote entity counts as six characters and each backslash escape as two, 21 in all,
    // while the replaced text has only 12. The count may therefore exceed the text's length.
    EXPECT_EQ(spot.shown_chars(), 21); // counted before the replacement
    EXPECT_EQ(changes, 1);

    // The same text with escapes is set again; without them it is not.
    spot.set_shown_chars(1);
    spot.set_text(L"a\\nb &quot;c&quot;\\td");
    // The spot keeps the replaced text, so the raw string differs from it each time and is set
    // again, which also resets the reveal. Changing the shown count alone does not run the
    // callback.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(spot.shown_chars(), 21);
    spot.set_text(L"plain");
    spot.set_shown_chars(2);
    spot.set_text(L"plain");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(spot.shown_chars(), 2);
}

TEST_F(TextSpots, Alignment)
{
    struct Case {
        const char* what;
        int align, hor, ver;
        int x0, x1, baseline0;
    };
    // Lines of 16 and 32 pixels in a 100 x 100 spot; the block is 32 x 32.
    const Case cases[] = {
        {"left", 0, 0, 0, 0, 0, 12},
        {"centred lines ignore the block's placement", 1, 2, 0, 42, 34, 12},
        {"right lines", 2, 0, 0, 84, 68, 12},
        {"centred block", 0, 1, 1, 34, 34, 46},
        {"block at the right and bottom", 0, 2, 2, 68, 68, 80},
    };
    // Align places each line in the spot: centred, 16 pixels start at (100 - 16) / 2 = 42 and 32
    // pixels at 34. With align 0 the whole 32-pixel block is placed instead, centred at 34 or at
    // the far end at 68. The first baseline adds the ascent of 12 to the block's top, so 46 or 80.
    for (const Case& c : cases) {
        TextSpot s;
        s.set_font(font);
        s.set_dimensions(Dimensions2<int>(100, 100));
        s.set_text(L"ab\ncdef");
        s.set_align(c.align);
        s.set_rect_alignment_hor(c.hor);
        s.set_rect_alignment_ver(c.ver);
        // All cases share the fixture's font, so its record is emptied before each draw.
        font->drawn.clear();
        Kite::Graphics g;
        s.draw(&g);
        ASSERT_EQ(font->drawn.size(), 2u) << c.what;
        EXPECT_EQ(font->drawn[0].x, c.x0) << c.what;
        EXPECT_EQ(font->drawn[1].x, c.x1) << c.what;
        EXPECT_EQ(font->drawn[0].y, c.baseline0) << c.what;
        EXPECT_EQ(font->drawn[1].y, c.baseline0 + 16) << c.what;
    }
}

TEST_F(TextSpots, Reveal)
{
    spot.set_dimensions(Dimensions2<int>(200, 100));
    spot.set_position(oxlin::math::Point2<int>(5, 0));
    spot.set_text(L"Hello\nworld");
    spot.set_shown_chars(3);
    // The two characters after the first three are drawn separately at half opacity. They start at
    // 5 + 3 * 8 = 29, and their alpha is 255 * 0.5 cut down to 127. The second line is not
    // reached, so it causes no draw call.
    spot.set_appearing_chars(2, 0.5f);
    Kite::Graphics g;
    spot.draw(&g);
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0].text, L"Hel");
    EXPECT_EQ(font->drawn[0].x, 5);
    EXPECT_EQ(font->drawn[0].color.alpha, 255);
    EXPECT_EQ(font->drawn[1].text, L"lo");
    EXPECT_EQ(font->drawn[1].x, 29);
    EXPECT_EQ(font->drawn[1].color.alpha, 127);
}

TEST_F(TextSpots, NoFont)
{
    TextSpot bare;
    bare.set_dimensions(Dimensions2<int>(100, 100));
    bare.set_text(L"text");
    // Without a font nothing can be measured, so the spot reports no lines and a zero extent even
    // though it has text.
    EXPECT_EQ(bare.text_extent(), Dimensions2<int>(0, 0));
    EXPECT_EQ(bare.line_count(), 0);
    Kite::Graphics g;
    bare.draw(&g); // nothing to draw with
    EXPECT_TRUE(font->drawn.empty());
}

} // namespace
