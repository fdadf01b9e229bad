/*
 * Plays the adventure one move at a time: the chooser looks at the screen on top and answers with
 * a single click or drag, or with nothing when it has to wait. A farm day goes to the farm day's
 * own player; elsewhere the functions for the dialog, the town, the bouquets, the shop and the map
 * are tried in turn, and one whose screen is not on top gives way to the next. What must outlive a
 * look sits in the AdventureLog, whose marks for errands and shop work begin with the day and so
 * lapse overnight. Story progress is read from the game's quests and marks.
 */
#include "tests/game/playthrough/adventure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "game/app/brackenfold_app.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/screens/common/message_screen.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/screens/shop/sell_products_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/screens/town/global_map_screen.h"
#include "game/screens/town/quest_dialog_screen.h"
#include "game/screens/town/select_quest_dialog_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/screens/shop/bouquet_items.h"
#include "game/towns/quest_manager.h"
#include "game/towns/simple_town.h"
#include "tests/game/playthrough/screen_lookup.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/quests/quest.h"
#include "tests/game/playthrough/script_targets.h"
#include "tests/game/playthrough/town_targets.h"

namespace oxlin::brackenfold::playthrough {

namespace {

// The steps of the story; the side errands are left alone.
const std::set<std::string> story_steps = {"welcome", "road",  "harvest", "well",  "shells", "toll", "water",
                                           "snails",  "seeds", "poppies", "ridge", "swarm",  "crown"};
// Each location's last errand.
const std::array<const char*, 3> last_quests = {"q05_road", "q13_carter", "q23_snails"};

// Null unless the top screen is a T whose show effect has ended. No screen system, another screen
// and a screen still coming in all look the same to the caller, who then makes no move.
template <class T>
T* settled_top()
{
    screens::ScreenSystem* system = screen_system();
    auto* top = system != nullptr ? dynamic_cast<T*>(system->top().get()) : nullptr;
    return top != nullptr && top->running_show_effect() == nullptr ? top : nullptr;
}

std::optional<Move> centre_of(const std::string& what, const kite::Control& control)
{
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    return Move{what, at.x + size.width / 2, at.y + size.height / 2, false};
}

// A shown, enabled control of the path on the top screen.
std::optional<Move> press(const std::string& what, const std::string& path)
{
    // The test asks for the top screen and for no running effect itself, because find_control
    // checks only that a control is shown and enabled. Of several matches the first in drawing
    // order is taken.
    const kite::Control* control = Driver::find_control([&path](const kite::Control& c) {
        return c.name() == path && c.is_on_top_screen() && !c.has_running_effect();
    });
    if (control != nullptr)
        return centre_of(what, *control);
    // Controls made without a path of their own (the map's towns) are found by the layout that places them.
    if (const auto at = Driver::control_centre(path))
        return Move{what, at->first, at->second};
    return std::nullopt;
}

int location_number(const std::string& name)
{
    // The prefix has nine characters, so a length of ten leaves exactly one for the number:
    // "location_3" gives 3, while "location_12" gives 0.
    return name.size() == 10 && name.rfind("location_", 0) == 0 ? name[9] - '0' : 0;
}

// The quest of the location's town is done.
bool quest_done(Game& game, int location, const char* name)
{
    // Only a town the game has made is asked: asking the game for another would make it, which the replay,
    // where nobody asks, would not.
    const auto town = game.towns().find(make_location_name(location));
    const kite::quests::Quest* quest =
        town != game.towns().end() && town->second ? town->second->quests().find(name) : nullptr;
    return quest != nullptr && quest->status() == kite::quests::QuestStatus::done;
}

// How many of a flower the errands still ask for stay in the boxes.
int kept(Game& game, const std::string& product)
{
    // The reserve falls to 0 once the errand, or the whole location, is done, which frees those
    // flowers for sale. A product not named here has no reserve.
    if (product == "p_romashka_1")
        return quest_done(game, 1, "q04_harvest") ? 0 : 1;
    if (product == "p_kolokolchik_1")
        return location_done(game, 2) ? 0 : 3;
    if (product == "p_mak_1")
        return location_done(game, 4) ? 0 : 5;
    return 0;
}

int sellable_products(Game& game)
{
    InventoryManager::ItemGroup* group = game.current_vira()->inventory_manager().find_group("product");
    if (group == nullptr)
        return 0;
    int count = 0;
    // Each flower is cut off at 0 on its own, so that one still short of its reserve does not hide
    // another that can be sold: with 4 free daisies and 1 poppy of the 5 kept, the sum is 4 + 0,
    // not 4 - 4.
    for (const auto& [name, items] : group->items())
        count += std::max(0, static_cast<int>(items.size()) - kept(game, name));
    return count;
}

// The flower each farm grows for its town's errands.
std::string wanted_seedling(Game& game)
{
    // The default serves the first location and also a name that location_number reads as 0.
    switch (location_number(game.location_name())) {
    case 2:
        return "kolokolchik";
    case 3:
        return "vasilek";
    case 4:
        return "mak";
    default:
        return "romashka";
    }
}

// Clicks the character of the first story errand not yet heard today, one errand a call, and
// leaves the town when none is left.
std::optional<Move> town_move(AdventureLog& log, Game& game)
{
    TownScreen* town = settled_top<TownScreen>();
    if (town == nullptr)
        return std::nullopt;
    // A character pressed opens a dialog a moment later.
    if (log.town_rest > 0) {
        --log.town_rest;
        return std::nullopt;
    }
    const std::string location = game.location_name();
    // Marked at the first look at the settled town, before an errand is heard: shop_move sends the
    // player back here while the mark is missing. Which errands are still to be heard is followed
    // by log.heard instead.
    log.done.insert(std::to_string(game.day()) + "/" + location + "/town");
    for (const auto& holder : town->holders()) {
        // Read without the manager's purge, which only the game's own asking may do.
        const auto& offered = town->town()->quest_manager()->holders();
        const auto steps = offered.find(holder->name());
        if (steps == offered.end())
            continue;
        for (kite::quests::SubQuest* step : steps->second) {
            if (step == nullptr || step->lacks_text())
                continue;
            const std::string key =
                std::to_string(game.day()) + "/" + location + "/" + holder->name() + "/" + step->name();
            if (!story_steps.contains(step->name()) || log.heard.contains(key))
                continue;
            std::optional<Move> move;
            // The character's own place is tried first. The large picture stands in for it only
            // when this holder is the featured one and the picture has fully faded in.
            if (const auto at = quest_holder(holder->name())())
                move = Move{"errand of " + holder->name() + ": " + step->name(), at->first, at->second};
            else if (town->featured_holder() == holder.get() && town->large_holder() != nullptr &&
                     town->large_holder()->is_visible() && town->large_holder()->alpha() >= 1.0f)
                if (const auto large = Driver::control_centre("root/town_screen/large_quest_holder"))
                    move = Move{"errand of the featured " + holder->name() + ": " + step->name(), large->first,
                                large->second};
            // A character still coming in is waited for, but not for ever.
            if (!move && ++log.waits[key] < 300)
                return std::nullopt;
            // Reached with a move in hand or at the 300th look without one. Marking in both cases
            // lets the loop go on to the next errand, so a character who does not turn up cannot
            // hold up the day.
            log.heard.insert(key);
            if (move) {
                // The next ten looks make no move. Without this rest the following look could
                // already choose another character, or leave the town, before the dialog is up.
                log.town_rest = 10;
                return move;
            }
        }
    }
    const int n = location_number(location);
    // The same test opens the way to the map and lets map_move pass over this town, so the two
    // agree on when a town is finished.
    if (location_done(game, n))
        return press("to the map", "root/town_screen/to_global_map");
    return press("to the farm shop", "root/town_screen/shop_screen_vira");
}

std::optional<Move> dialog_move()
{
    auto* dialog = settled_top<QuestDialogScreen>();
    if (dialog == nullptr || dialog->is_finished())
        return std::nullopt;
    // The first answer shown is the one that does the errand; when only "not yet" is offered, that one. The
    // answers are the dialog's text buttons other than its OK.
    const std::wstring ok = kite::get_skin().get_text("root/button/ok/@label");
    // Answers go before the page and OK buttons, so a question is not left behind by closing the
    // dialog. The OK is told apart by its text from the skin.
    if (const kite::Control* answer = Driver::find_control([&ok](const kite::Control& c) {
            const auto* button = dynamic_cast<const kite::StringButton*>(&c);
            return c.is_on_top_screen() && c.is_visible() && button != nullptr && button->text() != ok;
        }))
        return centre_of("answer", *answer);
    if (auto next = press("next page", "root/quest_dialog/next"))
        return next;
    return press("dialog closed", "root/quest_dialog/ok");
}

std::optional<Move> seedling_move(Game& game, RidgesShopItem& ridges)
{
    const BuyVegetationControl* list = ridges.seedlings_list();
    if (list == nullptr)
        return std::nullopt;
    const BuyVegetationControl::Column* chosen = nullptr;
    // Takes the first affordable column, then lets the wanted flower replace it if that one is
    // affordable too. When the wanted seedling costs too much, the ridge still gets something.
    for (const auto& column : list->columns())
        if (column.affordable && (chosen == nullptr || column.seedling->name() == wanted_seedling(game)))
            chosen = &column;
    if (chosen == nullptr)
        return std::nullopt;
    const auto at = list->absolute_position();
    // A column's place is relative to the list, so the list's absolute position is added before
    // the middle is taken.
    return Move{"seedling " + std::string(chosen->seedling->name()), at.x + chosen->picture_x() + chosen->width / 2,
                at.y + chosen->y + chosen->height / 2, false};
}

std::optional<Move> shop_move(AdventureLog& log, Game& game)
{
    if (settled_top<ShopScreenVira>() == nullptr)
        return std::nullopt;
    const auto [panel, ridges] = shop_ridges();
    if (panel == nullptr || ridges == nullptr)
        return std::nullopt;
    Vira& farm = *game.current_vira();
    const std::string morning = std::to_string(game.day()) + "/" + game.location_name() + "/";
    const std::string storages = "root/locations/" + game.location_name() + "/shop_control/click_obj_buttons/";
    // The water dialog: all the barrels hold, as far as the money goes.
    if (panel->is_dialog_open()) {
        // Pressed for as long as the button is shown and enabled; a look that no longer finds it
        // goes on to the exit.
        if (auto all = press("all the water bought", "root/controls/buy_water/buy_all"))
            return all;
        return press("water dialog closed", "root/controls/buy_water/exit");
    }
    // While the chooser is open nothing below may run: another ridge or the start of the day would
    // be pressed with this ridge still empty.
    if (ridges->seedlings_balloon_is_popup())
        return seedling_move(game, *ridges);
    // A day ends in the shop: the town is heard first each morning.
    if (!log.done.contains(morning + "town"))
        if (auto town = press("to the town", "root/shop_screen_vira/to_town"))
            return town;
    // First the flowers no errand asks for are sold, then the barrels filled, then every free ridge planted.
    if (!log.done.contains(morning + "sold") && sellable_products(game) > 0) {
        // Marked before the visit, not after it. Flowers that could not be sold would otherwise
        // send the player back to the bouquets at each return to the shop.
        log.done.insert(morning + "sold");
        return press("to the bouquets", storages + "product_storage/sell_prod/button");
    }
    // Buying is skipped where the farm has a well or the barrels are full. It is tried once a
    // morning, so money that runs out before the barrels are full does not bring the dialog up
    // again.
    if (!log.done.contains(morning + "water") && farm.buy_water_enabled() && farm.well() == nullptr &&
        stored_water(game) < farm.water_capacity()) {
        log.done.insert(morning + "water");
        return press("to the water", storages + "water_storage/buy_water/button");
    }
    // The number of planted ridges is part of the mark. With 2 planted the mark is "planted 2"; a
    // success makes it 3, whose mark is new, so the next free ridge gets its turn, while a failure
    // leaves 2 and the day starts.
    if (ridges->first_empty_node() != nullptr && game.money() >= 40 &&
        !log.done.contains(morning + "planted " + std::to_string(planted_ridges()))) {
        // A ridge the chooser cannot plant is not tried again this morning.
        log.done.insert(morning + "planted " + std::to_string(planted_ridges()));
        if (const auto at = empty_ridge()())
            return Move{"empty ridge", at->first, at->second, false};
    }
    return press("the day started", "root/shop_screen_vira/start_day");
}

std::optional<Move> bouquets_move(Game& game)
{
    BouquetsScreen* screen = top_bouquets_screen();
    if (screen == nullptr)
        return std::nullopt;
    // The first visit walks through one order: the flower it shows dragged onto its slot.
    if (screen->tutorial_slot() >= 0) {
        // Both ends must be found in the same look, or the drag waits for a later one.
        const auto from = walk_through_flower()();
        const auto to = walk_through_slot()();
        if (!from || !to)
            return std::nullopt;
        return Move::drag("walk-through flower", *from, *to);
    }
    for (const auto& slot : screen->sell_control().slots()) {
        if (slot->products().empty())
            continue;
        const std::string name = slot->products().front()->name();
        const int spare = static_cast<int>(slot->products().size()) - kept(game, name);
        // Selling the whole slot would take the reserve with it, so that button is used only for a
        // flower without one. With 5 in the slot and 3 kept, spare is 2 and the single button is
        // pressed, once a look, until 3 are left.
        kite::StringButton& button = spare > 1 && kept(game, name) == 0 ? slot->sell_all_button() : slot->sell_button();
        if (spare > 0 && button.is_visible() && button.is_enabled())
            return centre_of("sold: " + name, button);
    }
    // Reached when no slot has a spare flower whose button can be pressed.
    return centre_of("bouquets left", screen->back_button());
}

std::optional<Move> map_move(Game& game)
{
    auto* map = settled_top<GlobalMapScreen>();
    if (map == nullptr)
        return std::nullopt;
    // The lowest numbered open town with an unfinished story is next. When all are done there is
    // no move, and the caller's own end condition has to stop the run.
    for (int n = 1; n <= 4; ++n)
        if (game.is_town_enabled(make_location_name(n)) && !location_done(game, n))
            return press("town " + std::to_string(n), "root/global_map/town_" + std::to_string(n));
    return std::nullopt;
}

} // namespace

Game* adventure_game()
{
    // The map is looked for anywhere in the stack, not just on top, so that the game is found
    // while a town or a farm covers it.
    auto* map = screen_in_stack<GlobalMapScreen>();
    return map != nullptr && map->session() != nullptr ? map->session()->game() : nullptr;
}

bool location_done(Game& game, int location)
{
    // The fourth location has no entry in last_quests and is answered first. The range check below
    // then leaves 1 to 3, which are the indexes 0 to 2.
    if (location == 4)
        return game.has_mark("win");
    if (location < 1 || location > 4)
        return false;
    return quest_done(game, location, last_quests[location - 1]);
}

Chooser adventure_player(std::shared_ptr<AdventureLog> log)
{
    // The chooser holds the log by shared pointer, so the caller can read the counts while the run
    // goes on and after it.
    return [log]() -> std::optional<Move> {
        Game* game = adventure_game();
        screens::ScreenSystem* system = screen_system();
        if (game == nullptr || system == nullptr || !system->top())
            return std::nullopt;
        // The end of a day: counted once, then the next morning in the town.
        if (Driver::top_screen() == "root/continue_day_screen") {
            // The dialog stays on top over several looks; comparing the day counts it at the first
            // one. The tally still belongs to the day just played, as a new one is made only when
            // the next farm day begins.
            if (log->counted_day != game->day()) {
                log->counted_day = game->day();
                ++log->farm_days[game->location_name()];
                if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr) {
                    for (const auto& [what, n] : log->tally->moves)
                        std::cerr << "playthrough: day " << game->day() << ": " << what << ": " << n << std::endl;
                    for (const auto& kind : log->tally->bug_kinds_hit)
                        std::cerr << "playthrough: day " << game->day() << ": bug kind hit: " << kind << std::endl;
                }
            }
            return press("next morning", "root/continue_day_screen/cancel");
        }
        // The farm day, its balloons and level-ups are the farm day's player's.
        if (screen_in_stack<GameScreen>() != nullptr) {
            // One player and one tally serve the whole farm day: they are made at its first look
            // and kept, since the player may carry its state from look to look.
            if (!log->farm_day) {
                log->tally = std::make_shared<FarmDayTally>();
                log->farm_day = farm_day_player(log->tally);
            }
            return log->farm_day();
        }
        // Off the farm the player is dropped, which is what makes the next farm day start with a
        // new one and an empty tally.
        log->farm_day = nullptr;
        // Hints and messages come before the screens' own moves, because they lie over the screen
        // whose controls those moves would press.
        if (auto hint = hint_closer()())
            return hint;
        if (settled_top<MessageScreen>() != nullptr) {
            if (auto yes = press("message answered", "root/message_screen/yes"))
                return yes;
            return press("message closed", "root/message_screen/ok");
        }
        if (settled_top<HighScoresScreen>() != nullptr)
            return press("high scores closed", "root/highscores/ok");
        if (settled_top<SelectQuestDialogScreen>() != nullptr)
            return press("errand chosen", "root/select_quest_screen/answer1");
        // An empty answer can also mean that the right screen is waiting, as the town does for a
        // character. Falling through is no trouble then, since the later functions do not find
        // their own screen on top.
        if (auto move = dialog_move())
            return move;
        if (auto move = town_move(*log, *game))
            return move;
        if (auto move = bouquets_move(*game))
            return move;
        if (auto move = shop_move(*log, *game))
            return move;
        return map_move(*game);
    };
}

} // namespace oxlin::brackenfold::playthrough
