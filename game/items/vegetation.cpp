/*
 * Answers the cursor, clicks and gathering with preset values whatever the arguments, and records
 * the click count and the last gathering points.
 */
#include "game/items/vegetation.h"

namespace oxlin::brackenfold {

bool ProductOnVegetation::gather_at(const math::Point2<int>& point, const math::Point2<int>& origin)
{
    last_point_ = point;
    last_origin_ = origin;
    return gathers_;
}

int Vegetation::cursor_kind(const math::Point2<int>&, const Ridge*, InventoryManager*) { return cursor_kind_; }

bool Vegetation::on_click(const math::Point2<int>&, const Ridge*, Game*)
{
    ++clicks_;
    return waters_;
}

} // namespace oxlin::brackenfold
