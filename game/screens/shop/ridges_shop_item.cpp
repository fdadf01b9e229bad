/*
 * Sells ridges and seedlings and buys grown plants back, showing the farm's ridges as a list of
 * nodes. refresh rebuilds nodes_ from the farm, attach_control builds three button groups on the
 * shop panel, and hit_test picks the node under the mouse and brings the matching group to it.
 * Clicks and buttons open a dialog or the seedlings balloon, whose callbacks change the farm and
 * the money, then call refresh and update the groups. hovered_node_ and ridge_node_ are raw
 * pointers into nodes_ and die with a rebuild, so whatever must outlast one keeps the Ridge
 * pointer and goes through node_of.
 */
#include "game/screens/shop/ridges_shop_item.h"

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/services/game_documents.h"
#include "game/items/item_document.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/number_format.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/sell_shop_vegetation.h"
#include "game/screens/shop/shop_button_ctrl.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/screens/shop/storage_pictures.h"
#include "game/vira/come_up_controller.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/input.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

// Has no trailing slash: the suffixes joined to it bring their own.
const std::string buttons = "root/locations/location_1/shop_control/click_obj_buttons/ridges";
// Shared by the growing and the shrinking of a dialog, so both take equally long.
const float balloon_time = 0.15f;

std::wstring price_text(int price)
{
    kite::PlaceholderMap<wchar_t> map;
    map.set(L"%price%", format_number(price, "root/delimiter/@text"));
    return kite::get_skin().get_formatted_text("root/shop_screen_vira/price/@text", map);
}

} // namespace

// Starting from the current money keeps the first update from choosing the pictures again without
// a change.
RidgesShopItem::RidgesShopItem(Game* game) : game_(game), money_seen_(game->money()) {}

RidgesShopItem::~RidgesShopItem()
{
    hovered_node_ = nullptr;
    ridge_node_ = nullptr;
    // Whatever this entry put on the screen leaves it with the entry.
    if (seedlings_catcher_) {
        // The capture is released only while the catcher is the popup; otherwise it could belong
        // to another widget.
        if (kite::ScreenSystem* system = screens(); system && seedlings_catcher_->is_popup())
            system->release_capture();
        seedlings_catcher_->detach();
    }
    // The catcher was built on a raw pointer to the balloon, so it goes before the balloon does.
    seedlings_catcher_.reset();
    seedlings_list_.reset();
    seedlings_balloon_.reset();
    if (dialog_balloon_)
        dialog_balloon_->detach();
    dialog_balloon_.reset();
    animations_.clear();
    // A group has no control if attach_control has not built it, hence the check.
    for (Group* group : {&buy_vegetation_, &sell_, &buy_ridge_})
        if (group->control)
            group->control->detach();
}

ShopItemPtr RidgesShopItem::clone() const { return boost::make_shared<RidgesShopItem>(game_); }

// Gives null without a session, or when the session's screen system is not a kite::ScreenSystem;
// callers have to test for it.
kite::ScreenSystem* RidgesShopItem::screens() const
{
    GameSession* session = game_->session();
    return session ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr;
}

// Falls back to the origin without a screen system, so a dialog then grows out of the top left
// corner.
math::Point2<int> RidgesShopItem::mouse_position() const
{
    kite::ScreenSystem* system = screens();
    return system ? system->input().position() : math::Point2<int>(0, 0);
}

// Leads from a Ridge, which outlives a refresh, to its present node. Null comes back for a null
// ridge and for one that is not listed, such as an uninstalled ridge while the mark "shop_ridges"
// is missing.
ShopRidgeNode* RidgesShopItem::node_of(Ridge* ridge) const
{
    if (!ridge)
        return nullptr;
    for (const auto& node : nodes_)
        if (node->ridge() == ridge)
            return node.get();
    return nullptr;
}

