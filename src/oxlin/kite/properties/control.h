#pragma once
// The base of every control. So far only its placement: the position relative to the parent, the size, the parent
// chain that gives window coordinates, visibility, and the flags the layout editor asks about. The widget peer,
// events, drawing and the life cycle join it with the GUI framework.
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class Control {
public:
    Control() = default;
    explicit Control(Control* parent) : parent_(parent) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Control* parent() const { return parent_; }

    // Whether the layout editor may pick the control (false unless set).
    virtual bool is_layout_editable() const { return layout_editable_; }
    void set_layout_editable(bool editable) { layout_editable_ = editable; }

    // Relative to the parent.
    math::Point2<int> position() const { return position_; }
    // In window coordinates.
    math::Point2<int> absolute_position() const
    {
        math::Point2<int> p = position_;
        for (const Control* c = parent_; c; c = c->parent_) {
            p.x += c->position_.x;
            p.y += c->position_.y;
        }
        return p;
    }
    math::Dimensions2<int> dimensions() const { return dimensions_; }

    // Nothing happens for the present position; adjust_position may change the request, and on_moved runs only
    // when the control really moves.
    void set_position(const math::Point2<int>& requested)
    {
        if (requested == position_)
            return;
        math::Point2<int> p = requested;
        adjust_position(p);
        if (p == position_)
            return;
        position_ = p;
        on_moved();
    }
    // Negative components count as 0; otherwise as set_position.
    void set_dimensions(const math::Dimensions2<int>& requested)
    {
        math::Dimensions2<int> d(requested.width < 0 ? 0 : requested.width,
                                 requested.height < 0 ? 0 : requested.height);
        if (d == dimensions_)
            return;
        adjust_dimensions(d);
        if (d == dimensions_)
            return;
        dimensions_ = d;
        on_resized();
    }

    bool is_visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }

    // Whether the control belongs to the screen at the top of the screen stack; there is no screen stack yet, so
    // no control is on it.
    bool is_on_top_screen() const { return false; }

protected:
    virtual void adjust_position(math::Point2<int>&) {}
    virtual void on_moved() {}
    virtual void adjust_dimensions(math::Dimensions2<int>&) {}
    virtual void on_resized() {}

private:
    Control* parent_ = nullptr;
    math::Point2<int> position_;
    math::Dimensions2<int> dimensions_;
    bool visible_ = true;
    bool layout_editable_ = false;
};

} // namespace oxlin::kite
