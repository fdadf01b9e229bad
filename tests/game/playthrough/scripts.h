#pragma once
// The scripts of the recorded playthroughs, as a player would play them on the game's own data set: session 1
// from the logos through a new player's first farm day, session 2 through the second farm day to the end of the
// first town, session 3 over the screens the other two pass by, and session 4 a second player made at the user
// selection who plays the whole adventure to the win. Each script ends by leaving the program the player's way.
#include <string>

#include "tests/game/playthrough/driver.h"

namespace oxlin::brackenfold::playthrough {

void session_1(Driver& driver);
void session_2(Driver& driver);
void session_3(Driver& driver);
// Session 4 is Bo's whole adventure in eight parts, two a location, each going on from the save the last one
// left: "<location>a" from the arrival to the morning after the location's first farm day, "<location>b" from
// there to the next town (the fourth's: the win). False for another part.
bool session_4(Driver& driver, const std::string& part);

// The script of a session by its number (1 to 4) and part (session 4's); false for another number or part.
bool build_session(int session, const std::string& part, Driver& driver);

} // namespace oxlin::brackenfold::playthrough
