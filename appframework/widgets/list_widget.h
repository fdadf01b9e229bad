#pragma once
// The framework's list: lines of wide text in one font, one hovered and one selected line, a colour per line, an
// optional scroll bar (the owner's, which scrolls the list through its scroll listener) and sorting.
//
// Lists chain side by side as the columns of one table through their parent and child links: every change of
// lines, colours, hover and selection is made in every list of the chain, from its first list down, so that the
// columns stay aligned (a line added to one column adds "-" to the others). Colours: 0 background, 1 outline,
// 2 text (the colour new lines get), 3 hovered text, 4 selection bar, 5 selected text.
//
// Out-of-range line indices are ignored (or read as an empty line); an item height of 0 or less, or none without
// a font, counts as 1.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/widgets/scrollbar_widget.h"

namespace Kite {

class Font;

class ListListener {
public:
    virtual ~ListListener() = default;
    // A button went down on a hovered line.
    virtual void ListClicked(int list_id, int index, int clicks) = 0;
    // The list was taken out of the widget manager.
    virtual void ListClosed(int list_id) = 0;
    // -1 is no line.
    virtual void ListHiliteChanged(int list_id, int old_index, int new_index) = 0;
};

class ListWidget : public Widget, public ScrollListener {
public:
    ListWidget(int id, const std::shared_ptr<Font>& font, ListListener* listener);
    ~ListWidget() override;

    virtual std::wstring GetSortKey(int index);
    virtual void Sort(bool ascending);
    virtual std::wstring GetStringAt(int index);
    // Alphabetical: before the first line that compares greater; returns the index the line went to.
    virtual int AddLine(const std::wstring& line, bool alphabetical);
    // In this list only.
    virtual void SetLine(int index, const std::wstring& line);
    virtual int GetLineCount();
    virtual int GetLineIdx(const std::wstring& line);
    virtual void SetColorByText(const std::wstring& line, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    // Without a listener call or a range check.
    virtual void SetSelect(int index);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OnOrderChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseWheel(int delta) override;
    void ScrollPosition(int scrollbar_id, double position) override;

    // The item height drawing and hit testing use: the set one, the font's, or 1.
    int GetItemHeight() const;

    int mId;
    std::shared_ptr<Font> mFont;
    ScrollbarWidget* mScrollbar = nullptr; // the owner's
    int mJustify = 0;                      // 0 left, 1 centred, anything else right
    std::vector<std::wstring> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0;
    double mPageSize = 0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListListener;
    ListWidget* mParentList = nullptr;
    ListWidget* mChildList = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    int mItemHeight; // -1: the font's height
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

private:
    // Every list of the chain, from its first one down.
    void ForEachInChain(const std::function<void(ListWidget*)>& action);
    int LineAt(int y) const;
};

} // namespace Kite
