/*
 * Checks the list widget's line storage, sorting, pointer tracking, scrolling, page size and
 * drawing against exact values. ListHeard turns callbacks into strings in one vector, so a test
 * can compare both the content and the order of notices. Chain joins two lists as columns of one
 * table, and the tests act on one column and then look at the other, since rows, row colours,
 * selection, highlight and scroll position are kept in step. One test sends its input through the
 * window manager; the others call the widgets directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/widgets/list_widget.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;
using Kite::ListWidget;
using ListLines = std::vector<std::wstring>;
using stock_test::Stock;

struct ListHeard : Kite::ListListener {
    std::vector<std::string> calls;
    void ListClicked(int id, int index, int clicks) override
    {
        calls.push_back("clicked " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(clicks));
    }
    void ListClosed(int id) override { calls.push_back("closed " + std::to_string(id)); }
    void ListHiliteChanged(int id, int old_index, int new_index) override
    {
        calls.push_back("hilite " + std::to_string(id) + " " + std::to_string(old_index) + " " +
                        std::to_string(new_index));
    }
};

// Two columns: left is the first list of the chain, right its child.
struct Chain {
    // Declared before the lists because they are given its address: members are destroyed in
    // reverse order, so the listener outlives both.
    ListHeard heard;
    ListWidget left{1, stock_test::test_font(8, 20, 15), &heard};
    ListWidget right{2, stock_test::test_font(8, 20, 15), &heard};

    Chain()
    {
        left.mChildList = &right;
        right.mParentList = &left;
    }
};

TEST(ListWidget, AlphabeticalInsertAndChainedColumns)
{
    ListWidget list(1, stock_test::test_font(), nullptr);
    EXPECT_EQ(list.AddLine(L"b", true), 0);
    EXPECT_EQ(list.AddLine(L"a", true), 0);
    EXPECT_EQ(list.AddLine(L"c", true), 2);
    EXPECT_EQ(list.mLines, (ListLines{L"a", L"b", L"c"}));
    // Ordinal by 16-bit units: capitals first, and a character beyond 16 bits before U+FFxx.
    EXPECT_EQ(list.AddLine(L"B", true), 0);
    EXPECT_EQ(list.AddLine(L"\uFF21", true), 4);
    // In UTF-16 units U+1F600 begins with 0xD83D, which is below 0xFF21, so it takes index 4 and
    // pushes U+FF21 to 5. Ordering by whole code points would give 5 here.
    EXPECT_EQ(list.AddLine(L"\U0001F600", true), 4);

    Chain c;
    // Slot 2 is the text colour, set on the right list only. The row added from the right can then
    // be told from the one added from the left, which is black.
    c.right.SetColor(2, Color(1, 2, 3));
    // A row added through one column gets "-" as filler in the other, so both keep the same number
    // of lines.
    EXPECT_EQ(c.right.AddLine(L"x", false), 0);
    EXPECT_EQ(c.left.AddLine(L"y", false), 1);
    EXPECT_EQ(c.left.mLines, (ListLines{L"-", L"y"}));
    EXPECT_EQ(c.right.mLines, (ListLines{L"x", L"-"}));
    // The new line's colour is the adding list's text colour, in every column.
    EXPECT_EQ(c.left.mLineColors[0], Color(1, 2, 3));
    EXPECT_EQ(c.right.mLineColors[1], Color(0, 0, 0));

    c.right.SetLineColor(1, Color(9, 9, 9));
    EXPECT_EQ(c.left.mLineColors[1], Color(9, 9, 9));
    c.right.SetSelect(1);
    EXPECT_EQ(c.left.mSelectIdx, 1);
    c.right.RemoveLine(0);
    EXPECT_EQ(c.left.mLines, (ListLines{L"y"}));
    EXPECT_EQ(c.right.mLines, (ListLines{L"-"}));
    c.right.RemoveAll();
    EXPECT_TRUE(c.left.mLines.empty() && c.right.mLines.empty());
    EXPECT_TRUE(c.left.mLineColors.empty() && c.right.mLineColors.empty());
    EXPECT_EQ(c.left.mSelectIdx, -1);
}

TEST(ListWidget, SortsByPaddedKeysAndKeepsEqualKeysInOrder)
{
    ListWidget list(1, stock_test::test_font(), nullptr);
    // Numbers compare as if padded to three places: 009, 010, 100. As plain text the ascending
    // order would be 10, 100, 9.
    list.mMaxNumericPlaces = 3;
    for (const wchar_t* n : {L"100", L"9", L"10"})
        list.AddLine(n, false);
    list.Sort(true);
    EXPECT_EQ(list.mLines, (ListLines{L"9", L"10", L"100"}));
    list.Sort(false);
    EXPECT_EQ(list.mLines, (ListLines{L"100", L"10", L"9"}));

    // Equal keys keep their order, as their colours show; the colours move with their lines.
    ListWidget same(2, stock_test::test_font(), nullptr);
    same.AddLine(L"b", false);
    same.AddLine(L"a", false);
    same.AddLine(L"b", false);
    same.SetLineColor(0, Color(1, 0, 0));
    same.SetLineColor(1, Color(2, 0, 0));
    same.SetLineColor(2, Color(3, 0, 0));
    same.Sort(true);
    EXPECT_EQ(same.mLines, (ListLines{L"a", L"b", L"b"}));
    EXPECT_EQ(same.mLineColors, (std::vector<Color>{Color(2, 0, 0), Color(1, 0, 0), Color(3, 0, 0)}));

    // A chain sorts on this column then the next, or the next first; without a child, on its own key.
    Chain c;
    c.left.AddLine(L"k", false);
    c.left.AddLine(L"k", false);
    c.left.AddLine(L"a", false);
    // Adding to the left filled this column with "-", which SetLine now replaces. The rows become
    // k/2, k/1 and a/3.
    c.right.SetLine(0, L"2");
    c.right.SetLine(1, L"1");
    c.right.SetLine(2, L"3");
    c.left.Sort(true);
    EXPECT_EQ(c.left.mLines, (ListLines{L"a", L"k", L"k"}));
    EXPECT_EQ(c.right.mLines, (ListLines{L"3", L"1", L"2"}));
    // With the right column as first key the rows come out as k/1, k/2, a/3, where the left key
    // first gave a/3, k/1, k/2.
    c.left.mSortFromChild = true;
    c.left.Sort(true);
    EXPECT_EQ(c.right.mLines, (ListLines{L"1", L"2", L"3"}));
    EXPECT_EQ(c.left.mLines, (ListLines{L"k", L"k", L"a"}));
    c.right.mSortFromChild = true;
    c.right.Sort(false);
    EXPECT_EQ(c.right.mLines, (ListLines{L"3", L"2", L"1"}));
}

TEST(ListWidget, LineUnderThePointerTruncatesTowardZero)
{
    Chain c;
    for (int i = 0; i < 3; ++i)
        c.left.AddLine(L"l", false);
    c.left.mItemHeight = 20;
    const std::pair<int, int> cases[] = {{1, 0}, {3, 0}, {23, 0}, {24, 1}, {-15, 0}, {-16, -1}, {64, -1}};
    for (auto [y, want] : cases) {
        c.left.MouseMove(0, y);
        EXPECT_EQ(c.left.mHiliteIdx, want) << "y " << y;
        EXPECT_EQ(c.right.mHiliteIdx, want) << "y " << y;
    }
    // The last case left the highlight at -1, which is the old index in the first entry expected.
    // A change is heard once per column, the list that was called first and then its child.
    c.heard.calls.clear();
    c.left.MouseMove(0, 30);
    c.left.MouseMove(0, 31); // the same line: nothing heard
    c.left.MouseLeave();
    EXPECT_EQ(c.heard.calls,
              (std::vector<std::string>{"hilite 1 -1 1", "hilite 2 -1 1", "hilite 1 1 -1", "hilite 2 1 -1"}));
}

TEST(ListWidget, ClicksWheelAndCursorThroughTheManager)
{
    Stock s;
    Chain c;
    // The two refer to each other: the bar reports its position to the list, and the list passes
    // its line count, page size and wheel steps to the bar. Setting mScrollbar before Resize and
    // AddLine lets those calls reach the bar.
    Kite::ScrollbarWidget bar(5, &c.left);
    c.left.mScrollbar = &bar;
    c.left.Resize(0, 0, 100, 100);
    for (int i = 0; i < 20; ++i)
        c.left.AddLine(L"line", false);
    EXPECT_EQ(bar.mMaxValue, 20);
    s.wm.AddWidget(&c.left);

    s.wm.MouseMove(10, 30);
    EXPECT_EQ(s.app.CurrentCursor(), 1);
    c.heard.calls.clear();
    s.wm.MouseDown(10, 30, 2);
    s.wm.MouseUp(10, 30, 1);
    EXPECT_EQ(c.heard.calls, (std::vector<std::string>{"clicked 1 1 2"}));
    EXPECT_EQ(c.left.mSelectIdx, -1); // the list leaves selecting to its owner

    // A notch down scrolls five lines through the bar; the child column follows.
    c.left.MouseWheel(-1);
    EXPECT_EQ(bar.mValue, 5);
    EXPECT_EQ(c.left.mPosition, 5);
    EXPECT_EQ(c.right.mPosition, 5);
    c.left.MouseWheel(1);
    EXPECT_EQ(c.left.mPosition, 0);
    c.left.MouseWheel(0);
    EXPECT_EQ(c.left.mPosition, 0);

    // Moving off the list ends the highlight, which is heard too, so the log is cleared before the
    // removal. Only the left list was added to the manager, and only it reports being closed.
    s.wm.MouseMove(300, 200);
    EXPECT_EQ(s.app.CurrentCursor(), 0);
    c.heard.calls.clear();
    s.wm.RemoveWidget(&c.left);
    EXPECT_EQ(c.heard.calls, (std::vector<std::string>{"closed 1"}));
}

TEST(ListWidget, PageSizeFollowsTheHeight)
{
    ListWidget list(1, stock_test::test_font(8, 20, 15), nullptr);
    Kite::ScrollbarWidget bar(5, &list);
    list.mScrollbar = &bar;
    list.Resize(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(list.mPageSize, 4.6);
    EXPECT_DOUBLE_EQ(bar.mPageSize, 4.6);
    list.Resize(0, 0, 100, 20);
    // (20 - 8) / 20 would be 0.6, but the page size does not go below one line.
    EXPECT_EQ(list.mPageSize, 1.0);
    EXPECT_EQ(list.GetOptimalHeight(), 8);
    list.AddLine(L"abc", false);
    EXPECT_EQ(list.GetOptimalHeight(), 28);
    EXPECT_EQ(list.GetOptimalWidth(), 24 + 16);
}

TEST(ListWidget, OutOfRangeAndZeroHeightAreHarmless)
{
    ListWidget list(1, stock_test::test_font(), nullptr);
    list.AddLine(L"a", false);
    EXPECT_EQ(list.GetStringAt(5), L"");
    EXPECT_EQ(list.GetStringAt(-1), L"");
    list.SetLine(3, L"x");
    list.SetLine(-2, L"x");
    list.RemoveLine(7);
    list.RemoveLine(-1);
    list.SetColorByText(L"missing", Color(1, 1, 1));
    EXPECT_EQ(list.mLines, (ListLines{L"a"}));
    EXPECT_EQ(list.GetLineIdx(L"a"), 0);

    // An item height of 0 counts as one pixel per line.
    list.mItemHeight = 0;
    list.Resize(0, 0, 50, 100);
    EXPECT_EQ(list.mPageSize, 92);
    list.MouseMove(0, 4);
    EXPECT_EQ(list.mHiliteIdx, 0);
    stock_test::Canvas c(50, 100);
    Kite::Graphics g(&c.image);
    list.Draw(&g);

    // Without a font: one pixel per line, lines measure nothing and nothing is written.
    ListWidget bare(2, nullptr, nullptr);
    // A height of -1 also counts as one pixel: one line needs 8 + 1 = 9 pixels, and a height of 20
    // holds (20 - 8) / 1 = 12 lines.
    EXPECT_EQ(bare.mItemHeight, -1);
    bare.AddLine(L"long line", false);
    EXPECT_EQ(bare.GetOptimalWidth(), 16);
    EXPECT_EQ(bare.GetOptimalHeight(), 9);
    bare.Resize(0, 0, 50, 20);
    EXPECT_EQ(bare.mPageSize, 12);
    bare.Draw(&g);
}

TEST(ListWidget, DrawsBarsAndTextColours)
{
    auto font = stock_test::test_font(8, 16, 12);
    ListWidget list(1, font, nullptr);
    list.mItemHeight = 20;
    list.Resize(0, 0, 100, 100);
    for (const wchar_t* line : {L"zero", L"one", L"two"})
        list.AddLine(line, false);
    list.SetLineColor(0, Color(7, 7, 7));
    list.SetSelect(1);
    list.mHiliteIdx = 2;
    list.mJustify = 2;
    stock_test::Canvas c(100, 100);
    Kite::Graphics g(&c.image);
    list.Draw(&g);
    // The selected line's bar from y 24 over the item height, the outline in colour 1 (white).
    EXPECT_COLOR(c.at(50, 24), Color(0, 0, 128));
    EXPECT_COLOR(c.at(50, 43), Color(0, 0, 128));
    EXPECT_COLOR(c.at(50, 44), Color(255, 255, 255));
    EXPECT_COLOR(c.at(0, 0), Color(255, 255, 255));
    ASSERT_EQ(font->drawn.size(), 3u);
    // Right-justified 4 pixels from the edge, the baseline at y + ascent + (item height - font height) / 2.
    EXPECT_EQ(font->drawn[0].x, 100 - 32 - 4);
    EXPECT_EQ(font->drawn[0].y, 4 + 12 + 2);
    EXPECT_EQ(font->drawn[0].color, Color(7, 7, 7));
    EXPECT_EQ(font->drawn[1].y, 24 + 12 + 2);
    EXPECT_EQ(font->drawn[1].color, Color(255, 255, 255));
    EXPECT_EQ(font->drawn[2].color, Color(0, 192, 0));
}

} // namespace
