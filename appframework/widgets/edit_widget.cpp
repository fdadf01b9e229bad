// The edit widget's text measuring, scrolling, mouse selection, caret, focus and drawing. The editing keys are in
// edit_widget_keys.cpp.
#include "appframework/widgets/edit_widget.h"

#include <algorithm>
#include <cstdlib>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "appframework/widgets/widget_services.h"
#include "platform/win32.h"

namespace Kite {

// Shows one line of editable text that scrolls sideways and lets the mouse place the cursor and
// select. Three indices into the text carry the state: the cursor, the other end of the selection
// (-1 for none) and the first visible character. Mouse handlers turn a pixel into an index with
// GetCharAt, and FocusCursor then scrolls until the cursor is in view. Draw reads the same indices
// through PrefixWidth, so all positions rest on one way of measuring.
EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mEditListener(listener)
{
    static const int colors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorsRGB(colors, 5);
}

EditWidget::~EditWidget() = default;

Font* EditWidget::EnsureFont()
{
    if (!mFont)
        mFont = make_widget_font(10);
    return mFont.get();
}

// The password text is one character repeated, so it is rebuilt only when the length differs; a
// changed text of equal length looks the same.
const std::wstring& EditWidget::GetDisplayString()
{
    if (mPasswordChar == 0)
        return mString;
    if (mPasswordDisplayString.size() != mString.size())
        mPasswordDisplayString.assign(mString.size(), mPasswordChar);
    return mPasswordDisplayString;
}

// Clamping lets callers pass any index: -1 measures as 0 and one past the end as the whole text.
// Without a font the width is 0, so callers that need real widths call EnsureFont first.
int EditWidget::PrefixWidth(int n)
{
    const std::wstring& display = GetDisplayString();
    const std::size_t count = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(display.size())));
    return mFont ? mFont->StringWidth(display.substr(0, count)) : 0;
}

void EditWidget::SetFont(const std::shared_ptr<Font>& font, const std::shared_ptr<Font>& width_check_font)
{
    mFont = font;
    mWidthCheckList.clear();
    if (width_check_font)
        AddWidthCheckFont(width_check_font, -1);
}

void EditWidget::AddWidthCheckFont(const std::shared_ptr<Font>& font, int width)
{
    mWidthCheckList.push_back({font, width});
}

void EditWidget::SetText(const std::wstring& text, bool scroll_to_start)
{
    mString = text;
    mCursorPos = static_cast<int>(mString.size());
    // With the cursor at the end and the other end at 0, the whole new text is selected.
    mHilitePos = 0;
    if (scroll_to_start)
        mLeftPos = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

// Latin letters, digits, the underscore and the Cyrillic range from 0x0410 to 0x044F make up
// words; anything else ends one.
bool EditWidget::IsPartOfWord(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9') ||
           (ch >= 0x0410 && ch <= 0x044F) || ch == L'_';
}

int EditWidget::GetCharAt(int x, int)
{
    EnsureFont();
    const std::wstring& display = GetDisplayString();
    const int length = static_cast<int>(display.size());
    const int left_width = PrefixWidth(mLeftPos);
    int result = 0;
    for (int i = mLeftPos; i < length; ++i) {
        const int lo = PrefixWidth(i) - left_width;
        const int hi = PrefixWidth(i + 1) - left_width;
        // The last character whose middle lies left of x wins; the 5 covers the text's indent of 4
        // and one pixel more. With characters 10 wide and no scrolling, x = 9 gives 0, x = 10
        // gives 1 and x = 20 gives 2.
        if (x >= (lo + hi) / 2 + 5)
            result = i + 1;
    }
    return result;
}

// Scrolls left until the cursor is no longer before the view, then right until it fits the width
// less 8. In a box 108 wide with characters of 10 and the cursor at 15, small steps stop at first
// position 6, where 90 pixels remain; a big jump goes straight to 10.
void EditWidget::FocusCursor(bool big_jump)
{
    const int step = big_jump ? 10 : 1;
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(0, mLeftPos - step);
        MarkDirty();
    }
    if (!mFont || mWidth <= 8)
        return;
    const int last = static_cast<int>(GetDisplayString().size()) - 1;
    while (PrefixWidth(mCursorPos) - PrefixWidth(mLeftPos) >= mWidth - 8) {
        const int next = std::min(mLeftPos + step, last);
        // One character wider than the box: the first visible position cannot advance past it.
        if (next <= mLeftPos)
            break;
        mLeftPos = next;
        MarkDirty();
    }
}

// Works on the displayed text, so the word breaks hidden in a password play no part. In "one two"
// with the cursor at 5, the start moves back to 4 and the cursor ends at 7, one past the word. At
// the end of the text nothing changes.
void EditWidget::HiliteWord()
{
    const std::wstring& display = GetDisplayString();
    const int length = static_cast<int>(display.size());
    if (mCursorPos < 0 || mCursorPos >= length)
        return;
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsPartOfWord(display[static_cast<std::size_t>(mHilitePos - 1)]))
        --mHilitePos;
    while (mCursorPos + 1 < length && IsPartOfWord(display[static_cast<std::size_t>(mCursorPos + 1)]))
        ++mCursorPos;
    if (mCursorPos < length)
        ++mCursorPos;
}

