#pragma once
// The farm's well: a pail on the field that refills over time after a rest, and whose water the player pours into
// the farm's water stock. The farm owns it from the moment a well item is installed, advances it every frame,
// fills it up at night and saves it with the farm. Its place on the field comes from the layout of the farm-day
// screen (the location's rectangle holder), where a control shows it and takes the player's click
// (game/screens/farm/well_control.h).
//
// A full well holds fill_time units (seconds of filling) and gives water_capacity water items; the items it gives
// are the rounded share of its capacity that has refilled.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class ChangeCapacityObject;
class RidgeRectangleHolder;
class Vira;

class Well : public VisualObject {
public:
    // The well of a well item; its pictures are the skin images "root/" + name + "/mask", "/water" and "/pail",
    // and a missing one throws.
    Well(Vira* farm, const std::string& name, std::int32_t delay, std::int32_t fill_time, std::int32_t water_capacity,
         std::int32_t pail_height);
    // An empty well to read a saved one into: no name, no picture.
    explicit Well(Vira* farm);
    ~Well() override;
    Well(const Well&) = delete;
    Well& operator=(const Well&) = delete;

    Vira* farm() const { return farm_; }
    const std::string& name() const { return name_; }
    std::int32_t delay() const { return delay_; }
    std::int32_t fill_time() const { return fill_time_; }
    std::int32_t water_capacity() const { return water_capacity_; }
    std::int32_t pail_height() const { return pail_height_; }
    float delay_left() const { return delay_left_; }
    float level() const { return level_; }
    // The picture of the pail with its water; null until built.
    ChangeCapacityObject* picture() const { return picture_.get(); }

    // The well's place on the field: (0, 0) and no size until laid out.
    const math::Point2<int>& position() const { return position_; }
    const math::Dimensions2<int>& dimensions() const { return dimensions_; }
    void set_position(const math::Point2<int>& position);
    void set_dimensions(const math::Dimensions2<int>& dimensions);
    // Called after every change of the place (the control showing the well follows it); empty for none.
    void set_on_moved(std::function<void()> on_moved) { on_moved_ = std::move(on_moved); }

    // The holder of the well's placement on the location; a new one (default (0, 0), 50 x 50) when there is none
    // or its path differs. The well takes its "position" and "dimensions" now and at every change.
    std::shared_ptr<RidgeRectangleHolder> layout_holder(const std::string& path, const std::string& location);

    // One frame: the rest runs down first (it may end below 0), then the well refills at one unit per second.
    void advance(float step);
    // The night: full and rested.
    void fill_up();
    // round(level / fill_time x water_capacity); a well whose fill time is not positive counts as full.
    std::int32_t pails_available() const;
    // Its water poured out: empty, and resting again.
    void empty_out();

    // The y of the well + 50.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

private:
    friend struct WellAccess;
    friend void write_well(io::OStream& stream, const Well& well);
    friend void read_well(io::IStream& stream, Well& well);

    void build_picture();
    // level / fill_time; full for a well that cannot fill.
    float fill() const;
    void moved();

    Vira* farm_;
    std::string name_;
    std::int32_t delay_ = 0;
    std::int32_t fill_time_ = 0;
    std::int32_t water_capacity_ = 0;
    std::int32_t pail_height_ = 0;
    float delay_left_ = 0.0f;
    float level_ = 0.0f;
    math::Point2<int> position_{0, 0};
    math::Dimensions2<int> dimensions_{0, 0};
    std::function<void()> on_moved_;
    std::shared_ptr<RidgeRectangleHolder> holder_;
    std::unique_ptr<ChangeCapacityObject> picture_;
};

// The well's record in the farm's save: u32 0, the name, delay, fill_time, water_capacity, pail_height (int32),
// delay_left and level (float32), little-endian.
void write_well(io::OStream& stream, const Well& well);
// Reads the record into the well and rebuilds its picture. A record that no well could have written (fill_time
// not above 0; a negative delay, capacity or height; a rest or level that is not finite) fails the stream and
// leaves the well as it was; a level outside 0..fill_time is clamped into it.
void read_well(io::IStream& stream, Well& well);

} // namespace oxlin::brackenfold
