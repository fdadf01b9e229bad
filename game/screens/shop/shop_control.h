#pragma once
// The farm shop's panel: it covers the shop screen and holds the shop entries of the farm's location, built from
// the location's key list ("vira/shop/buy", attribute "items") through the game's catalogue. It offers the
// entries the mouse (hover, cursor kind, press), draws them in list order, and opens the buy dialog of a pressed
// entry in a balloon in its middle: the entry's own control (the water purchase) or the buy dialog with the
// entry's picture, name, description and price, whose buy action is offered only while the money covers it.
//
// So far this is the least the shop entries need: no statistics panel, weather dial, tutorial balloons or dialog
// animations.
#include <list>
#include <memory>

#include "game/shop/shop_item.h"
#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

class BuyShopItemControl;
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
    void close_dialog();
    // The first-seedling tutorial balloon goes; this panel shows none yet.
    void remove_first_vegetation_balloon() {}
    // Makes the first-seedling balloon flash; without a balloon (this panel shows none yet) nothing happens.
    void blink_first_vegetation_balloon() {}

    Vira* vira() const { return vira_; }
    const std::list<ShopItemPtr>& items() const { return items_; }
    ShopItem* hovered_item() const { return hovered_item_; }
    // The first listed entry whose hit test holds at the window point, or null.
    ShopItem* item_at(const math::Point2<int>& point) const;
    // The balloon of the open dialog (detached once closed), and what it shows.
    kite::Tooltip* dialog() const { return dialog_.get(); }
    bool is_dialog_open() const;
    kite::Control* dialog_content() const { return dialog_content_.get(); }
    // The cursor kind the panel last asked for (1 normal, 7 buy).
    int cursor_kind() const { return cursor_kind_; }

private:
    void on_dialog_buy(ShopItem* item);
    // Through the game's cursor manager when the game application runs.
    void set_cursor(int kind);

    Vira* vira_;
    std::list<ShopItemPtr> items_;
    ShopItem* hovered_item_ = nullptr;
    std::shared_ptr<kite::Control> dialog_content_;
    std::unique_ptr<kite::Tooltip> dialog_;
    int shown_money_ = -1;
    int shown_earned_ = -1;
    int cursor_kind_ = 1;
};

} // namespace oxlin::brackenfold
