// The edit widget's editing step: key routing, clipboard, undo, caret movement, typing and the length limits.
#include <algorithm>
#include <vector>

#include "appframework/fonts/font.h"
#include "appframework/widgets/edit_widget.h"
#include "appframework/widgets/widget_manager.h"
#include "appframework/widgets/widget_services.h"
#include "oxlin/utils/string_utils.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// Turns one key code or character at a time into an edit of mString, with mCursorPos as the caret
// and mHilitePos as the anchor. KeyDown and KeyChar both end in ProcessKey, which saves the old
// state, makes the one change, cuts the text to its limits, clamps the caret and only then asks
// the listener about the result. A refused text puts the saved state back. An accepted one stores
// that state for undo if the edit began a new step. The clipboard helpers and DeleteSelection work
// on the same members and leave the limits and the final check to ProcessKey.
constexpr int kBackspace = 8;
constexpr int kReturn = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;

constexpr wchar_t kCopy = 3;
constexpr wchar_t kPaste = 22;
constexpr wchar_t kCut = 24;
constexpr wchar_t kUndo = 26;

// The clipboard's narrow text in the ANSI code page; characters beyond 16 bits are dropped, as the text is held
// in 16-bit characters wherever it is stored.
std::wstring decode_clipboard(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The conversion takes an int length, so a longer text is cut at the largest int. Passing the
    // length also keeps a terminator out of the result.
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
    // A call without a buffer only returns the number of wide characters needed, or 0 on failure,
    // which gives an empty text.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::vector<wchar_t> wide(static_cast<std::size_t>(needed));
    const int got = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
    std::wstring out;
    for (int i = 0; i < got; ++i) {
        const wchar_t ch = wide[static_cast<std::size_t>(i)];
        if (static_cast<unsigned long>(ch) <= 0xFFFF)
            out.push_back(ch);
    }
    return out;
}

} // namespace

// Without a listener nothing is vetoed; the two questions below follow the same rule.
bool EditWidget::AllowKey(int key) { return mEditListener == nullptr || mEditListener->AllowKey(mId, key); }

bool EditWidget::AllowChar(wchar_t ch) { return mEditListener == nullptr || mEditListener->AllowChar(mId, ch); }

bool EditWidget::AllowText(const std::wstring& text)
{
    return mEditListener == nullptr || mEditListener->AllowText(mId, text);
}

void EditWidget::KeyDown(int key)
{
    // The letter keys (but Z) are left to the character message that follows them.
    if ((key < 'A' || key >= 'Z') && AllowKey(key))
        ProcessKey(key, 0);
    // The base class gets the key even when it was left to the character message or refused by the
    // listener.
    Widget::KeyDown(key);
}

// AllowKey is not asked here. Characters are checked with AllowChar, and only at the point where
// they would enter the text.
void EditWidget::KeyChar(wchar_t ch) { ProcessKey(0, ch); }

// Call only when HasSelection() is true: an anchor of -1 would become a huge erase position. With
// the caret at 2 and the anchor at 5, three characters go from position 2 and the caret stays at
// 2.
void EditWidget::DeleteSelection()
{
    const int lo = std::min(mCursorPos, mHilitePos);
    const int hi = std::max(mCursorPos, mHilitePos);
    mString.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    mCursorPos = lo;
    mHilitePos = -1;
}

void EditWidget::CopySelection()
{
    // Taking the display string means that a masked text puts its mask characters on the
    // clipboard. The positions still fit, as both strings have the same length.
    const std::wstring& display = GetDisplayString();
    const int lo = std::min(mCursorPos, mHilitePos);
    const int hi = std::max(mCursorPos, mHilitePos);
    put_clipboard_text(WideToString(display.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo))));
}

