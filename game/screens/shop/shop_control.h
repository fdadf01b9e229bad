#pragma once
// The farm shop's panel: it covers the shop screen and holds the shop entries of the farm's location, built from
// the location's key list ("vira/shop/buy", attribute "items") through the game's catalogue. It offers the
// entries the mouse (hover, cursor kind, press), draws them in list order, and opens the buy dialog of a pressed
// entry in a balloon in its middle: the entry's own control (the water purchase) or the buy dialog with the
// entry's picture, name, description and price, whose buy action is offered only while the money covers it. The
// balloon grows out of the press point in 0.15 s (input to the panel is swallowed meanwhile) and shrinks back into
// it when the dialog closes.
//
// It also owns the shop's statistics panel (which the screen moves to its root control) and the small weather
// dial, and shows three tutorial balloons: the first seedling (day 0 only; it follows the ridge the ridges entry
// points at and can be made to flash), selling products, and buying water, the last two by the user's flags.
// While a dialog stands the balloons are hidden: under it their words would be cut in half.
//
// Main thread only.
#include <list>
#include <memory>
#include <vector>

#include "game/screens/farm/whether_time_control.h"
#include "game/shop/shop_item.h"
#include "game/vira/controllers.h"
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

class BuyShopItemControl;
class ItemStatControl;
class RidgesShopItem;
class Vira;

class ShopControl : public kite::Control {
public:
    ShopControl(kite::Control* parent, Vira* vira);
    ~ShopControl() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

    // Rebuilds the entries when both the money and the total earned changed since the last rebuild.
    void on_activated();
    void update(float dt);
    // The entry's press: its own handling, else its control or buy dialog in the balloon.
    void open_buy_dialog(ShopItem* item, const math::Point2<int>& point);
    // Shrinks the dialog's balloon into the press point and takes it off the panel.
    void close_dialog();

    bool has_first_vegetation() const;
    void remove_first_vegetation_balloon();
    // Makes the first-seedling balloon flash (hidden, then toggled blink_count times); only before the mark.
    void blink_first_vegetation_balloon();
    void show_first_vegetation_balloon();
    void show_sell_balloon();
    void show_buy_water_balloon();

    bool is_menu_requested() const;
    void clear_menu_request();
    ItemStatControl* stat_panel() const { return stat_panel_.get(); }
    // Moves the statistics panel under another control (the screen's root).
    void attach_stat_panel(kite::Control* parent);
    WhetherTimeControl& weather_dial() { return weather_dial_; }

    Vira* vira() const { return vira_; }
    const std::list<ShopItemPtr>& items() const { return items_; }
    ShopItem* hovered_item() const { return hovered_item_; }
    // The first listed entry whose hit test holds at the window point, or null.
    ShopItem* item_at(const math::Point2<int>& point) const;
    // The balloon of the open dialog (detached once closed), and what it shows.
    kite::Tooltip* dialog() const { return dialog_.get(); }
    bool is_dialog_open() const;
    kite::Control* dialog_content() const { return dialog_content_.get(); }
    const math::Point2<int>& click_point() const { return click_point_; }
    const ControllerList& controllers() const { return controllers_; }
    // While a dialog animation runs.
    bool is_input_blocked() const;
    kite::Tooltip* first_vegetation_balloon() const { return first_vegetation_balloon_.get(); }
    kite::Tooltip* sell_balloon() const { return sell_balloon_.get(); }
    kite::Tooltip* buy_water_balloon() const { return buy_water_balloon_.get(); }
    RidgesShopItem* ridges_item() const { return ridges_item_; }
    int blink_count() const { return blink_count_; }
    // The cursor kind the panel last asked for (1 normal, 7 buy).
    int cursor_kind() const { return cursor_kind_; }
    // While a dialog stands, what lies under it is closed: the groups beside the dialog and the balloons, and
    // every button in them, are disabled, and opened again with the dialog's closing (only those it closed). The
    // panel's own buy dialog does so, and so does an entry's dialog of its own (given as the one kept open).
    void close_items_beside(const kite::Control* kept);
    void open_items_under_dialog();

private:
    void on_dialog_buy(ShopItem* item);
    void close_items_under_dialog();
    // Through the game's cursor manager when the game application runs.
    void set_cursor(int kind);
    // A hint balloon with the tutorial text at the path, not yet placed or added.
    std::unique_ptr<kite::Tooltip> make_hint_balloon(const std::string& text_path);
    // A balloon placed at the point of "baloon_pos" of the holder path.
    std::unique_ptr<kite::Tooltip> make_placed_balloon(const std::string& text_path, const std::string& holder_path,
                                                       bool flipped);

    Vira* vira_;
    std::shared_ptr<ItemStatControl> stat_panel_;
    WhetherTimeControl weather_dial_;
    ControllerList controllers_;
    std::list<ShopItemPtr> items_;
    ShopItem* hovered_item_ = nullptr;
    std::shared_ptr<kite::Control> dialog_content_;
    std::unique_ptr<kite::Tooltip> dialog_;
    std::unique_ptr<kite::Tooltip> first_vegetation_balloon_;
    std::unique_ptr<kite::Tooltip> sell_balloon_;
    std::unique_ptr<kite::Tooltip> buy_water_balloon_;
    RidgesShopItem* ridges_item_ = nullptr;
    math::Point2<int> click_point_;
    // The controls the open dialog closed; looked up again in the tree before they are opened, so that one that
    // went meanwhile is never touched.
    std::vector<const kite::Control*> closed_by_dialog_;
    float blink_left_ = 0;
    float blink_time_ = 0;
    int blink_count_ = 0;
    int shown_money_ = -1;
    int shown_earned_ = -1;
    int cursor_kind_ = 1;
    // A balloon was added after the dialog and would cover it.
    bool dialog_needs_top_ = false;
};

} // namespace oxlin::brackenfold
