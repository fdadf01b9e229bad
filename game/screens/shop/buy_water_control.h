#pragma once
// The shop's water purchase: one water item per press of the buy button, or as many as the money and the room in
// the barrels allow with the buy-all button. Both buttons are enabled only while the money covers one item and
// there is room; a refresh that finds no room says it is done, which closes the shop's balloon. The creating shop
// entry learns of every purchase through its callback. The dialog takes all input that reaches it.
//
// So far the least the water shop entry needs: the buttons and the purchases, without the texts and their layout.
#include <memory>

#include <boost/function.hpp>

#include "game/screens/shop/shop_item_on_click_control.h"

namespace oxlin::kite {
class StringButton;
}

namespace oxlin::brackenfold {

class Game;

class BuyWaterControl : public ShopItemOnClickControl {
public:
    BuyWaterControl(Game* game, const boost::function<void()>& on_bought);
    ~BuyWaterControl() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;

    // One water item's price with the buying skill; never below 1.
    int water_price() const;
    void refresh_buttons();
    void on_buy();
    void on_buy_all();

    kite::StringButton& buy_button() { return *buy_; }
    kite::StringButton& buy_all_button() { return *buy_all_; }
    kite::StringButton& exit_button() { return *exit_; }

private:
    bool storage_full() const;

    Game* game_;
    boost::function<void()> on_bought_;
    std::unique_ptr<kite::StringButton> buy_;
    std::unique_ptr<kite::StringButton> buy_all_;
    std::unique_ptr<kite::StringButton> exit_;
};

} // namespace oxlin::brackenfold
