/*
 * Turns the live state of the shop, town and bouquets screens into points to press and counts to
 * wait on. The functions that give a Target or a Chooser return a lambda that looks its control up
 * anew on every call and keeps no control pointer in between; an empty answer says there is
 * nothing to press at that moment. A point is a control's absolute position plus an offset inside
 * it. Lookups go through Driver::find_control or the top of the screen stack, and the counts read
 * the game reached through the shop panel.
 */
#include "tests/game/playthrough/script_targets.h"

#include <memory>

#include "game/app/brackenfold_app.h"
#include "game/items/inventory_manager.h"
#include "game/items/product.h"
#include "game/items/water.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/sell_products_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/vira/bouquet_data.h"
#include "game/screens/shop/bouquet_items.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold::playthrough {

// A null panel brings a null ridges entry with it, so callers test only the entry before they use
// either. Passing false also finds a shop that lies under another screen.
std::pair<ShopControl*, RidgesShopItem*> shop_ridges(bool on_top)
{
    auto* panel = dynamic_cast<ShopControl*>(Driver::find_control([on_top](const kite::Control& c) {
        return (!on_top || c.is_on_top_screen()) && dynamic_cast<const ShopControl*>(&c) != nullptr;
    }));
    return {panel, panel != nullptr ? panel->ridges_item() : nullptr};
}

Target empty_ridge()
{
    return []() -> std::optional<std::pair<int, int>> {
        const auto [panel, ridges] = shop_ridges();
        // No ridge is offered while the chooser is up or an animation runs. first_seedling() needs
        // the chooser up, so the two targets never both answer for the same state.
        if (ridges == nullptr || ridges->seedlings_balloon_is_popup() || !ridges->animations().empty())
            return std::nullopt;
        ShopRidgeNode* node = ridges->first_empty_node();
        if (node == nullptr)
            return std::nullopt;
        // A node's centre is relative to the panel: with the panel at (100, 50) and a centre of
        // (30, 20), the press lands on (130, 70).
        const auto at = panel->absolute_position();
        return std::make_pair(at.x + node->centre().x, at.y + node->centre().y);
    };
}

Target first_seedling()
{
    return []() -> std::optional<std::pair<int, int>> {
        const auto [panel, ridges] = shop_ridges();
        if (ridges == nullptr || !ridges->seedlings_balloon_is_popup() || ridges->seedlings_list() == nullptr)
            return std::nullopt;
        const BuyVegetationControl& list = *ridges->seedlings_list();
        // Only the first column counts: when it can't be afforded there is no point, even if a
        // later one could be.
        if (list.columns().empty() || !list.columns().front().affordable)
            return std::nullopt;
        const BuyVegetationControl::Column& column = list.columns().front();
        const auto at = list.absolute_position();
        return std::make_pair(at.x + column.picture_x() + column.width / 2, at.y + column.y + column.height / 2);
    };
}

// Counts through a screen that covers the shop, such as a hint. With no shop found the answer is
// also 0, so 0 alone does not prove bare ridges.
int planted_ridges()
{
    const auto [panel, ridges] = shop_ridges(false);
    int planted = 0;
    // installed() is asked first, so ridge() is only followed on a node that has one installed.
    if (ridges != nullptr)
        for (const auto& node : ridges->nodes())
            if (node->installed() && node->ridge()->vegetation())
                ++planted;
    return planted;
}

void start_the_day(Driver& d)
{
    d.click("root/shop_screen_vira/start_day");
    // The question need not come: without it the chooser gives no move, and the wait simply runs
    // on until the farm day is on top.
    d.play_until(
        "the day started",
        []() -> std::optional<Move> {
            if (Driver::top_screen() != "root/message_screen")
                return std::nullopt;
            if (const kite::Control* yes = Driver::find_control([](const kite::Control& c) {
                    return c.name() == "root/message_screen/yes" && c.is_on_top_screen();
                })) {
                const auto at = yes->absolute_position();
                const auto size = yes->dimensions();
                return Move{"start with little water", at.x + size.width / 2, at.y + size.height / 2, false};
            }
            return std::nullopt;
        },
        [] { return Driver::top_screen() == "root/game_screen"; }, 3000);
}

Chooser hint_closer()
{
    return []() -> std::optional<Move> {
        App* app = App::instance();
        const auto top = app != nullptr && app->screen_system() != nullptr ? app->screen_system()->top() : nullptr;
        const auto* hint = dynamic_cast<const TutorialScreen*>(top.get());
        // A missing app, an empty stack and a top screen of another kind all arrive here as null.
        // A balloon still running its show effect is left alone until the effect has ended.
        if (hint == nullptr || hint->running_show_effect() != nullptr)
            return std::nullopt;
        if (const kite::Control* close = Driver::find_control([](const kite::Control& c) {
                return c.name() == "root/tutorial/close_button" && c.is_on_top_screen();
            })) {
            const auto at = close->absolute_position();
            const auto size = close->dimensions();
            return Move{"balloon closed", at.x + size.width / 2, at.y + size.height / 2, false};
        }
        // Reached only when no close button was found on the top screen; a balloon without an
        // anchor is pressed at the fixed point.
        const math::Point2<int> at = hint->anchor().value_or(math::Point2<int>(400, 300));
        return Move{"hint pressed", at.x, at.y, false};
    };
}