void EditWidget::MarkDirty()
{
    if (!mParent) {
        mDirty = true;
        return;
    }
    // A background that is not opaque shows what lies behind, which must be drawn again too.
    if (GetColor(0).alpha == 255)
        mParent->MarkDirtyWidget(this);
    else
        mParent->MarkDirtyFullWidget(this);
}

bool EditWidget::IsTabletPC() const
{
    const KiteAppBase* app = GetKiteApp();
    return app != nullptr && app->IsTabletPC();
}

// Puts the system caret at the widget's corner, not at the text cursor, and keeps it 10 pixels
// inside the window: at a width of 800, 795 becomes 790.
void EditWidget::UpdateSystemCaret()
{
    const KiteAppBase* app = GetKiteApp();
    if (app == nullptr)
        return;
    const Point at = GetAbsPos();
    SetCaretPos(std::max(10, std::min(at.mX, app->Width() - 10)), std::max(10, std::min(at.mY, app->Height() - 10)));
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    if (IsTabletPC())
        UpdateSystemCaret();
    // The cursor toggles on the update after the delay is used up; a delay of 40 would toggle on
    // every 41st.
    if (++mBlinkAcc > mBlinkDelay) {
        MarkDirty();
        mBlinkAcc = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A narrower box may have pushed the cursor out of view.
    FocusCursor(false);
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    if (IsTabletPC()) {
        HWND window = GetKiteApp()->mMainWindow;
        // Windows keeps one caret per message queue, so it is created when focus arrives and
        // LostFocus has to destroy it.
        CreateCaret(window, nullptr, 0, 0);
        UpdateSystemCaret();
        ShowCaret(window);
    }
    mShowingCursor = true;
    mBlinkAcc = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    if (IsTabletPC()) {
        HideCaret(GetKiteApp()->mMainWindow);
        DestroyCaret();
    }
    mShowingCursor = false;
    MarkDirty();
}

void EditWidget::MouseEnter() { select_widget_cursor(this, 3); }

void EditWidget::MouseLeave() { select_widget_cursor(this, 0); }

void EditWidget::MouseDown(int x, int y, int, int clicks)
{
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clicks >= 2) {
        mHadDoubleClick = true;
        HiliteWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag after a press anchors the selection at the pressed position, so this must
    // precede the cursor's move. After a double click the anchor is already set and stays.
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int x, int y, int, int)
{
    // A selection dragged back to its start is empty and is dropped.
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
    if (mHadDoubleClick) {
        // The word under the release point stays selected.
        mHilitePos = -1;
        mCursorPos = GetCharAt(x, y);
        mHadDoubleClick = false;
        HiliteWord();
    }
    MarkDirty();
}

void EditWidget::Draw(Graphics* g)
{
    Font* font = EnsureFont();
    g->SetColor(GetColor(0));
    g->FillRect(0, 0, mWidth, mHeight);

    const std::wstring& display = GetDisplayString();
    const std::wstring visible =
        display.substr(static_cast<std::size_t>(std::clamp(mLeftPos, 0, static_cast<int>(display.size()))));
    const int top = (mHeight - font->GetHeight()) / 2;
    const int baseline = top + font->GetAscent();
    {
        // Clip, font and colour are set on a copy, so the caller's graphics keep their own.
        Graphics text(*g);
        text.SetFont(mFont);
        text.ClipRect(4, 0, mWidth - 8, mHeight);
        text.SetColor(GetColor(2));
        WriteString(&text, visible, 4, baseline);
    }

    const int left_width = PrefixWidth(mLeftPos);
    int cursor_x = PrefixWidth(mCursorPos) - left_width;
    // Without a selection the bar is the cursor, 2 pixels wide. In the hidden phase cursor_x moves
    // up to meet it and the clip becomes empty: 30 and 32 turn into 32 and 32.
    int hilite_x = cursor_x + 2;
    if (HasSelection())
        hilite_x = PrefixWidth(mHilitePos) - left_width;
    if (!mShowingCursor)
        cursor_x += 2;
    const int limit = std::max(0, mWidth - 8);
    cursor_x = std::clamp(cursor_x, 0, limit);
    hilite_x = std::clamp(hilite_x, 0, limit);
    {
        Graphics bar(*g);
        bar.SetFont(mFont);
        bar.ClipRect(4 + std::min(cursor_x, hilite_x), top, std::abs(hilite_x - cursor_x), font->GetHeight());
        // The text is drawn a second time, clipped to the bar, so that only the selected part
        // changes colour. Without focus or the override it is repeated in the normal colour and
        // the selection does not show.
        if (mHasFocus || mDrawSelOverride) {
            bar.SetColor(GetColor(3));
            bar.FillRect(0, 0, mWidth, mHeight);
            bar.SetColor(GetColor(4));
        } else {
            bar.SetColor(GetColor(2));
        }
        WriteString(&bar, visible, 4, baseline);
    }

    g->SetColor(GetColor(1));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Kite
