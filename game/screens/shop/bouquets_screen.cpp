/*
 * Runs the bouquet-making screen, turning cursor events into moves in a shared BouquetItems and
 * its drop results into sales. The input handler and the screen hold the same basket, so the
 * handler finds the slot for a dragged flower while the screen sells the completed order, now or
 * on its next activation. User flags decide how far the walk-through and the hint balloons have
 * come, and on_calculate brings up the next one while the screen is on top. The constructor fills
 * the basket before it makes the handler or takes the first walk-through step, because both use
 * it.
 */
#include "game/screens/shop/bouquets_screen.h"

#include <climits>
#include <cmath>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "game/services/needed_font.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "game/screens/common/game_application.h"
#include "game/items/product.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/shop/sell_products_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/vira/bouquet_data.h"
#include "game/screens/shop/bouquet_items.h"
#include "game/services/field_geometry.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

const char* const bouquets_skin = "root/bouquets_screen";
const char* const tutorial_flower = "p_romashka_1";
// In pixels and exclusive: a flower 29 away from its slot snaps, one 30 away does not.
const int bouquet_snap_distance = 30;
// In seconds, compared with the sum of frame_time_ over the ticks.
const float back_hint_delay = 10.0f;

// Each pair gives the caption's own skin path and then the path of its text. The constructor's
// loop and captions_ have the same length of four, so a further caption changes all three.
const char* const caption_paths[4][2] = {
    {"root/bouquets_screen/screen_caption", "root/bouquets_screen/@flower_shop_caption"},
    {"root/bouquets_screen/bouquet_shop_caption", "root/bouquets_screen/@bouquet_shop_caption"},
    {"root/bouquets_screen/own_basket_caption", "root/bouquets_screen/@own_basket_caption"},
    {"root/bouquets_screen/bouquet_orders_caption", "root/bouquets_screen/@bouquet_orders_caption"},
};

// A null item or one that is not a ProductBouquetItem fails the cast and gives false, so callers
// need no test of their own.
bool is_tutorial_flower(const BouquetItem* item)
{
    const auto* flower = dynamic_cast<const ProductBouquetItem*>(item);
    return flower && std::string(flower->product_name()) == tutorial_flower;
}

} // namespace

BouquetsScreen::InputHandler::InputHandler(BouquetsScreen* screen, const boost::shared_ptr<BouquetItems>& items)
    : screen_(screen), items_(items)
{
}

kite::EventFilterResult BouquetsScreen::InputHandler::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectReleaseEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::PositionEvent*>(&event) != nullptr;
}

// Takes a point relative to the control. The right and bottom edges are outside: a width of 800
// accepts x from 0 to 799.
bool BouquetsScreen::InputHandler::inside(const math::Point2<int>& point) const
{
    const math::Dimensions2<int> size = dimensions();
    return point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;
}

// Turns the cursor into control coordinates and handles a move, a press or a release. A press that
// lifts nothing leaves the basket alone, and a release outside the control is ignored here, since
// the move that left the control has already dropped the flower.
kite::EventHandleResult BouquetsScreen::InputHandler::on_event(const kite::events::Event& event)
{
    const auto* cursor = dynamic_cast<const kite::CursorEvent*>(&event);
    if (!cursor)
        return false;
    const math::Point2<int> at = absolute_position();
    const math::Point2<int> point(cursor->position().x - at.x, cursor->position().y - at.y);
    if (dynamic_cast<const kite::PositionEvent*>(&event)) {
        if (inside(point)) {
            on_position(point);
        } else {
            items_->drop();
            screen_->show_flower_hint(false);
        }
    } else if (dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        // A press anywhere, even outside the control, restarts the wait for the back hint and
        // takes its balloon away.
        screen_->back_timer_ = 0.0f;
        screen_->back_balloon_.reset();
        if (inside(point) && items_->pick_up(point)) {
            // Cleared by a successful lift, so that the next take hint shows its ordinary text
            // again.
            screen_->refused_press_ = false;
            screen_->show_flower_hint(true);
        } else if (inside(point) && items_->only_item() != nullptr && items_->flower_at(point)) {
            // The walk-through lets only the pointed flower be lifted: a press on another one is told so.
            screen_->refused_press_ = true;
            screen_->show_flower_hint(false);
        }
    } else if (dynamic_cast<const kite::SelectReleaseEvent*>(&event)) {
        if (inside(point)) {
            // Read before drop(), which ends the drag. As two arguments of one call their order of
            // evaluation would be unspecified, and the flag could be lost.
            const bool was_snapped = items_->is_snapped();
            screen_->on_released(was_snapped, items_->drop());
        }
    }
    return false;
}