void RidgesShopItem::refresh()
{
    // Both pointers would dangle once nodes_ is cleared below.
    hovered_node_ = nullptr;
    ridge_node_ = nullptr;
    kite::Skin& skin = kite::get_skin();
    name_ = skin.get_text("root/item_names/@ridge");
    description_ = skin.get_text("root/shop_screen_vira/desc/@ridge");
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    int base = 0;
    const pugi::xml_node ridges = item_document::entry("items/ridges/" + farm->name());
    document_has_entry(ridges, items_document_path(), "items/ridges/" + farm->name(), "ridge price", farm->name());
    item_document::read(ridges, "price", base);
    price_ = buy_price(game_, base);
    image_ = skin.image("root/obstacles/ridge_00");

    nodes_.clear();
    for (const auto& ridge : farm->installed_ridges()) {
        // For a planted ridge the node carries what the plant sells for, and for an empty one the
        // price of a ridge. open_sell_dialog and buy rely on this double meaning of price().
        const int price = ridge->vegetation() ? skilled_sell_price(game_, ridge->vegetation()->sell_price()) : price_;
        nodes_.push_back(boost::make_shared<ShopRidgeNode>(ridge.get(), price, true));
    }
    // Uninstalled ridges are listed only with this mark and come after the installed ones, so an
    // installed ridge wins in hit_test where two overlap.
    if (game_->has_mark("shop_ridges")) {
        if (!game_->location_name().empty())
            game_->tutorial_manager().enqueue("shop_" + game_->location_name(), "new_ridge");
        for (const auto& ridge : farm->not_installed_ridges())
            nodes_.push_back(boost::make_shared<ShopRidgeNode>(ridge.get(), price_, false));
        // The old node was destroyed above, so the ridge the buy group is bound to is looked up
        // again for buy().
        ridge_node_ = node_of(buy_ridge_.ridge);
    }
}

void RidgesShopItem::attach_control(ShopControl* control)
{
    // With no nodes the panel is not stored either, and the group updates then return at once.
    if (nodes_.empty())
        return;
    shop_panel_ = control;
    // This group comes first because it creates group_holder_, from which the other two take their
    // pictures.
    update_buy_vegetation_group(control);
    update_sell_group(control);
    update_buy_ridge_group(control);
}

// Nodes keep the farm's order, so the first match is the earliest installed ridge without a plant;
// null means that every installed ridge is planted or that there is none.
ShopRidgeNode* RidgesShopItem::first_empty_node() const
{
    for (const auto& node : nodes_)
        if (node->installed() && !node->ridge()->vegetation())
            return node.get();
    return nullptr;
}

ShopRidgeNode* RidgesShopItem::first_planted_node() const
{
    for (const auto& node : nodes_)
        if (node->installed() && node->ridge()->vegetation())
            return node.get();
    return nullptr;
}

// Finds a node only when refresh listed the uninstalled ridges, which depends on the mark
// "shop_ridges".
ShopRidgeNode* RidgesShopItem::first_free_node() const
{
    for (const auto& node : nodes_)
        if (!node->installed())
            return node.get();
    return nullptr;
}

bool RidgesShopItem::can_buy_any_vegetation(Game* game) const
{
    for (const std::string& name : game->current_vira()->buyable_vegetations()) {
        // A throwaway seedling is made just to learn the price of its kind, so the kind has to be
        // set before price() is asked. Money equal to the price is enough, and an empty list of
        // kinds gives false.
        Vegetation seedling;
        seedling.set_kind(name);
        if (game->money() >= buy_price(game, seedling.price()))
            return true;
    }
    return false;
}

// Centres the group on the node horizontally and puts its top offset_y below the centre. With a
// centre of (200, 100), a width of 80 and an offset of 20 it lands at (160, 120). The width must
// be final by then, which is why the update methods fit the group to its picture first.
void RidgesShopItem::place_group(kite::Control* group, ShopRidgeNode* node, bool at_once)
{
    const math::Point2<int> centre = node->centre();
    const int offset_y = kite::get_skin().get_int_or("root/common/shop_control/button_offset", "offset_y", 20);
    const math::Point2<int> at(centre.x - group->dimensions().width / 2, centre.y + offset_y);
    auto* buttons_group = dynamic_cast<ShopButtonCtrl*>(group);
    // A control that is not a ShopButtonCtrl has no move_to and is placed directly. For one that
    // is, position and target are set to the same point, so nothing is left to travel.
    if (at_once || !buttons_group) {
        group->set_position(at);
        if (buttons_group)
            buttons_group->move_to(at);
        return;
    }
    buttons_group->move_to(at);
}

