/*
 * Ties the map screen to a session that it does not own.
 */
#include "game/screens/global_map_screen.h"

namespace oxlin::brackenfold {

GlobalMapScreen::GlobalMapScreen(GameSession* session) : session_(session) {}

GlobalMapScreen::~GlobalMapScreen() = default;

} // namespace oxlin::brackenfold
