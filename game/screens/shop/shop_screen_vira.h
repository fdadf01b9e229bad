#pragma once
// The farm shop screen that a town opens before a farm day: the farm's picture, the shop panel, and the buttons
// back to town and into the day. Before the day starts it can warn (yes/no) that the water in stock or the room
// for products is short; on the first day it refuses to start before the first seedling is bought; after ten
// seconds without a press it points at the start-day button with a tutorial balloon. It ends by popping itself,
// towards the town (went_to_town) or into the day (the start-day action).
//
// While the setting "debug/@cheats_enabled" is on, the screen also carries the developers' layout editor of the
// location (Ctrl+E): obstacles, barrels and boxes are picked and dragged with the mouse, obstacles are added
// (Insert), resized by their corner and deleted (Delete), the walkable grid is shown (W), and every change is
// written at once into the location's document. The editing mode and its selections live as long as the screen.
//
// Main thread only.
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/message_screen.h"
#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class KeyPressEvent;
class PropertyControlHolder;
class StringButton;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameMenuScreen;
class GameSession;
class Obstacle;
class ShopControl;
class Vira;

// What the start-day warnings look at on a farm.
struct FarmSupplies {
    bool buy_water_enabled = true;
    bool has_well = false;
    int waters = 0;
    int planted_ridges = 0;
    int water_capacity = 0;
    int products = 0;
    int product_capacity = 0;
};

bool is_water_low(const FarmSupplies& farm);
bool is_storage_full(const FarmSupplies& farm);
bool is_storage_low(const FarmSupplies& farm);
// The skin text key of the one question to ask before the day (low water first, then a full storage, then a
// storage short of room), or empty when nothing is short.
std::string start_day_warning_key(const FarmSupplies& farm);

class ShopScreenVira : public BFBasicScreen {
public:
    // Sees every cursor and key event, handles none; a press restarts the start-day balloon's wait.
    class InputHandler : public kite::Control {
    public:
        InputHandler(kite::Control& parent, ShopScreenVira* screen);
        ~InputHandler() override;

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

        bool pressed() const { return pressed_; }
        bool resizing() const { return resizing_; }

    private:
        void on_key(const kite::KeyPressEvent& key);
        void on_press(const math::Point2<int>& point);
        void on_drag(const math::Point2<int>& delta);

        ShopScreenVira* screen_;
        bool pressed_ = false;
        bool resizing_ = false;
    };

    ShopScreenVira(GameSession* session, boost::function<void()> start_day_callback);
    ~ShopScreenVira() override;

    void on_hidden() override;
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    void on_escape() override;
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;
    void on_draw(Kite::Graphics* g) override;

    // Pops the top screen (this one) and runs the start-day action; nothing at all without an action.
    void start_day();
    void on_start_day_pressed();
    void on_to_town_pressed();
    // The way back to town that the town's own code and tests take: the same as the to-town button.
    void return_to_town() { on_to_town_pressed(); }
    void on_warning_answer(MessageScreen::ButtonType answer);

    bool is_water_low() const;
    bool is_storage_low() const;
    bool is_storage_full() const;
    FarmSupplies supplies() const;

    bool went_to_town() const { return went_to_town_; }
    ShopControl* shop_control() const { return shop_control_.get(); }
    kite::StringButton& to_town_button() { return *to_town_; }
    kite::StringButton& start_day_button() { return *start_day_button_; }
    kite::Tooltip* start_balloon() const { return start_balloon_.get(); }
    const std::shared_ptr<MessageScreen>& warning() const { return warning_; }
    const std::shared_ptr<GameMenuScreen>& game_menu() const { return game_menu_; }
    float frame_step() const { return frame_step_; }
    float balloon_countdown() const { return balloon_countdown_; }
    void restart_balloon_wait() { balloon_countdown_ = balloon_delay_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }

    // The editing mode.
    bool is_editing() const { return editing_; }
    bool is_obstacle_mode() const { return obstacle_mode_; }
    bool is_way_map_shown() const { return show_way_map_; }
    const boost::shared_ptr<Obstacle>& selected_obstacle() const { return selected_obstacle_; }
    int selected_barrel() const { return selected_barrel_; }
    int selected_box() const { return selected_box_; }
    // A new obstacle (0, 0) of 100 x 100 on the farm, its way map and in the location's document.
    void add_obstacle();
    // Only a plain obstacle: named ones are shown and hidden by quests.
    void delete_selected_obstacle();

private:
    void draw_editing(Kite::Graphics* g);
    void draw_farm(Kite::Graphics* g);
    void draw_way_map(Kite::Graphics* g);
    void draw_obstacles(Kite::Graphics* g);
    void draw_storage_selection(Kite::Graphics* g);
    void show_panels(bool shown);
    void move_selected_barrel(const math::Point2<int>& delta);
    void move_selected_box(const math::Point2<int>& delta);
    void move_selected_obstacle(const math::Point2<int>& delta, bool resizing);

    Vira* farm() const;
    void show_start_day_balloon();
    void delete_start_day_balloon();

    GameSession* game_session_;
    std::unique_ptr<kite::StringButton> to_town_;
    std::unique_ptr<kite::StringButton> start_day_button_;
    std::shared_ptr<ShopControl> shop_control_;
    float frame_step_ = 0.032f;
    bool went_to_town_ = false;
    bool reload_pending_ = false;
    boost::function<void()> start_day_callback_;
    std::unique_ptr<kite::Tooltip> start_balloon_;
    std::unique_ptr<kite::PropertyControlHolder> start_balloon_holder_;
    float balloon_delay_ = 10.0f;
    float balloon_countdown_ = 10.0f;
    std::shared_ptr<InputHandler> input_handler_;
    std::shared_ptr<GameMenuScreen> game_menu_;
    std::shared_ptr<MessageScreen> warning_;
    bool warning_confirmed_ = false;
    std::shared_ptr<Kite::Image> background_;
    std::string location_name_;
    bool editing_ = false;
    bool obstacle_mode_ = false;
    bool show_way_map_ = false;
    boost::shared_ptr<Obstacle> selected_obstacle_;
    int selected_barrel_ = -1;
    int selected_box_ = -1;
};

} // namespace oxlin::brackenfold