// Moves the dragged flower, then searches the orders for the nearest slot that wants it and offers
// that slot to the basket. With nothing being dragged it ends after drag_to.
void BouquetsScreen::InputHandler::on_position(const math::Point2<int>& point)
{
    items_->drag_to(point);
    const BouquetItemPtr dragged = items_->dragged_item();
    if (!dragged)
        return;
    Vira& farm = screen_->farm();
    // While the walk-through points at a slot, that slot is the only candidate, so the flower
    // cannot snap to another one that would also take it.
    const bool tutorial = screen_->tutorial_bouquet_ != -1 && screen_->tutorial_slot_ != -1;
    int best = INT_MAX;
    int best_order = -1;
    int best_slot = -1;
    for (int o = 0; o < farm.bouquet_count(); ++o) {
        if (tutorial && o != screen_->tutorial_bouquet_)
            continue;
        Vira::BouquetData& order = farm.bouquet(o);
        for (int i = 0; i < order.item_count(); ++i) {
            if (tutorial && i != screen_->tutorial_slot_)
                continue;
            const int d = distance(point, order.slot_position(i));
            const BouquetItemPtr placed = order.placed_item(i);
            // A slot holding the dragged flower itself still counts as free, otherwise the flower
            // could lose the slot it is in. The strict comparison lets the first of two equally
            // near slots win.
            if (d < best && dragged->matches(order.item(i).get()) && (!placed || placed == dragged)) {
                best = d;
                best_order = o;
                best_slot = i;
            }
        }
    }
    if (best_order < 0)
        return;
    Vira::BouquetData& order = farm.bouquet(best_order);
    // Told at whatever distance the slot lies; the 30 pixel limit applies only to the snap below.
    items_->set_near_slot(order.item(best_slot).get(), order.slot_position(best_slot));
    if (best < bouquet_snap_distance && !items_->is_snapped())
        items_->snap(best_order, best_slot);
}

