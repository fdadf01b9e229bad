#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blit_support.h"
#include "tests/support/test_font.h"

using namespace blit_test;
using Kite::Graphics;

namespace {

// Every character is 10 pixels wide; ascent 12 with padding 2, descent 4, line spacing 20.
using FixedFont = test_support::TestFont;

struct Fixture {
    RecordingImage image{400, 400};
    Graphics g{&image};
    std::shared_ptr<FixedFont> font = std::make_shared<FixedFont>(10, 16, 12, 2, 4);
    Fixture()
    {
        g.SetFont(font);
        g.SetColor(Color(1, 2, 3, 200));
    }
    std::vector<test_support::DrawnText>& drawn() { return font->drawn; }
};

} // namespace

TEST(ColorCodedText, CodesSplitSegmentsAndChangeTheColour)
{
    Fixture f;
    EXPECT_EQ(f.g.DrawColorCodedText(L"a^FF0000^b", 0, 5, 0, -1), 20);
    ASSERT_EQ(f.drawn().size(), 2u);
    EXPECT_EQ(f.drawn()[0].text, L"a");
    EXPECT_EQ(f.drawn()[0].color, Color(1, 2, 3, 200));
    EXPECT_EQ(f.drawn()[1].text, L"b");
    EXPECT_EQ(f.drawn()[1].x, 10);
    EXPECT_EQ(f.drawn()[1].y, 5);
    EXPECT_EQ(f.drawn()[1].color, Color(255, 0, 0, 200)); // the alpha stays
    EXPECT_EQ(f.g.GetColor(), Color(255, 0, 0, 200));     // and the colour stays set
}

