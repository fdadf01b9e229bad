#pragma once
// The rectangle holders of controls and spots: each keeps the "position" and "dimensions" properties of a node in
// step with the control or spot it places. The control or spot is moved to the stored rectangle while the holder
// is made (its present rectangle being the default for a missing property) and follows every later change.
//
// A holder keeps plain pointers to its control and spot, and its updaters call into them for as long as the holder
// lives: the holder must go before them (let the control own its holder).
#include <string>

#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::kite {

class BasicSpot;
class Control;

// Keeps a control's position and size in step with the properties: the control is placed at the stored rectangle
// while the holder is made, and follows every later change.
class PropertyControlHolder : public RectanglePropertyHolder {
public:
    // The control's present rectangle is the default.
    PropertyControlHolder(Control* control, const std::string& path, bool common);
    PropertyControlHolder(Control* control, const std::string& path, const std::string& manager_id);
    PropertyControlHolder(Control* control, const std::string& path, const char* manager_id)
        : PropertyControlHolder(control, path, std::string(manager_id))
    {
    }
    PropertyControlHolder(Control* control, const std::string& path, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, bool common);
    PropertyControlHolder(Control* control, const std::string& path, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, const std::string& manager_id);

    Control* control() const { return control_; }
    // The control's position in window coordinates.
    math::Point2<int> screen_position() override;
    // Visible and on the top screen.
    bool is_editable() override;

private:
    void bind_control();

    Control* control_;
};

// Keeps a spot's position (and, unless position_only, its size) in step with the properties. The spot is drawn by
// the control, so its screen position is the control's plus the spot's corner.
class PropertySpotHolder : public RectanglePropertyHolder {
public:
    PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, bool position_only, bool common);
    PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, bool position_only,
                       const std::string& manager_id);
    PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, bool position_only,
                       const char* manager_id)
        : PropertySpotHolder(spot, control, path, position_only, std::string(manager_id))
    {
    }
    PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& path, const math::Point2<int>& position,
                       const math::Dimensions2<int>& dimensions, bool position_only, const std::string& manager_id);

    BasicSpot* spot() const { return spot_; }
    Control* control() const { return control_; }
    math::Point2<int> screen_position() override;
    // The control is on the top screen.
    bool is_editable() override;

private:
    void bind_spot(bool position_only);

    BasicSpot* spot_;
    Control* control_;
};

// The holder a control's layout binding makes and the control owns. The layout editor offers it only while the
// control is layout-editable, visible and on the top screen; its size is the control's.
class ControlPropertyHolder : public RectanglePropertyHolder {
public:
    ControlPropertyHolder(Control* control, const std::string& path, const std::string& manager_id);

    Control* control() const { return control_; }
    math::Dimensions2<int> dimensions() override;
    math::Point2<int> screen_position() override;
    bool is_editable() override;

private:
    Control* control_;
};

} // namespace oxlin::kite
