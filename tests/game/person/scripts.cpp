#include "tests/game/person/scripts.h"

#include <X11/keysym.h>

#include <iostream>

namespace oxlin::brackenfold::person {

namespace {

// The share of a screen's own picture that must show for the screen to count as there: controls and balloons
// cover the rest.
constexpr double screen_share = 0.45;

auto shows(const Picture& picture, int x, int y, double share)
{
    return [&picture, x, y, share](const Frame& f) { return match(f, picture, x, y) >= share; };
}

const Rect whole{0, 0, 800, 600};

} // namespace

void first_day(Person& p, const Restart& restart)
{
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    // The main menu's sky draws nothing: its logo is what shows it.
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture comics = skin.picture("main_menu/first_comics");
    const Picture map = skin.picture("game/global_map/global_map_back");
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});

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
    // The game starts on the full screen; Alt+Return puts it in a window, which the player leaves by the window's
    // close button, and the program ends by itself.
    p.press_with_alt(XK_Return);
    p.wait_for("the game in a window", [&](const Frame&) { return p.window_framed(); }, 15000);
    p.pause(800, 1500);
    p.keep("windowed");
    p.close_window();
    if (p.wait_program_end(20000) != 0)
        throw StepFailed("the program did not end well after its window was closed");
    // A second start remembers Ann: the main menu comes without the new-player question; its Quit ends it.
    restart();
    p.wait_for("the main menu of the second start", [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    }, 120000);
    p.pause(500, 1200);
    p.keep("main_menu_again");
    p.click_control("root/main_menu/exit");
}

void first_win(Person& p, const Restart& restart)
{
    (void)p;
    (void)restart;
}

const std::map<std::string, Script>& scripts()
{
    static const std::map<std::string, Script> all{{"first_day", &first_day}, {"first_win", &first_win}};
    return all;
}

} // namespace oxlin::brackenfold::person