void EditWidget::Paste(const std::string& clipboard)
{
    std::wstring text = decode_clipboard(clipboard);
    if (text.empty())
        return;
    const std::size_t end = text.find_first_of(L"\r\n");
    if (end != std::wstring::npos)
        text.erase(end);
    Font* font = EnsureFont();
    std::wstring kept;
    for (wchar_t ch : text) {
        // The width test comes first, so the listener is not asked about characters the font gives
        // no width.
        if (font->CharWidth(ch) != 0 && AllowChar(ch))
            kept.push_back(ch);
    }
    // The selection goes before the insertion, because DeleteSelection moves the caret to the
    // place where the new text belongs.
    if (HasSelection())
        DeleteSelection();
    mString.insert(static_cast<std::size_t>(mCursorPos), kept);
    mCursorPos += static_cast<int>(kept.size());
}

// Long on purpose: every key of the edit box in one place (moves, selection, clipboard, deletion), each a few
// lines over the shared cursor and selection state, then the one check of the result.
void EditWidget::ProcessKey(int key, wchar_t ch)
{
    // Backspace is handled through its key code; Shift and Ctrl alone change nothing.
    if (ch == 8 || key == kShift || key == kControl)
        return;
    const bool shift = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(kShift);
    const bool ctrl = mWidgetManager != nullptr && mWidgetManager->IsKeyDown(kControl);
    bool remove_selection = !shift;
    // Shift starts a selection at the caret before it moves. Until then anchor and caret are
    // equal, which HasSelection counts as no selection.
    if (shift && mHilitePos == -1)
        mHilitePos = mCursorPos;
    const std::wstring old_string = mString;
    const int old_cursor = mCursorPos;
    const int old_hilite = mHilitePos;
    bool big_change = false;

    if (ch == kCopy || ch == kCut) {
        if (HasSelection()) {
            CopySelection();
            if (ch == kCopy) {
                remove_selection = false;
            } else {
                DeleteSelection();
                big_change = true;
            }
        }
    } else if (ch == kPaste) {
        if (const std::string clip = read_clipboard_text(); !clip.empty()) {
            Paste(clip);
            big_change = true;
        }
    } else if (ch == kUndo) {
        mLastModifyIdx = -1;
        // Swapping instead of copying makes a second undo bring the undone text back. The anchor
        // comes with it, so the selection must not be dropped afterwards.
        std::swap(mString, mUndoString);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mHilitePos, mUndoHilitePos);
        remove_selection = false;
    } else {
        switch (key) {
        case kBackspace:
            if (mString.empty())
                break;
            if (HasSelection()) {
                DeleteSelection();
                big_change = true;
            } else if (mCursorPos > 0) {
                mString.erase(static_cast<std::size_t>(mCursorPos - 1), 1);
                --mCursorPos;
                mHilitePos = -1;
                // A backspace continues the run when the caret is just after the last edited
                // position. From caret 5 the index becomes 3 and the caret 4, so the next
                // backspace finds 4 == 3 + 1 and joins the same undo step.
                if (old_cursor != mLastModifyIdx + 1)
                    big_change = true;
                mLastModifyIdx = old_cursor - 2;
            }
            break;
        case kDelete:
            if (mString.empty())
                break;
            if (HasSelection()) {
                DeleteSelection();
                big_change = true;
            } else if (mCursorPos < static_cast<int>(mString.size())) {
                mString.erase(static_cast<std::size_t>(mCursorPos), 1);
                // Deleting forward leaves the caret in place, so here a run means that the caret
                // equals the last edited position.
                if (mCursorPos != mLastModifyIdx)
                    big_change = true;
                mLastModifyIdx = mCursorPos;
            }
            break;
        case kHome:
            mCursorPos = 0;
            break;
        case kEnd:
            mCursorPos = static_cast<int>(mString.size());
            break;
        case kReturn:
            if (mEditListener)
                mEditListener->TextEntered(mId, mString);
            break;
        case kLeft:
            if (ctrl) {
                // Separators are skipped first, then the word before them. In "one two" the caret
                // goes from 7 to 4, and from 4 over the space to 0.
                while (mCursorPos > 0 && !IsPartOfWord(mString[static_cast<std::size_t>(mCursorPos - 1)]))
                    --mCursorPos;
                while (mCursorPos > 0 && IsPartOfWord(mString[static_cast<std::size_t>(mCursorPos - 1)]))
                    --mCursorPos;
            } else if (shift || !HasSelection()) {
                // This may give -1 at the start of the text; the clamp after the switch brings it
                // back to 0.
                --mCursorPos;
            } else {
                mCursorPos = std::min(mCursorPos, mHilitePos);
            }
            break;
        case kRight: {
            if (ctrl) {
                const int length = static_cast<int>(mString.size());
                // These loops look one character ahead and stop just before the next word; the
                // single step below finishes the move. In "one two" from 0 they reach 2, then 3,
                // and the step lands on 4.
                while (mCursorPos + 1 < length && IsPartOfWord(mString[static_cast<std::size_t>(mCursorPos + 1)]))
                    ++mCursorPos;
                while (mCursorPos + 1 < length && !IsPartOfWord(mString[static_cast<std::size_t>(mCursorPos + 1)]))
                    ++mCursorPos;
            }
            if (shift || !HasSelection())
                ++mCursorPos;
            else if (mCursorPos < mHilitePos)
                mCursorPos = mHilitePos;
            break;
        }
        default: {
            Font* font = EnsureFont();
            // Key codes without a case of their own arrive here with ch 0 and leave the selection
            // alone.
            if (ch != 0 && font->CharWidth(ch) > 0 && AllowChar(ch)) {
                if (!HasSelection()) {
                    // Typing at 4 sets the index to 4 and the caret to 5, so the next character
                    // finds 5 == 4 + 1 and adds no undo step.
                    if (mCursorPos != mLastModifyIdx + 1)
                        big_change = true;
                    mLastModifyIdx = mCursorPos;
                } else {
                    DeleteSelection();
                    big_change = true;
                }
                mString.insert(static_cast<std::size_t>(mCursorPos), 1, ch);
                ++mCursorPos;
                // With Shift held, the anchor was set before the insertion; left there, it would
                // make the typed character selected.
                mHilitePos = -1;
                FocusCursor(false);
            } else {
                remove_selection = false;
            }
            break;
        }
        }
    }

    // The cut is made at the end of the text, not at the insertion. With a limit of 5, pasting
    // "XY" at 1 into "abcd" gives "aXYbcd" and then "aXYbc".
    if (mMaxChars != -1 && static_cast<int>(mString.size()) > mMaxChars)
        mString.resize(static_cast<std::size_t>(std::max(0, mMaxChars)));
    EnforceMaxPixels();

    // This must follow both limits, which can leave the caret beyond the shortened text, and
    // precede FocusCursor, which scrolls to it.
    mCursorPos = std::clamp(mCursorPos, 0, static_cast<int>(mString.size()));
    if (mCursorPos != old_cursor) {
        mBlinkAcc = 0;
        mShowingCursor = true;
    }
    FocusCursor(true);

    if (remove_selection || mHilitePos == mCursorPos)
        mHilitePos = -1;

    // The listener sees the text after the limits have cut it, and is asked even when only the
    // caret moved.
    if (!AllowText(mString)) {
        mString = old_string;
        mCursorPos = old_cursor;
        mHilitePos = old_hilite;
    } else if (big_change) {
        mUndoString = old_string;
        mUndoCursor = old_cursor;
        mUndoHilitePos = old_hilite;
    }
    MarkDirty();
}

void EditWidget::EnforceMaxPixels()
{
    if (mMaxPixels <= 0 && mWidthCheckList.empty())
        return;
    if (mWidthCheckList.empty()) {
        Font* font = EnsureFont();
        while (!mString.empty() && font->StringWidth(mString) > mMaxPixels)
            mString.pop_back();
        return;
    }
    // Once the list has entries, it replaces the check with the widget's own font. Each font can
    // only shorten the text further, so the result fits all the limits applied, whatever their
    // order.
    for (const WidthCheck& check : mWidthCheckList) {
        if (!check.mFont)
            continue;
        const int limit = check.mWidth > 0 ? check.mWidth : mMaxPixels;
        if (limit <= 0)
            continue;
        while (!mString.empty() && check.mFont->StringWidth(mString) > limit)
            mString.pop_back();
    }
}

} // namespace Kite
