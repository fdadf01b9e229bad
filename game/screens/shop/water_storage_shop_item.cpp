/*
 * Sells barrels and water for the current farm's water storage. Barrel pictures, hovering, price
 * and buy button are left to a StorageSlots member set up by a style table, and the code here adds
 * a second button group for water. refresh() rebuilds the slots, attach_control() passes them the
 * shop panel and creates the water group if buying is allowed, and update() then keeps that
 * group's visibility and picture in step with the water level and the money. A purchase goes
 * through buy_water_control(), whose BuyWaterControl calls back into on_water_bought() to refill
 * the pictures.
 */
#include "game/screens/shop/water_storage_shop_item.h"

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/items/water.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/screens/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

bool water_is_full(Game* game)
{
    Water water;
    return water.is_full(game);
}

const StorageSlots::Style barrels = {
    [](Vira& farm) -> UnitStorage& { return farm.water_storage(); },
    0.5f,
    2.0f,
    0.2f,
    1.0f,
    "shop_barrel",
    "barrel",
    "data/sounds/bochka_buy",
    "root/button/buy_barrel/@label",
    false,
};

} // namespace

// slots_ is declared last, so the other members are already initialised when it receives this; it
// is also the first member destroyed, right after the destructor body has released the water
// controls.
WaterStorageShopItem::WaterStorageShopItem(Game* game) : game_(game), slots_(this, game, barrels) {}

WaterStorageShopItem::~WaterStorageShopItem()
{
    // The holder was built on a raw pointer to the group and the button on a reference to it, so
    // both go before the group.
    buy_water_holder_.reset();
    buy_water_button_.reset();
    buy_water_group_.reset();
}

ShopItemPtr WaterStorageShopItem::clone() const { return boost::make_shared<WaterStorageShopItem>(game_); }

std::shared_ptr<Kite::Image> WaterStorageShopItem::image() const { return icon_; }

bool WaterStorageShopItem::water_buying_allowed() const
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    if (!farm->buy_water_enabled())
        return false;
    GameSession* session = game_->session();
    User* user = session ? session->user() : nullptr;
    return user && user->has_flag("can_buy_water");
}

bool WaterStorageShopItem::can_afford_water() const
{
    const Water water;
    return game_->money() >= buy_price(game_, water.price());
}

void WaterStorageShopItem::refresh()
{
    icon_.reset();
    kite::Skin& skin = kite::get_skin();
    name_ = skin.get_text("root/item_names/@barrel");
    description_ = skin.get_text("root/shop_screen_vira/desc/@barrel");
    slots_.rebuild();
    if (slots_.next_unit())
        icon_ = full_icon(*slots_.next_unit());
}

bool WaterStorageShopItem::update(float dt)
{
    const bool moving = slots_.update(dt);
    // Without the test on the group, update_buy_water_group() would create one here and bypass the
    // permission check made in attach_control().
    if (buy_water_group_ && slots_.shop_control())
        update_buy_water_group();
    // follow_money() stands first so that it runs on every update, with or without a water group.
    if (slots_.follow_money() && buy_water_group_ && buy_water_holder_)
        choose_buy_water_picture();
    return moving;
}

void WaterStorageShopItem::draw(Kite::Graphics* g) { slots_.draw(g); }

ChangeCapacityObject* WaterStorageShopItem::barrel_at(const math::Point2<int>& point) const
{
    // Full storage hides the installed barrels from hit_test() and from hovering, while the next
    // barrel stays reachable through next_barrel_contains().
    return water_is_full(game_) ? nullptr : slots_.unit_at(point, true);
}

bool WaterStorageShopItem::hit_test(const math::Point2<int>& point)
{
    return barrel_at(point) != nullptr || next_barrel_contains(point);
}

int WaterStorageShopItem::cursor_kind() const { return water_buying_allowed() && slots_.pointed() ? 7 : 1; }

void WaterStorageShopItem::on_mouse_move(const math::Point2<int>& point)
{
    slots_.on_mouse_move(barrel_at(point), point);
}

void WaterStorageShopItem::on_hover_leave() { slots_.on_hover_leave(); }

ShopItemOnClickControl* WaterStorageShopItem::buy_water_control()
{
    if (!water_buying_allowed())
        return nullptr;
    // Water is meant if its own button was pressed, or if the mouse is on an installed barrel and
    // neither the next barrel nor its buy button is involved. The callback captures this, so the
    // entry must outlive the control.
    if (buy_water_pressed_ || (slots_.unit_under_mouse() && !slots_.next_unit_hovered() && !slots_.buy_pressed()))
        return new BuyWaterControl(game_, [this] { on_water_bought(); });
    return nullptr;
}

void WaterStorageShopItem::buy() { slots_.buy(); }

void WaterStorageShopItem::on_water_bought()
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    const auto& pictures = slots_.pictures();
    // Picture i shows barrel i of the storage, so both must keep the same order.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i]->set_fill(farm->water_storage().barrel_fill(static_cast<std::int32_t>(i)));
    update_buy_water_group();
}

void WaterStorageShopItem::attach_control(ShopControl* control)
{
    slots_.attach(control);
    if (water_buying_allowed())
        update_buy_water_group();
}

void WaterStorageShopItem::choose_buy_water_picture()
{
    const char* key = can_afford_water() ? "buy_img" : "cant_buy_img";
    buy_water_group_->set_image(shop_image(buy_water_holder_->get_string(key, "")));
    fit_group_to_picture(*buy_water_group_);
}

void WaterStorageShopItem::update_buy_water_group()
{
    ShopControl* panel = slots_.shop_control();
    if (!panel)
        return;
    // Built once, on the first call with a panel; later calls change just the visibility. The
    // holder must exist before choose_buy_water_picture(), which reads the picture name from it.
    if (!buy_water_group_) {
        const std::string path =
            "root/locations/" + game_->location_name() + "/shop_control/click_obj_buttons/water_storage/buy_water";
        buy_water_group_ = std::make_shared<ControlsHolder>();
        panel->add_child(*buy_water_group_);
        buy_water_holder_ =
            std::make_unique<kite::PropertyControlHolder>(buy_water_group_.get(), path, kite::lang_property_manager_id);
        choose_buy_water_picture();
        buy_water_button_ = std::make_shared<kite::StringButton>(*buy_water_group_, path + "/button",
                                                                 "root/button_styles/shop", nullptr);
        buy_water_button_->set_text_key("root/button/shop_button_buy_water/@label");
        buy_water_button_->set_on_pressed([this] { slots_.open_dialog_from(*buy_water_group_, buy_water_pressed_); });
        buy_water_group_->add_control(buy_water_button_);
    }
    buy_water_group_->set_visible(!water_is_full(game_));
}

} // namespace oxlin::brackenfold
