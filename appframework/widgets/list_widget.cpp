// The list's lines across its chain, hover, wheel, sorting and drawing.
#include "appframework/widgets/list_widget.h"

#include <algorithm>
#include <numeric>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "appframework/widgets/widget_services.h"

namespace Kite {

namespace {

// Text in 16-bit code units, as lines are ordered: a character beyond 16 bits is its surrogate pair.
std::u16string code_units(const std::wstring& text)
{
    // Gives the same order whether wchar_t holds 16 or 32 bits. U+1F600 sorts before U+FF5E,
    // because its first unit is D83D, although its code point is higher.
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        const auto c = static_cast<std::uint32_t>(ch);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            // For U+1F600 the offset is F600: its top bits, 3D, give D83D, and its low ten bits,
            // 200, give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

int compare_ordinal(const std::wstring& a, const std::wstring& b) { return code_units(a).compare(code_units(b)); }

// The "no line" index -1 fails this check, so callers may pass a search result or a hover index on
// without testing it first.
bool in_range(int index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

} // namespace

// The font's height is copied here, so giving mFont another font later does not change the row
// height unless mItemHeight is set to -1. The font and the listener may both be null.
ListWidget::ListWidget(int id, const std::shared_ptr<Font>& font, ListListener* listener)
    : mId(id), mFont(font), mListListener(listener), mItemHeight(font ? font->GetHeight() : -1)
{
    static const int colors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                    {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};
    SetColorsRGB(colors, 6);
}

ListWidget::~ListWidget() = default;

// May be called on any column. The links must not form a ring, or neither loop would end.
void ListWidget::ForEachInChain(const std::function<void(ListWidget*)>& action)
{
    ListWidget* list = this;
    while (list->mParentList != nullptr)
        list = list->mParentList;
    // The child link is read after the action returns, so the action, and a listener it calls,
    // must leave the current list alive.
    for (; list != nullptr; list = list->mChildList)
        action(list);
}

// LineAt and Resize divide by this result, so it must never be 0.
int ListWidget::GetItemHeight() const
{
    int height = mItemHeight;
    if (height == -1 && mFont)
        height = mFont->GetHeight();
    return height > 0 ? height : 1;
}

int ListWidget::LineAt(int y) const
{
    const int index = static_cast<int>((y - 4) / static_cast<double>(GetItemHeight()) + mPosition);
    return in_range(index, mLines.size()) ? index : -1;
}

// Builds one key for the whole row from this column down; columns before this one add nothing.
// Zero padding makes numbers compare by value: with 3 places "7" becomes "007" and sorts before
// "012", while unpadded "12" would come before "7". Longer text is left as it is.
std::wstring ListWidget::GetSortKey(int index)
{
    std::wstring key = GetStringAt(index);
    if (static_cast<int>(key.size()) < mMaxNumericPlaces)
        key.insert(0, static_cast<std::size_t>(mMaxNumericPlaces) - key.size(), L'0');
    if (mChildList == nullptr)
        return key;
    // The flag is read in each list on the way down, so each column decides whether the columns
    // after it weigh more than its own text.
    return mSortFromChild ? mChildList->GetSortKey(index) + key : key + mChildList->GetSortKey(index);
}

// Sorts row numbers by key first and moves the lines only at the end, so that one order can be
// applied to all columns. For the lines b, a, c the ascending order is 1, 0, 2.
void ListWidget::Sort(bool ascending)
{
    const int count = static_cast<int>(mLines.size());
    std::vector<std::wstring> keys;
    keys.reserve(mLines.size());
    // The keys are taken once, while every index still refers to the unsorted lines.
    for (int i = 0; i < count; ++i)
        keys.push_back(GetSortKey(i));
    std::vector<int> order(mLines.size());
    std::iota(order.begin(), order.end(), 0);
    // A bubble sort, so that equal keys keep their order.
    for (int pass = 1; pass < count; ++pass) {
        // Each pass carries its last-ranking key to the end, so the next pass can stop one place
        // earlier.
        for (int j = 0; j < count - pass; ++j) {
            const int c = compare_ordinal(keys[static_cast<std::size_t>(j)], keys[static_cast<std::size_t>(j + 1)]);
            // Only a strict difference swaps, in both directions, which is what keeps equal keys
            // in place.
            if (ascending ? c > 0 : c < 0) {
                std::swap(keys[static_cast<std::size_t>(j)], keys[static_cast<std::size_t>(j + 1)]);
                std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j + 1)]);
            }
        }
    }
    ForEachInChain([&](ListWidget* list) {
        std::vector<std::wstring> lines;
        std::vector<Color> colors;
        for (int from : order) {
            // A column shorter than this one has no line for some row numbers; those are skipped.
            if (!in_range(from, list->mLines.size()))
                continue;
            lines.push_back(list->mLines[static_cast<std::size_t>(from)]);
            colors.push_back(in_range(from, list->mLineColors.size())
                                 ? list->mLineColors[static_cast<std::size_t>(from)]
                                 : list->GetColor(2));
        }
        list->mLines.swap(lines);
        list->mLineColors.swap(colors);
        list->MarkDirty();
    });
}