// Needs shop_panel_. button_path is a full path while price_path is a suffix of buttons; a null
// price_path leaves group.price empty, so such a group must not have its price touched.
void RidgesShopItem::make_group(Group& group, const std::string& button_path, const char* label, const char* price_path)
{
    group.control = std::make_shared<ShopButtonCtrl>();
    shop_panel_->add_child(*group.control);
    group.button =
        std::make_shared<kite::StringButton>(*group.control, button_path, "root/button_styles/shop", nullptr);
    group.button->set_text_key(label);
    if (price_path) {
        group.price = std::make_shared<kite::TextSpotProp>(group.control.get(), buttons + price_path, "");
        group.price->spot()->set_rect_alignment_hor(1);
    }
}

// Needs both the control and group_holder_, so callers check them or have just made them. The
// picture tells whether the money covers at least one seedling on sale.
void RidgesShopItem::choose_buy_vegetation_picture()
{
    const char* key = can_buy_any_vegetation(game_) ? "buy_veg_img" : "cant_buy_veg_img";
    buy_vegetation_.control->set_image(shop_image(group_holder_->get_string(key, "")));
}

void RidgesShopItem::choose_buy_ridge_picture()
{
    // Money equal to the price counts as enough, the same limit buy() uses.
    const char* key = game_->money() >= price_ ? "buy_rig_img" : "cant_buy_rig_img";
    buy_ridge_.control->set_image(shop_image(group_holder_->get_string(key, "")));
}

void RidgesShopItem::bind_buy_vegetation(ShopRidgeNode* node)
{
    Ridge* ridge = node->ridge();
    buy_vegetation_.ridge = ridge;
    // The callback captures the ridge and not the node, because a refresh between binding and
    // pressing destroys the node. If the ridge is no longer listed, the press does nothing.
    buy_vegetation_.button->set_on_pressed([this, ridge] {
        if (ShopRidgeNode* at = node_of(ridge))
            on_buy_vegetation_pressed(at);
    });
}

void RidgesShopItem::bind_sell(ShopRidgeNode* node)
{
    Ridge* ridge = node->ridge();
    sell_.ridge = ridge;
    sell_.button->set_on_pressed([this, ridge] {
        if (ShopRidgeNode* at = node_of(ridge))
            on_sell_pressed(at);
    });
    // The label is worked out from the plant itself with the same formula refresh uses for the
    // node, so the button and the dialog agree. An empty ridge would show 0.
    const int price = ridge->vegetation() ? skilled_sell_price(game_, ridge->vegetation()->sell_price()) : 0;
    sell_.price->spot()->set_text(price_text(price));
}

void RidgesShopItem::bind_buy_ridge(ShopRidgeNode* node)
{
    Ridge* ridge = node->ridge();
    buy_ridge_.ridge = ridge;
    // buy() installs the ridge of ridge_node_, so it has to follow the ridge the button now stands
    // at.
    ridge_node_ = node;
    buy_ridge_.button->set_on_pressed([this, ridge] {
        if (ShopRidgeNode* at = node_of(ridge))
            on_buy_ridge_pressed(at);
    });
    buy_ridge_.price->spot()->set_text(price_text(price_));
}

// Builds the group on the first call and afterwards binds it again to the first empty ridge. The
// panel parameter is ignored in favour of shop_panel_.
void RidgesShopItem::update_buy_vegetation_group(kite::Control* panel)
{
    (void)panel;
    if (!shop_panel_)
        return;
    const bool first = !buy_vegetation_.control;
    if (first) {
        make_group(buy_vegetation_, buttons + "/buy_veg", "root/button/buy_veg/@label", nullptr);
        // Must exist before the picture is chosen on the next line, and it later serves the other
        // two groups as well.
        group_holder_ = std::make_unique<kite::KitePropertyHolder>(buttons, kite::lang_property_manager_id);
        choose_buy_vegetation_picture();
    }
    ShopRidgeNode* node = first_empty_node();
    buy_vegetation_.ridge = node ? node->ridge() : nullptr;
    if (node)
        bind_buy_vegetation(node);
    // The size has to be taken from the picture before place_group centres by it. On this first
    // call the group is also put in place at once instead of sliding in.
    if (first) {
        buy_vegetation_.control->add_control(buy_vegetation_.button);
        buy_vegetation_.control->fit_dimensions_to_image();
    }
    if (node)
        place_group(buy_vegetation_.control.get(), node, first);
    // An empty ridge is not enough: with no seedlings on sale the button would lead to an empty
    // list.
    buy_vegetation_.control->set_visible(node && !game_->current_vira()->buyable_vegetations().empty());
}

