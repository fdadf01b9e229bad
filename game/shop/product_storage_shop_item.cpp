/*
 * Runs the shop entry that shows the farm's product boxes, sells the next box and opens the
 * bouquets screen. refresh() rebuilds the pictures and price from the farm's storage, and update()
 * then keeps fills, highlight and button groups in step with the farm and the money. Mouse moves
 * record what lies under the pointer, and on_click() decides from that and from the two pressed
 * flags what a press means. A purchase only raises a flag, and the rebuild follows in the next
 * update(). The button groups need the shop panel, so nothing of them exists before
 * attach_control().
 */
#include "game/shop/product_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/screens/common/number_format.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/shop/bouquets_screen.h"
#include "game/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

// This path names location_1 whatever the current location is, while the sell group's path is
// built from location_name().
const char* const buy_box_path = "root/locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";
// The highlight value of the next box when the mouse is elsewhere; it grows to 1 under the mouse.
// The factor 4 in update() is 1 / (1 - rest), so the two must change together.
const float rest = 0.75f;

bool farm_holds_products(Vira& farm)
{
    // A farm without a product group counts as holding none.
    InventoryManager::ItemGroup* products = farm.inventory_manager().find_group("product");
    return products && products->count_all() > 0;
}

math::Point2<int> group_centre(const kite::Control& group)
{
    const math::Point2<int> at = group.absolute_position();
    const math::Dimensions2<int> size = group.dimensions();
    return math::Point2<int>(at.x + size.width / 2, at.y + size.height / 2);
}

} // namespace

// Starting from the current money keeps the first update() from choosing the button picture again
// for no change.
ProductStorageShopItem::ProductStorageShopItem(Game* game) : game_(game), last_money_(game->money())
{
    hover_.reset(1.0f);
}

ProductStorageShopItem::~ProductStorageShopItem()
{
    // The groups are the shop panel's children while it lives; they leave it with this entry.
    box_under_mouse_ = nullptr;
    // Holders, price and buttons go before the groups, because they were built on those groups.
    buy_box_holder_.reset();
    sell_holder_.reset();
    buy_box_price_.reset();
    buy_box_button_.reset();
    sell_button_.reset();
    buy_box_group_.reset();
    sell_group_.reset();
}

ShopItemPtr ProductStorageShopItem::clone() const { return boost::make_shared<ProductStorageShopItem>(game_); }

std::shared_ptr<Kite::Image> ProductStorageShopItem::image() const { return icon_; }

void ProductStorageShopItem::refresh()
{
    next_box_.reset();
    // The pictures it pointed into are rebuilt below.
    box_under_mouse_ = nullptr;
    kite::Skin& skin = kite::get_skin();
    name_ = skin.get_text("root/item_names/@box");
    description_ = skin.get_text("root/shop_screen_vira/desc/@box");

    const boost::shared_ptr<Vira> farm = game_->current_vira();
    ProductStorage& storage = farm->product_storage();
    price_ = buy_price(game_, storage.next_box_price());
    // Capping at the limit keeps n a valid slot index for the next box whenever n is below the
    // limit.
    const int n = std::min(storage.box_limit(), storage.box_count());
    box_pictures_.clear();
    for (int i = 0; i < n; ++i)
        box_pictures_.push_back(slot_picture(storage, i, storage.box_fill(i)));

    // Without room for another box, or without the mark, next_box_ stays empty; that hides the buy
    // group and makes on_click() end the press.
    if (n < storage.box_limit() && game_->has_mark("shop_box")) {
        if (!game_->location_name().empty())
            game_->tutorial_manager().enqueue("shop_" + game_->location_name(), "box");
        next_box_ = slot_picture(storage, n, 0.0f);
        // Starting at rest gives the new box a fill of 0 until the mouse reaches it.
        hover_.set(rest);
        icon_ = full_icon(*next_box_);
    }
}

