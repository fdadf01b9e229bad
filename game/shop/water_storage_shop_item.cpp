/*
 * Runs the shop entry for the farm's water barrels, through which the player buys another barrel
 * or more water. refresh() rebuilds pictures, price and dialog icon from the storage, and update()
 * keeps fills, highlight and both button groups current. The mouse position and the pressed flags
 * let buy_water_control() choose between the water control and the ordinary buy dialog. Buying a
 * barrel defers its rebuild to the next update(), while bought water shows at once through a
 * callback. The button groups hang on the shop panel and are created only after attach_control().
 */
#include "game/shop/water_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/items/water.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

// The barrels share the boxes' button layout.
const char* const buy_barrel_path =
    "root/locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";
// The next barrel's highlight value without the mouse. The factor 2 in update() is 1 / (1 - rest)
// and must change with it.
const float rest = 0.5f;

math::Point2<int> group_centre(const kite::Control& group)
{
    // The middle of the group, handed to the dialog as its point. Halves are cut: a group at (100,
    // 40) sized 51 by 20 gives (125, 50).
    const math::Point2<int> at = group.absolute_position();
    const math::Dimensions2<int> size = group.dimensions();
    return math::Point2<int>(at.x + size.width / 2, at.y + size.height / 2);
}

bool water_is_full(Game* game)
{
    Water water;
    return water.is_full(game);
}

} // namespace

WaterStorageShopItem::WaterStorageShopItem(Game* game) : game_(game), last_money_(game->money())
{
    hover_.reset(1.0f);
}

WaterStorageShopItem::~WaterStorageShopItem()
{
    barrel_under_mouse_ = nullptr;
    // Holders, price and buttons are released before the groups they were built on.
    buy_barrel_holder_.reset();
    buy_water_holder_.reset();
    buy_barrel_price_.reset();
    buy_barrel_button_.reset();
    buy_water_button_.reset();
    buy_barrel_group_.reset();
    buy_water_group_.reset();
}

ShopItemPtr WaterStorageShopItem::clone() const { return boost::make_shared<WaterStorageShopItem>(game_); }

std::shared_ptr<Kite::Image> WaterStorageShopItem::image() const { return icon_; }

bool WaterStorageShopItem::water_buying_allowed() const
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    // Both the farm and the player must permit it. A missing session or user counts as no
    // permission, not as an error.
    if (!farm->buy_water_enabled())
        return false;
    GameSession* session = game_->session();
    User* user = session ? session->user() : nullptr;
    return user && user->has_flag("can_buy_water");
}

bool WaterStorageShopItem::can_afford_water() const
{
    const Water water;
    // The price is worked out on each call with the player's buying factor, unlike the barrel
    // price, which refresh() stores.
    return game_->money() >= buy_price(game_, water.price());
}

void WaterStorageShopItem::refresh()
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    WaterStorage& storage = farm->water_storage();
    next_barrel_.reset();
    // Cleared so that image() gives null, and with it no buy dialog, when no further barrel is
    // offered below.
    icon_.reset();
    kite::Skin& skin = kite::get_skin();
    name_ = skin.get_text("root/item_names/@barrel");
    description_ = skin.get_text("root/shop_screen_vira/desc/@barrel");
    price_ = buy_price(game_, storage.next_barrel_price());
    // If the count ever exceeds the limit, only as many barrels as the limit allows are shown and
    // none is offered.
    const int n = std::min(storage.barrel_limit(), storage.barrel_count());
    // It points into the pictures cleared next, so it must not survive them.
    barrel_under_mouse_ = nullptr;
    barrel_pictures_.clear();
    for (int i = 0; i < n; ++i)
        barrel_pictures_.push_back(slot_picture(storage, i, storage.barrel_fill(i)));

    // The next barrel appears only while there is room for it and the game has the mark.
    if (n < storage.barrel_limit() && game_->has_mark("shop_barrel")) {
        if (!game_->location_name().empty())
            game_->tutorial_manager().enqueue("shop_" + game_->location_name(), "barrel");
        // Slot n is the first free one, as the owned barrels fill slots 0 to n - 1.
        next_barrel_ = slot_picture(storage, n, 0.0f);
        hover_.set(rest);
        icon_ = full_icon(*next_barrel_);
    }
}

bool WaterStorageShopItem::update(float dt)
{
    // Handles a purchase made since the last frame. refresh() must come first, because the group
    // reads the new price and next barrel.
    if (refresh_pending_) {
        refresh_pending_ = false;
        refresh();
        update_buy_barrel_group();
    }
    const bool moving = hover_.update(dt);
    // Maps the highlight range 0.5 to 1 onto a fill of 0 to 1: 0.5 gives 0, 0.75 gives 0.5 and 1
    // gives 1.
    if (next_barrel_)
        next_barrel_->set_fill((hover_.value() - rest) * 2.0f);
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    for (std::size_t i = 0; i < barrel_pictures_.size(); ++i)
        barrel_pictures_[i]->set_fill(farm->water_storage().barrel_fill(static_cast<std::int32_t>(i)));
    // Only an existing group is renewed here; this shows or hides the button as the water level
    // changes.
    if (buy_water_group_ && shop_control_)
        update_buy_water_group();
    // Both pictures depend on what the player can afford, so a change of money is the signal to
    // choose them again.
    if (game_->money() != last_money_) {
        if (buy_barrel_group_ && buy_barrel_holder_)
            choose_buy_barrel_picture();
        if (buy_water_group_ && buy_water_holder_)
            choose_buy_water_picture();
        last_money_ = game_->money();
    }
    return moving;
}

