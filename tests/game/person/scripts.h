#pragma once
// The scripts a person plays: each a sequence of steps that wait for what the window shows and then act on it
// with the pointer or the keys, at a person's pace.
#include <functional>
#include <map>
#include <string>

#include "tests/game/person/person.h"

namespace oxlin::brackenfold::person {

// Starts the program again (after it was closed) with the same per-user folders.
using Restart = std::function<void()>;

// A new player from the first start through the first town, the farm shop and the first farm day, to the
// saved game at the main menu, the window closed by its frame's button, and a second start that continues.
void first_day(Person& p, const Restart& restart);
// The first location played to its win from the saved game the first day left.
void first_win(Person& p, const Restart& restart);

// A hurried player: presses that come a moment after the pointer arrives on a button, and with its first move.
void quick_hands(Person& p, const Restart& restart);

using Script = void (*)(Person&, const Restart&);
const std::map<std::string, Script>& scripts();

} // namespace oxlin::brackenfold::person