TEST(ColorCodedText, SpecialSequences)
{
    struct Case {
        const wchar_t* text;
        int width;
        std::vector<std::wstring> segments;
    };
    const Case cases[] = {
        {L"a^^b", 30, {L"a^b"}},
        {L"ab^12", 20, {L"ab"}},    // a cut-off code ends the text
        {L"^a1B2zZ^x", 10, {L"x"}}, // odd digits count as 0, any closing character
        {L"x^^", 20, {L"x^"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.g.DrawColorCodedText(c.text, 0, 0, 0, -1), c.width) << c.text;
        std::vector<std::wstring> got;
        for (const test_support::DrawnText& d : f.drawn())
            got.push_back(d.text);
        EXPECT_EQ(got, c.segments) << c.text;
    }
    Fixture f;
    f.g.DrawColorCodedText(L"^a1B2zZ^x", 0, 0, 0, -1);
    EXPECT_EQ(f.g.GetColor(), Color(0xA1, 0xB2, 0x00, 200));

    // With the flag cleared codes are text.
    Fixture plain;
    plain.g.SetWriteColoredString(false);
    EXPECT_EQ(plain.g.DrawColorCodedText(L"^FF0000^x", 0, 0, 0, -1), 90);
    ASSERT_EQ(plain.drawn().size(), 1u);
    EXPECT_EQ(plain.drawn()[0].text, L"^FF0000^x");
}

TEST(ColorCodedText, OldColourRestores)
{
    Fixture f;
    f.g.DrawColorCodedText(L"^FF0000^a^oldclr^b^oxxxxx^c", 0, 0, 0, -1);
    ASSERT_EQ(f.drawn().size(), 3u);
    EXPECT_EQ(f.drawn()[0].color, Color(255, 0, 0, 200));
    EXPECT_EQ(f.drawn()[1].color, Color(1, 2, 3, 200)); // the colour current at the start
    EXPECT_EQ(f.drawn()[2].color, Color(0, 0, 0, 200)); // an 'o' that is not "oldclr" sets black

    Fixture given;
    given.g.DrawColorCodedText(L"^FF0000^a^oldclr^b", 0, 0, 0, -1, true, 0, -1, 0x0000FF);
    ASSERT_EQ(given.drawn().size(), 2u);
    EXPECT_EQ(given.drawn()[1].color, Color(0, 0, 255, 200));
}

TEST(ColorCodedText, JustificationRangeAndMeasuring)
{
    struct Case {
        int justification;
        int x;
    };
    for (const Case c : {Case{0, 35}, Case{1, 70}, Case{-1, 0}, Case{5, 0}}) {
        Fixture f;
        EXPECT_EQ(f.g.DrawColorCodedText(L"a^00FF00^bc", 0, 0, 100, c.justification), 30);
        ASSERT_FALSE(f.drawn().empty());
        EXPECT_EQ(f.drawn()[0].x, c.x) << c.justification;
    }

    Fixture f;
    EXPECT_EQ(f.g.DrawColorCodedText(L"hello world", 0, 0, 0, -1, true, 6, 3), 30);
    EXPECT_EQ(f.drawn()[0].text, L"wor");
    EXPECT_EQ(f.g.DrawColorCodedText(L"hello", 0, 0, 0, -1, true, 3, 50), 20);
    EXPECT_EQ(f.g.DrawColorCodedText(L"hello", 0, 0, 0, -1, true, 40, 2), 0);

    // Measuring draws nothing and leaves the colour.
    Fixture m;
    EXPECT_EQ(m.g.DrawColorCodedText(L"a^FF0000^bb", 0, 0, 0, -1, false), 30);
    EXPECT_TRUE(m.drawn().empty());
    EXPECT_EQ(m.g.GetColor(), Color(1, 2, 3, 200));
}

TEST(WrappedText, BreaksAtSpacesAndInsideLongWords)
{
    Fixture f;
    int widest = -1;
    // 50 pixels hold "aaa b": the line breaks after "aaa" and the space is skipped.
    EXPECT_EQ(f.g.DrawWrappedText(Rect(5, 100, 50, 0), L"aaa bbb", -1, -1, &widest), 10 + 20 + 4);
    ASSERT_EQ(f.drawn().size(), 2u);
    EXPECT_EQ(f.drawn()[0].text, L"aaa");
    EXPECT_EQ(f.drawn()[0].x, 5);
    EXPECT_EQ(f.drawn()[0].y, 110);
    EXPECT_EQ(f.drawn()[1].text, L"bbb");
    EXPECT_EQ(f.drawn()[1].y, 130);
    // The widest line is the widest drawn line, not the running width that overflowed.
    EXPECT_EQ(widest, 30);

    Fixture word;
    int offset = 0;
    EXPECT_EQ(word.g.DrawWrappedText(Rect(0, 0, 35, 0), L"abcdefgh", 15, -1, &widest, -1, &offset), 10 + 2 * 15 + 4);
    ASSERT_EQ(word.drawn().size(), 3u);
    EXPECT_EQ(word.drawn()[0].text, L"abc");
    EXPECT_EQ(word.drawn()[1].text, L"def");
    EXPECT_EQ(word.drawn()[2].text, L"gh");
    EXPECT_EQ(word.drawn()[2].y, 10 + 30);
    EXPECT_EQ(offset, 20);
    EXPECT_EQ(widest, 30);

    // A rectangle narrower than one character still takes one per line.
    Fixture narrow;
    narrow.g.DrawWrappedText(Rect(0, 0, 3, 0), L"xyz");
    EXPECT_EQ(narrow.drawn().size(), 3u);
}

TEST(WrappedText, NewlinesJustificationAndColours)
{
    Fixture f;
    int offset = 7;
    // A trailing newline adds one more line and resets the offset.
    EXPECT_EQ(f.g.DrawWrappedText(Rect(0, 0, 200, 0), L"ab\n", -1, -1, nullptr, -1, &offset), 10 + 20 + 4);
    EXPECT_EQ(offset, 0);
    ASSERT_EQ(f.drawn().size(), 1u);
    EXPECT_EQ(f.drawn()[0].x, 7); // the first line continued the offset

    Fixture lines;
    lines.g.DrawWrappedText(Rect(0, 0, 200, 0), L"ab\n\ncd", -1, 1);
    ASSERT_EQ(lines.drawn().size(), 2u);
    EXPECT_EQ(lines.drawn()[0].x, 180); // right-aligned in 200
    EXPECT_EQ(lines.drawn()[1].text, L"cd");
    EXPECT_EQ(lines.drawn()[1].y, 10 + 40); // the empty line between takes its spacing

    // Codes have no width, colours carry from line to line, and the colour is restored at the end.
    Fixture colours;
    colours.g.SetColor(Color(255, 255, 255, 255));
    colours.g.DrawWrappedText(Rect(0, 0, 40, 0), L"^00FF00^aaa ^oldclr^bb");
    ASSERT_EQ(colours.drawn().size(), 2u);
    EXPECT_EQ(colours.drawn()[0].text, L"aaa");
    EXPECT_EQ(colours.drawn()[0].color, Color(0, 255, 0, 255));
    EXPECT_EQ(colours.drawn()[1].text, L"bb");
    EXPECT_EQ(colours.drawn()[1].color, Color(255, 255, 255, 255)); // oldclr of opaque white
    EXPECT_EQ(colours.g.GetColor(), Color(255, 255, 255, 255));
}

TEST(WrappedText, LimitAndVisibility)
{
    Fixture f;
    f.g.DrawWrappedText(Rect(0, 0, 40, 0), L"aaa bbb ccc", -1, -1, nullptr, 5);
    ASSERT_EQ(f.drawn().size(), 2u);
    EXPECT_EQ(f.drawn()[0].text, L"aaa");
    EXPECT_EQ(f.drawn()[1].text, L"b");

    // Lines broken at spaces are drawn only where their baseline can show.
    Fixture clip;
    clip.g.ClipRect(0, 35, 400, 10);
    clip.g.DrawWrappedText(Rect(0, 0, 40, 0), L"aaa bbb ccc ddd eee");
    std::vector<std::wstring> got;
    for (const test_support::DrawnText& d : clip.drawn())
        got.push_back(d.text);
    // Baselines 10, 30, 50 and 70 are tested against [35, 35 + 10 + spacing 20); the last line is always drawn.
    EXPECT_EQ(got, (std::vector<std::wstring>{L"ccc", L"eee"}));
}

TEST(WrappedText, MeasuringAndMissingFont)
{
    Fixture f;
    EXPECT_EQ(f.g.MeasureWrappedText(100, L""), 10 - 20 + 4);
    int widest = 0;
    EXPECT_EQ(f.g.MeasureWrappedText(50, L"aaa bbb ccccc", 20, &widest), 10 + 40 + 4);
    EXPECT_EQ(widest, 50);
    EXPECT_TRUE(f.image.calls.empty());
    // Codes count as codes in the measuring context, whatever this one says.
    f.g.SetWriteColoredString(false);
    EXPECT_EQ(f.g.MeasureWrappedText(1000, L"^FF0000^a", 20, &widest), 14);
    EXPECT_EQ(widest, 10);

    RecordingImage image(10, 10);
    Graphics none(&image);
    EXPECT_EQ(none.DrawColorCodedText(L"abc", 0, 0, 10, 0), 0);
    EXPECT_EQ(none.DrawWrappedText(Rect(0, 0, 10, 0), L"abc"), 0);
    EXPECT_EQ(none.MeasureWrappedText(10, L"abc"), 0);
}