void RidgesShopItem::update_sell_group(kite::Control* panel)
{
    (void)panel;
    if (!shop_panel_)
        return;
    const bool first = !sell_.control;
    if (first) {
        make_group(sell_, buttons + "/sell_veg", "root/button/sell_veg/@label", "/sell_veg_price");
        sell_.control->set_image(shop_image(group_holder_ ? group_holder_->get_string("sell_veg_img", "") : ""));
    }
    // After a sale or a purchase this moves the group to the first planted ridge still there;
    // without one the group stays where it was and is hidden.
    ShopRidgeNode* node = first_planted_node();
    sell_.ridge = node ? node->ridge() : nullptr;
    if (node)
        bind_sell(node);
    if (first) {
        sell_.control->add_control(sell_.button);
        sell_.control->add_spot(sell_.price->spot());
        sell_.control->fit_dimensions_to_image();
    }
    if (node)
        place_group(sell_.control.get(), node, first);
    // Without the mark open_sell_dialog would refuse, so the button is not offered.
    sell_.control->set_visible(node && game_->has_mark("shop_vegetation"));
}

void RidgesShopItem::update_buy_ridge_group(kite::Control* panel)
{
    (void)panel;
    if (!shop_panel_)
        return;
    const bool first = !buy_ridge_.control;
    if (first) {
        make_group(buy_ridge_, buttons + "/buy_ridge", "root/button/buy_ridge/@label", "/buy_ridge_price");
        // Without the holder no picture is set, and fit_dimensions_to_image then leaves the size
        // alone.
        if (group_holder_)
            choose_buy_ridge_picture();
    }
    ShopRidgeNode* node = first_free_node();
    buy_ridge_.ridge = node ? node->ridge() : nullptr;
    // Binding also moves ridge_node_ to this ridge, so after a purchase the next one is ready for
    // buy().
    if (node)
        bind_buy_ridge(node);
    if (first) {
        buy_ridge_.control->add_control(buy_ridge_.button);
        buy_ridge_.control->add_spot(buy_ridge_.price->spot());
        buy_ridge_.control->fit_dimensions_to_image();
    }
    if (node)
        place_group(buy_ridge_.control.get(), node, first);
    buy_ridge_.control->set_visible(node != nullptr);
}

// More than a test: a hit makes the node the hovered one, brings the matching button group to it
// and binds that group's button. Visibility is left to the update methods. A miss changes nothing,
// so hovered_node_ stays set until on_hover_leave.
bool RidgesShopItem::hit_test(const math::Point2<int>& point)
{
    ShopRidgeNode* under = nullptr;
    for (const auto& node : nodes_)
        if (node->hit(point)) {
            under = node.get();
            break;
        }
    if (!under)
        return false;
    // The highlight of the previous node has to be cleared while hovered_node_ still points to it.
    if (under != hovered_node_)
        on_hover_leave();
    hovered_node_ = under;
    // Before the groups exist there is nothing to move, but ridge_node_ is still set so that buy()
    // knows its ridge.
    if (!shop_panel_ || !buy_vegetation_.control || !sell_.control || !buy_ridge_.control) {
        if (!under->installed())
            ridge_node_ = under;
        return true;
    }
    if (under->installed() && !under->ridge()->vegetation()) {
        place_group(buy_vegetation_.control.get(), under, false);
        bind_buy_vegetation(under);
    } else if (under->installed()) {
        place_group(sell_.control.get(), under, false);
        bind_sell(under);
    } else {
        place_group(buy_ridge_.control.get(), under, false);
        bind_buy_ridge(under);
    }
    return true;
}

// Both kinds of purchase give 7: an uninstalled ridge, and an empty one while seedlings are on
// sale. A planted ridge gives 8, but only with the mark "shop_vegetation".
int RidgesShopItem::cursor_kind() const
{
    if (!hovered_node_)
        return 1;
    if (!hovered_node_->installed())
        return 7;
    if (!game_->has_mark("shop_vegetation"))
        return 1;
    if (hovered_node_->ridge()->vegetation())
        return 8;
    if (!game_->current_vira()->buyable_vegetations().empty())
        return 7;
    return 1;
}

