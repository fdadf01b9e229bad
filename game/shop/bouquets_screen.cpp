/*
 * Gives the bouquets screen its control and lets escape close it by popping the top of the screen
 * stack, provided a screen system is attached.
 */
#include "game/shop/bouquets_screen.h"

#include "oxlin/kite/gui/screens/screen_control.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

BouquetsScreen::BouquetsScreen(GameSession* session)
    : kite::BasicScreen(nullptr, "root/bouquets_screen", new kite::ScreenControl("root/bouquets_screen", this)),
      session_(session)
{
}

BouquetsScreen::~BouquetsScreen() = default;

void BouquetsScreen::on_escape()
{
    if (has_screen_system())
        Screen::screen_system()->pop_top();
}

} // namespace oxlin::brackenfold
