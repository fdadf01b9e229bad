#pragma once
// The statistics panel at the edge of the farm-day screen, the town screen and the farm shop: the player's money,
// the current farm's water and product stock (optionally against the storages' capacity), the day, the hero's
// level with an experience bar, a button that asks its owner for the game menu, and a hot area over the level
// that opens the level-up dialog for viewing.
//
// Money, day and level are polled at every draw; water and products change through inventory listeners and the C
// key, which switches the capacity display. Texts are rebuilt only when their value changes, since a new text
// discards its spot's line layout. Every owner polls the menu request; the panel opens nothing itself but the
// viewing dialog. It is the town's panel too (TownStatPanel), whose maker it registers before main.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/towns/simple_town.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class PropertyControlHolder;
class PropertySpotHolder;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;
class InventoryManager;
class LevelUpScreen;
class ProgressSpot;

class ItemStatControl : public kite::Control, public TownStatPanel {
public:
    // The invisible hot area over the level; a press inside it calls its callback.
    class StatViewButton : public kite::Control {
    public:
        explicit StatViewButton(kite::Control* parent);
        ~StatViewButton() override;

        void set_on_pressed(boost::function<void()> on_pressed) { on_pressed_ = std::move(on_pressed); }

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

    private:
        boost::function<void()> on_pressed_;
        std::unique_ptr<kite::PropertyControlHolder> holder_;
    };

    enum TextIndex {
        water_count,
        product_count,
        money_count,
        day_count,
        money_title,
        hero_title,
        storage_title,
        water_title,
        day_title,
        hero_level,
        text_count
    };

    ItemStatControl(kite::Control* parent, Game* game);
    ~ItemStatControl() override;

    Game* game() const { return game_; }
    // Nothing: the panel follows the game by polling and listening.
    void tick(float step) override;
    bool is_menu_requested() const override { return menu_requested_; }
    void clear_menu_request() override { menu_requested_ = false; }
    void on_menu_pressed() { menu_requested_ = true; }
    // Opens the level-up dialog for viewing and keeps it until the next one replaces it.
    void on_view_pressed();

    void update_water(const InventoryManager& inventory);
    void update_products(const InventoryManager& inventory);
    void update_money();
    void update_day();
    // Between days (the town and the farm shop) the day shown is the one to come; on the farm day, the day played.
    void set_shows_coming_day(bool on)
    {
        shows_coming_day_ = on;
        shown_day_ = -1;
    }
    void draw_experience(Kite::Graphics* g);
    // The experience bar's share: (X - E(L)) / (E(L + 1) - E(L)), 1 when the table does not grow there.
    float experience_fraction() const;

    kite::TextSpotProp& text(TextIndex index) { return *texts_[index]; }
    const std::wstring& shown_text(TextIndex index) const;
    kite::StringButton& menu_button() { return *menu_button_; }
    StatViewButton& view_button() { return *view_button_; }
    ProgressSpot& experience_bar() { return *experience_; }
    const std::shared_ptr<LevelUpScreen>& viewing_screen() const { return viewing_screen_; }
    const math::Point2<int>& exp_position() const { return exp_position_; }
    const math::Dimensions2<int>& exp_dimensions() const { return exp_dimensions_; }

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

private:
    // Sets the text on the spot only when it differs, so the spot keeps its layout otherwise.
    void show_text(TextIndex index, const std::wstring& text);
    void show_count(TextIndex index, std::int32_t count, std::int32_t capacity);
    void update_level();

    Game* game_;
    InventoryManager* water_inventory_;
    InventoryManager* product_inventory_;
    std::shared_ptr<Kite::Image> background_;
    std::int32_t water_listener_ = -1;
    std::int32_t product_listener_ = -1;
    kite::ImageSpot water_icon_;
    kite::ImageSpot product_icon_;
    std::shared_ptr<kite::TextSpotProp> texts_[text_count];
    std::unique_ptr<kite::StringButton> menu_button_;
    std::int32_t shown_money_ = -1;
    std::int32_t shown_water_ = -1;
    std::int32_t shown_products_ = -1;
    std::int32_t shown_day_ = -1;
    bool shows_coming_day_ = false;
    std::int32_t shown_level_ = -1;
    bool menu_requested_ = false;
    math::Point2<int> exp_position_{0, 0};
    math::Dimensions2<int> exp_dimensions_{0, 0};
    std::unique_ptr<ProgressSpot> experience_;
    std::unique_ptr<kite::PropertySpotHolder> experience_holder_;
    std::shared_ptr<LevelUpScreen> viewing_screen_;
    std::unique_ptr<kite::KitePropertyHolder> exp_holder_;
    std::shared_ptr<StatViewButton> view_button_;
};

// The option "options/@show_capacity" of the user configuration; a text that is not a number counts as 0.
int show_capacity_option();

} // namespace oxlin::brackenfold