// Relies on hit_test having stored the node already.
void RidgesShopItem::on_hover_enter()
{
    if (hovered_node_)
        hovered_node_->set_hovered();
}

void RidgesShopItem::on_hover_leave()
{
    if (hovered_node_)
        hovered_node_->clear_hovered();
    hovered_node_ = nullptr;
}

bool RidgesShopItem::on_click(ShopControl* control)
{
    // Copied because the dialogs opened below may change hovered_node_.
    ShopRidgeNode* node = hovered_node_;
    if (!node)
        return true;
    if (!node->installed()) {
        open_buy_ridge_dialog(mouse_position(), control);
    } else if (node->ridge()->vegetation()) {
        open_sell_dialog(node, mouse_position(), control);
    } else {
        // A ridge that belongs to no farm skips the check of the list and opens the seedlings
        // anyway.
        if (!node->ridge()->vira() || !node->ridge()->vira()->buyable_vegetations().empty())
            open_seedlings();
    }
    // The dialog's own steps may have rebuilt the nodes: the node is cleared only while it is still listed.
    if (node_of(node->ridge()) == node)
        node->clear_hovered();
    // The result is true on each path, even when nothing opened, for instance for a plant without
    // the mark "shop_vegetation".
    return true;
}

// Puts the content into a balloon in the middle of the panel and lets a picture of it grow from
// the mouse position. The real balloon stays hidden until the animation ends and its callback
// shows it. A dialog that is still open is detached first, so one at most is on the panel.
void RidgesShopItem::show_dialog(const std::shared_ptr<kite::Control>& content, const math::Point2<int>& point,
                                 kite::Control* panel)
{
    if (dialog_balloon_)
        dialog_balloon_->detach();
    dialog_balloon_ =
        std::make_shared<kite::Tooltip>("root/buy_shop_item_screen/rubber_back", kite::common_property_manager_id);
    dialog_balloon_->set_content(content);
    const math::Dimensions2<int> size = panel->dimensions();
    const math::Dimensions2<int> balloon = dialog_balloon_->dimensions();
    // A 300 by 200 balloon on an 800 by 600 panel goes to (250, 200).
    const math::Point2<int> at((size.width - balloon.width) / 2, (size.height - balloon.height) / 2);
    dialog_balloon_->set_position(at);
    panel->add_child(*dialog_balloon_);
    // The buttons of the ridge under the pointer and the other entries stay under the dialog, closed.
    if (auto* shop = dynamic_cast<ShopControl*>(panel))
        shop->close_items_beside(dialog_balloon_.get());
    // Remembered so that close_dialog can shrink the balloon back to where it came from.
    balloon_origin_ = point;
    // Taken before the balloon is hidden.
    const auto picture = ComeUpControlFromPointController::snapshot_of(*dialog_balloon_);
    // Not Tooltip::hide, which only leaves the popup place.
    dialog_balloon_->set_visible(false);
    // The callback may run after this balloon has been replaced or the entry destroyed; a weak
    // pointer then fails to lock and nothing is shown.
    std::weak_ptr<kite::Tooltip> shown = dialog_balloon_;
    animations_.push_back(boost::make_shared<ComeUpControlFromPointController>(
        picture, mouse_position(), at, balloon, balloon_time,
        [shown] {
            if (const auto balloon = shown.lock())
                balloon->set_visible(true);
        },
        dialog_balloon_.get(), false));
}

void RidgesShopItem::open_buy_ridge_dialog(const math::Point2<int>& point, kite::Control* panel)
{
    kite::PlaceholderMap<wchar_t> map;
    map.set(L"%price%", format_number(price(), "root/delimiter/@text"));
    const std::wstring text = kite::get_skin().get_formatted_text("root/shop_screen_vira/buy_item_price/@text", map);
    auto content = std::make_shared<BuyShopItemControl>(image(), name(), text, description());
    // Without enough money the dialog still opens but gets no buy callback. buy() checks again,
    // since money may change while the dialog is open.
    if (game_->money() >= price())
        content->set_on_buy([this] { buy(); });
    content->set_on_cancel([this] { close_dialog(); });
    show_dialog(content, point, panel);
}

