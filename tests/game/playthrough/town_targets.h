#pragma once
// What the scripts find in a town to act on: the characters' pictures, which carry no skin path of their own.
#include <string>

#include "tests/game/playthrough/driver.h"

namespace oxlin::brackenfold {
class Game;
}

namespace oxlin::brackenfold::playthrough {

// The point nearest the middle of the named character's picture on the top screen where a click reaches it:
// found while the picture is shown, opaque enough to take input, and the character has a step to offer.
Target quest_holder(const std::string& name);
// The game of the town on top (null while another screen is on top).
Game* town_game();

} // namespace oxlin::brackenfold::playthrough
