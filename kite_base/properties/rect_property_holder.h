#pragma once
// Rectangle property holders: the "position" and "dimensions" properties of a node, read, moved and resized in one
// way by the layout editor, and for controls and spots kept in step with the object they place.
//
// The holders that bind a control's or a spot's rectangle derive from these and live with the controls.
#include <string>

#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::kite {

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

} // namespace oxlin::kite
