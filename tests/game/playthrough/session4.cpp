#include "tests/game/playthrough/scripts.h"

#include <iostream>
#include <memory>

#include "game/session/game.h"
#include "platform/win32.h"
#include "tests/game/playthrough/adventure.h"

namespace oxlin::brackenfold::playthrough {

namespace {

// The main menu's greeting of the named player, on its change-player button.
std::function<bool()> greets(const std::wstring& name)
{
    return [name] { return Driver::label_centre(L"Hello, " + name + L"!\nNot you? Change player").has_value(); };
}

// Bo's adventure runs for a long time on the manual clock; each part is bounded well past what it needs.
constexpr int part_bound = 150000;

// The first part: Bo joins at the user selection and starts a new game at the comics.
void new_player(Driver& d)
{
    // Ann is remembered; a second player joins by the main menu's change-player button and the user selection.
    d.wait_screen("root/main_menu", 6000).wait_until("Ann greeted", greets(L"Ann"), 600);
    d.click("root/main_menu/logoff");
    d.wait_screen("root/select_user").wait_updates(10).shot("select_user_one");
    d.click("root/select_user/new");
    d.wait_screen("root/new_user").type(L"Bo").click("root/new_user/ok");
    // The new player is chosen at once: the main menu greets Bo.
    d.wait_screen("root/main_menu").wait_until("Bo greeted", greets(L"Bo"), 600).shot("main_menu_bo");
    // The user selection now lists both; the last player stays chosen and OK keeps Bo.
    d.click("root/main_menu/logoff");
    d.wait_screen("root/select_user").wait_updates(10).shot("select_user_two");
    d.click("root/select_user/ok");
    d.wait_screen("root/main_menu").wait_until("Bo greeted again", greets(L"Bo"), 600);
    // Bo has no saved game: Play starts a new one at the comics, whatever Ann's save holds (session 1 looks at
    // the comics).
    d.click("root/main_menu/adventure");
    d.wait_screen("root/first_comics");
    d.click("root/first_comics/ok");
    d.wait_control("root/global_map/town_1").wait_updates(20).shot("global_map_bo");
    d.click("root/global_map/town_1");
    d.wait_shown("root/town_screen").wait_updates(20).shot("town_bo");
}

// A later part: Bo's saved game goes on where the last part left it, on the map or in a town between two farm
// days.
void saved_game(Driver& d)
{
    d.wait_screen("root/main_menu", 6000).wait_until("Bo greeted", greets(L"Bo"), 600);
    d.click("root/main_menu/adventure");
    d.wait_screen("root/new_or_continue_game").click("root/new_or_continue_game/continue_game");
    d.wait_until(
        "the saved game on the map or in its town",
        [] {
            return Driver::control_centre("root/global_map/town_1").has_value() ||
                   Driver::control_centre("root/town_screen/to_global_map").has_value();
        },
        3000);
    d.wait_updates(20);
}

// The top screen is the settled town of the location.
std::function<bool()> in_town(int location)
{
    return [location] {
        Game* game = adventure_game();
        return game != nullptr && Driver::top_screen() == "root/town_screen" &&
               game->location_name() == "location_" + std::to_string(location) &&
               Driver::control_centre("root/town_screen/to_global_map").has_value();
    };
}

// The farm day of the location has begun.
std::function<bool()> on_farm(int location)
{
    return [location] {
        Game* game = adventure_game();
        return game != nullptr && Driver::top_screen() == "root/game_screen" &&
               game->location_name() == "location_" + std::to_string(location);
    };
}

// The farm days this run played at the location are checked, then the game menu (Escape, on the map or in the
// town) leads to the main menu, which saves the game, and the program is left. Each location's story must take a
// first-time player two farm days or more: its first half plays one and stops, and its second half must play
// at least one more, or the run fails.
void leave_game(Driver& d, const std::shared_ptr<AdventureLog>& log, int location, int least_days)
{
    const std::string name = "location_" + std::to_string(location);
    d.wait_until(
        std::to_string(least_days) + " farm days or more at location " + std::to_string(location),
        [log, name, least_days] {
            for (const auto& [where, days] : log->farm_days)
                std::cerr << "playthrough: farm days at " << where << ": " << days << std::endl;
            const auto days = log->farm_days.find(name);
            return days != log->farm_days.end() && days->second >= least_days;
        },
        1);
    d.key(VK_ESCAPE);
    d.wait_control("root/game_menu/exit").click("root/game_menu/exit");
    d.wait_screen("root/main_menu").shot("main_menu_end");
    d.click("root/main_menu/exit");
}

} // namespace

bool session_4(Driver& d, const std::string& part)
{
    if (part.size() != 2 || part[0] < '1' || part[0] > '4' || (part[1] != 'a' && part[1] != 'b'))
        return false;
    const int location = part[0] - '0';
    const bool first_half = part[1] == 'a';
    const std::string n = std::to_string(location);
    auto log = std::make_shared<AdventureLog>();
    if (location == 1 && first_half)
        new_player(d);
    else
        saved_game(d);
    if (first_half) {
        d.play_until("the first farm day of location " + n, adventure_player(log), on_farm(location), part_bound);
        d.wait_updates(60).shot("farm_day_" + n);
        // The day over, the next morning in the town; the part ends there, between the location's farm days.
        const std::string name = "location_" + n;
        d.play_until(
            "the morning after the first farm day of location " + n, adventure_player(log),
            [log, name, in = in_town(location)] {
                const auto days = log->farm_days.find(name);
                return days != log->farm_days.end() && days->second >= 1 && in();
            },
            part_bound);
        d.wait_updates(30).shot("morning_" + n);
        leave_game(d, log, location, 1);
        return true;
    }
    if (location < 4) {
        // The location's story told, the map takes Bo on to the next town, where the next part begins.
        d.play_until("the town of location " + std::to_string(location + 1), adventure_player(log),
                     in_town(location + 1), part_bound);
        d.wait_updates(30).shot("town_" + std::to_string(location + 1));
        d.click("root/town_screen/to_global_map");
        d.wait_control("root/global_map/town_1").wait_updates(20);
        leave_game(d, log, location, 1);
        return true;
    }
    // The elder's last errand wins the game: the map shows the high-score table, then the closing message.
    d.play_until(
        "the win", adventure_player(log), [] { return Driver::top_screen() == "root/highscores"; }, part_bound);
    d.wait_updates(30).shot("high_scores_win");
    d.click("root/highscores/ok");
    d.wait_screen("root/message_screen").wait_updates(30).shot("closing_message");
    d.click("root/message_screen/ok");
    d.wait_control("root/global_map/town_4").wait_updates(30).shot("map_after_win");
    d.wait_control("root/global_map/town_1").wait_updates(20);
    leave_game(d, log, location, 1);
    return true;
}

} // namespace oxlin::brackenfold::playthrough
