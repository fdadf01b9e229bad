/*
 * Places the well on the field from its properties and counts the farm's per-frame and night
 * calls, while drawing nothing yet.
 */
#include "game/screens/well_control.h"

#include "game/vira/ridge_rectangle_holder.h"
#include "oxlin/kite/properties/value_updater.h"

namespace oxlin::brackenfold {

WellControl::WellControl(const std::string& name) : name_(name) {}

WellControl::~WellControl() = default;

void WellControl::advance(float dt) { advanced_ += dt; }

void WellControl::fill_up() { ++fill_ups_; }

RidgeRectangleHolder& WellControl::layout_holder(const std::string& path, const std::string& location)
{
    // The old holder goes before the new one is built, so two holders never exist at once with
    // updaters moving this control.
    holder_.reset();
    const math::Point2<int> origin(0, 0);
    const math::Dimensions2<int> none(0, 0);
    holder_ = std::make_unique<RidgeRectangleHolder>(path, origin, none, location);
    using properties::make_property_value_updater;
    // The returned value places the control now, the updater at later changes. The updater
    // captures this, so the holder must not outlive the control, which owns it.
    set_position(holder_->get_position("position", origin,
                                       make_property_value_updater<const math::Point2<int>&>(
                                           [this](const math::Point2<int>& p) { set_position(p); })));
    set_dimensions(holder_->get_dimensions("dimensions", none,
                                           make_property_value_updater<const math::Dimensions2<int>&>(
                                               [this](const math::Dimensions2<int>& d) { set_dimensions(d); })));
    return *holder_;
}

// A well at y = 120 gets depth 170.
std::int32_t WellControl::depth() const { return position().y + 50; }

void WellControl::draw(Kite::Graphics* graphics) { (void)graphics; }

} // namespace oxlin::brackenfold
