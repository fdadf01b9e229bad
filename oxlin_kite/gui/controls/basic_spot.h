#pragma once
// A spot: a drawable part of a control (an image, a line or block of text, an animated image) placed in a
// rectangle of the control's coordinates. Spots are not controls: no widget, no input, no parent. Their owner calls
// update from its on_update and draw from its on_draw, with a Graphics already translated to its origin, and may
// bind the rectangle to the property tree through a spot holder.
//
// Every spot puts back each drawing state of the Graphics that it changes.
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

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

    // on_draw, when visible.
    void draw(Kite::Graphics* g);
    // on_update, visible or not; true when what the spot shows changed.
    bool update(float dt) { return on_update(dt); }

    void set_visible(bool visible) { rect_.visible = visible; }
    void hide() { rect_.visible = false; }
    bool is_visible() const { return rect_.visible; }

    const Rect& rect() const { return rect_; }
    math::Dimensions2<int> dimensions() const
    {
        return math::Dimensions2<int>(rect_.right - rect_.left, rect_.bottom - rect_.top);
    }
    // Moves the rectangle's left-top to the point, keeping its size; on_moved runs every time.
    void set_position(const math::Point2<int>& p);
    // Nothing for the present size; otherwise right = left + width, bottom = top + height, then on_resized.
    void set_dimensions(const math::Dimensions2<int>& d);
    // Copies the four coordinates (not the visible flag); on_moved when the corner changed, on_resized when the size
    // did.
    void set_rect(const Rect& rect);

protected:
    virtual void on_draw(Kite::Graphics* g);
    virtual bool on_update(float dt);
    virtual void on_moved();
    virtual void on_resized();

private:
    Rect rect_;
};

} // namespace oxlin::kite
