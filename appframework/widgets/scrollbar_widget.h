#pragma once
// The framework's scroll bar: a track with a thumb between two arrow buttons, over a value from 0 to
// max value - page size. Pressing the track pages at once and then repeats after 25 updates every 5 while the
// thumb has not reached the pointer; holding an arrow steps by 1 at the press and then every update from the 25th;
// the thumb can be dragged. A bar whose max value does not exceed its page size is disabled (and hidden when asked)
// and its value is 0. Every change of the value is reported to the scroll listener.
//
// The measuring operations stay virtual: skinned bars draw their own thumb and track at other sizes.
#include "appframework/widgets/button_widget.h"

namespace Kite {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void ScrollPosition(int scrollbar_id, double position) = 0;
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    virtual void SetInvisIfNoScroll(bool invisible);
    virtual void SetMaxValue(double value);
    virtual void SetPageSize(double size);
    // Clamps and then always reports the value.
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    // Resizes the bar and makes its buttons squares of its thickness at its two ends.
    virtual void ResizeScrollbar(int x, int y, int width, int height);
    virtual bool AtBottom();
    virtual void GoToBottom();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    virtual int GetTrackSize();
    virtual int GetThumbSize();
    virtual int GetThumbPosition();
    virtual void ClampValue();
    virtual void SetThumbPosition(int position);
    // Along the bar's axis: -1 before the thumb, 0 on it, 1 after it.
    virtual int ThumbCompare(int x, int y);

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;
    void Update() override;

    void OnPress(int id) override;
    void OnHoldTick(int id) override;

    ScrollbuttonWidget* mUpButton;
    ScrollbuttonWidget* mDownButton;
    bool mInvisIfNoScroll = false;
    int mId;
    double mValue = 0;
    double mMaxValue = 0;
    double mPageSize = 0;
    bool mHorizontal = false;
    bool mPressedOnThumb = false;
    int mMouseDownThumbPos = 0;
    int mMouseDownX = 0;
    int mMouseDownY = 0;
    int mUpdateMode = 0; // 0 none, 1 paging before the thumb, 2 paging after it
    int mUpdateAcc = 0;
    int mButtonAcc = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mScrollListener;
};

} // namespace Kite
