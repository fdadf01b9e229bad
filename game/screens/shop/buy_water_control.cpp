#include "game/screens/shop/buy_water_control.h"

#include <boost/make_shared.hpp>

#include "game/items/water.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "oxlin/kite/gui/controls/string_button.h"
#include "oxlin/kite/sound/sound_api.h"

namespace oxlin::brackenfold {

BuyWaterControl::BuyWaterControl(Game* game, const boost::function<void()>& on_bought)
    : game_(game), on_bought_(on_bought)
{
    set_dimensions(math::Dimensions2<int>(400, 300));
    buy_ = std::make_unique<kite::StringButton>(*this, "root/controls/buy_water/buy", "root/button_styles/normal",
                                                nullptr);
    buy_all_ = std::make_unique<kite::StringButton>(*this, "root/controls/buy_water/buy_all",
                                                    "root/button_styles/normal", nullptr);
    exit_ = std::make_unique<kite::StringButton>(*this, "root/controls/buy_water/exit", "root/button_styles/normal",
                                                 nullptr);
    buy_->set_text_key("root/button/buy_water/@label");
    buy_all_->set_text_key("root/button/buy_water_all/@label");
    exit_->set_text_key("root/button/buy_water_exit/@label");
    buy_->set_on_pressed([this] { on_buy(); });
    buy_all_->set_on_pressed([this] { on_buy_all(); });
    exit_->set_on_pressed([this] { notify_done(); });
    refresh_buttons();
}

BuyWaterControl::~BuyWaterControl()
{
    exit_.reset();
    buy_all_.reset();
    buy_.reset();
}

kite::EventFilterResult BuyWaterControl::wants_event(const kite::events::Event&) { return true; }
kite::EventHandleResult BuyWaterControl::on_event(const kite::events::Event&) { return true; }

int BuyWaterControl::water_price() const
{
    const Water water;
    const int price = buy_price(game_, water.price());
    return price <= 0 ? 1 : price;
}

bool BuyWaterControl::storage_full() const
{
    Water water;
    return water.is_full(game_);
}

void BuyWaterControl::refresh_buttons()
{
    const bool can_buy = game_->money() >= water_price() && !storage_full();
    buy_->set_enabled(can_buy);
    buy_all_->set_enabled(can_buy);
    if (storage_full())
        notify_done();
}

void BuyWaterControl::on_buy()
{
    // A press that reaches a button disabled since the last refresh buys nothing.
    if (game_->money() < water_price() || storage_full())
        return;
    kite::play_sound("data/sounds/buy_water", false, true);
    game_->add_item(boost::make_shared<Water>());
    game_->change_money(-water_price());
    const boost::function<void()> on_bought = on_bought_;
    refresh_buttons();
    if (on_bought)
        on_bought();
}

void BuyWaterControl::on_buy_all()
{
    if (game_->money() < water_price() || storage_full())
        return;
    kite::play_sound("data/sounds/buy_water_all", false, true);
    for (;;) {
        game_->add_item(boost::make_shared<Water>());
        game_->change_money(-water_price());
        if (storage_full() || game_->money() < water_price())
            break;
    }
    const boost::function<void()> on_bought = on_bought_;
    refresh_buttons();
    if (on_bought)
        on_bought();
}

} // namespace oxlin::brackenfold
