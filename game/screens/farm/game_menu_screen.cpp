/*
 * Pushes itself onto its session's screen system with the "root/game_menu" layout and pops the top
 * screen on Escape; a null session leaves it with no screen system and Escape then does nothing.
 */
#include "game/screens/farm/game_menu_screen.h"

#include "game/session/game_session.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

GameMenuScreen::GameMenuScreen(GameSession* session)
    : BFBasicScreen(session != nullptr ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr,
                    "root/game_menu"),
      session_(session)
{
}

GameMenuScreen::~GameMenuScreen() = default;

void GameMenuScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

} // namespace oxlin::brackenfold
