#pragma once
// The farm's well: a pail on the field that refills over time after a rest, and that the player clicks to pour
// its water into the farm's water stock. The farm owns it from the moment a well item is installed, advances it
// every frame, fills it up at night and saves it with the farm; while a farm-day screen shows the farm, its control
// part hangs in that screen and follows its layout on the location's rectangle holder.
//
// A full well holds fill_time units (seconds of filling) and gives water_capacity water items; the items it gives
// are the rounded share of its capacity that has refilled.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "game/items/visual_object.h"
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class ChangeCapacityObject;
class RidgeRectangleHolder;
class Vira;

class WellControl : public VisualObject, public kite::Control {
public:
    // The well of a well item; its pictures are the skin images "root/" + name + "/mask", "/water" and "/pail",
    // and a missing one throws.
    WellControl(Vira* farm, const std::string& name, std::int32_t delay, std::int32_t fill_time,
                std::int32_t water_capacity, std::int32_t pail_height);
    // An empty well to read a saved one into: no name, no picture.
    explicit WellControl(Vira* farm);
    ~WellControl() override;

    const std::string& name() const { return name_; }
    std::int32_t delay() const { return delay_; }
    std::int32_t fill_time() const { return fill_time_; }
    std::int32_t water_capacity() const { return water_capacity_; }
    std::int32_t pail_height() const { return pail_height_; }
    float delay_left() const { return delay_left_; }
    float level() const { return level_; }
    // The picture of the pail with its water; null until built.
    ChangeCapacityObject* picture() const { return picture_.get(); }

    // The holder of the well's placement on the location; a new one (default (0, 0), 50 x 50) when there is none
    // or its path differs. The control follows its "position" and "dimensions" now and at every change.
    std::shared_ptr<RidgeRectangleHolder> layout_holder(const std::string& path, const std::string& location);

    // One frame: the rest runs down first (it may end below 0), then the well refills at one unit per second.
    void advance(float step);
    // The night: full and rested.
    void fill_up();
    // round(level / fill_time x water_capacity); a well whose fill time is not positive counts as full.
    std::int32_t pails_available() const;

    // The y of the control + 50.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;

private:
    friend struct WellControlAccess;
    friend void write_well_control(io::OStream& stream, const WellControl& well);
    friend void read_well_control(io::IStream& stream, WellControl& well);

    void build_picture();
    // level / fill_time; full for a well that cannot fill.
    float fill() const;
    void pour();

    Vira* farm_;
    std::string name_;
    std::int32_t delay_ = 0;
    std::int32_t fill_time_ = 0;
    std::int32_t water_capacity_ = 0;
    std::int32_t pail_height_ = 0;
    float delay_left_ = 0.0f;
    float level_ = 0.0f;
    bool hovering_ = false;
    std::shared_ptr<RidgeRectangleHolder> holder_;
    std::unique_ptr<ChangeCapacityObject> picture_;
};

// The well's record in the farm's save: u32 0, the name, delay, fill_time, water_capacity, pail_height (int32),
// delay_left and level (float32), little-endian.
void write_well_control(io::OStream& stream, const WellControl& well);
// Reads the record into the well and rebuilds its picture. A record that no well could have written (fill_time
// not above 0; a negative delay, capacity or height; a rest or level that is not finite) fails the stream and
// leaves the well as it was; a level outside 0..fill_time is clamped into it.
void read_well_control(io::IStream& stream, WellControl& well);

} // namespace oxlin::brackenfold
