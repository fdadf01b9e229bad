#pragma once
// The shop's water purchase: one water item per press of the buy button, or as many as the money and the room in
// the barrels allow with the buy-all button. It shows a title, a description, the water in stock against the
// storage's capacity, the player's money and the price of one item, laid out by "root/controls/buy_water". Both
// buttons are enabled only while the money covers one item and there is room; a refresh that finds no room says
// it is done, which closes the shop's balloon. The creating shop entry learns of every purchase through its
// callback. The dialog takes all input that reaches it, so nothing below it sees a key or a stray click.
#include <memory>

#include <boost/function.hpp>

#include "game/screens/shop/shop_item_on_click_control.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_spot.h"

namespace oxlin::kite {
class KitePropertyHolder;
class PropertySpotHolder;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;

class BuyWaterControl : public ShopItemOnClickControl {
public:
    BuyWaterControl(Game* game, const boost::function<void()>& on_bought);
    ~BuyWaterControl() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

    // One water item's price with the buying skill; never below 1.
    int water_price() const;
    void refresh_buttons();
    void refresh_texts();
    void on_buy();
    void on_buy_all();

    kite::StringButton& buy_button() { return *buy_; }
    kite::StringButton& buy_all_button() { return *buy_all_; }
    kite::StringButton& exit_button() { return *exit_; }
    const kite::TextSpot& title() const { return title_; }
    const kite::TextSpot& description() const { return description_; }
    const kite::StringSpot& water_text() const { return water_text_; }
    const kite::StringSpot& money_text() const { return money_text_; }
    const std::wstring& price_text() const;

private:
    bool storage_full() const;
    int water_count() const;

    Game* game_;
    boost::function<void()> on_bought_;
    kite::TextSpot title_;
    kite::TextSpot description_;
    kite::StringSpot water_text_;
    kite::StringSpot money_text_;
    std::unique_ptr<kite::StringButton> buy_;
    std::unique_ptr<kite::StringButton> buy_all_;
    std::unique_ptr<kite::StringButton> exit_;
    std::unique_ptr<kite::PropertySpotHolder> title_holder_;
    std::unique_ptr<kite::PropertySpotHolder> description_holder_;
    std::unique_ptr<kite::PropertySpotHolder> water_holder_;
    std::unique_ptr<kite::PropertySpotHolder> money_holder_;
    std::unique_ptr<kite::KitePropertyHolder> holder_;
    std::unique_ptr<kite::TextSpotProp> price_label_;
};

} // namespace oxlin::brackenfold