bool ProductStorageShopItem::update(float dt)
{
    // This runs before the rest of the frame's work, so the code below sees the new boxes. The
    // group comes after refresh(), as it takes its price and position from there.
    if (refresh_pending_) {
        refresh_pending_ = false;
        refresh();
        update_buy_box_group();
    }
    const bool moving = hover_.update(dt);
    // Maps the highlight range 0.75 to 1 onto a fill of 0 to 1: 0.75 gives 0, 0.875 gives 0.5 and
    // 1 gives 1.
    if (next_box_)
        next_box_->set_fill((hover_.value() - rest) * 4.0f);
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    // Fills are read anew each frame, so stock that changes while the shop is open shows without a
    // refresh().
    for (std::size_t i = 0; i < box_pictures_.size(); ++i)
        box_pictures_[i]->set_fill(farm->product_storage().box_fill(static_cast<std::int32_t>(i)));
    if (sell_group_ && shop_control_)
        update_sell_group();
    // Money decides between the two button pictures, so they are chosen again only when it has
    // changed.
    if (game_->money() != last_money_) {
        if (buy_box_group_)
            choose_buy_box_picture();
        last_money_ = game_->money();
    }
    return moving;
}

void ProductStorageShopItem::draw(Kite::Graphics* g)
{
    for (const auto& box : box_pictures_)
        box->draw(g);
    if (!next_box_)
        return;
    // Below 1 the highlight is also the opacity: at rest, 0.75 * 255 + 0.5 is cut to 191.
    if (hover_.value() == 1.0f)
        next_box_->draw(g);
    else
        draw_translucent(g, *next_box_, static_cast<int>(hover_.value() * 255.0f + 0.5f));
}

ChangeCapacityObject* ProductStorageShopItem::box_at(const math::Point2<int>& point) const
{
    // On day 0 the owned boxes do not react to the mouse; the next box still does.
    if (game_->day() == 0)
        return nullptr;
    // Searched against the drawing order, so where pictures overlap the one drawn last, on top, is
    // found.
    for (auto box = box_pictures_.rbegin(); box != box_pictures_.rend(); ++box)
        if (picture_contains(**box, point))
            return box->get();
    return nullptr;
}

bool ProductStorageShopItem::next_box_contains(const math::Point2<int>& point) const
{
    return next_box_ && picture_contains(*next_box_, point);
}

bool ProductStorageShopItem::hit_test(const math::Point2<int>& point)
{
    return box_at(point) != nullptr || next_box_contains(point);
}

int ProductStorageShopItem::cursor_kind() const { return next_box_hovered_ || box_under_mouse_ ? 7 : 1; }

void ProductStorageShopItem::on_mouse_move(const math::Point2<int>& point)
{
    // Stored before the early return below, since the box under the mouse can change while the
    // next box's hover state does not. The pointer is not owning and lasts only until refresh()
    // clears the pictures.
    box_under_mouse_ = box_at(point);
    const bool hovered = next_box_contains(point);
    if (hovered == next_box_hovered_)
        return;
    next_box_hovered_ = hovered;
    if (hovered)
        grow_highlight();
    else
        shrink_highlight();
}

void ProductStorageShopItem::on_hover_leave()
{
    if (next_box_hovered_) {
        next_box_hovered_ = false;
        shrink_highlight();
    }
}

void ProductStorageShopItem::grow_highlight() { restart_highlight(hover_, 1.0f, 0.4f); }

void ProductStorageShopItem::shrink_highlight() { restart_highlight(hover_, rest, 2.0f); }

bool ProductStorageShopItem::on_click(ShopControl* control)
{
    (void)control;
    // The sell button opens the bouquets screen wherever the mouse is, and so does a press on an
    // owned box. The buy button may lie over an owned box, so its flag keeps such a press on the
    // way to the buy dialog.
    if (sell_pressed_ || (box_under_mouse_ && !buy_box_pressed_)) {
        // The screen stands on the session's game and user: without a session there is nothing to show.
        if (GameSession* session = game_->session()) {
            bouquets_screen_ = std::make_shared<BouquetsScreen>(session);
            if (screens::ScreenSystem* system = session->screen_system())
                system->push_overlay(bouquets_screen_);
        }
        return true;
    }
    // With a next box the press goes on; with none there is nothing to buy and it ends here.
    return !next_box_;
}

void ProductStorageShopItem::buy()
{
    // Money never goes below 0: a purchase reached with short money (a second press before the refresh, money
    // spent while the dialog was open) would otherwise be free.
    if (game_->money() < price_)
        return;
    kite::play_sound("data/sounds/box_buy", false, true);
    game_->change_money(-price_);
    game_->current_vira()->product_storage().add_box();
    // Until update() handles this flag, price_, next_box_ and the pictures still describe the box
    // just bought.
    refresh_pending_ = true;
}

void ProductStorageShopItem::attach_control(ShopControl* control)
{
    // Stored first, because both group updates need the panel to create their controls.
    shop_control_ = control;
    update_buy_box_group();
    update_sell_group();
}