void WaterStorageShopItem::draw(Kite::Graphics* g)
{
    for (const auto& barrel : barrel_pictures_)
        barrel->draw(g);
    if (!next_barrel_)
        return;
    // Opacity follows the highlight: at rest, 0.5 * 255 + 0.5 gives 128, and at 1 the barrel is
    // drawn solid.
    if (hover_.value() == 1.0f)
        next_barrel_->draw(g);
    else
        draw_translucent(g, *next_barrel_, static_cast<int>(hover_.value() * 255.0f + 0.5f));
}

ChangeCapacityObject* WaterStorageShopItem::barrel_at(const math::Point2<int>& point) const
{
    // With the water full there is nothing to top up, so no owned barrel answers the mouse.
    if (water_is_full(game_))
        return nullptr;
    // The last drawn barrel lies on top, so the search runs backwards.
    for (auto barrel = barrel_pictures_.rbegin(); barrel != barrel_pictures_.rend(); ++barrel) {
        // A full barrel is passed over instead of ending the search, so a partly filled one
        // beneath it can still be found.
        if ((*barrel)->fill() >= 1.0f)
            continue;
        if (picture_contains(**barrel, point))
            return barrel->get();
    }
    return nullptr;
}

bool WaterStorageShopItem::next_barrel_contains(const math::Point2<int>& point) const
{
    return next_barrel_ && picture_contains(*next_barrel_, point);
}

bool WaterStorageShopItem::hit_test(const math::Point2<int>& point)
{
    return barrel_at(point) != nullptr || next_barrel_contains(point);
}

int WaterStorageShopItem::cursor_kind() const
{
    return water_buying_allowed() && (next_barrel_hovered_ || barrel_under_mouse_) ? 7 : 1;
}

void WaterStorageShopItem::on_mouse_move(const math::Point2<int>& point)
{
    // Renewed on each move, even when the next barrel's hover state is unchanged and the function
    // returns early.
    barrel_under_mouse_ = barrel_at(point);
    const bool hovered = next_barrel_contains(point);
    // The highlight restarts only on entering or leaving the next barrel; restarting it on each
    // move would disturb its run.
    if (hovered == next_barrel_hovered_)
        return;
    next_barrel_hovered_ = hovered;
    if (hovered)
        grow_highlight();
    else
        shrink_highlight();
}

void WaterStorageShopItem::on_hover_leave()
{
    if (next_barrel_hovered_) {
        next_barrel_hovered_ = false;
        shrink_highlight();
    }
}

void WaterStorageShopItem::grow_highlight() { restart_highlight(hover_, 1.0f, 0.2f); }

void WaterStorageShopItem::shrink_highlight() { restart_highlight(hover_, rest, 1.0f); }

ShopItemOnClickControl* WaterStorageShopItem::buy_water_control()
{
    if (!water_buying_allowed())
        return nullptr;
    // The water button asks for this control wherever the mouse is. A press on an owned barrel
    // does so only if the next barrel is not hovered as well and the press did not come from the
    // barrel button, since those two mean buying a barrel.
    if (buy_water_pressed_ || (barrel_under_mouse_ && !next_barrel_hovered_ && !buy_barrel_pressed_))
        return new BuyWaterControl(game_, [this] { on_water_bought(); });
    return nullptr;
}

void WaterStorageShopItem::buy()
{
    // Money never goes below 0: a purchase reached with short money would otherwise be free.
    if (game_->money() < price_)
        return;
    kite::play_sound("data/sounds/bochka_buy", false, true);
    // Charges the price stored by the last refresh(), which is also the one shown on the button.
    game_->change_money(-price_);
    game_->current_vira()->water_storage().add_barrel();
    // The pictures, the price and the next barrel stay as they were until update() sees this.
    refresh_pending_ = true;
}

void WaterStorageShopItem::on_water_bought()
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    // Shows the new level at once instead of waiting for the next update().
    for (std::size_t i = 0; i < barrel_pictures_.size(); ++i)
        barrel_pictures_[i]->set_fill(farm->water_storage().barrel_fill(static_cast<std::int32_t>(i)));
    // The purchase may have filled the storage, in which case the water button is hidden.
    update_buy_water_group();
}

void WaterStorageShopItem::attach_control(ShopControl* control)
{
    shop_control_ = control;
    update_buy_barrel_group();
    // Without permission the water group is not created here, and update() leaves a missing group
    // alone.
    if (water_buying_allowed())
        update_buy_water_group();
}

