#include "tests/game/playthrough/scripts.h"

#include "platform/win32.h"

namespace oxlin::brackenfold::playthrough {

namespace {

// The main menu's greeting of the named player, on its change-player button.
std::function<bool()> greets(const std::wstring& name)
{
    return [name] { return Driver::label_centre(L"Hello, " + name + L"!\nNot you? Change player").has_value(); };
}

} // namespace

void session_4(Driver& d)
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
    d.click("root/tutorial/close_button");
    d.wait_updates(30).click("root/town_screen/to_global_map");
    // From the map the game menu leads to the main menu, which saves Bo's game; then the program is left.
    d.wait_control("root/global_map/town_1").wait_updates(20);
    d.key(VK_ESCAPE);
    d.wait_control("root/game_menu/exit").click("root/game_menu/exit");
    d.wait_screen("root/main_menu").shot("main_menu_end");
    d.click("root/main_menu/exit");
}

} // namespace oxlin::brackenfold::playthrough
