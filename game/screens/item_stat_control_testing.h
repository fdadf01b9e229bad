#pragma once
// Test hooks of the statistics panel: the game-menu button pressed.
#include "game/screens/item_stat_control.h"

namespace oxlin::brackenfold {

struct ItemStatControlAccess {
    static void request_menu(ItemStatControl& control) { control.menu_requested_ = true; }
};

namespace testing {
inline void request_menu(ItemStatControl& control) { ItemStatControlAccess::request_menu(control); }
} // namespace testing

} // namespace oxlin::brackenfold
