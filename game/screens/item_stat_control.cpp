/*
 * Gives the base control an empty name and stores the game.
 */
#include "game/screens/item_stat_control.h"

namespace oxlin::brackenfold {

ItemStatControl::ItemStatControl(kite::Control& parent, Game* game) : kite::Control(parent, std::string()), game_(game)
{
}

} // namespace oxlin::brackenfold
