/*
 * Puts the farm's product storage into the shop by passing box drawing, hovering and buying to
 * slots_ and adding a sell-products button group of its own. refresh loads the texts and rebuilds
 * the boxes, attach_control hands over the shop panel, and update then keeps the button group in
 * step with the farm's stock. A click on an installed box, or one made with sell_pressed_ set,
 * ends in a BouquetsScreen pushed over the shop.
 */
#include "game/screens/shop/product_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/screens/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

bool farm_holds_products(Vira& farm)
{
    InventoryManager::ItemGroup* products = farm.inventory_manager().find_group("product");
    return products && products->count_all() > 0;
}

// The values are matched to the fields of StorageSlots::Style by position, so their order must
// follow that struct.
const StorageSlots::Style boxes = {
    [](Vira& farm) -> UnitStorage& { return farm.product_storage(); },
    0.75f,
    4.0f,
    0.4f,
    2.0f,
    "shop_box",
    "box",
    "data/sounds/box_buy",
    "root/button/buy_box/@label",
    true,
};

} // namespace

// slots_ is declared last, so the other members already exist when it receives this.
ProductStorageShopItem::ProductStorageShopItem(Game* game) : game_(game), slots_(this, game, boxes) {}

ProductStorageShopItem::~ProductStorageShopItem()
{
    // The group is the shop panel's child while it lives; it leaves the panel with this entry.
    sell_holder_.reset();
    // Drops just this entry's reference: the group's control list holds another, so the button
    // lasts at least until the group goes.
    sell_button_.reset();
    sell_group_.reset();
}

ShopItemPtr ProductStorageShopItem::clone() const { return boost::make_shared<ProductStorageShopItem>(game_); }

std::shared_ptr<Kite::Image> ProductStorageShopItem::image() const { return icon_; }

void ProductStorageShopItem::refresh()
{
    kite::Skin& skin = kite::get_skin();
    name_ = skin.get_text("root/item_names/@box");
    description_ = skin.get_text("root/shop_screen_vira/desc/@box");
    slots_.rebuild();
    // With no further box to offer, icon_ keeps its earlier picture.
    if (slots_.next_unit())
        icon_ = full_icon(*slots_.next_unit());
}

bool ProductStorageShopItem::update(float dt)
{
    const bool moving = slots_.update(dt);
    if (sell_group_ && slots_.shop_control())
        update_sell_group();
    slots_.follow_money();
    return moving;
}

void ProductStorageShopItem::draw(Kite::Graphics* g) { slots_.draw(g); }

ChangeCapacityObject* ProductStorageShopItem::box_at(const math::Point2<int>& point) const
{
    // hit_test and on_mouse_move both come through here, so on day 0 installed boxes react to
    // neither, while the next box still passes hit_test.
    return game_->day() == 0 ? nullptr : slots_.unit_at(point, false);
}

bool ProductStorageShopItem::hit_test(const math::Point2<int>& point)
{
    return box_at(point) != nullptr || next_box_contains(point);
}

int ProductStorageShopItem::cursor_kind() const { return slots_.pointed() ? 7 : 1; }

void ProductStorageShopItem::on_mouse_move(const math::Point2<int>& point)
{
    slots_.on_mouse_move(box_at(point), point);
}

void ProductStorageShopItem::on_hover_leave() { slots_.on_hover_leave(); }

bool ProductStorageShopItem::on_click(ShopControl* control)
{
    (void)control;
    // A press on the buy button is kept out even when the mouse is over an installed box;
    // sell_pressed_ needs no box at all.
    if (sell_pressed_ || (slots_.unit_under_mouse() && !slots_.buy_pressed())) {
        // The screen stands on the session's game and user: without a session there is nothing to show.
        if (GameSession* session = game_->session()) {
            bouquets_screen_ = std::make_shared<BouquetsScreen>(session);
            if (screens::ScreenSystem* system = session->screen_system())
                system->push_overlay(bouquets_screen_);
        }
        return true;
    }
    // With a next box on offer the result is false, otherwise true.
    return !slots_.next_unit();
}

void ProductStorageShopItem::buy() { slots_.buy(); }

void ProductStorageShopItem::attach_control(ShopControl* control)
{
    // Must come first: update_sell_group takes the panel from slots_.
    slots_.attach(control);
    update_sell_group();
}

// Builds the group on the first call that finds a panel; later calls change its visibility alone.
// The location name is therefore read into the path once.
void ProductStorageShopItem::update_sell_group()
{
    ShopControl* panel = slots_.shop_control();
    if (!panel)
        return;
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    if (!sell_group_) {
        const std::string path =
            "root/locations/" + game_->location_name() + "/shop_control/click_obj_buttons/product_storage/sell_prod";
        sell_group_ = std::make_shared<ControlsHolder>();
        panel->add_child(*sell_group_);
        sell_holder_ =
            std::make_unique<kite::PropertyControlHolder>(sell_group_.get(), path, kite::lang_property_manager_id);
        sell_group_->set_image(shop_image(sell_holder_->get_string("buy_img", "")));
        sell_button_ =
            std::make_shared<kite::StringButton>(*sell_group_, path + "/button", "root/button_styles/shop", nullptr);
        sell_button_->set_text_key("root/button/shop_button_sell_prod/@label");
        sell_button_->set_on_pressed([this] { slots_.open_dialog_from(*sell_group_, sell_pressed_); });
        sell_group_->add_control(sell_button_);
        // Needs the picture set above, since the size is taken from it.
        fit_group_to_picture(*sell_group_);
    }
    sell_group_->set_visible(farm_holds_products(*farm));
}

} // namespace oxlin::brackenfold