void WaterStorageShopItem::update_buy_barrel_group()
{
    // With no barrel on offer the group is hidden but kept for a later offer.
    if (!next_barrel_) {
        if (buy_barrel_group_)
            buy_barrel_group_->hide();
        return;
    }
    if (!shop_control_)
        return;
    // Built once, on the first offer with a panel present. The holder must be made before
    // choose_buy_barrel_picture(), which reads the picture names from it.
    if (!buy_barrel_group_) {
        buy_barrel_group_ = std::make_shared<ControlsHolder>();
        shop_control_->add_child(*buy_barrel_group_);
        buy_barrel_holder_ =
            std::make_unique<kite::KitePropertyHolder>(buy_barrel_path, kite::lang_property_manager_id);
        buy_barrel_button_ = std::make_shared<kite::StringButton>(
            *buy_barrel_group_, std::string(buy_barrel_path) + "/button", "root/button_styles/shop", nullptr);
        buy_barrel_button_->set_text_key("root/button/buy_barrel/@label");
        buy_barrel_button_->set_on_pressed([this] { on_buy_barrel_pressed(); });
        buy_barrel_price_ = std::make_shared<kite::TextSpotProp>(buy_barrel_group_.get(),
                                                                 std::string(buy_barrel_path) + "/price", "");
        buy_barrel_price_->spot()->set_rect_alignment_hor(1);
        buy_barrel_group_->add_control(buy_barrel_button_);
        buy_barrel_group_->add_spot(buy_barrel_price_->spot());
    }
    choose_buy_barrel_picture();
    kite::PlaceholderMap<wchar_t> map;
    map.set_int(L"%price%", price_);
    buy_barrel_price_->spot()->set_text(
        kite::get_skin().get_formatted_text("root/shop_screen_vira/price/@text", map));
    const math::Vector2<int> offset = buy_barrel_holder_->get_offset("offset", math::Vector2<int>(0, 0));
    // The offset is counted from the next barrel, so the group moves along when a purchase makes
    // another slot the next one.
    buy_barrel_group_->set_position(next_barrel_->position() + offset);
    fit_group_to_picture(*buy_barrel_group_);
    buy_barrel_group_->set_visible(true);
}

void WaterStorageShopItem::choose_buy_barrel_picture()
{
    // Exactly the price is enough, matching the test in buy(). Group and holder must exist.
    const char* key = game_->money() >= price_ ? "buy_img" : "cant_buy_img";
    buy_barrel_group_->set_image(shop_image(buy_barrel_holder_->get_string(key, "")));
    fit_group_to_picture(*buy_barrel_group_);
}

void WaterStorageShopItem::choose_buy_water_picture()
{
    // Water has its own price, so this choice can differ from the barrel button's for the same
    // money.
    const char* key = can_afford_water() ? "buy_img" : "cant_buy_img";
    buy_water_group_->set_image(shop_image(buy_water_holder_->get_string(key, "")));
    fit_group_to_picture(*buy_water_group_);
}

void WaterStorageShopItem::update_buy_water_group()
{
    if (!shop_control_)
        return;
    if (!buy_water_group_) {
        const std::string path =
            "root/locations/" + game_->location_name() + "/shop_control/click_obj_buttons/water_storage/buy_water";
        buy_water_group_ = std::make_shared<ControlsHolder>();
        shop_control_->add_child(*buy_water_group_);
        buy_water_holder_ = std::make_unique<kite::PropertyControlHolder>(buy_water_group_.get(), path,
                                                                          kite::lang_property_manager_id);
        // Needs the group and holder made just above. Later changes of picture come from update()
        // when the money changes.
        choose_buy_water_picture();
        buy_water_button_ = std::make_shared<kite::StringButton>(*buy_water_group_, path + "/button",
                                                                 "root/button_styles/shop", nullptr);
        buy_water_button_->set_text_key("root/button/shop_button_buy_water/@label");
        buy_water_button_->set_on_pressed([this] { on_buy_water_pressed(); });
        buy_water_group_->add_control(buy_water_button_);
    }
    // Checked on each call, so the button returns once water has been used.
    buy_water_group_->set_visible(!water_is_full(game_));
}

void WaterStorageShopItem::on_buy_barrel_pressed()
{
    // Raised only around the call, so that buy_water_control(), if asked meanwhile, does not take
    // the press for one on an owned barrel under the button.
    buy_barrel_pressed_ = true;
    shop_control_->open_buy_dialog(this, group_centre(*buy_barrel_group_));
    buy_barrel_pressed_ = false;
}

void WaterStorageShopItem::on_buy_water_pressed()
{
    // While this is up, buy_water_control() returns the water control, provided buying water is
    // allowed.
    buy_water_pressed_ = true;
    shop_control_->open_buy_dialog(this, group_centre(*buy_water_group_));
    buy_water_pressed_ = false;
}

} // namespace oxlin::brackenfold
