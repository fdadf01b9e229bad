/*
 * Assembles the farm's on-screen controls under one parent and passes the farm's calls on to them.
 * The constructor fills the dial from the farm's present state; later changes of time and weather
 * come in through the show methods. The well's control may be missing, and drop_well can take it
 * away before the rest.
 */
#include "game/screens/farm/farm_screen_hud.h"

#include "game/screens/farm/field_control.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/farm/well_control.h"
#include "game/screens/farm/whether_time_control.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"

namespace oxlin::brackenfold {

FarmScreenHud::FarmScreenHud(kite::Control& parent, Vira& farm)
{
    field_control_ = std::make_unique<FieldControl>(parent, &farm);
    if (Well* well = farm.well()) {
        well->layout_holder("root/game_screen/well_ctrl/" + well->name(), farm.name());
        well_control_ = std::make_unique<WellControl>(*well);
        parent.add_child(*well_control_);
    }
    weather_dial_ = std::make_unique<WhetherTimeControl>(parent, "root/game_screen/whether_time_ctrl");
    stat_panel_ = std::make_unique<ItemStatControl>(&parent, farm.game());
    weather_dial_->set_day_length(farm.day_length());
    weather_dial_->set_time_left(farm.time_left());
    weather_dial_->set_weather(farm.weather());
}

FarmScreenHud::~FarmScreenHud()
{
    stat_panel_.reset();
    weather_dial_.reset();
    drop_well();
    field_control_.reset();
}

void FarmScreenHud::show_time_left(float time_left) { weather_dial_->set_time_left(time_left); }

void FarmScreenHud::show_weather(std::int32_t weather) { weather_dial_->set_weather(weather); }

void FarmScreenHud::redraw_field() { field_control_->mark_redraw(); }

void FarmScreenHud::show_hunger_progress(Vegetation* plant) { field_control_->show_hunger_progress(plant); }

bool FarmScreenHud::menu_requested() const { return stat_panel_->is_menu_requested(); }

void FarmScreenHud::clear_menu_request() { stat_panel_->clear_menu_request(); }

// Detached first, because the parent was given this control by reference in add_child. A second
// call, such as the destructor's after an earlier drop, finds null and does nothing.
void FarmScreenHud::drop_well()
{
    if (well_control_)
        well_control_->detach();
    well_control_.reset();
}

void lay_out_farm_hud(Vira& farm, kite::Control& parent)
{
    farm.release_hud();
    farm.set_hud(std::make_unique<FarmScreenHud>(parent, farm));
}

// Null also when the farm's HUD is of another kind than FarmScreenHud.
FarmScreenHud* farm_screen_hud(const Vira& farm) { return dynamic_cast<FarmScreenHud*>(farm.hud()); }

} // namespace oxlin::brackenfold