// Builds the controls, grants the walk-through its flowers where needed, fills the basket, and
// only then connects input, order positions, hints and the inventory listener.
BouquetsScreen::BouquetsScreen(GameSession* session) : BFBasicScreen(nullptr, bouquets_skin), session_(session)
{
    // Milliseconds per frame become seconds, 10 giving 0.01. With neither application object
    // present the value stays 0 and the back hint's timer does not advance.
    if (GameApplication* app = GameApplication::instance())
        frame_time_ = static_cast<float>(app->framework_app().frame_time_ms()) / 1000.0f;
    else if (Kite::KiteAppBase* base = Kite::GetKiteApp())
        frame_time_ = static_cast<float>(base->mFrameTime) / 1000.0f;
    kite::ScreenControl& root = control();
    back_button_ = std::make_unique<kite::StringButton>(root, std::string(bouquets_skin) + "/exit",
                                                        "root/button_styles/normal", nullptr);
    for (int i = 0; i < 4; ++i)
        captions_[i] = std::make_unique<kite::TextSpotProp>(&root, caption_paths[i][0], caption_paths[i][1]);
    money_caption_ = std::make_unique<kite::TextSpotProp>(&root, "root/bouquets_screen/money_caption",
                                                          "root/bouquets_screen/@money_caption");
    sell_control_ = std::make_unique<SellProductsControl>(
        game(), [this](const boost::shared_ptr<Product>& product) { on_product_sold(product); });
    root.disable_background_fader();
    back_button_->set_on_pressed([this] { on_back_pressed(); });
    back_button_->set_text_key("root/button/back/@label");

    // The walk-through belongs to the first location; elsewhere the flag is given at once, which
    // also skips the free flowers below.
    if (game()->location_name() != "location_1")
        give_user("bouquets");
    if (!user_has("bouquets")) {
        Product sample;
        sample.set_kind(tutorial_flower);
        // Tops the storage up to four flowers of the walk-through's kind: with one in store n
        // starts at 3 and three are added, with four or more none are.
        for (int n = 4 - farm().inventory_manager().count(&sample); n > 0; --n) {
            auto product = boost::make_shared<Product>();
            product->set_kind(tutorial_flower);
            game()->add_item(product);
        }
    }
    // Comes after the top-up, so that the flowers just granted can be found in the storage, and
    // before the handler, which copies the items_ pointer.
    build_basket();

    input_handler_ = std::make_shared<InputHandler>(this, items_);
    input_handler_->set_position(math::Point2<int>(0, 0));
    input_handler_->set_dimensions(control_dimensions());
    root.add_child(*input_handler_);
    root.add_child(*sell_control_);

    kite::Skin& skin = kite::get_skin();
    // Orders count from 0 but the skin's points from 1, so order 0 stands at "bp1".
    for (int i = 0; i < farm().bouquet_count(); ++i)
        farm().bouquet(i).set_position(
            skin.get_position("root/bouquets_screen/bouquet_points/bp" + std::to_string(i + 1)));
    for (const char* hint : {"bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4"})
        game()->tutorial_manager().enqueue("bouquets", hint);
    // Moves tutorial_slot_ from its initial -1 to the first empty slot, or ends the walk-through.
    tutorial_step();

    // Remembers the very farm that gets the listener, so the destructor removes it there even if
    // the game has another current farm by then.
    listened_farm_ = game()->current_vira();
    inventory_listener_ =
        farm().inventory_manager().add_listener([this](const InventoryManager&) { on_inventory_changed(); });
    sell_control_->rebuild_slots();
    update_money_caption();
}

BouquetsScreen::~BouquetsScreen()
{
    // The listener captures this screen, so it must leave a farm that is still alive. When the
    // farm is gone, lock() gives null and there is nothing to remove.
    if (const boost::shared_ptr<Vira> vira = listened_farm_.lock())
        vira->inventory_manager().remove_listener(inventory_listener_);
    back_balloon_.reset();
    sell_balloon_.reset();
    flower_balloon_.reset();
    sell_balloon_holder_.reset();
    input_handler_.reset();
    sell_control_.reset();
    for (auto& caption : captions_)
        caption.reset();
    money_caption_.reset();
    price_labels_.clear();
    back_button_.reset();
}

Game* BouquetsScreen::game() const { return session_->game(); }

Vira& BouquetsScreen::farm() const { return *game()->current_vira(); }

User* BouquetsScreen::user() const { return session_->user(); }

// Without a user every flag reads as not set, and give_user then does nothing.
bool BouquetsScreen::user_has(const char* flag) const { return user() && user()->has_flag(flag); }

void BouquetsScreen::give_user(const char* flag) const
{
    if (user())
        user()->add_flag(flag);
}

// Uses find, not operator[], which would insert an empty entry for an unknown order. on_draw takes
// an empty map as the sign that the labels are still to be made.
kite::StringSpot* BouquetsScreen::price_label(int order) const
{
    const auto found = price_labels_.find(order);
    return found == price_labels_.end() ? nullptr : found->second.get();
}

// Makes one loose flower for each Product in the storage's "product" group and skips items of
// other types. Without the group the basket stays empty, but items_ is still valid. Each flower
// goes to the front, so the last one visited ends up foremost.
void BouquetsScreen::build_basket()
{
    items_ = boost::make_shared<BouquetItems>(game());
    InventoryManager::ItemGroup* products = farm().inventory_manager().find_group("product");
    if (!products)
        return;
    for (const auto& [name, list] : products->items())
        for (const InventoryItemPtr& item : list)
            if (auto product = boost::dynamic_pointer_cast<Product>(item))
                items_->add_to_basket(boost::make_shared<ProductBouquetItem>(product));
}