std::wstring ListWidget::GetStringAt(int index)
{
    return in_range(index, mLines.size()) ? mLines[static_cast<std::size_t>(index)] : std::wstring();
}

// The place is found in this column alone and then used for the whole row.
int ListWidget::AddLine(const std::wstring& line, bool alphabetical)
{
    int index = static_cast<int>(mLines.size());
    if (alphabetical) {
        for (std::size_t i = 0; i < mLines.size(); ++i) {
            // Being strict, the test puts a line after its equals: "b" added to a, b, c goes to
            // index 2. The result is only meaningful if the lines are already in ordinal order.
            if (compare_ordinal(line, mLines[i]) < 0) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    // The new row takes this column's text colour in every column, whatever their own colour 2 is.
    const Color color = GetColor(2);
    ForEachInChain([&](ListWidget* list) {
        // A shorter column gets its "-" at its end, since inserting beyond it would be invalid.
        const auto at = static_cast<std::size_t>(std::min(index, static_cast<int>(list->mLines.size())));
        list->mLines.insert(list->mLines.begin() + static_cast<std::ptrdiff_t>(at), list == this ? line : L"-");
        const auto color_at = std::min(at, list->mLineColors.size());
        list->mLineColors.insert(list->mLineColors.begin() + static_cast<std::ptrdiff_t>(color_at), color);
        list->MarkDirty();
    });
    // Told after the lines have changed, because the bar may clamp its value and call its scroll
    // listener straight away.
    if (mScrollbar)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
    return index;
}

void ListWidget::SetLine(int index, const std::wstring& line)
{
    if (!in_range(index, mLines.size()))
        return;
    mLines[static_cast<std::size_t>(index)] = line;
    MarkDirty();
}

int ListWidget::GetLineCount() { return static_cast<int>(mLines.size()); }

// Compares whole lines exactly and finds the first of several duplicates.
int ListWidget::GetLineIdx(const std::wstring& line)
{
    const auto at = std::find(mLines.begin(), mLines.end(), line);
    return at == mLines.end() ? -1 : static_cast<int>(at - mLines.begin());
}

// Colours the whole row of the first match; text that is not found gives -1, which SetLineColor
// ignores.
void ListWidget::SetColorByText(const std::wstring& line, const Color& color) { SetLineColor(GetLineIdx(line), color); }

void ListWidget::SetLineColor(int index, const Color& color)
{
    if (!in_range(index, mLines.size()))
        return;
    ForEachInChain([&](ListWidget* list) {
        if (in_range(index, list->mLineColors.size()))
            list->mLineColors[static_cast<std::size_t>(index)] = color;
        list->MarkDirty();
    });
}

// The index must exist in this list; the other columns are then checked one by one, so a shorter
// one simply keeps its lines.
void ListWidget::RemoveLine(int index)
{
    if (!in_range(index, mLines.size()))
        return;
    ForEachInChain([&](ListWidget* list) {
        if (in_range(index, list->mLines.size()))
            list->mLines.erase(list->mLines.begin() + index);
        if (in_range(index, list->mLineColors.size()))
            list->mLineColors.erase(list->mLineColors.begin() + index);
        list->MarkDirty();
    });
    if (mScrollbar)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
}

// Hover is dropped without a ListHiliteChanged call, unlike in MouseLeave.
void ListWidget::RemoveAll()
{
    ForEachInChain([](ListWidget* list) {
        list->mLines.clear();
        list->mLineColors.clear();
        list->mHiliteIdx = -1;
        list->mSelectIdx = -1;
        list->MarkDirty();
    });
    if (mScrollbar)
        mScrollbar->SetMaxValue(0);
}

// Draw insets text by 4 on each side, so 16 leaves 8 pixels to spare beyond the widest line.
int ListWidget::GetOptimalWidth()
{
    if (mLines.empty())
        return 16;
    int widest = 0;
    if (mFont) {
        for (const std::wstring& line : mLines)
            widest = std::max(widest, mFont->StringWidth(line));
    }
    return widest + 16;
}

// The 8 is the 4 pixels Draw keeps free above and below. Five lines of 12 give 68, from which
// Resize gets a page of exactly 5.
int ListWidget::GetOptimalHeight() { return GetItemHeight() * static_cast<int>(mLines.size()) + 8; }

// -1 clears the selection. An index beyond the lines matches no row in Draw, so no bar appears.
void ListWidget::SetSelect(int index)
{
    ForEachInChain([&](ListWidget* list) {
        list->mSelectIdx = index;
        list->MarkDirty();
    });
}

// The listener is called last, when the base class has finished its part of the removal.
void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mListListener)
        mListListener->ListClosed(mId);
}

// Keeps the next column and the bar in front of this list when its place changes. Without an app
// or a manager there is no order to keep.
void ListWidget::OnOrderChanged()
{
    KiteAppBase* app = GetKiteApp();
    if (app == nullptr || app->mWidgetManager == nullptr)
        return;
    if (mChildList)
        app->mWidgetManager->PutInFront(mChildList, this);
    if (mScrollbar)
        app->mWidgetManager->PutInFront(mScrollbar, this);
}