void RidgesShopItem::open_sell_dialog(ShopRidgeNode* node, const math::Point2<int>& point, kite::Control* panel)
{
    if (!game_->has_mark("shop_vegetation"))
        return;
    // The sell callback captures this shared pointer, so the plant stays alive while the dialog
    // can still sell it, even after the ridge has let it go.
    const boost::shared_ptr<Vegetation> vegetation = node->ridge()->vegetation();
    if (!vegetation)
        return;
    kite::Skin& skin = kite::get_skin();
    kite::PlaceholderMap<wchar_t> map;
    map.set(L"%price%", std::to_wstring(node->price()));
    auto content = std::make_shared<SellShopVegetation>(
        vegetation->image(), skin.get_text(std::string("root/item_names/@") + vegetation->name()),
        skin.get_formatted_text("root/shop_screen_vira/sell_item_price/@text", map));
    // The price the dialog shows is the price paid, whatever the mouse does meanwhile.
    const int price = node->price();
    content->set_on_sell([this, vegetation, price] { on_sold(vegetation.get(), price); });
    content->set_on_cancel([this] { close_dialog(); });
    show_dialog(content, point, panel);
}

// Replaces the balloon with a picture that shrinks into the point. If the balloon is not on a
// panel it returns at once, so closing twice, or buying without a dialog, does nothing.
void RidgesShopItem::shrink_dialog_into(const math::Point2<int>& point)
{
    if (!dialog_balloon_ || !dialog_balloon_->parent())
        return;
    const auto picture = ComeUpControlFromPointController::snapshot_of(*dialog_balloon_);
    // Read before the detach below, after which the balloon has no parent to ask.
    kite::Control* panel = dialog_balloon_->parent();
    if (auto* shop = dynamic_cast<ShopControl*>(panel))
        shop->open_items_under_dialog();
    animations_.push_back(boost::make_shared<ComeUpControlFromPointController>(
        picture, point, dialog_balloon_->position(), dialog_balloon_->dimensions(), balloon_time,
        boost::function<void()>(), panel, true));
    // Detached, not destroyed: this may run inside the balloon's own button.
    dialog_balloon_->detach();
}

void RidgesShopItem::close_dialog() { shrink_dialog_into(balloon_origin_); }

// Works on hovered_node_, so callers that come from a button set it first.
void RidgesShopItem::open_seedlings()
{
    if (auto* panel = dynamic_cast<ShopControl*>(shop_panel_)) {
        panel->close_dialog();
        panel->remove_first_vegetation_balloon();
    }
    ShopRidgeNode* node = hovered_node_;
    kite::ScreenSystem* system = screens();
    if (!node || !system)
        return;
    seedlings_list_.reset();
    seedlings_catcher_.reset();
    seedlings_balloon_ =
        std::make_shared<kite::Tooltip>("root/buy_shop_item_screen/buy_veg_baloon", kite::common_property_manager_id);
    Ridge* ridge = node->ridge();
    // The list gets the ridge instead of the node. When a seedling is picked node_of finds the
    // current node, and if there is none on_vegetation_bought returns without buying.
    seedlings_list_ = std::make_shared<BuyVegetationControl>(
        game_->current_vira().get(),
        [this, ridge](const boost::shared_ptr<Vegetation>& vegetation) {
            on_vegetation_bought(vegetation, node_of(ridge));
        },
        [this] { on_seedlings_cancelled(); });
    seedlings_balloon_->set_content(seedlings_list_);
    seedlings_catcher_ = std::make_shared<BuyVegetationControlInputHandler>(seedlings_balloon_.get());
    Kite::WidgetManager* manager = system->widget_manager();
    const int window_width = manager && manager->mApp ? manager->mApp->mWidth : 0;
    const int window_height = manager && manager->mApp ? manager->mApp->mHeight : 0;
    seedlings_catcher_->set_position(math::Point2<int>(0, 0));
    // The catcher covers the whole window, so clicks beside the balloon reach it too; update polls
    // clicked() and closes the seedlings.
    seedlings_catcher_->set_dimensions(math::Dimensions2<int>(window_width, window_height));
    seedlings_catcher_->add_child(*seedlings_balloon_);

    const math::Point2<int> p(ridge->position().x, ridge->position().y + 3);
    const math::Dimensions2<int> balloon = seedlings_balloon_->dimensions();
    const int a = static_cast<int>(seedlings_balloon_->pointer_width() * 0.5f + 0.5f);
    // The balloon opens to the left, its right edge half a pointer width past the ridge. With p.x
    // 300, a pointer 30 wide (a is 15) and a balloon 200 wide, x is 115 and the edge is at 315.
    // The bottom edge lands one below p.y.
    int x = p.x + a - balloon.width;
    const int y = p.y - balloon.height + 1;
    // Too close to the left border the balloon goes to the right instead: with p.x 100 the first x
    // is -85, so it becomes 85. It is mirrored only if the window reaches its right edge, here
    // 285.
    if (x < 0) {
        x = p.x - a;
        if (window_width >= balloon.width + x)
            seedlings_balloon_->flip_horizontally();
    }
    seedlings_balloon_->set_position(math::Point2<int>(x, y));
    // From here target_ridge_position reports no ridge until the group is bound again.
    buy_vegetation_.ridge = nullptr;
    // Comes last, when the balloon has its content and its place.
    system->set_capture(seedlings_catcher_);
}

