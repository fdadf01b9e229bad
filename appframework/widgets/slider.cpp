// The slider's track and thumb, its grab, drags and silent track clicks.
#include "appframework/widgets/slider.h"

#include <algorithm>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_services.h"

namespace Kite {

// Draws a track cut into three cells with a thumb on it, and turns mouse input into a value from 0
// to 1. The thumb's place is worked out anew from mVal for drawing and for hit tests, so the two
// agree. A press on the thumb stores the grab offset and sets mDragging, without which MouseDrag
// does nothing; MouseUpAt clears it. Drags and releases call the listener, SetValue does not.
Slider::Slider(const std::shared_ptr<Image>& track_image, const std::shared_ptr<Image>& thumb_image, int id,
               SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(track_image), mThumbImage(thumb_image)
{
    mHasTransparencies = true;
}

Slider::~Slider() = default;

void Slider::SetValue(double value)
{
    mVal = std::clamp(value, 0.0, 1.0);
    MarkDirtyFull();
}

bool Slider::HasTransparencies() { return true; }

int Slider::ThumbWidth() { return mThumbImage ? mThumbImage->GetWidth() : 0; }
int Slider::ThumbHeight() { return mThumbImage ? mThumbImage->GetHeight() : 0; }

// The value scales the free run, the slider's length less the thumb's, cut to whole pixels: width
// 200, thumb 20 and value 0.5 give 90. Across the axis the thumb is centred.
int Slider::ThumbX()
{
    return mHorizontal ? static_cast<int>((mWidth - ThumbWidth()) * mVal) : (mWidth - ThumbWidth()) / 2;
}

int Slider::ThumbY()
{
    return mHorizontal ? (mHeight - ThumbHeight()) / 2 : static_cast<int>((mHeight - ThumbHeight()) * mVal);
}

// Tests along the slider's axis alone, so a press above or below a horizontal thumb still grabs
// it. Without a thumb image the range is empty and every press goes to the track.
bool Slider::OnThumb(int x, int y)
{
    if (mHorizontal)
        return x >= ThumbX() && x < ThumbX() + ThumbWidth();
    return y >= ThumbY() && y < ThumbY() + ThumbHeight();
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage) {
        const int image_w = mTrackImage->GetWidth();
        const int image_h = mTrackImage->GetHeight();
        // Below 3 pixels the cell would be 0 and the division for the repeats would fail.
        if (mHorizontal && image_w >= 3) {
            const int cell = image_w / 3;
            const int y = (mHeight - image_h) / 2;
            g->DrawImage(mTrackImage, 0, y, Rect(0, 0, cell, image_h));
            Graphics middle(*g);
            middle.ClipRect(cell, y, mWidth - 2 * cell, image_h);
            // Enough tiles to reach the end cap, the last cut by the clip: width 95 and cell 10
            // give 84 / 10 = 8 tiles over 10 to 90, of which 10 to 85 show.
            const int repeats = (mWidth - cell - 1) / cell;
            for (int i = 1; i <= repeats; ++i)
                middle.DrawImage(mTrackImage, i * cell, y, Rect(cell, 0, cell, image_h));
            g->DrawImage(mTrackImage, mWidth - cell, y, Rect(2 * cell, 0, cell, image_h));
        } else if (!mHorizontal && image_h >= 3) {
            const int cell = image_h / 3;
            g->DrawImage(mTrackImage, 0, 0, Rect(0, 0, image_w, cell));
            Graphics middle(*g);
            middle.ClipRect(0, cell, image_w, mHeight - 2 * cell);
            const int repeats = (mHeight - cell - 1) / cell;
            for (int i = 1; i <= repeats; ++i)
                middle.DrawImage(mTrackImage, 0, i * cell, Rect(0, cell, image_w, cell));
            g->DrawImage(mTrackImage, 0, mHeight - cell, Rect(0, 2 * cell, image_w, cell));
        }
    }
    if (mThumbImage)
        g->DrawImage(mThumbImage, ThumbX(), ThumbY());
}

void Slider::MouseDownClicks(int x, int y, int)
{
    if (OnThumb(x, y)) {
        select_widget_cursor(this, 2);
        mRelX = x - ThumbX();
        mRelY = y - ThumbY();
        mDragging = true;
        return;
    }
    // A slider of no length has no track to click on.
    const int length = mHorizontal ? mWidth : mHeight;
    if (length == 0)
        return;
    SetValue(static_cast<double>(mHorizontal ? x : y) / length);
}

void Slider::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    // A slider no longer than its thumb leaves the thumb nowhere to go.
    const int range = mHorizontal ? mWidth - ThumbWidth() : mHeight - ThumbHeight();
    if (range <= 0)
        return;
    const double old = mVal;
    const int at = mHorizontal ? x - mRelX : y - mRelY;
    // With range 180 and a grab 5 pixels into the thumb, a pointer at 95 gives 90 / 180 = 0.5.
    // Pointers past either end are held at 0 or 1.
    mVal = std::clamp(static_cast<double>(at) / range, 0.0, 1.0);
    if (mVal != old) {
        if (mListener)
            mListener->SliderValueChanged(mId, mVal);
        MarkDirtyFull();
    }
}

void Slider::MouseUpAt(int, int)
{
    mDragging = false;
    select_widget_cursor(this, 0);
    if (mListener)
        mListener->SliderValueChanged(mId, mVal);
}

void Slider::MouseMove(int x, int y) { select_widget_cursor(this, OnThumb(x, y) ? 2 : 0); }

void Slider::MouseLeave()
{
    if (!mDragging)
        select_widget_cursor(this, 0);
}

} // namespace Kite