// The count goes up once per call, so it measures how often the caller asks, not time. With looks
// = 3, the answers top, top, other, top, top, top count 1, 2, 0, 1, 2, 3, and only the sixth call
// returns true.
std::function<bool()> stays_on_top(const std::string& skin_path, int looks)
{
    // Shared, so that copies of the returned function go on with one count instead of each keeping
    // its own.
    auto seen = std::make_shared<int>(0);
    return [skin_path, looks, seen] {
        *seen = Driver::top_screen() == skin_path ? *seen + 1 : 0;
        return *seen >= looks;
    };
}

Target town_holder(const std::string& name)
{
    // The name is captured by value because the target outlives this call; the inner search may
    // borrow it, as it ends before the lambda returns.
    return [name]() -> std::optional<std::pair<int, int>> {
        const kite::Control* found = Driver::find_control([&name](const kite::Control& c) {
            const auto* holder = dynamic_cast<const TownScreen::QuestHolderControl*>(&c);
            return holder != nullptr && holder->name() == name && c.is_on_top_screen() && holder->alpha() >= 1.0f;
        });
        if (found == nullptr)
            return std::nullopt;
        const auto at = found->absolute_position();
        const auto size = found->dimensions();
        return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
    };
}

} // namespace oxlin::brackenfold::playthrough

namespace oxlin::brackenfold::playthrough {

namespace {

// Never empty; the optional matches what a Target returns, so the result can be handed on as it
// is.
std::optional<std::pair<int, int>> centre_of(const kite::Control& control)
{
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
}

} // namespace

// Null also while a balloon covers the bouquets screen or its show effect runs, which holds back
// the three targets below that start from it.
BouquetsScreen* top_bouquets_screen()
{
    App* app = App::instance();
    screens::ScreenSystem* system = app != nullptr ? app->screen_system() : nullptr;
    if (system == nullptr || !system->top())
        return nullptr;
    auto* screen = dynamic_cast<BouquetsScreen*>(system->top().get());
    return screen != nullptr && screen->running_show_effect() == nullptr ? screen : nullptr;
}

Game* shop_game()
{
    // Not limited to the top screen, so money and stock can be read while the bouquets screen lies
    // over the shop.
    const auto [panel, ridges] = shop_ridges(false);
    return panel != nullptr && panel->vira() != nullptr ? panel->vira()->game() : nullptr;
}

int stored_products(Game& game)
{
    // The sample is only a key: it picks the store, and its type picks the group in it. A missing
    // store or group counts as 0.
    const Product sample;
    InventoryManager* store = game.inventory_manager(&sample);
    InventoryManager::ItemGroup* group = store != nullptr ? store->find_group(sample.type()) : nullptr;
    return group != nullptr ? group->count_all() : 0;
}

int stored_water(Game& game)
{
    const Water sample;
    InventoryManager* barrels = game.inventory_manager(&sample);
    return barrels != nullptr ? barrels->count(&sample) : 0;
}

Target walk_through_flower()
{
    return []() -> std::optional<std::pair<int, int>> {
        BouquetsScreen* screen = top_bouquets_screen();
        // A negative slot means there is no walk-through step to serve. Nothing is offered while a
        // flower is already being dragged, so a second drag can't begin on top of the first.
        if (screen == nullptr || screen->tutorial_slot() < 0 || screen->items().only_item() == nullptr ||
            screen->items().dragged_item())
            return std::nullopt;
        const auto at = screen->input_handler().absolute_position();
        const auto flower = screen->items().only_item()->position;
        return std::make_pair(at.x + flower.x, at.y + flower.y);
    };
}

Target walk_through_slot()
{
    return []() -> std::optional<std::pair<int, int>> {
        BouquetsScreen* screen = top_bouquets_screen();
        // Both numbers are used as indices below, so a negative one must stop here. Unlike the
        // flower's target, this one still answers during a drag, when its end point is needed.
        if (screen == nullptr || screen->tutorial_bouquet() < 0 || screen->tutorial_slot() < 0)
            return std::nullopt;
        Vira& farm = *screen->session()->game()->current_vira();
        const auto at = screen->input_handler().absolute_position();
        const auto slot = farm.bouquet(screen->tutorial_bouquet()).slot_position(screen->tutorial_slot());
        return std::make_pair(at.x + slot.x, at.y + slot.y);
    };
}

Target sell_one_product()
{
    return []() -> std::optional<std::pair<int, int>> {
        BouquetsScreen* screen = top_bouquets_screen();
        if (screen == nullptr || !screen->sell_control().is_enabled())
            return std::nullopt;
        // Slots are tried in order, and one holding a single product is passed over: with 1, 3 and
        // 5 products the second slot's button is taken, provided it is visible and enabled.
        for (const auto& slot : screen->sell_control().slots())
            if (slot->products().size() > 1 && slot->sell_button().is_visible() && slot->sell_button().is_enabled())
                return centre_of(slot->sell_button());
        return std::nullopt;
    };
}

} // namespace oxlin::brackenfold::playthrough
