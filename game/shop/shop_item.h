#pragma once
// One entry of the farm shop: an object that draws itself over the shop's farm picture, follows the mouse, states
// its name, description, price and picture for the buy dialog and carries out the purchase. The shop panel drives
// every entry through these slots in a fixed order (rebuild, update, draw, mouse move, press); each kind of entry
// overrides what it needs and the rest keeps the quiet base answers below.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::brackenfold {

class FarmGame;
class Game;
class ShopControl;
class ShopItemOnClickControl;

class ShopItem {
public:
    ShopItem() = default;
    ShopItem(const ShopItem&) = delete;
    ShopItem& operator=(const ShopItem&) = delete;
    virtual ~ShopItem() = default;

    // One frame; true asks the panel to redraw.
    virtual bool update(float dt);
    virtual void draw(Kite::Graphics* g);
    // Window coordinates; the panel calls it for the hovered entry only.
    virtual void on_mouse_move(const math::Point2<int>& point);
    // The first step of a press on the entry: true ends the press there.
    virtual bool on_click(ShopControl* control);
    // The buy dialog's buy action.
    virtual void buy();
    // Right after the catalogue made the entry; kinds also call it after a purchase.
    virtual void refresh();
    // Once, after the panel accepted the entry into its list.
    virtual void attach_control(ShopControl* control);
    // False keeps the entry off this farm's list.
    virtual bool is_available(Game* game);
    virtual const std::wstring& name() const = 0;
    virtual int price() const = 0;
    // The buy dialog's picture; null means no dialog.
    virtual std::shared_ptr<Kite::Image> image() const = 0;
    virtual const std::wstring& description() const = 0;
    // True: a press on the entry opens nothing.
    virtual bool is_busy() const = 0;
    // Non-null: the panel shows this control in its balloon instead of the buy dialog; the caller owns it.
    virtual ShopItemOnClickControl* buy_water_control();
    virtual bool hit_test(const math::Point2<int>& point);
    // A fresh entry of the same kind for the same game, with no state copied.
    virtual boost::shared_ptr<ShopItem> clone() const = 0;
    // 1 (normal) or 7 (buy) while the mouse is over the entry.
    virtual int cursor_kind() const = 0;
    virtual void on_hover_enter();
    virtual void on_hover_leave();

    void enter_hover();
    void leave_hover();
    bool is_hovered() const { return hovered_; }

private:
    bool hovered_ = false;
};

using ShopItemPtr = boost::shared_ptr<ShopItem>;

// A shown and charged price: the base price times the player's "buy_goods" factor, rounded.
int buy_price(FarmGame* game, int base_price);
// What one piece sold pays: the sell price times the player's "sell_goods" factor, rounded.
int skilled_sell_price(FarmGame* game, int sell_price);

} // namespace oxlin::brackenfold
