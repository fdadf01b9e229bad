/*
 * Supplies the quiet default answers of a shop entry, the hover bookkeeping and the two
 * skill-adjusted prices.
 */
#include "game/shop/shop_item.h"

#include "game/items/farm_game.h"

namespace oxlin::brackenfold {

bool ShopItem::update(float) { return false; }
void ShopItem::draw(Kite::Graphics*) {}
void ShopItem::on_mouse_move(const math::Point2<int>&) {}
bool ShopItem::on_click(ShopControl*) { return false; }
void ShopItem::buy() {}
void ShopItem::refresh() {}
void ShopItem::attach_control(ShopControl*) {}
bool ShopItem::is_available(Game*) { return true; }
ShopItemOnClickControl* ShopItem::buy_water_control() { return nullptr; }
bool ShopItem::hit_test(const math::Point2<int>&) { return false; }
void ShopItem::on_hover_enter() {}
void ShopItem::on_hover_leave() {}

void ShopItem::enter_hover()
{
    // Set before the slot runs, so an override already sees is_hovered() as true; leave_hover()
    // clears it first likewise.
    hovered_ = true;
    on_hover_enter();
}

void ShopItem::leave_hover()
{
    hovered_ = false;
    on_hover_leave();
}

int buy_price(FarmGame* game, int base_price)
{
    // Adding 0.5 before the cut rounds a positive price to the nearest whole: 50 at 0.75 is 37.5
    // and becomes 38.
    return static_cast<int>(static_cast<float>(base_price) * game->skill_factor("buy_goods") + 0.5f);
}

int skilled_sell_price(FarmGame* game, int sell_price)
{
    return static_cast<int>(static_cast<float>(sell_price) * game->skill_factor("sell_goods") + 0.5f);
}

} // namespace oxlin::brackenfold
