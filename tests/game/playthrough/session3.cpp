#include "tests/game/playthrough/scripts.h"

#include "platform/win32.h"
#include "tests/game/playthrough/script_targets.h"

namespace oxlin::brackenfold::playthrough {

void session_3(Driver& d)
{
    // The screens the other sessions pass by: the options and, from them, the credits.
    d.wait_screen("root/main_menu", 6000);
    d.click("root/main_menu/options");
    d.wait_screen("root/options").shot("options");
    d.click("root/options/credits");
    d.wait_updates(60).shot("credits");
    d.key(VK_ESCAPE);
    d.wait_screen("root/options").click("root/options/ok");
    d.wait_screen("root/main_menu").shot("main_menu_after_options");
    // The saved game goes on in the town.
    d.click("root/main_menu/adventure");
    d.wait_screen("root/new_or_continue_game").click("root/new_or_continue_game/continue_game");
    d.wait_shown("root/town_screen").wait_updates(60).shot("town");
    // The quest journal, opened from the town and closed with Escape.
    d.click("root/town_screen/quest_info");
    d.wait_screen("root/quest_info_screen").wait_updates(10).shot("quest_journal");
    d.key(VK_ESCAPE);
    // The miller has two errands: the player chooses one, and its dialog opens.
    d.wait_screen("root/town_screen").click_target("the miller", town_holder("miller"), 600);
    d.wait_screen("root/select_quest_screen").wait_updates(10).shot("quest_choice");
    d.click("root/select_quest_screen/answer2");
    d.wait_screen("root/quest_dialog").wait_updates(10).shot("chosen_quest_dialog");
    d.click("root/quest_dialog/ok");
    // The journal now holds the mended fence beside the welcome.
    d.wait_shown("root/town_screen").wait_updates(30).click("root/town_screen/quest_info");
    d.wait_screen("root/quest_info_screen").wait_updates(10).shot("quest_journal_after_errand");
    d.key(VK_RETURN);
    // To the farm shop and the second day.
    d.wait_screen("root/town_screen").wait_updates(30).click("root/town_screen/shop_screen_vira");
    // The shop's balloons tell of what the second day offers: each is read and closed.
    d.wait_shown("root/shop_screen_vira");
    d.play_until("the shop's balloons", hint_closer(), stays_on_top("root/shop_screen_vira", 90), 3000);
    d.shot("shop_second_day");
    start_the_day(d);
    d.wait_screen("root/game_screen", 3000);
    d.play_until("the farm's balloons", hint_closer(), stays_on_top("root/game_screen", 90), 3000);
    d.shot("second_day");
    // Space pauses the day and Space resumes it.
    d.key(VK_SPACE);
    d.wait_screen("root/pause_screen").wait_updates(10).shot("pause");
    d.key(VK_SPACE);
    // The game menu leads back to the main menu, and its exit button ends the program.
    d.wait_screen("root/game_screen").click("root/game_screen/item_stat/menu");
    d.wait_control("root/game_menu/exit").shot("game_menu");
    d.click("root/game_menu/exit");
    d.wait_screen("root/main_menu").shot("main_menu_again");
    d.click("root/main_menu/exit");
}

} // namespace oxlin::brackenfold::playthrough
