#pragma once
// The framework's slider: a thumb image over a track image of three cells (start cap, middle, end cap), with a
// value from 0 to 1. A press on the thumb grabs it and drags report every change; a press on the track moves the
// thumb there silently, and every release reports the value.
#include <memory>

#include "appframework/widgets/widget.h"

namespace Kite {

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void SliderValueChanged(int slider_id, double value) = 0;
};

class Slider : public Widget {
public:
    Slider(const std::shared_ptr<Image>& track_image, const std::shared_ptr<Image>& thumb_image, int id,
           SliderListener* listener);
    ~Slider() override;

    // Clamped into [0, 1]; the listener is not told.
    virtual void SetValue(double value);
    virtual bool HasTransparencies();

    void Draw(Graphics* g) override;
    void MouseDownClicks(int x, int y, int click_code) override;
    void MouseDrag(int x, int y) override;
    void MouseUpAt(int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseLeave() override;

    SliderListener* mListener;
    double mVal = 0;
    int mId;
    std::shared_ptr<Image> mTrackImage;
    std::shared_ptr<Image> mThumbImage;
    bool mDragging = false;
    int mRelX = 0;
    int mRelY = 0;
    bool mHorizontal = true;

private:
    // The thumb's corner and size; a slider without a thumb image has a thumb of no size.
    int ThumbX();
    int ThumbY();
    int ThumbWidth();
    int ThumbHeight();
    bool OnThumb(int x, int y);
};

} // namespace Kite
