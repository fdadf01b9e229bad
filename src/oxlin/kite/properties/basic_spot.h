#pragma once
// A drawable part of a control, placed in a rectangle of the control's coordinates. So far only the rectangle; the
// drawing and updating join it with the GUI framework.
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class BasicSpot {
public:
    // Right and bottom are exclusive.
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool visible = true;
    };

    BasicSpot() = default;
    virtual ~BasicSpot() = default;

    const Rect& rect() const { return rect_; }
    math::Dimensions2<int> dimensions() const
    {
        return math::Dimensions2<int>(rect_.right - rect_.left, rect_.bottom - rect_.top);
    }

    // Moves the rectangle's left-top to the point, keeping its size; on_moved runs every time.
    void set_position(const math::Point2<int>& p)
    {
        const int width = rect_.right - rect_.left;
        const int height = rect_.bottom - rect_.top;
        rect_.left = p.x;
        rect_.top = p.y;
        rect_.right = p.x + width;
        rect_.bottom = p.y + height;
        on_moved();
    }
    // Nothing for the present size; otherwise right = left + width, bottom = top + height, then on_resized.
    void set_dimensions(const math::Dimensions2<int>& d)
    {
        if (d == dimensions())
            return;
        rect_.right = rect_.left + d.width;
        rect_.bottom = rect_.top + d.height;
        on_resized();
    }

protected:
    virtual void on_moved() {}
    virtual void on_resized() {}

private:
    Rect rect_;
};

} // namespace oxlin::kite