// The page is counted in lines and may be fractional: height 100 with rows of 20 gives 92 / 20 =
// 4.6. A box with room for no more than one row counts as 1. Each column works out its own page,
// so each needs its own Resize.
void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const int item = GetItemHeight();
    mPageSize = item + 8 < mHeight ? (mHeight - 8) / static_cast<double>(item) : 1.0;
    if (mScrollbar)
        mScrollbar->SetPageSize(mPageSize);
}

// Hover is shared by the row, and each column tells its own listener under its own id. Moves
// within one row end at the early return, so listeners hear only of changes.
void ListWidget::MouseMove(int, int y)
{
    const int index = LineAt(y);
    if (index == mHiliteIdx)
        return;
    ForEachInChain([&](ListWidget* list) {
        const int old = list->mHiliteIdx;
        list->mHiliteIdx = index;
        if (old != index && list->mListListener)
            list->mListListener->ListHiliteChanged(list->mId, old, index);
        list->MarkDirty();
    });
    select_widget_cursor(this, index != -1 && mDoFingerWhenHilited ? 1 : 0);
}

// Lists that had no hovered line make no listener call.
void ListWidget::MouseLeave()
{
    ForEachInChain([](ListWidget* list) {
        const int old = list->mHiliteIdx;
        list->mHiliteIdx = -1;
        if (old != -1 && list->mListListener)
            list->mListListener->ListHiliteChanged(list->mId, old, -1);
        list->MarkDirty();
    });
    select_widget_cursor(this, 0);
}

// Uses the line found by the last MouseMove, not the press position. It does not select; that
// takes a call to SetSelect.
void ListWidget::MouseDown(int, int, int, int clicks)
{
    if (mHiliteIdx != -1 && mListListener)
        mListListener->ListClicked(mId, mHiliteIdx, clicks);
}

// Only the sign of the delta counts: each event moves 5 lines, and SetValue keeps the result in
// range. The list itself moves when the bar reports back to ScrollPosition.
void ListWidget::MouseWheel(int delta)
{
    if (!mScrollbar || delta == 0)
        return;
    mScrollbar->SetValue(delta > 0 ? mScrollbar->mValue - 5 : mScrollbar->mValue + 5);
}

// Passed down the chain but not up, so a bar must report to the first column to scroll the whole
// table.
void ListWidget::ScrollPosition(int scrollbar_id, double position)
{
    if (mChildList)
        mChildList->ScrollPosition(scrollbar_id, position);
    mPosition = position;
    MarkDirty();
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColor(0));
    g->FillRect(0, 0, mWidth, mHeight);

    // Text is clipped on all four sides but bars only above and below, so a selection bar runs
    // unbroken across neighbouring columns. The copies leave g unclipped for the outline.
    Graphics text(*g);
    text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
    text.SetFont(mFont);
    Graphics bars(*g);
    bars.ClipRect(0, 4, mWidth, mHeight - 8);

    const int count = static_cast<int>(mLines.size());
    const int first = static_cast<int>(mPosition);
    // The extra line covers rows cut at both ends: position 2.5 and page 4.6 reach down to 7.1,
    // and 2 + 4 + 1 = 7 is the last row in view.
    const int last = std::min(count - 1, static_cast<int>(mPosition) + static_cast<int>(mPageSize) + 1);
    const int item = GetItemHeight();
    // Centres the font in a taller row: a row of 20 and a font of 14 move the text down by 3.
    const int offset = mItemHeight != -1 && mFont ? (item - mFont->GetHeight()) / 2 : 0;
    const int ascent = mFont ? mFont->GetAscent() : 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        // At position 2.5 with rows of 20, row 2 starts at 4 - 10 = -6, and the clip hides its
        // upper part.
        const int y = 4 + static_cast<int>((i - mPosition) * item);
        if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
            bars.SetColor(GetColor(4));
            bars.FillRect(0, y, mWidth, item);
        }
        if (!mFont)
            continue;
        const std::wstring& line = mLines[static_cast<std::size_t>(i)];
        // Hover wins over selection. A colour table with fewer than six entries has no selected
        // text colour, so such a line keeps its own.
        if (i == mHiliteIdx)
            text.SetColor(GetColor(3));
        else if (i == mSelectIdx && mColors.size() > 5)
            text.SetColor(GetColor(5));
        else
            text.SetColor(in_range(i, mLineColors.size()) ? mLineColors[static_cast<std::size_t>(i)] : GetColor(2));
        const int width = mFont->StringWidth(line);
        // With a list 100 wide and text 40 wide, x is 4, 30 or 56.
        const int x = mJustify == 0 ? 4 : mJustify == 1 ? (mWidth - width) / 2 : mWidth - width - 4;
        WriteString(&text, line, x, y + ascent + offset);
    }

    // Drawn last because the bars reach both side edges and would cover it.
    if (mDrawOutline) {
        g->SetColor(GetColor(1));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

} // namespace Kite