bool RidgesShopItem::seedlings_balloon_is_popup() const
{
    // The balloon rides on the catcher, which is the popup widget while the seedlings are open.
    return seedlings_balloon_ &&
           (seedlings_balloon_->is_popup() || (seedlings_catcher_ && seedlings_catcher_->is_popup() &&
                                               seedlings_balloon_->parent() == seedlings_catcher_.get()));
}

// Called from the list itself, so the list is not destroyed here; the next opening or the
// destructor drops it.
void RidgesShopItem::on_seedlings_cancelled()
{
    if (kite::ScreenSystem* system = screens())
        system->release_capture();
}

void RidgesShopItem::on_buy_vegetation_pressed(ShopRidgeNode* node)
{
    // The mouse is over the button and perhaps over no ridge, so the node is set for
    // open_seedlings to read.
    hovered_node_ = node;
    open_seedlings();
}

void RidgesShopItem::on_sell_pressed(ShopRidgeNode* node)
{
    hovered_node_ = node;
    if (shop_panel_)
        open_sell_dialog(node, mouse_position(), shop_panel_);
}

// The node is not needed: bind_buy_ridge has already pointed ridge_node_ at the ridge that buy()
// will install.
void RidgesShopItem::on_buy_ridge_pressed(ShopRidgeNode* node)
{
    (void)node;
    if (shop_panel_)
        open_buy_ridge_dialog(mouse_position(), shop_panel_);
}

// Installs the ridge of ridge_node_ and takes its price. Ends without a change when no ridge is
// chosen or the money is short.
void RidgesShopItem::buy()
{
    // A refresh forgets the ridge node: without one there is nothing to install.
    if (!ridge_node_)
        return;
    // Copied because refresh below destroys the node.
    const int p = ridge_node_->price();
    if (game_->money() < p)
        return;
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    for (const auto& ridge : farm->not_installed_ridges())
        if (ridge.get() == ridge_node_->ridge()) {
            // The loop ends right after this, so it does not go on walking a list that the
            // installation may have changed.
            farm->install_ridge(ridge);
            break;
        }
    game_->change_money(-p);
    on_hover_leave();
    refresh();
    update_buy_ridge_group(shop_panel_);
    // The new ridge is empty, so a group hidden for lack of one may now appear. A visible group
    // keeps its place.
    if (buy_vegetation_.control && !buy_vegetation_.control->is_visible())
        update_buy_vegetation_group(shop_panel_);
    close_dialog();
}

