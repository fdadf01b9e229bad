#include "game/screens/town/adventure_game_starter.h"

#include "game/screens/town/global_map_screen.h"
#include "oxlin_kite/gui/screens/screen_stack.h"

namespace oxlin::brackenfold {

namespace {

// Before main, so that every program linked with the game's screens can start the adventure.
const bool g_registered =
    (GameStarterRegistry::add("adventure", []() -> GameStarter* { return new AdventureGameStarter(); }), true);

} // namespace

void AdventureGameStarter::start(GameSession* session)
{
    screen_ = std::make_shared<GlobalMapScreen>(session);
    if (screens::ScreenSystem* screens = session->screen_system())
        screens->push(screen_);
}

} // namespace oxlin::brackenfold
