#pragma once
// The farm's HUD on a farm-day screen: the field view, the well's control (when the farm has a well), the weather
// dial and the statistics panel, laid out under the screen's root control in that order. The screen hands it to
// the farm it shows (lay_out_farm_hud), which owns it until the screen lets it go (Vira::release_hud); it goes in
// the reverse order.
//
// Main thread only.
#include <memory>

#include "game/vira/farm_hud.h"

namespace oxlin::kite {
class Control;
}

namespace oxlin::brackenfold {

class FieldControl;
class ItemStatControl;
class Vira;
class WellControl;
class WhetherTimeControl;

class FarmScreenHud : public FarmHud {
public:
    FarmScreenHud(kite::Control& parent, Vira& farm);
    ~FarmScreenHud() override;

    FieldControl* field_control() const { return field_control_.get(); }
    WellControl* well_control() const { return well_control_.get(); }
    WhetherTimeControl* weather_dial() const { return weather_dial_.get(); }
    ItemStatControl* stat_panel() const { return stat_panel_.get(); }

    void show_time_left(float time_left) override;
    void show_weather(std::int32_t weather) override;
    void redraw_field() override;
    void show_hunger_progress(Vegetation* plant) override;
    bool menu_requested() const override;
    void clear_menu_request() override;
    void drop_well() override;

private:
    std::unique_ptr<FieldControl> field_control_;
    std::unique_ptr<WellControl> well_control_;
    std::unique_ptr<WhetherTimeControl> weather_dial_;
    std::unique_ptr<ItemStatControl> stat_panel_;
};

// The HUD of the farm laid out under the parent and handed to the farm; a HUD the farm had goes first.
void lay_out_farm_hud(Vira& farm, kite::Control& parent);
// The farm's HUD when a farm-day screen has laid one out; null otherwise.
FarmScreenHud* farm_screen_hud(const Vira& farm);

} // namespace oxlin::brackenfold