// Plants the chosen seedling in the node's ridge and charges for it. The ridge is taken from the
// node early on, because the node does not survive refresh.
void RidgesShopItem::on_vegetation_bought(const boost::shared_ptr<Vegetation>& vegetation, ShopRidgeNode* node)
{
    if (!vegetation || !node)
        return;
    // Kept: releasing the capture may let go of the list that holds the seedling.
    const boost::shared_ptr<Vegetation> seedling = vegetation;
    Ridge* ridge = node->ridge();
    game_->set_mark("first_vegetation");
    game_->tutorial_manager().enqueue("shop_location_1", "start_day");
    kite::play_sound("data/sounds/vegetation_buy", false, true);
    if (kite::ScreenSystem* system = screens())
        system->release_capture();
    game_->add_item(seedling);
    for (const auto& bed : game_->current_vira()->installed_ridges())
        if (bed.get() == ridge)
            bed->set_vegetation(seedling);
    // The link is kept on both sides: the ridge holds the plant, and the plant knows its ridge,
    // which on_sold needs to clear the bed.
    seedling->set_ridge(ridge);
    game_->change_money(-buy_price(game_, seedling->price()));
    on_hover_leave();
    refresh();
    // The first empty ridge may now be another one, so the group is bound again; the sell group is
    // brought up only if it was hidden.
    update_buy_vegetation_group(shop_panel_);
    if (sell_.control && !sell_.control->is_visible())
        update_sell_group(shop_panel_);
}

void RidgesShopItem::on_sold(Vegetation* vegetation, int price)
{
    kite::play_sound("data/sounds/vegetation_sell", false, true);
    // Shrinks into the mouse position, unlike a cancelled dialog, which returns to where it was
    // opened.
    shrink_dialog_into(mouse_position());
    game_->change_money(price);
    // A planted item is removed through its ridge so that the bed is emptied too; one without a
    // ridge is marked directly. Either has to happen before the purge below.
    if (Ridge* ridge = vegetation->ridge())
        ridge->clear_vegetation();
    else
        vegetation->mark_removed();
    game_->purge_removed_items();
    if (dialog_balloon_)
        dialog_balloon_->detach();
    on_hover_leave();
    refresh();
    // The bed just emptied may be the only one, so a hidden buy group gets its chance to show.
    if (buy_vegetation_.control && !buy_vegetation_.control->is_visible())
        update_buy_vegetation_group(shop_panel_);
    update_sell_group(shop_panel_);
}

// Moves nodes, list, animations and groups on by dt and returns true while one of the first three
// needs drawing.
bool RidgesShopItem::update(float dt)
{
    bool redraw = false;
    for (const auto& node : nodes_)
        if (node->update(dt))
            redraw = true;
    if (seedlings_list_ && seedlings_list_->update(dt))
        redraw = true;
    // Checked before the controllers advance, so the frame in which the last animation ends is
    // still drawn.
    if (!animations_.empty())
        redraw = true;
    update_controllers(animations_, dt);
    if (buy_vegetation_.control && sell_.control && buy_ridge_.control) {
        buy_vegetation_.control->update(dt);
        sell_.control->update(dt);
        buy_ridge_.control->update(dt);
    }
    // The pictures depend on what the money can buy, so they are chosen again only when it has
    // changed.
    if (game_->money() != money_seen_) {
        if (buy_vegetation_.control && group_holder_)
            choose_buy_vegetation_picture();
        if (buy_ridge_.control && group_holder_)
            choose_buy_ridge_picture();
        money_seen_ = game_->money();
    }
    // A click on the catcher is handled here and not inside its own event, so dropping it does not
    // destroy a widget in the middle of its call.
    if (seedlings_catcher_) {
        if (!seedlings_list_) {
            seedlings_catcher_.reset();
        } else if (seedlings_catcher_->clicked()) {
            if (kite::ScreenSystem* system = screens(); system && seedlings_catcher_->is_popup())
                system->release_capture();
            else
                seedlings_catcher_->remove_popup();
            seedlings_catcher_.reset();
        }
    }
    return redraw;
}

void RidgesShopItem::draw(Kite::Graphics* g)
{
    // Two passes put the plants above all the ridges, so a plant is not covered by a neighbouring
    // bed. The animations come last, on top of both.
    for (const auto& node : nodes_)
        node->draw_ridge(g);
    for (const auto& node : nodes_)
        node->draw_vegetation(g);
    draw_controllers(animations_, g);
}

// Gives the place of the ridge the seedling button is bound to. On false, out is left as it was.
bool RidgesShopItem::target_ridge_position(math::Point2<int>& out) const
{
    if (!buy_vegetation_.ridge)
        return false;
    out = buy_vegetation_.ridge->position();
    return true;
}

} // namespace oxlin::brackenfold
