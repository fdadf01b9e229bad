/*
 * Draws a spot while it is visible and moves or resizes its rectangle, calling the matching hook
 * once the new coordinates are stored.
 */
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace oxlin::kite {

void BasicSpot::draw(Kite::Graphics* g)
{
    if (rect_.visible)
        on_draw(g);
}

void BasicSpot::set_position(const math::Point2<int>& p)
{
    // Taken before the corner changes, since the size exists only as the difference between edges:
    // left 10 and right 30 moved to x 50 give right 70.
    const int width = rect_.right - rect_.left;
    const int height = rect_.bottom - rect_.top;
    rect_.left = p.x;
    rect_.top = p.y;
    rect_.right = p.x + width;
    rect_.bottom = p.y + height;
    on_moved();
}

void BasicSpot::set_dimensions(const math::Dimensions2<int>& d)
{
    if (d == dimensions())
        return;
    rect_.right = rect_.left + d.width;
    rect_.bottom = rect_.top + d.height;
    on_resized();
}

void BasicSpot::set_rect(const Rect& r)
{
    if (r.left == rect_.left && r.top == rect_.top && r.right == rect_.right && r.bottom == rect_.bottom)
        return;
    // Both are worked out before the copy overwrites the old values. Going from 0..10 to 5..15 is
    // a move without a resize.
    const bool moved = r.left != rect_.left || r.top != rect_.top;
    const bool resized = r.right - r.left != rect_.right - rect_.left || r.bottom - r.top != rect_.bottom - rect_.top;
    rect_.left = r.left;
    rect_.top = r.top;
    rect_.right = r.right;
    rect_.bottom = r.bottom;
    if (moved)
        on_moved();
    if (resized)
        on_resized();
}

void BasicSpot::on_draw(Kite::Graphics*) {}
bool BasicSpot::on_update(float) { return false; }
void BasicSpot::on_moved() {}
void BasicSpot::on_resized() {}

} // namespace oxlin::kite