void BouquetsScreen::on_back_pressed()
{
    if (has_screen_system())
        Screen::screen_system()->pop_top();
}

void BouquetsScreen::on_escape() { on_back_pressed(); }

// Rebuilds only the selling strip; the basket keeps its flowers and their places.
void BouquetsScreen::on_inventory_changed() { sell_control_->rebuild_slots(); }

// The sell balloon has done its work once a product is sold. The flower goes from the basket by
// its product pointer, so it cannot be lifted after the sale.
void BouquetsScreen::on_product_sold(const boost::shared_ptr<Product>& product)
{
    sell_balloon_.reset();
    items_->remove_product(product.get());
}

// Also called by the property updater, which can fire after the balloon has been taken away, hence
// the test.
void BouquetsScreen::place_sell_balloon(const math::Point2<int>& point)
{
    if (sell_balloon_)
        place_balloon(*sell_balloon_, point.x, point.y, 20);
}

// Submits the order at the index and then reads the price label anew, so that it fits whatever
// order stands at that index afterwards. An index outside the farm's orders ends it before
// anything is submitted.
void BouquetsScreen::sell_bouquet(int order)
{
    game()->purge_removed_items();
    Vira& vira = farm();
    if (order < 0 || order >= vira.bouquet_count())
        return;
    vira.submit_bouquet(&vira.bouquet(order));
    update_price_label(order);
    sell_control_->rebuild_slots();
}

// Runs on every tick while the screen is on top, so the text is formatted only when the sum
// differs from the one shown. The initial -1 makes the first call write it.
void BouquetsScreen::update_money_caption()
{
    const std::int32_t money = game()->money();
    if (money == shown_money_)
        return;
    shown_money_ = money;
    kite::PlaceholderMap<wchar_t> map;
    map.set_int(L"%money%", static_cast<int>(money));
    money_caption_->spot()->set_text(kite::get_skin().get_formatted_text("root/bouquets_screen/@money_caption", map));
}

// Does nothing before the first draw, when the order has no label yet.
void BouquetsScreen::update_price_label(int order)
{
    kite::StringSpot* label = price_label(order);
    Vira& vira = farm();
    if (!label || order >= vira.bouquet_count())
        return;
    Vira::BouquetData& data = vira.bouquet(order);
    kite::PlaceholderMap<wchar_t> map;
    // Adding 0.5 before the cast rounds to the nearest whole number: a price of 50 with a factor
    // of 1.25 gives 62.5, then 63.
    map.set_int(L"%price%",
                static_cast<int>(static_cast<float>(data.price()) * game()->skills().factor("sell_goods") + 0.5f));
    label->set_text(kite::get_skin().get_formatted_text("root/bouquet/@price", map));
    label->set_dimensions(label->text_dimensions());
    label->set_position(math::Point2<int>(data.position().x, data.position().y - 8));
}

// Takes the index of the completed order, or -1. Without the "full_bouquet" flag the hint is
// queued and the index kept in pending_bouquet_, which on_activated sells later. Only a drop from
// a snapped state moves the walk-through on.
void BouquetsScreen::on_released(bool was_snapped, int completed)
{
    if (completed >= 0) {
        if (user_has("full_bouquet")) {
            sell_bouquet(completed);
        } else {
            game()->tutorial_manager().enqueue("bouquets", "full_bouquet");
            pending_bouquet_ = completed;
        }
    }
    if (was_snapped)
        tutorial_step();
    show_flower_hint(false);
}