void ProductStorageShopItem::update_buy_box_group()
{
    // An existing group is only hidden, so it can be shown again if a later refresh() offers a
    // box.
    if (!next_box_) {
        if (buy_box_group_)
            buy_box_group_->hide();
        return;
    }
    if (!shop_control_)
        return;
    // Controls are built once, on the first offer; later calls renew only picture, price text and
    // place.
    if (!buy_box_group_) {
        buy_box_group_ = std::make_shared<ControlsHolder>();
        shop_control_->add_child(*buy_box_group_);
        buy_box_holder_ = std::make_unique<kite::KitePropertyHolder>(buy_box_path, kite::lang_property_manager_id);
        buy_box_button_ = std::make_shared<kite::StringButton>(*buy_box_group_, std::string(buy_box_path) + "/button",
                                                               "root/button_styles/shop", nullptr);
        buy_box_button_->set_text_key("root/button/buy_box/@label");
        // The callback holds a plain this, so the button must not outlive the entry.
        buy_box_button_->set_on_pressed([this] { on_buy_box_pressed(); });
        buy_box_price_ =
            std::make_shared<kite::TextSpotProp>(buy_box_group_.get(), std::string(buy_box_path) + "/price", "");
        buy_box_price_->spot()->set_rect_alignment_hor(1);
        buy_box_group_->add_control(buy_box_button_);
        buy_box_group_->add_spot(buy_box_price_->spot());
    }
    choose_buy_box_picture();
    kite::PlaceholderMap<wchar_t> map;
    map.set(L"%price%", format_number(price_, "root/delimiter/@text"));
    buy_box_price_->spot()->set_text(kite::get_skin().get_formatted_text("root/shop_screen_vira/price/@text", map));
    const math::Vector2<int> offset = buy_box_holder_->get_offset("offset", math::Vector2<int>(0, 0));
    buy_box_group_->set_position(next_box_->position() + offset);
    fit_group_to_picture(*buy_box_group_);
    buy_box_group_->set_visible(true);
}

void ProductStorageShopItem::choose_buy_box_picture()
{
    // Money equal to the price is enough, the same test buy() makes. The group and its holder must
    // already exist.
    const char* key = game_->money() >= price_ ? "buy_img" : "cant_buy_img";
    buy_box_group_->set_image(shop_image(buy_box_holder_->get_string(key, "")));
    fit_group_to_picture(*buy_box_group_);
}

void ProductStorageShopItem::update_sell_group()
{
    if (!shop_control_)
        return;
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    if (!sell_group_) {
        const std::string path =
            "root/locations/" + game_->location_name() + "/shop_control/click_obj_buttons/product_storage/sell_prod";
        sell_group_ = std::make_shared<ControlsHolder>();
        shop_control_->add_child(*sell_group_);
        sell_holder_ = std::make_unique<kite::PropertyControlHolder>(sell_group_.get(), path,
                                                                     kite::lang_property_manager_id);
        // This group has a single picture, as selling does not depend on the player's money.
        sell_group_->set_image(shop_image(sell_holder_->get_string("buy_img", "")));
        sell_button_ = std::make_shared<kite::StringButton>(*sell_group_, path + "/button", "root/button_styles/shop",
                                                            nullptr);
        sell_button_->set_text_key("root/button/shop_button_sell_prod/@label");
        sell_button_->set_on_pressed([this] { on_sell_pressed(); });
        sell_group_->add_control(sell_button_);
        fit_group_to_picture(*sell_group_);
    }
    // Decided on every call, and update() calls this each frame, so the button goes when the last
    // product does.
    sell_group_->set_visible(farm_holds_products(*farm));
}

void ProductStorageShopItem::on_buy_box_pressed()
{
    // The flag stands only during the call, so that an on_click() made within it can tell a button
    // press from a press on the picture.
    buy_box_pressed_ = true;
    shop_control_->open_buy_dialog(this, group_centre(*buy_box_group_));
    buy_box_pressed_ = false;
}

void ProductStorageShopItem::on_sell_pressed()
{
    // With this flag up, on_click() opens the bouquets screen and returns true instead of letting
    // the press go on.
    sell_pressed_ = true;
    shop_control_->open_buy_dialog(this, group_centre(*sell_group_));
    sell_pressed_ = false;
}

} // namespace oxlin::brackenfold
