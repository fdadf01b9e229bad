#include "tests/game/playthrough/scripts.h"

#include "platform/win32.h"

namespace oxlin::brackenfold::playthrough {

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
    // The window closes: the orderly shutdown saves the player and the game.
    d.close();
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
    // The game goes on where it was saved: in the town.
    d.wait_shown("root/town_screen").wait_updates(20).shot("town_again");
    d.close();
}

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
    d.click("root/main_menu/exit");
}

bool build_session(int session, Driver& driver)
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
    default:
        return false;
    }
}

} // namespace oxlin::brackenfold::playthrough
