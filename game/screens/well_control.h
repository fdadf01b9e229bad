#pragma once
// The farm's well with its pail, drawn on the field and hung into the farm-day screen while that screen shows the
// farm. The farm owns it from the moment the well is placed. So far it is the control with its placement, its depth
// on the field and the farm's per-frame and night calls; the pail's filling, its pictures and the player's pouring
// come with the well itself.
#include <cstdint>
#include <memory>
#include <string>

#include "game/vira/visual_object.h"
#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class RidgeRectangleHolder;

class WellControl : public kite::Control, public VisualObject {
public:
    explicit WellControl(const std::string& name);
    ~WellControl() override;

    // The well's name: the key of its placement under "root/game_screen/well_ctrl/".
    const std::string& name() const { return name_; }
    // The well item's numbers for the pail and the water it gives.
    void set_parameters(std::int32_t delay, std::int32_t fill_time, std::int32_t water_capacity,
                        std::int32_t pail_height)
    {
        delay_ = delay;
        fill_time_ = fill_time;
        water_capacity_ = water_capacity;
        pail_height_ = pail_height;
    }
    std::int32_t delay() const { return delay_; }
    std::int32_t fill_time() const { return fill_time_; }
    std::int32_t water_capacity() const { return water_capacity_; }
    std::int32_t pail_height() const { return pail_height_; }
    // The per-frame update of the pail.
    void advance(float dt);
    // The night: the pail is full again.
    void fill_up();
    // Binds the placement to "position" and "dimensions" at the path (both (0, 0) when missing) on the location's
    // rectangle holder: the control follows them now and at every change. A second call replaces the first.
    RidgeRectangleHolder& layout_holder(const std::string& path, const std::string& location);

    // Its y + 50.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

private:
    friend struct WellControlAccess;
    std::string name_;
    std::unique_ptr<RidgeRectangleHolder> holder_;
    float advanced_ = 0.0f;
    int fill_ups_ = 0;
    std::int32_t delay_ = 10;
    std::int32_t fill_time_ = 10;
    std::int32_t water_capacity_ = 0;
    std::int32_t pail_height_ = 0;
};

} // namespace oxlin::brackenfold
