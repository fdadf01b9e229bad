/*
 * Ties controls and spots to the "position" and "dimensions" properties of a node. Each
 * constructor first builds the base on the path and then binds, handing over the present rectangle
 * as default and a small function that passes new values to the target's setters. Those functions
 * hold the bare target pointer, so the target has to outlive its holder. The remaining overrides
 * answer from the live control or spot where the rectangle lies on screen and whether it may be
 * edited now.
 */
#include "oxlin_kite/gui/controls/control_holders.h"

#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/controls/control.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::kite {

namespace {

// Values go through the control's setters, so its adjust hooks may change them and its moved and
// resized hooks run, while a value equal to the present one does nothing. Position is bound before
// size, so on_moved can run while the control still has its old size.
void bind_control_rectangle(KitePropertyHolder& holder, Control* control)
{
    holder.get_position("position", control->position(),
                        properties::make_property_value_updater<const math::Point2<int>&>(
                            [control](const math::Point2<int>& p) { control->set_position(p); }));
    holder.get_dimensions("dimensions", control->dimensions(),
                          properties::make_property_value_updater<const math::Dimensions2<int>&>(
                              [control](const math::Dimensions2<int>& d) { control->set_dimensions(d); }));
}

} // namespace

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& path, bool common)
    : RectanglePropertyHolder(path, control->position(), control->dimensions(), common), control_(control)
{
    // Binding waits for the constructor body because it calls into the finished base and reads
    // control_.
    bind_control();
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& path, const std::string& manager_id)
    : RectanglePropertyHolder(path, control->position(), control->dimensions(), manager_id), control_(control)
{
    bind_control();
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& path,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions, bool common)
    : RectanglePropertyHolder(path, position, dimensions, common), control_(control)
{
    bind_control();
}

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& path,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions, const std::string& manager_id)
    : RectanglePropertyHolder(path, position, dimensions, manager_id), control_(control)
{
    bind_control();
}

void PropertyControlHolder::bind_control() { bind_control_rectangle(*this, control_); }

math::Point2<int> PropertyControlHolder::screen_position() { return control_->absolute_position(); }

// is_visible reads the control's own flag, so a control inside a hidden parent still passes this
// part.
bool PropertyControlHolder::is_editable() { return control_->is_visible() && control_->is_on_top_screen(); }

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, bool position_only,
                                       bool common)
    : RectanglePropertyHolder(path, common), spot_(spot), control_(control)
{
    bind_spot(position_only);
}

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, bool position_only,
                                       const std::string& manager_id)
    : RectanglePropertyHolder(path, manager_id), spot_(spot), control_(control)
{
    bind_spot(position_only);
}

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path,
                                       const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                                       bool position_only, const std::string& manager_id)
    : RectanglePropertyHolder(path, position, dimensions, manager_id), spot_(spot), control_(control)
{
    bind_spot(position_only);
}

void PropertySpotHolder::bind_spot(bool position_only)
{
    // The local copy lets the functions below capture the spot itself; naming spot_ in them would
    // capture the holder instead.
    BasicSpot* spot = spot_;
    const math::Point2<int> corner(spot->rect().left, spot->rect().top);
    get_position("position", corner,
                 properties::make_property_value_updater<const math::Point2<int>&>(
                     [spot](const math::Point2<int>& p) { spot->set_position(p); }));
    // With position_only the size is not bound at all, so a "dimensions" value in the node does
    // not reach the spot from here.
    if (!position_only)
        get_dimensions("dimensions", spot->dimensions(),
                       properties::make_property_value_updater<const math::Dimensions2<int>&>(
                           [spot](const math::Dimensions2<int>& d) { spot->set_dimensions(d); }));
}

// A spot's corner is relative to its control: corner (5, 8) in a control at (100, 50) gives (105,
// 58). Without a control the corner is returned as it is.
math::Point2<int> PropertySpotHolder::screen_position()
{
    math::Point2<int> p(spot_->rect().left, spot_->rect().top);
    if (control_) {
        const math::Point2<int> origin = control_->absolute_position();
        p.x += origin.x;
        p.y += origin.y;
    }
    return p;
}

// A spot without a control cannot be edited. Unlike for controls, visibility is not asked.
bool PropertySpotHolder::is_editable() { return control_ && control_->is_on_top_screen(); }

ControlPropertyHolder::ControlPropertyHolder(Control* control, const std::string& path, const std::string& manager_id)
    : RectanglePropertyHolder(path, control->position(), control->dimensions(), manager_id), control_(control)
{
    // When Control::bind_layout makes this holder, the control has not stored it yet, so
    // property_holder() is still null in any hook that runs during this call.
    bind_control_rectangle(*this, control);
}

// Answers with the control's live size, so a size that adjust_dimensions altered shows as the
// control really has it.
math::Dimensions2<int> ControlPropertyHolder::dimensions() { return control_->dimensions(); }

math::Point2<int> ControlPropertyHolder::screen_position() { return control_->absolute_position(); }

bool ControlPropertyHolder::is_editable()
{
    // The walk up to the screen comes last and is skipped when either of the simpler conditions
    // fails.
    return control_->is_layout_editable() && control_->is_visible() && control_->is_on_top_screen();
}

} // namespace oxlin::kite
