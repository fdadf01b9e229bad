#include "tests/game/playthrough/scripts.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "game/session/game.h"
#include "platform/win32.h"
#include "tests/game/playthrough/adventure.h"
#include "tests/game/playthrough/farm_day.h"
#include "tests/game/playthrough/script_targets.h"
#include "tests/game/playthrough/town_targets.h"

namespace oxlin::brackenfold::playthrough {

namespace {

// The tutorial balloons that open over a screen are closed one by one until the screen is on top.
void close_hints_until(Driver& d, const std::string& screen)
{
    d.play_until(
        "the hints over " + screen + " closed",
        []() -> std::optional<Move> {
            // A tutorial balloon's screen has no skin path of its own.
            const auto at = Driver::control_centre("root/tutorial/close_button");
            if (!at || Driver::top_screen() != "(screen without a skin path)")
                return std::nullopt;
            return Move{"hint closed", at->first, at->second, false};
        },
        [screen] { return Driver::top_screen() == screen; }, 3000);
    d.wait_screen(screen);
}

// How many of the named item the player holds, counted as the quests count them.
int held(Game& game, const std::string& name)
{
    const InventoryItemPtr item = game.item_creator().create(name);
    return item ? game.inventory_manager(item.get())->count(item.get()) : 0;
}

// A dialog's OK, pressed until the dialog has gone (an answer may bring a page of its own first).
void close_dialog(Driver& d)
{
    d.play_until(
        "the dialog closed",
        []() -> std::optional<Move> {
            const auto at = Driver::control_centre("root/quest_dialog/ok");
            if (!at || Driver::top_screen() != "root/quest_dialog")
                return std::nullopt;
            return Move{"dialog closed", at->first, at->second, false};
        },
        [] { return Driver::top_screen() != "root/quest_dialog"; }, 600);
}

} // namespace

// Long on purpose: the first session as a person plays it, screen after screen in the order they come; split, the
// order the player follows would be spread over several functions.
void session_1(Driver& d)
{
    // The logos and the loading screen lead to the main menu; with no player yet, the new-user question opens.
    d.wait_screen("root/new_user", 6000).shot("new_user");
    d.type(L"Ann").click("root/new_user/ok");
    d.wait_screen("root/main_menu").shot("main_menu");
    d.click("root/main_menu/adventure");
    d.wait_screen("root/first_comics").shot("first_comics");
    d.click("root/first_comics/ok");
    d.wait_control("root/global_map/town_1").shot("global_map");
    d.click("root/global_map/town_1");
    // The town opens with the talker hint over it.
    d.wait_shown("root/town_screen").wait_updates(20).shot("town");
    // The hint closes; the featured talker, the farmer, opens the first quest's dialog.
    d.click("root/tutorial/close_button");
    d.wait_updates(60).click("root/town_screen/large_quest_holder", 600);
    d.wait_screen("root/quest_dialog").wait_updates(10).shot("quest_dialog");
    // Two phrases, then the question: the first answer, its reply, and OK.
    d.click("root/quest_dialog/next").wait_updates(5);
    d.click("root/quest_dialog/next").wait_updates(5).shot("quest_question");
    d.click_target("the first answer", [] { return Driver::label_centre(L"That is all, thank you."); });
    d.wait_updates(5).shot("quest_reply");
    d.click("root/quest_dialog/ok");
    d.wait_shown("root/town_screen").wait_updates(30).shot("town_after_dialog");
    // The farm shop opens over the town.
    d.click("root/town_screen/shop_screen_vira");
    d.wait_screen("root/shop_screen_vira").wait_updates(30).shot("shop");
    // Seedlings bought and planted on two ridges: a press on an empty ridge opens the chooser over it.
    // The farm starts with one plant of its own; the count before buying is kept.
    auto planted_before = std::make_shared<int>(0);
    d.wait_until("the plants counted", [planted_before] {
        *planted_before = planted_ridges();
        return true;
    });
    d.click_target("an empty ridge", empty_ridge());
    d.wait_updates(10).shot("seedlings");
    d.click_target("the first seedling", first_seedling());
    d.wait_until(
        "one ridge planted", [planted_before] { return planted_ridges() == *planted_before + 1; }, 60);
    // The first seedling brings the hint to start the day; it is closed first.
    d.wait_updates(30).shot("start_day_hint");
    d.click("root/tutorial/close_button");
    d.wait_updates(30).click_target("a second empty ridge", empty_ridge());
    d.wait_updates(10).click_target("the first seedling", first_seedling());
    d.wait_until(
        "two ridges planted", [planted_before] { return planted_ridges() == *planted_before + 2; }, 60);
    d.wait_updates(30).shot("planted");
    // The day starts: the bugs' loading overlay, then the farm.
    start_the_day(d);
    d.wait_screen("root/game_screen", 3000).wait_updates(30).shot("farm_day");
    // The day, played: balloons closed, bugs hit, plants watered, products gathered, the helper whistled for.
    auto tally = std::make_shared<FarmDayTally>();
    d.play_until("the farm day", farm_day_player(tally), farm_day_over, 30000);
    d.wait_updates(20).shot("continue_day");
    d.wait_until(
        "the day's tally",
        [tally] {
            const bool whole = tally->count("plant watered") > 0 && tally->count("product gathered") > 0 &&
                               tally->count("helper whistled") == 1 && tally->count("level-up spent") > 0 &&
                               tally->bug_kinds_hit.size() >= 2;
            if (!whole || std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr) {
                for (const auto& [what, n] : tally->moves)
                    std::cerr << "playthrough: " << what << ": " << n << std::endl;
                for (const auto& kind : tally->bug_kinds_hit)
                    std::cerr << "playthrough: bug kind hit: " << kind << std::endl;
            }
            return whole;
        },
        1);
    // The day is closed: the next morning starts in the town.
    d.click("root/continue_day_screen/cancel");
    d.wait_screen("root/town_screen").wait_updates(30).shot("next_morning");
    // The day's products are sold in the farm shop: the sell button by its boxes opens the bouquets screen.
    d.click("root/town_screen/shop_screen_vira");
    close_hints_until(d, "root/shop_screen_vira");
    d.wait_updates(30).shot("shop_with_products");
    struct Stock {
        int money = 0;
        int products = 0;
    };
    auto before = std::make_shared<Stock>();
    d.wait_until(
        "the stock counted",
        [before] {
            Game* game = shop_game();
            if (game == nullptr)
                return false;
            *before = Stock{game->money(), stored_products(*game)};
            return before->products > 0;
        },
        60);
    d.click("root/locations/location_1/shop_control/click_obj_buttons/product_storage/sell_prod/button");
    close_hints_until(d, "root/bouquets_screen");
    d.wait_updates(20);
    // The first visit walks through the first order: three daisies dragged onto its slots.
    for (int slot = 0; slot < 3; ++slot)
        d.drag_target("a daisy onto the order", walk_through_flower(), walk_through_slot()).wait_updates(10);
    // The full bouquet brings its hint; it sells when the hint closes.
    close_hints_until(d, "root/bouquets_screen");
    auto after_bouquet = std::make_shared<Stock>();
    d.wait_until(
        "the bouquet sold",
        [before, after_bouquet] {
            Game* game = shop_game();
            if (game == nullptr || game->money() <= before->money)
                return false;
            *after_bouquet = Stock{game->money(), stored_products(*game)};
            return after_bouquet->products == before->products - 3;
        },
        60);
    d.wait_updates(20).shot("bouquets");
    // One more goes by the sell strip; the rest stay in the store, where the next session's errand takes a daisy.
    d.click_target("sell one product", sell_one_product());
    d.wait_until(
        "the product sold",
        [after_bouquet] {
            Game* game = shop_game();
            return game != nullptr && game->money() > after_bouquet->money &&
                   stored_products(*game) < after_bouquet->products;
        },
        120);
    d.click("root/bouquets_screen/exit");
    d.wait_screen("root/shop_screen_vira").wait_updates(20);
    // The bouquets screen has let Ann buy water: the barrels' button opens the water dialog, which buys one.
    struct Barrels {
        int money = 0;
        int water = 0;
    };
    auto before_water = std::make_shared<Barrels>();
    d.wait_until(
        "the water counted",
        [before_water] {
            Game* game = shop_game();
            if (game == nullptr)
                return false;
            *before_water = Barrels{game->money(), stored_water(*game)};
            return true;
        },
        60);
    d.click("root/locations/location_1/shop_control/click_obj_buttons/water_storage/buy_water/button");
    d.wait_control("root/controls/buy_water/buy").wait_updates(30);
    d.click("root/controls/buy_water/buy");
    d.wait_until(
        "the water bought",
        [before_water] {
            Game* game = shop_game();
            return game != nullptr && stored_water(*game) > before_water->water && game->money() < before_water->money;
        },
        60);
    d.wait_updates(20).shot("water_bought");
    d.click("root/controls/buy_water/exit");
    d.wait_screen("root/shop_screen_vira").wait_updates(30);
    // The game menu leads to the main menu, which saves the game on the way; its exit ends the program.
    d.click("root/game_screen/item_stat/menu");
    d.wait_control("root/game_menu/exit").click("root/game_menu/exit");
    d.wait_screen("root/main_menu").wait_updates(20).shot("main_menu_end");
    d.click("root/main_menu/exit");
}

void session_2(Driver& d)
{
    // Ann is remembered: the main menu greets her, and her high-score table lists her.
    d.wait_screen("root/main_menu", 6000).shot("main_menu_ann");
    d.click("root/main_menu/highscores");
    d.wait_screen("root/highscores").shot("high_scores");
    d.click("root/highscores/ok");
    // Her saved game is offered again.
    d.wait_screen("root/main_menu").click("root/main_menu/adventure");
    d.wait_screen("root/new_or_continue_game").shot("new_or_continue");
    d.click("root/new_or_continue_game/continue_game");
    // The game goes on where it was saved: in the town, the morning after the first day.
    d.wait_shown("root/town_screen").wait_updates(20).shot("town_again");
    // The mayor asks for a daisy, and the first day's harvest has one. He pays for it.
    auto money_before = std::make_shared<int>(0);
    d.wait_until("the money counted", [money_before] {
        Game* game = town_game();
        if (game == nullptr)
            return false;
        *money_before = game->money();
        return true;
    });
    d.click_target("the mayor", quest_holder("mayor"), 600);
    d.wait_screen("root/quest_dialog").wait_updates(10).shot("harvest_question");
    d.click_target("the daisy handed over", [] { return Driver::label_centre(L"Here it is."); });
    close_dialog(d);
    d.wait_until(
        "the mayor paid",
        [money_before] {
            Game* game = town_game();
            return game != nullptr && game->money() > *money_before && !game->has_mark("win");
        },
        60);
    d.wait_updates(20).shot("harvest_paid");
    // Then his news: snails hold the road east, and he wants three of their shells. Two phrases, then OK.
    d.click_target("the mayor", quest_holder("mayor"), 600);
    d.wait_screen("root/quest_dialog").wait_updates(10).shot("road_news");
    d.click("root/quest_dialog/next").wait_updates(5);
    d.click("root/quest_dialog/ok");
    // The snails drop their shells from the next day on: the second farm day is played for them.
    d.wait_shown("root/town_screen").wait_updates(30).click("root/town_screen/shop_screen_vira");
    d.wait_shown("root/shop_screen_vira");
    d.play_until("the shop's balloons", hint_closer(), stays_on_top("root/shop_screen_vira", 90), 3000);
    start_the_day(d);
    d.wait_screen("root/game_screen", 3000).wait_updates(30).shot("second_day");
    auto tally = std::make_shared<FarmDayTally>();
    d.play_until("the second farm day", farm_day_player(tally), farm_day_over, 30000);
    d.wait_until(
        "three shells gathered",
        [tally] {
            Game* game = adventure_game();
            const bool enough = game != nullptr && held(*game, "snail_shell") >= 3;
            if (!enough)
                for (const auto& [what, n] : tally->moves)
                    std::cerr << "playthrough: " << what << ": " << n << std::endl;
            return enough;
        },
        1);
    d.click("root/continue_day_screen/cancel");
    // The next morning the mayor takes the shells, and the road east opens.
    d.wait_shown("root/town_screen").wait_updates(20);
    d.click_target("the mayor", quest_holder("mayor"), 600);
    d.wait_screen("root/quest_dialog").wait_updates(10).shot("shells_question");
    d.click_target("the shells handed over", [] { return Driver::label_centre(L"Here they are."); });
    close_dialog(d);
    // A new location takes the player out to the map, where the valley now shows; its people greet the player
    // there. The game goes on, for the win lies at the end of the fourth town.
    d.wait_control("root/global_map/town_2").wait_updates(20).shot("road_open");
    d.click("root/global_map/town_2");
    d.wait_shown("root/town_screen").wait_updates(30).shot("valley_town");
    // Back on the map, the game menu leads to the main menu, which saves the game; then the program is left.
    d.click("root/town_screen/to_global_map");
    d.wait_control("root/global_map/town_2").wait_updates(20);
    d.key(VK_ESCAPE);
    d.wait_control("root/game_menu/exit").wait_updates(20).shot("game_menu");
    d.click("root/game_menu/exit");
    d.wait_screen("root/main_menu").shot("main_menu_end");
    d.click("root/main_menu/exit");
}

bool build_session(int session, const std::string& part, Driver& driver)
{
    switch (session) {
    case 1:
        session_1(driver);
        return true;
    case 2:
        session_2(driver);
        return true;
    case 3:
        session_3(driver);
        return true;
    case 4:
        return session_4(driver, part);
    default:
        return false;
    }
}

} // namespace oxlin::brackenfold::playthrough
