#pragma once
// The framework's single-line text entry: a wide text with a caret, a selection (the anchor is its other end),
// horizontal scrolling (the first visible position), an optional password mask, limits in characters and in
// pixels, one level of undo, clipboard copy, cut and paste, and word-wise caret movement.
//
// Keys arrive from the widget manager: KeyDown(k) edits by key code (the letter keys 'A' to 'Y' are left to the
// character that follows them), KeyChar(c) by character (Ctrl+C, X, V and Z come as the characters 3, 24, 22 and
// 26). The listener may veto keys, characters and whole texts; a vetoed text restores the text, caret and anchor
// as they were. Colours: 0 background, 1 outline, 2 text, 3 selection, 4 selected text.
//
// Undo keeps one earlier state; a run of characters typed or deleted next to each other is one step.
#include <memory>
#include <string>
#include <vector>

#include "appframework/widgets/widget.h"

namespace Kite {

class Font;

class EditListener {
public:
    virtual ~EditListener() = default;
    // Return was pressed.
    virtual void TextEntered(int id, const std::wstring& text) = 0;
    virtual bool AllowKey(int id, int key) = 0;
    virtual bool AllowChar(int id, wchar_t ch) = 0;
    // False undoes the edit that would make the text this.
    virtual bool AllowText(int id, const std::wstring& text) = 0;
};

class EditWidget : public Widget {
public:
    // A font the text must also fit in; a width of 0 or less stands for the max pixels.
    struct WidthCheck {
        std::shared_ptr<Font> mFont;
        int mWidth;
    };

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int key, wchar_t ch);
    // Selects the word at the caret.
    virtual void HiliteWord();
    // Empties the width-check list; a width-check font is added to it with the max pixels as its limit.
    virtual void SetFont(const std::shared_ptr<Font>& font, const std::shared_ptr<Font>& width_check_font = nullptr);
    // The caret goes to the end with the whole text selected.
    virtual void SetText(const std::wstring& text, bool scroll_to_start = true);
    virtual bool IsPartOfWord(wchar_t ch);
    // The caret position nearest to x (y is not used).
    virtual int GetCharAt(int x, int y);
    // Scrolls so that the caret shows, by 10 characters at a time with a big jump, else by 1.
    virtual void FocusCursor(bool big_jump);

    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(wchar_t ch) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    // The text, or as many password characters as it has.
    const std::wstring& GetDisplayString();
    void AddWidthCheckFont(const std::shared_ptr<Font>& font, int width);
    // Drops characters from the end until the text fits the pixel limits.
    void EnforceMaxPixels();
    // Moves the system caret (Tablet PCs) to the widget, kept 10 pixels inside the application.
    void UpdateSystemCaret();

    int mId;
    std::wstring mString;
    std::wstring mPasswordDisplayString;
    std::shared_ptr<Font> mFont;
    std::vector<WidthCheck> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false; // draw the selection without the focus
    bool mHadDoubleClick = false;
    int mCursorPos = 0;
    int mHilitePos = -1; // the selection's other end; -1 none
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0; // the first visible character
    int mMaxChars = -1;
    int mMaxPixels = -1;
    wchar_t mPasswordChar = 0;
    std::wstring mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0; // where the last single-character edit was

private:
    // The default font, made on first need, so that measuring never runs without one.
    Font* EnsureFont();
    // Width of the first n characters of the display string (n clamped into the string).
    int PrefixWidth(int n);
    bool HasSelection() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }
    // Deletes the selection; the caret goes to its lower end and the anchor away.
    void DeleteSelection();
    void CopySelection();
    // Inserts the first line of the clipboard text at the caret, in place of the selection.
    void Paste(const std::string& clipboard);
    bool AllowChar(wchar_t ch);
    bool AllowKey(int key);
    bool AllowText(const std::wstring& text);
    bool IsTabletPC() const;
};

} // namespace Kite
