#include "tests/game/person/scripts.h"

#include "tests/game/person/farm_day.h"
#include "tests/game/person/steps.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace oxlin::brackenfold::person {

void first_day(Person& p, const Restart& restart)
{
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    // The main menu is known by its logo over the moving sky.
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture comics = skin.picture("main_menu/first_comics");
    const Picture map = skin.picture("game/global_map/global_map_back");
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});
    const Picture farm = skin.picture("game/farms/location_1");

    // The logos and the loading screen lead to the main menu; with no player yet, the new-player question opens.
    p.wait_for("the new-player question", shows(new_user, dialog.x, dialog.y, 0.5), 120000);
    p.keep("new_user");
    p.pause(500, 1200);
    p.type("Ann");
    p.click_control("root/new_user/ok");
    p.wait_for("the main menu", [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    }, 10000);
    p.keep("main_menu");
    p.pause(400, 1000);
    p.click_control("root/main_menu/adventure");
    p.wait_for("the first comics", shows(comics, 0, 0, screen_share), 10000);
    p.pause(800, 1600);
    p.click_control("root/first_comics/ok");
    p.wait_for("the global map", shows(map, 0, 0, screen_share), 10000);
    p.keep("global_map");
    p.pause(500, 1200);
    static const Picture town_1 = skin.picture("game/global_map/town_1");
    p.click(*skin.centre("root/global_map/town_1", &town_1));
    // The town opens under the veil of its talker hint: the hint's paper is what shows it.
    static const Picture balloon = skin.picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    p.wait_for("the first town with its talker hint",
               [&](const Frame& f) { return share_of_colour(f, whole, paper, 6) > 0.02; }, 15000);
    p.pause(1000, 2000);
    p.keep("town");
    close_hint(p, "the town's talker hint");
    // The one who has a word for the new player stands large in the corner.
    const auto talker = skin.centre("root/town_screen/large_quest_holder").value();
    const Frame town = p.look();
    p.click(talker);
    p.wait_for("the talker's words", [&](const Frame& f) { return changed(f, town, whole) > 0.3; }, 5000);
    read_dialog(p);
    // To the farm: its shop, where the day is prepared.
    p.pause(500, 1000);
    p.click_control("root/town_screen/shop_screen_vira");
    p.wait_for("the farm shop", shows(farm, 0, 0, 0.3), 10000);
    p.pause(800, 1500);
    p.keep("shop");
    plant(p, 1);
    p.keep("planted");
    close_hint(p, "the start-day hint");
    // The second seedling goes on the ridge past the farm's own plant.
    p.pause(400, 900);
    plant(p, 3);
    p.pause(400, 900);
    // A hint that came late (on a busy machine) stands over the shop's buttons: it is closed first.
    for (int late = 0; late < 3; ++late) {
        const Frame now = settled(p, "the farm shop before the day");
        if (!hint_close_button(p, now))
            break;
        close_hint(p, "a late hint of the shop", 3000);
    }
    const Frame shop = p.look();
    p.click_control("root/shop_screen_vira/start_day");
    // The loading screen of the day, then the farm under the day's first hint.
    p.wait_for("the first day", [&](const Frame& f) {
        return changed(f, shop, whole) > 0.2 && hint_paper(p, f).has_value();
    }, 30000);
    p.keep("day");
    const DayTally day = play_farm_day(p, {1, 2, 3});
    for (const char* done : {"bug chased", "plant tended", "helper whistled"})
        if (day.count(done) == 0)
            throw StepFailed(std::string("the day was played without a ") + done);
    p.keep("day_played");
    const auto main_menu = [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    };
    // The next morning in the town: the game menu leads to the main menu, which saves the game on the way.
    to_main_menu(p, "the next morning");
    p.wait_for("the main menu after the day", main_menu, 15000);
    p.keep("main_menu_saved");
    // The game starts on the full screen; Alt+Return puts it in a window, which the player leaves by the window's
    // close button, and the program ends by itself.
    p.press_with_alt(XK_Return);
    p.wait_for("the game in a window", [&](const Frame&) { return p.window_framed(); }, 15000);
    p.pause(800, 1500);
    p.keep("windowed");
    p.close_window();
    if (p.wait_program_end(20000) != 0)
        throw StepFailed("the program did not end well after its window was closed");
    // A second start remembers Ann: the main menu comes without the new-player question, and her game goes on
    // in the town where she left it.
    restart();
    p.wait_for("the main menu of the second start", main_menu, 120000);
    p.pause(500, 1200);
    p.keep("main_menu_again");
    p.click_control("root/main_menu/adventure");
    const Picture roll = skin.picture("main_menu/dialog_roll");
    const auto roll_at = skin.rect("root/new_or_continue_game").value_or(Rect{190, 150, 420, 300});
    p.wait_for("the question to continue", shows(roll, roll_at.x, roll_at.y, 0.6), 10000);
    p.pause(800, 1500);
    p.click_control("root/new_or_continue_game/continue_game");
    p.wait_for("the saved game", [&](const Frame& f) { return match(f, roll, roll_at.x, roll_at.y) < 0.3; }, 20000);
    p.keep("continued");
    to_main_menu(p, "the continued game");
    p.wait_for("the main menu after the continued game", main_menu, 15000);
    p.pause(500, 1200);
    p.click_control("root/main_menu/exit");
}

void first_win(Person& p, const Restart& restart)
{
    (void)p;
    (void)restart;
}

void quick_hands(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture options = skin.picture("options/background");
    const auto options_at = skin.rect("root/options").value_or(Rect{});
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});
    const auto menu = [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3 &&
               match(f, options, options_at.x, options_at.y) < 0.3;
    };
    p.wait_for("the new-player question", shows(new_user, dialog.x, dialog.y, 0.5), 120000);
    p.pause(300, 600);
    p.type("Bo");
    p.quick_click(*skin.centre("root/new_user/ok"));
    p.wait_for("the main menu", menu, 10000);
    // A hurried hand opens the options and closes them again: each press must count, whether the pointer
    // travelled onto the button or its one move landed there.
    for (int i = 0; i < 6; ++i) {
        p.pause(300, 500);
        // Off the buttons first, so that the press comes with the first move onto one.
        p.move_to(60, 560);
        p.pause(200, 300);
        p.quick_click(*skin.centre("root/main_menu/options"), i % 2 == 1);
        p.wait_for("the options after a quick press (" + std::to_string(i + 1) + ")",
                   shows(options, options_at.x, options_at.y, 0.5), 4000);
        p.pause(200, 400);
        p.move_to(60, 560);
        p.pause(200, 300);
        p.quick_click(*skin.centre("root/options/ok"), i % 2 == 0);
        p.wait_for("the main menu after a quick press (" + std::to_string(i + 1) + ")", menu, 4000);
    }
    p.pause(200, 400);
    p.click_control("root/main_menu/exit");
}

const std::map<std::string, Script>& scripts()
{
    static const std::map<std::string, Script> all{{"first_day", &first_day}, {"first_win", &first_win}, {"quick_hands", &quick_hands}};
    return all;
}

} // namespace oxlin::brackenfold::person
