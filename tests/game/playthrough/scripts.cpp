#include "tests/game/playthrough/scripts.h"

namespace oxlin::brackenfold::playthrough {

void session_1(Driver& d)
{
    // The logos and the loading screen lead to the main menu; with no player yet, the new-user question opens.
    d.wait_screen("root/new_user", 6000).shot("new_user");
    d.type(L"Ann").click("root/new_user/ok");
    d.wait_screen("root/main_menu").shot("main_menu");
    d.click("root/main_menu/exit");
}

void session_2(Driver& d) { session_1(d); }

void session_3(Driver& d) { session_1(d); }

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
