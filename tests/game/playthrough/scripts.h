#pragma once
// The scripts of the recorded playthroughs, as a player would play them on the game's own data set: session 1
// from the logos through a new player's first farm day, session 2 on to the last quest and the high scores, and
// session 3 over the screens the other two pass by, session 4 a second player made at the user selection. Each script ends by leaving the program the player's way.
#include <string>

#include "tests/game/playthrough/driver.h"

namespace oxlin::brackenfold::playthrough {

void session_1(Driver& driver);
void session_2(Driver& driver);
void session_3(Driver& driver);
void session_4(Driver& driver);

// The script of a session by its number (1 to 4); false for another number.
bool build_session(int session, Driver& driver);

} // namespace oxlin::brackenfold::playthrough
