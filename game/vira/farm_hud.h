#pragma once
// What the farm shows on the HUD of the farm-day screen that shows it. The screen lays the HUD out
// (game/screens/farm/farm_screen_hud.h) and hands it to the farm, which owns it until the screen lets it go: the
// farm tells it the time left and the weather, has it redraw the field and mark the hungry plants, and asks it
// whether the player wants the game menu. Without a HUD (a headless run) the day runs all the same.
#include <cstdint>

namespace oxlin::brackenfold {

class Vegetation;

class FarmHud {
public:
    virtual ~FarmHud() = default;

    virtual void show_time_left(float time_left) = 0;
    virtual void show_weather(std::int32_t weather) = 0;
    virtual void redraw_field() = 0;
    virtual void show_hunger_progress(Vegetation* plant) = 0;
    // The statistics panel's game-menu request.
    virtual bool menu_requested() const = 0;
    virtual void clear_menu_request() = 0;
    // The farm's well is about to go (taken away, or another takes its place): what shows it goes first. A new
    // well shows from the next layout on.
    virtual void drop_well() = 0;
};

} // namespace oxlin::brackenfold