// Moves the walk-through to the next empty slot of order 0. Called once at construction and after
// each snapped drop; it returns at once when the user has "bouquets".
void BouquetsScreen::tutorial_step()
{
    if (user_has("bouquets"))
        return;
    Vira& vira = farm();
    bool give_up = vira.bouquet_count() == 0;
    if (!give_up) {
        Vira::BouquetData& first = vira.bouquet(0);
        // Only empty slots count: an order with some flowers already placed can still be walked
        // through if the slots left all want the walk-through's flower.
        for (int i = 0; i < first.item_count(); ++i)
            if (!first.placed_item(i) && !is_tutorial_flower(first.item(i).get()))
                give_up = true;
    }
    // Without an order of three "p_romashka_1" to walk through there is no walk-through.
    if (give_up) {
        // All three flags are given so that no hint waits for a step that will not come: bouquets
        // then sell at once, the sell balloon is skipped and the back hint may start.
        give_user("bouquets");
        give_user("bouquet_sell_showed");
        give_user("full_bouquet");
        return;
    }
    Vira::BouquetData& first = vira.bouquet(0);
    sell_control_->disable();
    tutorial_bouquet_ = 0;
    // Steps past the slot just handled, then past filled ones. From -1 with slot 0 already filled
    // it goes to 0 and stops at 1.
    ++tutorial_slot_;
    while (first.placed_item(tutorial_slot_))
        ++tutorial_slot_;
    if (tutorial_slot_ >= 3) {
        give_user("bouquets");
        // Both indexes return to -1, which lifts the limit in on_position, and clearing the only
        // item lets each basket flower be lifted again.
        tutorial_bouquet_ = -1;
        tutorial_slot_ = -1;
        items_->set_only_item(nullptr);
        sell_control_->set_enabled(true);
        flower_balloon_.reset();
        return;
    }
    // The basket runs front first, so the foremost fitting flower becomes the one that may be
    // lifted.
    for (const BouquetItemPtr& item : items_->basket_items())
        if (is_tutorial_flower(item.get())) {
            items_->set_only_item(item.get());
            break;
        }
}

std::unique_ptr<kite::Tooltip> BouquetsScreen::make_balloon(const char* text_path) const
{
    auto balloon = std::make_unique<kite::Tooltip>("root/tutorial/baloon");
    balloon->set_content(make_tutorial_text(text_path));
    return balloon;
}

// Replaces the flower balloon. With drag it points at the walk-through's slot, without it at the
// one liftable flower; once the user has "bouquets" the old balloon goes and no new one comes.
void BouquetsScreen::show_flower_hint(bool drag)
{
    flower_balloon_.reset();
    if (user_has("bouquets"))
        return;
    // A balloon with nothing to point at is not made.
    math::Point2<int> target;
    BouquetItem* flower = nullptr;
    Vira& vira = farm();
    if (drag) {
        if (tutorial_bouquet_ < 0 || tutorial_bouquet_ >= vira.bouquet_count() || tutorial_slot_ < 0 ||
            tutorial_slot_ >= vira.bouquet(tutorial_bouquet_).item_count())
            return;
        target = vira.bouquet(tutorial_bouquet_).slot_position(tutorial_slot_);
        flower = vira.bouquet(tutorial_bouquet_).item(tutorial_slot_).get();
    } else {
        if (!items_->only_item())
            return;
        target = items_->only_item()->position;
        flower = items_->only_item();
    }
    const char* text = drag             ? "root/tutorial/@bouquet_drag_to_target"
                       : refused_press_ ? "root/tutorial/@bouquet_take_pointed_flower"
                                        : "root/tutorial/@bouquet_take_flower";
    flower_balloon_ = make_balloon(text);
    // The balloon's edge stands on the flower's edge, not on its middle: a balloon over the very flower it asks
    // for hides it, and the walk-through lets no other be lifted.
    const std::shared_ptr<Kite::Image> picture = flower != nullptr ? flower->image() : nullptr;
    // Half the height rounded up, so an odd picture is cleared too: 41 gives 21. The balloon is
    // placed at the top edge first and, if it flips there, again at the bottom edge.
    const int half = picture ? (picture->GetHeight() + 1) / 2 : 0;
    place_balloon(*flower_balloon_, target.x, target.y - half, 20);
    if (flower_balloon_->is_flipped_vertically())
        place_balloon(*flower_balloon_, target.x, target.y + half, 20);
    control().add_child(*flower_balloon_);
}

