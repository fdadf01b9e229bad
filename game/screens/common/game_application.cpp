/*
 * Holds the single pointer through which screens reach the game's application, without owning it.
 */
#include "game/screens/common/game_application.h"

#include "appframework/app/kite_app_base.h"

namespace oxlin::brackenfold {

namespace {

GameApplication* the_game_app = nullptr;

} // namespace

void GameApplication::set_instance(GameApplication* app) { the_game_app = app; }

GameApplication* GameApplication::instance() { return the_game_app; }

// A cross-cast between separate bases, hence dynamic_cast.
GameApplication* GameApplication::of(Kite::KiteAppBase* app) { return dynamic_cast<GameApplication*>(app); }

} // namespace oxlin::brackenfold
