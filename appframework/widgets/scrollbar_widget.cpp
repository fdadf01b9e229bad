// The scroll bar's value, thumb geometry, paging, arrows and drawing.
#include "appframework/widgets/scrollbar_widget.h"

#include "appframework/image/graphics.h"

namespace Kite {

namespace {

// Rounding to the nearest integer as the bar does it: add a half and truncate.
int round_half_up(double value) { return static_cast<int>(value + 0.5); }

} // namespace

// The buttons report back here as 0 (up) and 1 (down). All three widgets start disabled because
// the maximum and the page are both 0; ClampValue enables them once there is something to scroll.
// The listener may be null.
ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this, 0)), mDownButton(new ScrollbuttonWidget(1, this, 0)), mId(id),
      mScrollListener(listener)
{
    mDisabled = true;
    mUpButton->mDisabled = true;
    mDownButton->mDisabled = true;
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

// The bar owns its buttons. They are removed before deletion so that the widget's children never
// include a freed button.
ScrollbarWidget::~ScrollbarWidget()
{
    RemoveWidget(mUpButton);
    RemoveWidget(mDownButton);
    delete mUpButton;
    delete mDownButton;
}

// Hides at once, whatever the range; the next ClampValue shows the bar again if it can scroll.
void ScrollbarWidget::SetInvisIfNoScroll(bool invisible)
{
    mInvisIfNoScroll = invisible;
    if (invisible) {
        SetVisible(false);
        mUpButton->SetVisible(false);
        mDownButton->SetVisible(false);
    }
}

// The listener hears of this only if the value has to move: with page 5 and value 15, a maximum
// falling from 20 to 12 moves the value to 7.
void ScrollbarWidget::SetMaxValue(double value)
{
    mMaxValue = value;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double size)
{
    mPageSize = size;
    ClampValue();
    MarkDirty();
}

// When clamping changes the value, ClampValue reports it and this method reports it again, so a
// listener must accept repeats. It must not call SetValue unconditionally from its callback, or
// the calls would never end.
void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    ClampValue();
    if (mScrollListener)
        mScrollListener->ScrollPosition(mId, mValue);
    MarkDirty();
}

// Sets flags only. Call ResizeScrollbar afterwards to move the buttons to the ends of the new
// axis.
void ScrollbarWidget::SetHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

