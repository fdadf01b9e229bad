#pragma once
// Rectangle property holders: the "position" and "dimensions" properties of a node, read, moved and resized in one
// way by the layout editor, and for controls and spots kept in step with the object they place.
//
// A control or spot holder keeps plain pointers to its control and spot, and its updaters call into them for as
// long as the holder lives: the holder must go before them (let the control own its holder).
#include <string>

#include "oxlin/kite/properties/kite_property_holder.h"

namespace oxlin::kite {

class BasicSpot;
class Control;

// What the layout editor works with.
class RectanglePropertyHolderBase : public KitePropertyHolder {
public:
    RectanglePropertyHolderBase(const std::string& path, bool common) : KitePropertyHolder(path, common) {}
    RectanglePropertyHolderBase(const std::string& path, const std::string& manager_id)
        : KitePropertyHolder(path, manager_id)
    {
    }
    RectanglePropertyHolderBase(const std::string& path, const char* manager_id)
        : KitePropertyHolder(path, std::string(manager_id))
    {
    }

    virtual math::Point2<int> position() = 0;
    virtual math::Dimensions2<int> dimensions() = 0;
    virtual void set_position(const math::Point2<int>& position) = 0;
    virtual void set_dimensions(const math::Dimensions2<int>& dimensions) = 0;
    // Where the editor draws the rectangle, in window coordinates.
    virtual math::Point2<int> screen_position() = 0;
    // Whether the editor offers the rectangle now.
    virtual bool is_editable() = 0;
};

// The rectangle of the node's "position" and "dimensions" properties, both created when missing (a width or
// height below 1 is created as 50). Registered with the layout editor while it lives, when there is one.
class RectanglePropertyHolder : public RectanglePropertyHolderBase {
public:
    RectanglePropertyHolder(const std::string& path, bool common);
    RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                            const math::Dimensions2<int>& dimensions, bool common);
    RectanglePropertyHolder(const std::string& path, const std::string& manager_id);
    RectanglePropertyHolder(const std::string& path, const char* manager_id)
        : RectanglePropertyHolder(path, std::string(manager_id))
    {
    }
    RectanglePropertyHolder(const std::string& path, const math::Point2<int>& position,
                            const math::Dimensions2<int>& dimensions, const std::string& manager_id);
    ~RectanglePropertyHolder() override;

    // Read through the node's lookup, so an inherited property counts (and is the one changed).
    math::Point2<int> position() override;
    math::Dimensions2<int> dimensions() override;
    // Written as "x; y" and "width; height"; every updater bound to the property follows.
    void set_position(const math::Point2<int>& position) override;
    void set_dimensions(const math::Dimensions2<int>& dimensions) override;
    math::Point2<int> screen_position() override { return position(); }
    bool is_editable() override { return true; }

private:
    void register_rectangle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions);
    void write_pair(const char* name, int a, int b);
};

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

} // namespace oxlin::kite
