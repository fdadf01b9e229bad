/*
 * Chooses the next press of a farm day from the current state of the game's objects, one move a
 * look, or no move when there is nothing to press yet. A look goes through a hint's close button,
 * the level-up dialog, the field and last the spot a hint points at, and the first that applies
 * ends it. No plan is kept between looks: a task of several presses goes on because the next look
 * finds the game changed. The tally, shared with the caller, is the only state held here, and it
 * is read back to keep the whistle to one.
 */
#include "tests/game/playthrough/farm_day.h"

#include <boost/shared_ptr.hpp>

#include "game/app/brackenfold_app.h"
#include "game/bugs/bug.h"
#include "game/helper/helper.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/farm/level_up_control.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/session/game.h"
#include "game/vira/flying_product.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "tests/game/playthrough/screen_lookup.h"

namespace oxlin::brackenfold::playthrough {

namespace {

GameScreen* game_screen() { return screen_in_stack<GameScreen>(); }

std::optional<Move> centre_of(const std::string& what, const kite::Control& control)
{
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    return Move{what, at.x + size.width / 2, at.y + size.height / 2, false};
}

// Passes the move on unchanged and counts it under its name; an empty move counts nothing. What is
// counted is the choice of a press, not its effect, so a press that has to be repeated counts
// twice.
std::optional<Move> count(FarmDayTally& tally, std::optional<Move> move)
{
    if (move)
        ++tally.moves[move->what];
    return move;
}

// The level-up dialog: a skill that can grow is chosen, its level taken, and the dialog closed.
std::optional<Move> level_up_move()
{
    // Only a dialog on top of the stack is played. One dialog takes several looks: a skill is
    // chosen, then its level is taken, then the applied dialog is closed.
    screens::ScreenSystem* system = screen_system();
    auto* screen = system != nullptr ? dynamic_cast<LevelUpScreen*>(system->top().get()) : nullptr;
    if (screen == nullptr || screen->running_show_effect() != nullptr)
        return std::nullopt;
    LevelUpControl& dialog = screen->dialog();
    if (dialog.is_applied())
        return centre_of("level-up closed", dialog.ok_button());
    if (dialog.selected() != nullptr && dialog.level_up_button().is_enabled())
        return centre_of("level-up spent", dialog.level_up_button());
    // The selected skill is passed over, as pressing it again would change nothing when its level
    // cannot be taken.
    for (const auto& [name, selecter] : dialog.selecters())
        if (selecter && selecter->is_enabled() && selecter.get() != dialog.selected())
            return centre_of("skill chosen", *selecter);
    // No other skill can grow, so the dialog is closed with nothing spent; otherwise the day would
    // stop here.
    return centre_of("level-up closed", dialog.ok_button());
}

// Bugs come first, but not while a hint waits for its action on a plant: only a press in its hole gets through.
std::optional<Move> field_move(FarmDayTally& tally, Vira& farm, Game& game, bool bugs)
{
    for (const boost::shared_ptr<Bug>& bug : farm.bugs()) {
        if (!bugs || !bug || bug->is_dead() || bug->is_showing_hit())
            continue;
        const auto at = bug->position();
        // Only the field below the top 64 rows is in reach: a bug at y 63.5 is left for a later
        // look, one at y 64 is hit.
        if (at.x < 0 || at.y < 64 || at.x >= 800 || at.y >= 600)
            continue;
        tally.bug_kinds_hit.insert(bug->name());
        return Move{"bug hit", static_cast<int>(at.x), static_cast<int>(at.y), false};
    }
    // What a bug dropped lies on the field until it is picked up; a flower that flew off its plant, until caught.
    for (const auto& [id, item] : farm.dropped_items())
        if (item && item->position().y >= 64)
            return Move{"bug item picked", item->position().x, item->position().y};
    for (FlyingProduct& flying : farm.flying_products()) {
        const auto at = flying.position();
        if (flying.product() && !flying.product()->is_full(&game) && at.y >= 64 && at.x >= 0 && at.x < 800 &&
            at.y < 600)
            return Move{"flying flower caught", static_cast<int>(at.x), static_cast<int>(at.y)};
    }
    for (const boost::shared_ptr<Ridge>& ridge : farm.installed_ridges()) {
        if (!ridge || !ridge->vegetation() || ridge->vegetation()->is_dead())
            continue;
        Vegetation& plant = *ridge->vegetation();
        const Water water;
        // A hungry plant with no water in the inventory is not skipped: its products are still
        // looked at below.
        if (plant.is_hungry() && Vegetation::find_water(game.inventory_manager(&water)))
            return Move{"plant watered", ridge->position().x, ridge->position().y, false};
        bool room = false;
        for (const auto& product : plant.products().node_products())
            room = room || (product && !product->is_full(&game));
        // Without a product that still has room, the scan below would be wasted or choose a
        // gathering that brings nothing.
        if (!room)
            continue;
        // A ripe product: the first point around the plant where the hand would gather.
        const math::Point2<int> origin = plant.origin();
        // Goes row by row from the top left, 33 by 33 points. For an origin of (300, 400) the
        // first point is (236, 304) and the last (364, 432). If none fits, the next ridge is
        // tried.
        for (int dy = -96; dy <= 32; dy += 4)
            for (int dx = -64; dx <= 64; dx += 4) {
                const math::Point2<int> p(origin.x + dx, origin.y + dy);
                if (plant.products().cursor_kind(p, origin) == 2)
                    return Move{"product gathered", p.x, p.y, false};
            }
    }
    Helper* helper = game.helper();
    // The count goes up once this move is returned, so later looks with the same tally pass it by.
    if (tally.count("helper whistled") == 0 && helper != nullptr && helper->whistle_ready())
        return Move{"helper whistled", 400, 300, true};
    return std::nullopt;
}

} // namespace

bool farm_day_over() { return Driver::top_screen() == "root/continue_day_screen"; }

Chooser farm_day_player(std::shared_ptr<FarmDayTally> tally)
{
    // The chooser holds its own share of the tally, so it stays valid for as long as the chooser
    // is kept.
    return [tally]() -> std::optional<Move> {
        screens::ScreenSystem* system = screen_system();
        const auto top = system != nullptr ? system->top() : nullptr;
        auto* hint = dynamic_cast<TutorialScreen*>(top.get());
        if (hint != nullptr && hint->running_show_effect() == nullptr) {
            if (kite::Control* close = Driver::find_control([](const kite::Control& c) {
                    return c.name() == "root/tutorial/close_button" && c.is_on_top_screen();
                }))
                return count(*tally, centre_of("balloon closed", *close));
        }
        if (const auto level = level_up_move())
            return count(*tally, level);
        GameScreen* screen = game_screen();
        if (screen == nullptr || screen->farm() == nullptr || screen->farm()->game() == nullptr)
            return std::nullopt;
        // Under a hint the farm may still be played; under another screen the chooser waits.
        if (!screen->is_top() && hint == nullptr)
            return std::nullopt;
        // A hint without a button closes at a press on the hole around what it points at; the flower's and the
        // water's wait for their action on the plant, which goes through that hole.
        if (hint != nullptr && hint->running_show_effect() != nullptr)
            return std::nullopt;
        const bool acted_hint = hint != nullptr && (hint->hint().find("flower") != std::string::npos ||
                                                    hint->hint().find("water") != std::string::npos);
        // With such a hint the bugs are left alone, and if the field offers no move the hint
        // itself is pressed below.
        if (hint == nullptr || acted_hint)
            if (auto move = field_move(*tally, *screen->farm(), *screen->farm()->game(), hint == nullptr))
                return count(*tally, move);
        if (hint != nullptr) {
            // A hint that points at nothing is pressed at the middle of the 800 x 600 screen.
            const math::Point2<int> at = hint->anchor().value_or(math::Point2<int>(400, 300));
            return count(*tally, Move{"hint pressed", at.x, at.y, false});
        }
        return std::nullopt;
    };
}

} // namespace oxlin::brackenfold::playthrough
