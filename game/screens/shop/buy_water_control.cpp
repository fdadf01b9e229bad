/*
 * Sells water by changing the game directly: a purchase adds Water items, takes their price from
 * the money, then refreshes the buttons and texts. Price, stock and room are not kept here but
 * asked of the game at each use, so the refresh methods must run again after a change made
 * elsewhere. The constructor binds the spots to their layout holders before the first refresh,
 * which needs the buttons and the price label to exist.
 */
#include "game/screens/shop/buy_water_control.h"

#include <string>

#include <boost/make_shared.hpp>

#include "game/services/needed_font.h"
#include "game/items/inventory_manager.h"
#include "game/items/water.h"
#include "game/screens/common/number_format.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

const std::string water_layout_path = "root/controls/buy_water";

// The spot follows its holder's "font" and "color".
template <class Spot>
void bind_style(Spot& spot, kite::PropertySpotHolder& holder)
{
    using properties::make_property_value_updater;
    // Used for the first value and again as the updater for later changes. A name that yields no
    // font leaves the spot's present one. The spot is captured by reference, so it must outlive
    // the updater.
    const auto set_font = [&spot](const std::string& name) {
        if (auto font = needed_font(name))
            spot.set_font(font);
    };
    set_font(holder.get_string("font", "", make_property_value_updater<const std::string&>(set_font)));
    spot.set_color(holder.get_color(
        "color", Kite::Color(255, 255, 255),
        make_property_value_updater<const Kite::Color&>([&spot](const Kite::Color& c) { spot.set_color(c); })));
}

} // namespace

BuyWaterControl::BuyWaterControl(Game* game, const boost::function<void()>& on_bought)
    : game_(game), on_bought_(on_bought)
{
    const std::string style = "root/button_styles/normal";
    buy_ = std::make_unique<kite::StringButton>(*this, water_layout_path + "/buy", style, nullptr);
    buy_all_ = std::make_unique<kite::StringButton>(*this, water_layout_path + "/buy_all", style, nullptr);
    exit_ = std::make_unique<kite::StringButton>(*this, water_layout_path + "/exit", style, nullptr);
    const char* manager = kite::lang_property_manager_id;
    title_holder_ =
        std::make_unique<kite::PropertySpotHolder>(&title_, this, water_layout_path + "/title", false, manager);
    description_holder_ =
        std::make_unique<kite::PropertySpotHolder>(&description_, this, water_layout_path + "/desc", false, manager);
    water_holder_ =
        std::make_unique<kite::PropertySpotHolder>(&water_text_, this, water_layout_path + "/water", false, manager);
    money_holder_ =
        std::make_unique<kite::PropertySpotHolder>(&money_text_, this, water_layout_path + "/money", false, manager);
    holder_ = std::make_unique<kite::KitePropertyHolder>(water_layout_path, manager);
    price_label_ = std::make_unique<kite::TextSpotProp>(this, water_layout_path + "/water_price", "",
                                                        kite::lang_property_manager_id, kite::lang_property_manager_id);

    // The size is read once here, 400 by 300 when the layout gives none, and the updater applies
    // later changes to this dialog.
    set_dimensions(holder_->get_dimensions("dimensions", math::Dimensions2<int>(400, 300),
                                           properties::make_property_value_updater<const math::Dimensions2<int>&>(
                                               [this](const math::Dimensions2<int>& d) { set_dimensions(d); })));
    bind_style(title_, *title_holder_);
    bind_style(description_, *description_holder_);
    bind_style(water_text_, *water_holder_);
    bind_style(money_text_, *money_holder_);
    title_.set_rect_alignment_hor(1);
    description_.set_rect_alignment_hor(1);
    water_text_.set_centered();
    money_text_.set_centered();
    kite::Skin& skin = kite::get_skin();
    // Title and description have no changing values, so they are set once here and refresh_texts()
    // leaves them alone.
    title_.set_text(skin.get_text("root/buy_water/@title"));
    description_.set_text(skin.get_text("root/buy_water/@desc"));

    buy_->set_on_pressed([this] { on_buy(); });
    buy_all_->set_on_pressed([this] { on_buy_all(); });
    exit_->set_on_pressed([this] { notify_done(); });
    buy_->set_text_key("root/button/buy_water/@label");
    buy_all_->set_text_key("root/button/buy_water_all/@label");
    exit_->set_text_key("root/button/buy_water_exit/@label");
    refresh_buttons();
    refresh_texts();
}