// GetTrackSize reads the button size set here, so a plain Resize would not keep the two in step. A
// horizontal bar of 200 by 16 has its buttons at 0 and 184.
void ScrollbarWidget::ResizeScrollbar(int x, int y, int width, int height)
{
    Resize(x, y, width, height);
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

// Allows one unit of slack, as values can be fractional; also true when there is nothing to
// scroll.
bool ScrollbarWidget::AtBottom() { return mMaxValue - mPageSize - mValue <= 1; }

// A page larger than the maximum gives a negative value here, which clamping turns into 0.
void ScrollbarWidget::GoToBottom()
{
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

// A raised edge: white at the top and left, black outermost at the bottom and right, grey just
// inside. Grey is drawn after white and takes the two corners where they meet.
void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height)
{
    g->SetColor(Color(212, 212, 212));
    g->FillRect(x, y, width, height);
    g->SetColor(Color(255, 255, 255));
    g->FillRect(x + 1, y + 1, width - 2, 1);
    g->FillRect(x + 1, y + 1, 1, height - 2);
    g->SetColor(Color(0, 0, 0));
    g->FillRect(x, y + height - 1, width, 1);
    g->FillRect(x + width - 1, y, 1, height);
    g->SetColor(Color(132, 132, 132));
    g->FillRect(x + 1, y + height - 2, width - 2, 1);
    g->FillRect(x + width - 2, y + 1, 1, height - 2);
}

// The buttons are square, so their width is also their length along the axis. A bar 200 long and
// 16 thick has a track of 168.
int ScrollbarWidget::GetTrackSize() { return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth; }

int ScrollbarWidget::GetThumbSize()
{
    // Nothing to show a share of: an empty extent has no thumb (and would divide by zero).
    if (mMaxValue < mPageSize || mMaxValue <= 0)
        return 0;
    // A track of 168 with page 5 of 20 gives 42. Page 5 of 1000 would round to 1, so a minimum of
    // 8 keeps the thumb easy to grab.
    const int size = round_half_up(GetTrackSize() * mPageSize / mMaxValue);
    return size < 8 ? 8 : size;
}

int ScrollbarWidget::GetThumbPosition()
{
    // With no room to scroll the thumb rests at the top (the range below would be zero).
    if (mMaxValue <= mPageSize)
        return mUpButton->mWidth;
    // Continuing with page 5 of 20, the thumb has 168 - 42 = 126 pixels to move in: value 5 gives
    // 42 + 16 = 58, and value 15 gives 142, where the thumb ends at the down button.
    return round_half_up((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize)) + mUpButton->mWidth;
}

// Every setter passes through here, so this is where the range, the enabled state and the
// visibility are kept in step.
void ScrollbarWidget::ClampValue()
{
    const double old = mValue;
    // The upper limit comes first: if the page exceeds the maximum the limit is negative, and the
    // second test then brings the value to 0.
    if (mValue > mMaxValue - mPageSize)
        mValue = mMaxValue - mPageSize;
    if (mValue < 0)
        mValue = 0;
    const bool disabled = !(mMaxValue > mPageSize);
    SetDisabled(disabled);
    mUpButton->SetDisabled(disabled);
    mDownButton->SetDisabled(disabled);
    if (mInvisIfNoScroll) {
        SetVisible(!disabled);
        mUpButton->SetVisible(!disabled);
        mDownButton->SetVisible(!disabled);
    }
    // Reported last, so the listener finds the bar's state already settled.
    if (mValue != old && mScrollListener)
        mScrollListener->ScrollPosition(mId, mValue);
}

void ScrollbarWidget::SetThumbPosition(int position)
{
    const int range = GetTrackSize() - GetThumbSize();
    // A thumb that fills the track cannot move.
    if (range <= 0)
        return;
    // The inverse of GetThumbPosition: position 58 gives 15 * 42 / 126 = 5. Positions off the
    // track are clamped by SetValue.
    SetValue((mMaxValue - mPageSize) * (position - mUpButton->mWidth) / range);
}

int ScrollbarWidget::ThumbCompare(int x, int y)
{
    const int at = mHorizontal ? x : y;
    const int position = GetThumbPosition();
    if (at < position)
        return -1;
    // The end is exclusive, so a thumb at 58 of size 42 covers 58 to 99.
    if (at >= position + GetThumbSize())
        return 1;
    return 0;
}

// Fills the stretch before the thumb, the thumb and the stretch after it; the side being paged is
// dark.
void ScrollbarWidget::Draw(Graphics* g)
{
    const int position = GetThumbPosition();
    const int size = GetThumbSize();
    const Color dark(48, 48, 48);
    const Color light(232, 232, 232);
    g->SetColor(mUpdateMode == 1 ? dark : light);
    if (mHorizontal)
        g->FillRect(0, 0, position, mHeight);
    else
        g->FillRect(0, 0, mWidth, position);
    if (size > 0) {
        if (mHorizontal)
            DrawThumb(g, position, 0, size, mHeight);
        else
            DrawThumb(g, 0, position, mWidth, size);
    }
    g->SetColor(mUpdateMode == 2 ? dark : light);
    const int rest = position + size;
    if (mHorizontal)
        g->FillRect(rest, 0, mWidth - rest, mHeight);
    else
        g->FillRect(0, rest, mWidth, mHeight - rest);
}

void ScrollbarWidget::MouseDown(int x, int y, int, int)
{
    if (!mDisabled) {
        switch (ThumbCompare(x, y)) {
        case -1:
            SetValue(mValue - mPageSize);
            mUpdateMode = 1;
            mUpdateAcc = 0;
            break;
        case 0:
            mPressedOnThumb = true;
            // A drag is measured from this starting point rather than from the previous move, so
            // rounding does not add up.
            mMouseDownThumbPos = GetThumbPosition();
            mMouseDownX = x;
            mMouseDownY = y;
            break;
        default:
            SetValue(mValue + mPageSize);
            mUpdateMode = 2;
            mUpdateAcc = 0;
            break;
        }
    }
    // Update compares this point with the thumb to decide whether paging goes on.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseUp(int, int, int, int)
{
    mUpdateMode = 0;
    mPressedOnThumb = false;
    // Redraws the track without the dark paging side.
    MarkDirty();
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (mPressedOnThumb)
        SetThumbPosition(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mUpdateMode != 1 && mUpdateMode != 2)
        return;
    // The same -1 or 1 is both the ThumbCompare result to expect and the direction to page in.
    const int side = mUpdateMode == 1 ? -1 : 1;
    if (ThumbCompare(mLastMouseX, mLastMouseY) == side) {
        if (++mUpdateAcc >= 25) {
            SetValue(mValue + side * mPageSize);
            mUpdateAcc = 20;
        }
    } else {
        // Once the thumb reaches the pointer paging ends for good; moving the pointer further
        // needs a new press to start it again.
        mUpdateMode = 0;
        MarkDirty();
    }
}

void ScrollbarWidget::OnPress(int id)
{
    // Restarts the hold delay, so ticks from an earlier press do not count.
    mButtonAcc = 0;
    SetValue(id == 1 ? mValue + 1 : mValue - 1);
}

void ScrollbarWidget::OnHoldTick(int id)
{
    if (++mButtonAcc >= 25) {
        SetValue(id == 1 ? mValue + 1 : mValue - 1);
        // Going back to 24 makes the very next tick reach 25 again.
        mButtonAcc = 24;
    }
}

} // namespace Kite
