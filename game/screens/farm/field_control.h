#pragma once
// The farm field of the farm-day screen: a control as large as the screen that draws every object of the farm in
// depth order (equal depths keep the order of the farm's lists, the same in every frame) and turns the mouse on the
// field into the farm's cursor, click and whistle calls. It never marks an event handled, so the controls below
// see the mouse too. It owns the hint layer, whose listener is on the game's events exactly while the field lives.
// With "debug/@cheats_enabled" the keys O, F, W, B and I switch the debug overlays and end the day.
//
// The farm's HUD (farm_screen_hud.h) makes it as a child of the farm-day screen's root control; it goes with the HUD.
// Main thread only.
#include <memory>
#include <vector>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class HintLayer;
class Vegetation;
class Vira;
class VisualObject;

class FieldControl : public kite::Control {
public:
    FieldControl(kite::Control& parent, Vira* vira);
    ~FieldControl() override;

    Vira* vira() const { return vira_; }
    // The field is drawn again at the next frame.
    void mark_redraw()
    {
        ++redraw_requests_;
        mark_dirty();
    }
    // The plant's hunger bar in the hint layer, made or brought back.
    void show_hunger_progress(Vegetation* plant);

    HintLayer& hint_layer() { return *hint_layer_; }
    int cursor_kind() const { return cursor_kind_; }
    bool shows_obstacles() const { return show_obstacles_; }
    bool shows_way_map() const { return show_way_map_; }
    bool shows_paths() const { return show_paths_; }
    bool shows_wave_info() const { return show_wave_info_; }

    // The farm's drawable objects in the order they are drawn: by depth, equal depths in list order.
    std::vector<VisualObject*> sorted_drawables() const;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_update(float dt) override;
    void on_draw(Kite::Graphics* g) override;

private:
    friend struct FieldControlAccess;

    void ask_cursor(int kind);
    void draw_overlays(Kite::Graphics* g);

    Vira* vira_;
    int cursor_kind_ = 0;
    // Owned; a child of this control, so it draws over the field.
    std::unique_ptr<HintLayer> hint_layer_;
    bool show_obstacles_ = false;
    bool show_way_map_ = false;
    bool show_paths_ = false;
    bool show_wave_info_ = false;
    int redraw_requests_ = 0;
    int cursor_requests_ = 0;
};

} // namespace oxlin::brackenfold
