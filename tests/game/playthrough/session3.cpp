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
    d.click("root/main_menu/exit");
}

} // namespace oxlin::brackenfold::playthrough
