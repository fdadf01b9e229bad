/*
 * Tests the one-line EditWidget by sending keys, characters and mouse input through the widget
 * manager and then reading its text, caret, anchor and scroll position. EditFixture gives it focus
 * and a font of fixed width, so mouse points and scrolling can be worked out in steps of 8 pixels.
 * The listener can refuse keys, characters or whole texts, and the clipboard is the testing one of
 * the platform layer. The larger part of the editing rules is in one table of scripts; the later
 * tests cover what the table cannot express.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "appframework/widgets/edit_widget.h"
#include "platform/core/encoding.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;
using platform::windows::testing::clipboard_text;
using platform::windows::testing::set_clipboard_text;
using stock_test::Stock;

// Records which keys the widget asks about and which texts are entered, and can refuse input at
// three levels: a key, a single character, or the text an edit would leave. As set up here it lets
// normal typing through.
struct Listener : Kite::EditListener {
    std::vector<int> keys_asked;
    std::vector<std::wstring> entered;
    bool allow_keys = true;
    wchar_t refused_char = 0;
    // Zero switches the text check off. Otherwise any text that contains this character is
    // refused, wherever in the text it stands.
    wchar_t refused_in_text = 0;

    void TextEntered(int, const std::wstring& text) override { entered.push_back(text); }
    bool AllowKey(int, int key) override
    {
        keys_asked.push_back(key);
        return allow_keys;
    }
    bool AllowChar(int, wchar_t ch) override { return ch != refused_char; }
    bool AllowText(int, const std::wstring& text) override
    {
        return refused_in_text == 0 || text.find(refused_in_text) == std::wstring::npos;
    }
};

// The listener is declared before the widget because the widget is given its address.
struct EditFixture : Stock {
    Listener listener;
    Kite::EditWidget edit{4, &listener};

    EditFixture()
    {
        edit.SetFont(stock_test::test_font());
        edit.Resize(10, 10, 200, 24);
        wm.AddWidget(&edit);
        // Key and character events go to the focused widget, so without this the scripts would
        // have no effect.
        wm.SetFocus(&edit);
    }

    void key(int code, int modifier = 0)
    {
        // The modifier goes down before the key and up after it, so that the widget sees it held
        // while it handles the key.
        if (modifier)
            wm.KeyDown(modifier);
        wm.KeyDown(code);
        wm.KeyUp(code);
        if (modifier)
            wm.KeyUp(modifier);
    }

    // Steps: "type:<UTF-8 text>", a key name (Left, Right, Home, End, BS, Del, Return) with an optional "S+" (Shift)
    // or "C+" (Ctrl) in front, or "^C", "^X", "^V", "^Z" as the keyboard sends them (the letter's key, then its
    // control character, with Ctrl held).
    void run(const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps) {
            if (step.rfind("type:", 0) == 0) {
                // Typed text is sent as characters alone, without key events, after decoding from
                // UTF-8.
                for (wchar_t ch : platform::utf8_to_wide(step.substr(5)))
                    wm.KeyChar(ch);
                continue;
            }
            if (step.size() == 2 && step[0] == '^') {
                wm.KeyDown(17);
                wm.KeyDown(step[1]);
                // Turns the letter into its control character: C is 3, V is 22, X is 24 and Z is
                // 26.
                wm.KeyChar(static_cast<wchar_t>(step[1] - 'A' + 1));
                wm.KeyUp(step[1]);
                wm.KeyUp(17);
                continue;
            }
            int modifier = 0;
            std::string name = step;
            if (name.rfind("S+", 0) == 0 || name.rfind("C+", 0) == 0) {
                // 16 and 17 are the Windows key codes of Shift and Ctrl, and the numbers in the
                // table below are codes of the same set.
                modifier = name[0] == 'S' ? 16 : 17;
                name = name.substr(2);
            }
            const int code = name == "Left"     ? 37
                             : name == "Right"  ? 39
                             : name == "Home"   ? 36
                             : name == "End"    ? 35
                             : name == "BS"     ? 8
                             : name == "Del"    ? 46
                             : name == "Return" ? 13
                                                : -1;
            // A misspelt step name gives -1 and fails here. The assertion leaves run at once, but
            // the calling test goes on to its own checks.
            ASSERT_NE(code, -1) << step;
            key(code, modifier);
            if (code == 8)
                wm.KeyChar(8); // the character Backspace also sends, which the widget leaves alone
        }
    }
};

// One row of the table: the state to start from, the steps, and the state they must leave. An
// anchor of -1 means no selection; otherwise the selection runs between anchor and caret, in
// either direction. The rows name their members, and C++ wants such initialisers in declaration
// order, so a new member has to be placed where the rows can keep to it.
struct Script {
    const char* name;
    std::wstring text;
    int caret;
    int anchor;
    std::vector<std::string> steps;
    std::wstring want_text;
    int want_caret;
    int want_anchor;
    std::string clipboard_before = {};
    // Left empty, the clipboard is not checked after the script. An empty string would instead
    // demand an empty clipboard.
    std::optional<std::string> clipboard_after = {};
    // The limits of -1 mean no limit, and a password character of 0 shows the text as it is.
    int max_chars = -1;
    int max_pixels = -1;
    wchar_t password = 0;
};

// Long on purpose: one table of key and character scripts, each a few lines (the keys, then the text, cursor and
// selection they leave), run by the one loop at its end.
TEST(EditWidget, KeyAndCharacterScripts)
{
    // Undo works in groups: in the second row, Left between the letters closes the group, so "axb"
    // goes back to "ab" with the caret at 1 and not to empty text. Ctrl+Right lands on the start
    // of the next word, so six Cyrillic letters and a space give 7. A limit of 20 pixels fits two
    // characters of 8, since a third would need 24.
    const Script scripts[] = {
        {.name = "typing undoes in one step",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"type:abc", "^Z"},
         .want_text = L"",
         .want_caret = 0,
         .want_anchor = -1},
        {.name = "typing after moving is a new step",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"type:ab", "Left", "type:x", "^Z"},
         .want_text = L"ab",
         .want_caret = 1,
         .want_anchor = -1},
        {.name = "deleting next to the typing joins its step",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"type:abc", "BS", "^Z"},
         .want_text = L"",
         .want_caret = 0,
         .want_anchor = -1},
        {.name = "paste keeps to max characters",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"^V"},
         .want_text = L"abcde",
         .want_caret = 5,
         .want_anchor = -1,
         .clipboard_before = "abcdefgh",
         .max_chars = 5},
        {.name = "paste takes the first line",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"^V"},
         .want_text = L"one",
         .want_caret = 3,
         .want_anchor = -1,
         .clipboard_before = "one\r\ntwo"},
        {.name = "paste replaces the selection",
         .text = L"abcdefg",
         .caret = 5,
         .anchor = 2,
         .steps = {"^V"},
         .want_text = L"abXYfg",
         .want_caret = 4,
         .want_anchor = -1,
         .clipboard_before = "XY"},
        {.name = "copy keeps the selection",
         .text = L"abcdefg",
         .caret = 5,
         .anchor = 2,
         .steps = {"^C"},
         .want_text = L"abcdefg",
         .want_caret = 5,
         .want_anchor = 2,
         .clipboard_after = "cde"},
        {.name = "cut leaves the caret at the lower end",
         .text = L"abcdefg",
         .caret = 5,
         .anchor = 2,
         .steps = {"^X"},
         .want_text = L"abfg",
         .want_caret = 2,
         .want_anchor = -1,
         .clipboard_after = "cde"},
        {.name = "copy without a selection changes nothing",
         .text = L"abc",
         .caret = 1,
         .anchor = -1,
         .steps = {"^C"},
         .want_text = L"abc",
         .want_caret = 1,
         .want_anchor = -1,
         .clipboard_before = "old",
         .clipboard_after = "old"},
        {.name = "a password copies its mask",
         .text = L"abc",
         .caret = 3,
         .anchor = 0,
         .steps = {"^C"},
         .want_text = L"abc",
         .want_caret = 3,
         .want_anchor = 0,
         .clipboard_after = "***",
         .password = L'*'},
        {.name = "backspace at the start",
         .text = L"abc",
         .caret = 0,
         .anchor = -1,
         .steps = {"BS"},
         .want_text = L"abc",
         .want_caret = 0,
         .want_anchor = -1},
        {.name = "backspace deletes the selection",
         .text = L"abcdefg",
         .caret = 5,
         .anchor = 2,
         .steps = {"BS"},
         .want_text = L"abfg",
         .want_caret = 2,
         .want_anchor = -1},
        {.name = "delete at the caret",
         .text = L"abc",
         .caret = 1,
         .anchor = -1,
         .steps = {"Del"},
         .want_text = L"ac",
         .want_caret = 1,
         .want_anchor = -1},
        {.name = "typing replaces the selection",
         .text = L"abcdefg",
         .caret = 5,
         .anchor = 2,
         .steps = {"type:x"},
         .want_text = L"abxfg",
         .want_caret = 3,
         .want_anchor = -1},
        {.name = "shift right twice selects two",
         .text = L"abcdef",
         .caret = 1,
         .anchor = -1,
         .steps = {"S+Right", "S+Right"},
         .want_text = L"abcdef",
         .want_caret = 3,
         .want_anchor = 1},
        {.name = "then left goes to the lower end",
         .text = L"abcdef",
         .caret = 1,
         .anchor = -1,
         .steps = {"S+Right", "S+Right", "Left"},
         .want_text = L"abcdef",
         .want_caret = 1,
         .want_anchor = -1},
        {.name = "right goes to the higher end",
         .text = L"abcdefg",
         .caret = 2,
         .anchor = 5,
         .steps = {"Right"},
         .want_text = L"abcdefg",
         .want_caret = 5,
         .want_anchor = -1},
        {.name = "shift home selects to the start",
         .text = L"abc",
         .caret = 3,
         .anchor = -1,
         .steps = {"S+Home"},
         .want_text = L"abc",
         .want_caret = 0,
         .want_anchor = 3},
        {.name = "end",
         .text = L"abc",
         .caret = 1,
         .anchor = -1,
         .steps = {"End"},
         .want_text = L"abc",
         .want_caret = 3,
         .want_anchor = -1},
        {.name = "ctrl left by words",
         .text = L"foo bar",
         .caret = 7,
         .anchor = -1,
         .steps = {"C+Left"},
         .want_text = L"foo bar",
         .want_caret = 4,
         .want_anchor = -1},
        {.name = "ctrl left twice",
         .text = L"foo bar",
         .caret = 7,
         .anchor = -1,
         .steps = {"C+Left", "C+Left"},
         .want_text = L"foo bar",
         .want_caret = 0,
         .want_anchor = -1},
        {.name = "ctrl right to the next word",
         .text = L"foo bar",
         .caret = 0,
         .anchor = -1,
         .steps = {"C+Right"},
         .want_text = L"foo bar",
         .want_caret = 4,
         .want_anchor = -1},
        {.name = "a Cyrillic word is one word",
         .text = L"foo \u041f\u0440\u0438\u0432\u0435\u0442",
         .caret = 10,
         .anchor = -1,
         .steps = {"C+Left"},
         .want_text = L"foo \u041f\u0440\u0438\u0432\u0435\u0442",
         .want_caret = 4,
         .want_anchor = -1},
        {.name = "ctrl right over a Cyrillic word",
         .text = L"\u041f\u0440\u0438\u0432\u0435\u0442 bar",
         .caret = 0,
         .anchor = -1,
         .steps = {"C+Right"},
         .want_text = L"\u041f\u0440\u0438\u0432\u0435\u0442 bar",
         .want_caret = 7,
         .want_anchor = -1},
        {.name = "max pixels cuts the end",
         .text = L"",
         .caret = 0,
         .anchor = -1,
         .steps = {"type:abcdef"},
         .want_text = L"ab",
         .want_caret = 2,
         .want_anchor = -1,
         .max_pixels = 20},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        // A new fixture for each script, so that neither undo history nor held keys carry over.
        EditFixture f;
        // The limits are in place before SetText, so the starting text is set under the same rules
        // as the steps.
        f.edit.mMaxChars = s.max_chars;
        f.edit.mMaxPixels = s.max_pixels;
        f.edit.mPasswordChar = s.password;
        f.edit.SetText(s.text);
        // SetText moves the caret to the end and selects everything, so the script's own caret and
        // anchor have to be set after it.
        f.edit.mCursorPos = s.caret;
        f.edit.mHilitePos = s.anchor;
        // Written for every script, even with the empty default, so that text copied by an earlier
        // script cannot reach a later one.
        set_clipboard_text(s.clipboard_before);
        f.run(s.steps);
        EXPECT_EQ(f.edit.mString, s.want_text);
        EXPECT_EQ(f.edit.mCursorPos, s.want_caret);
        EXPECT_EQ(f.edit.mHilitePos, s.want_anchor);
        if (s.clipboard_after) {
            EXPECT_EQ(clipboard_text(), *s.clipboard_after);
        }
    }
}

TEST(EditWidget, LetterKeysAreLeftToTheirCharacters)
{
    EditFixture f;
    for (int k = 'A'; k <= 'Y'; ++k)
        f.wm.KeyDown(k);
    // Keys A to Y are passed over without asking the listener; their text arrives as characters.
    EXPECT_TRUE(f.listener.keys_asked.empty());
    // Z is the exception among the letters and is asked about like an arrow key. It is the key of
    // the undo step.
    f.wm.KeyDown('Z');
    f.wm.KeyDown(37);
    EXPECT_EQ(f.listener.keys_asked, (std::vector<int>{'Z', 37}));

    f.edit.SetText(L"abc");
    f.listener.allow_keys = false;
    f.run({"Home"});
    // SetText left the caret at 3, and the refused Home key must not move it.
    EXPECT_EQ(f.edit.mCursorPos, 3);
    f.listener.allow_keys = true;
    f.run({"Return"});
    // Return hands the current text to the listener.
    EXPECT_EQ(f.listener.entered, (std::vector<std::wstring>{L"abc"}));
}

TEST(EditWidget, VetoesRestoreTheEditAndRefuseCharacters)
{
    EditFixture f;
    f.edit.SetText(L"abcdefg");
    f.edit.mCursorPos = 5;
    f.edit.mHilitePos = 2;
    // Typing x over the selection would give "abxfg", which the listener refuses as a whole. The
    // widget has to put back the text, the caret and the anchor, not just the text.
    f.listener.refused_in_text = L'x';
    f.run({"type:x"});
    EXPECT_EQ(f.edit.mString, L"abcdefg");
    EXPECT_EQ(f.edit.mCursorPos, 5);
    EXPECT_EQ(f.edit.mHilitePos, 2);

    // A refused character is not typed and the selection stays.
    f.listener.refused_char = L'q';
    f.run({"type:q"});
    EXPECT_EQ(f.edit.mString, L"abcdefg");
    EXPECT_EQ(f.edit.mHilitePos, 2);
    // A paste asks about its characters one by one: q is dropped and the rest goes in.
    set_clipboard_text("aqb");
    // Clears the selection so that the paste inserts at the caret, position 5: "abcde" + "ab" +
    // "fg".
    f.edit.mHilitePos = -1;
    f.run({"^V"});
    EXPECT_EQ(f.edit.mString, L"abcdeabfg");
}

TEST(EditWidget, SetTextSelectsAllOfIt)
{
    EditFixture f;
    f.edit.SetText(L"hello");
    EXPECT_EQ(f.edit.mCursorPos, 5);
    // The anchor at 0 and the caret at the end make the whole text a selection, so the next typed
    // character replaces it.
    EXPECT_EQ(f.edit.mHilitePos, 0);
    f.run({"type:x"});
    EXPECT_EQ(f.edit.mString, L"x");
}

TEST(EditWidget, ClipboardIsUtf8AndKeepsSixteenBitCharacters)
{
    EditFixture f;
    // Twelve bytes of UTF-8 for six letters; a paste that took bytes for characters would give
    // twelve.
    set_clipboard_text("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"); // Привет
    f.run({"^V"});
    EXPECT_EQ(f.edit.mString, L"\u041f\u0440\u0438\u0432\u0435\u0442");
    f.edit.SetText(L"");
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one. The character in the middle does not fit in 16 bits and is left out of the pasted text.
    set_clipboard_text("a\xF0\x9F\x98\x80"
                       "b"); // a U+1F600 b
    f.run({"^V"});
    EXPECT_EQ(f.edit.mString, L"ab");
    // Copying hands over UTF-8.
    f.edit.SetText(L"\u0434\u0430");
    f.run({"^C"});
    EXPECT_EQ(clipboard_text(), "\xD0\xB4\xD0\xB0");
}

TEST(EditWidget, CharAtSwitchesFiveAfterTheMidpoint)
{
    EditFixture f;
    f.edit.SetText(L"abc");
    // With characters 8 wide, the midpoints are at 4, 12 and 20, and the position changes 5 pixels
    // later, at 9, 17 and 25. The pairs test both sides of each change. A point far to the right
    // gives the text's length, 3.
    const std::pair<int, int> cases[] = {{0, 0}, {8, 0}, {9, 1}, {16, 1}, {17, 2}, {24, 2}, {25, 3}, {300, 3}};
    for (auto [x, want] : cases)
        EXPECT_EQ(f.edit.GetCharAt(x, 0), want) << "x " << x;
}

TEST(EditWidget, MouseSelectsByDragAndWordByDoubleClick)
{
    EditFixture f;
    f.edit.SetText(L"foo \u041f\u0440\u0438\u0432\u0435\u0442 bar");
    // The widget starts at x 10, so the second number in these sums is the point inside it. The
    // press at 0 sets the anchor, and 30 lies between the changes at 25 and 33, which puts the
    // caret at 3.
    f.press(10 + 0, 20);
    f.wm.MouseMove(10 + 30, 20);
    f.wm.MouseUp(10 + 30, 20, 1);
    EXPECT_EQ(f.edit.mHilitePos, 0);
    EXPECT_EQ(f.edit.mCursorPos, 3);

    // x 50 lies on the third letter of the Cyrillic word: the word from 4 to 10 is selected and stays so.
    f.wm.MouseDown(10 + 50, 20, 2);
    EXPECT_EQ(f.edit.mHilitePos, 4);
    EXPECT_EQ(f.edit.mCursorPos, 10);
    // The release after a double click must not be taken for the end of a drag, which would move
    // the caret to the mouse and cut the word selection short.
    f.wm.MouseUp(10 + 50, 20, 1);
    EXPECT_EQ(f.edit.mHilitePos, 4);
    EXPECT_EQ(f.edit.mCursorPos, 10);
    EXPECT_FALSE(f.edit.mHadDoubleClick);

    // A plain click leaves no selection; the text cursor shows over the widget.
    f.click(10 + 9, 20);
    // Point 9 is the first that counts as position 1. Pressing and letting go at the same place
    // leaves no anchor.
    EXPECT_EQ(f.edit.mHilitePos, -1);
    EXPECT_EQ(f.edit.mCursorPos, 1);
    EXPECT_EQ(f.app.CurrentCursor(), 3);
    // Leaving the widget gives the normal cursor back.
    f.wm.MouseMove(300, 200);
    EXPECT_EQ(f.app.CurrentCursor(), 0);
}

TEST(EditWidget, ScrollingKeepsTheCaretInView)
{
    EditFixture f;
    f.edit.Resize(10, 10, 40, 24); // 32 pixels of text: four characters
    f.run({"type:abcdefghij"});
    const int left = f.edit.mLeftPos;
    // After typing ten characters the caret is at 10. Fewer than four characters may lie between
    // the left position and the caret, and the next check wants at least one, so the left position
    // is 7, 8 or 9.
    EXPECT_LT((10 - left) * 8, 32);
    EXPECT_LE(left, 9);
    // Moving the caret to the start must scroll all the way back.
    f.run({"Home"});
    EXPECT_EQ(f.edit.mLeftPos, 0);

    // One character wider than the box: scrolling stops instead of looping for ever.
    f.edit.SetFont(stock_test::test_font(40));
    f.edit.SetText(L"");
    f.run({"type:abc", "End"});
    EXPECT_EQ(f.edit.mString, L"abc");
    // The caret at 3 can never fit behind a 40 pixel character in a 32 pixel box. Scrolling ends
    // with the last character at the left edge.
    EXPECT_EQ(f.edit.mLeftPos, 2);
}

TEST(EditWidget, CaretBlinksEvery41UpdatesAndTheSystemCaretStaysIdle)
{
    EditFixture f;
    EXPECT_TRUE(f.edit.mShowingCursor);
    // The caret still shows after 40 updates; the 41st turns it off and 41 more bring it back.
    f.updates(40);
    EXPECT_TRUE(f.edit.mShowingCursor);
    f.updates(1);
    EXPECT_FALSE(f.edit.mShowingCursor);
    f.updates(41);
    EXPECT_TRUE(f.edit.mShowingCursor);

    f.app.mIsTabletPC = true;
    f.wm.SetFocus(nullptr);
    // Losing the focus hides the caret at once, without waiting for the blink count.
    EXPECT_FALSE(f.edit.mShowingCursor);
    f.wm.SetFocus(&f.edit);
    f.updates(3);
    EXPECT_TRUE(f.edit.mHasFocus);
}

TEST(EditWidget, DrawsTextCaretSelectionAndOutline)
{
    EditFixture f;
    auto font = stock_test::test_font(8, 16, 12);
    f.edit.SetFont(font);
    f.edit.Resize(0, 0, 100, 24);
    f.edit.SetText(L"abc");
    // Set after SetText, which would otherwise leave everything selected and draw a wide bar
    // instead of a caret.
    f.edit.mCursorPos = 1;
    f.edit.mHilitePos = -1;
    const Color black(0, 0, 0), white(255, 255, 255);

    stock_test::Canvas caret(100, 24);
    Kite::Graphics g(&caret.image);
    f.edit.Draw(&g);
    EXPECT_COLOR(caret.at(0, 0), black);
    EXPECT_COLOR(caret.at(1, 1), white);
    // A two-pixel bar after the first character (8 pixels from x 4), over the font's height from y 4.
    EXPECT_COLOR(caret.at(12, 4), black);
    EXPECT_COLOR(caret.at(13, 19), black);
    EXPECT_COLOR(caret.at(14, 10), white);
    EXPECT_COLOR(caret.at(12, 3), white);
    // The text is drawn twice, first in black and then in white for the part under the bar, so
    // that characters stay readable on the black caret or selection.
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0].x, 4);
    // The text box is centred: (24 - 16) / 2 = 4 for its top, and the ascent of 12 puts the
    // baseline at 16.
    EXPECT_EQ(font->drawn[0].y, 16);
    EXPECT_EQ(font->drawn[0].color, black);
    EXPECT_EQ(font->drawn[1].color, white);

    // The off phase shows no bar; a selection is a bar from anchor to caret.
    f.edit.mShowingCursor = false;
    stock_test::Canvas off(100, 24);
    Kite::Graphics go(&off.image);
    f.edit.Draw(&go);
    EXPECT_COLOR(off.at(12, 10), white);
    // Switched on again so that the missing bar in the off phase does not affect the selection
    // drawn next.
    f.edit.mShowingCursor = true;
    // The anchor at 3 lies after the caret at 1, so the selection runs backwards. The bar covers x
    // 4 + 8 = 12 up to, but not including, 4 + 24 = 28.
    f.edit.mHilitePos = 3;
    stock_test::Canvas selected(100, 24);
    Kite::Graphics gs(&selected.image);
    f.edit.Draw(&gs);
    EXPECT_COLOR(selected.at(12, 10), black);
    EXPECT_COLOR(selected.at(27, 10), black);
    EXPECT_COLOR(selected.at(28, 10), white);
}

} // namespace