// Counts only ticks that reach it, so time under another screen or during a queued hint does not
// add up. It waits for "bouquet_sell_showed" and rests while its balloon is up.
void BouquetsScreen::tick_back_hint()
{
    if (back_balloon_ || !user_has("bouquet_sell_showed"))
        return;
    back_timer_ += frame_time_;
    if (back_timer_ < back_hint_delay)
        return;
    back_timer_ = 0.0f;
    back_balloon_ = make_balloon("root/tutorial/@bouquet_show_back");
    const math::Point2<int> at = back_button_->position();
    place_balloon(*back_balloon_, at.x + back_button_->dimensions().width / 2, at.y, 20);
    control().add_child(*back_balloon_);
}

// Gives way to other screens first and then to queued hints; the balloons, timer and money text
// advance only when neither is in front.
void BouquetsScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    if (!is_top())
        return;
    if (game()->tutorial_manager().show_next(session_, "bouquets"))
        return;
    if (!flower_balloon_)
        show_flower_hint(false);
    if (!user_has("bouquet_sell_showed") && user_has("full_bouquet")) {
        // Set before the balloon is made, so this branch runs once for the user.
        give_user("bouquet_sell_showed");
        sell_balloon_ = make_balloon("root/tutorial/@bouquet_show_sell_button");
        sell_balloon_->flip_horizontally();
        sell_balloon_->flip_vertically();
        sell_balloon_holder_ =
            std::make_unique<kite::KitePropertyHolder>("root/tutorial/bouquet_screen", kite::lang_property_manager_id);
        // The updater moves the balloon when the property changes; the position returned here is
        // applied separately below.
        const math::Point2<int> at = sell_balloon_holder_->get_position(
            "sell_flower_tt_pos", math::Point2<int>(0, 0),
            properties::make_property_value_updater<const math::Point2<int>&>(
                [this](const math::Point2<int>& point) { place_sell_balloon(point); }));
        place_sell_balloon(at);
        control().add_child(*sell_balloon_);
    }
    tick_back_hint();
    update_money_caption();
}

void BouquetsScreen::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    kite::ScreenControl& root = control();
    // Empty at the first draw and again after on_hidden, so the picture is fetched when the screen
    // is really drawn.
    if (!root.background_image()) {
        background_ = kite::get_skin().get_image("data/game/bouquets/bouquets_back");
        root.set_background_image(background_);
    }
    Vira& vira = farm();
    // Taken before the loop, which fills the map itself; tested inside, it would be true for order
    // 0 only and the others would get no label.
    const bool first_draw = price_labels_.empty();
    for (int i = 0; i < vira.bouquet_count(); ++i) {
        vira.bouquet(i).draw(g);
        if (first_draw) {
            auto label = std::make_shared<kite::StringSpot>();
            label->set_font(needed_font("root/bouquets_shop/font"));
            label->set_color(Kite::Color(0, 0, 0));
            price_labels_[i] = label;
            update_price_label(i);
        }
    }
    for (const auto& [order, label] : price_labels_)
        label->draw(g);
    for (const auto& caption : captions_)
        caption->spot()->draw(g);
    money_caption_->spot()->draw(g);
    // Drawn last, so the flowers lie over the orders, prices and captions.
    items_->draw(g);
}

// Fits the input area to the screen's present size and sells the order that was waiting for its
// hint.
void BouquetsScreen::on_activated()
{
    BFBasicScreen::on_activated();
    input_handler_->set_dimensions(control_dimensions());
    give_user("can_buy_water");
    give_user("sell_prod");
    if (pending_bouquet_ >= 0) {
        const int order = pending_bouquet_;
        // Cleared before the sale, so a further activation cannot submit the same order again.
        pending_bouquet_ = -1;
        sell_bouquet(order);
    }
}

// Drops both references to the background while the screen is hidden; on_draw fetches it again.
void BouquetsScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    control().set_background_image(nullptr);
    background_.reset();
}

} // namespace oxlin::brackenfold