// Releases the parts in the reverse order of their creation. The holders go while the spots they
// style still exist, and the buttons while the members used by their actions do.
BuyWaterControl::~BuyWaterControl()
{
    price_label_.reset();
    holder_.reset();
    money_holder_.reset();
    water_holder_.reset();
    description_holder_.reset();
    title_holder_.reset();
    exit_.reset();
    buy_all_.reset();
    buy_.reset();
    on_bought_.clear();
    set_on_done(boost::function<void()>());
}

kite::EventFilterResult BuyWaterControl::wants_event(const kite::events::Event&) { return true; }
kite::EventHandleResult BuyWaterControl::on_event(const kite::events::Event&) { return true; }

// A temporary Water supplies the base price, which buy_price() adjusts for the game. A result of 0
// or less becomes 1, so each round of on_buy_all() costs something.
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

// The temporary Water only tells the inventory which item to count; without an inventory manager
// the count is 0.
int BuyWaterControl::water_count() const
{
    const Water water;
    InventoryManager* inventory = game_->inventory_manager(&water);
    return inventory != nullptr ? inventory->count(&water) : 0;
}

const std::wstring& BuyWaterControl::price_text() const { return price_label_->spot()->text(); }

void BuyWaterControl::refresh_buttons()
{
    // One condition serves both buttons, because buying all also needs money and room for at least
    // one item.
    const bool can_buy = game_->money() >= water_price() && !storage_full();
    buy_->set_enabled(can_buy);
    buy_all_->set_enabled(can_buy);
    if (storage_full())
        notify_done();
}

void BuyWaterControl::refresh_texts()
{
    kite::Skin& skin = kite::get_skin();
    kite::PlaceholderMap<wchar_t> price;
    // This is the same water_price() that a purchase charges, so the label and the cost agree as
    // long as the texts are refreshed.
    price.set(L"%price%", std::to_wstring(water_price()));
    price_label_->spot()->set_text(skin.get_formatted_text("root/button/water_price/@label", price));

    const Vira* farm = game_->current_vira().get();
    kite::PlaceholderMap<wchar_t> water;
    water.set(L"%current%", std::to_wstring(water_count()));
    // Without a current farm the capacity is shown as 0.
    water.set(L"%total%", std::to_wstring(farm != nullptr ? farm->water_capacity() : 0));
    water_text_.set_text(skin.get_formatted_text("root/buy_water/@water", water));

    kite::PlaceholderMap<wchar_t> money;
    money.set(L"%money%", format_number(game_->money(), "root/delimiter/@text"));
    money_text_.set_text(skin.get_formatted_text("root/buy_water/@money", money));
    mark_dirty();
}

void BuyWaterControl::on_buy()
{
    // A press that reaches a button disabled since the last refresh buys nothing.
    if (game_->money() < water_price() || storage_full())
        return;
    kite::play_sound("data/sounds/buy_water", false, true);
    game_->add_item(boost::make_shared<Water>());
    // The price is asked for again after the item has been added, rather than reusing the value
    // from the check above.
    game_->change_money(-water_price());
    // Copies: the refresh may close the balloon that owns this dialog.
    const boost::function<void()> on_bought = on_bought_;
    refresh_buttons();
    refresh_texts();
    if (on_bought)
        on_bought();
}

// Buys one item at a time until money or room runs out, with one sound and one on_bought call for
// the whole batch.
void BuyWaterControl::on_buy_all()
{
    if (game_->money() < water_price() || storage_full())
        return;
    kite::play_sound("data/sounds/buy_water_all", false, true);
    // The check above covers the first round, and the one at the end of each round covers the
    // next. With money 10, price 3 and room for 5 it buys 3 and leaves 1; with room for 2 it buys
    // 2 and leaves 4.
    for (;;) {
        game_->add_item(boost::make_shared<Water>());
        game_->change_money(-water_price());
        if (storage_full() || game_->money() < water_price())
            break;
    }
    const boost::function<void()> on_bought = on_bought_;
    refresh_buttons();
    refresh_texts();
    if (on_bought)
        on_bought();
}

// The spots are plain members and have to be drawn by hand here; the price comes from the label's
// own spot, when there is one.
void BuyWaterControl::on_draw(Kite::Graphics* g)
{
    title_.draw(g);
    description_.draw(g);
    water_text_.draw(g);
    money_text_.draw(g);
    if (price_label_->spot())
        price_label_->spot()->draw(g);
}

} // namespace oxlin::brackenfold
