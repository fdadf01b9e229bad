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

// A new player's first start and first location, in pieces: each from the per-user folders the game saved at
// the end of the one before (a profile kept under profiles/), so that only the farm day itself runs long.
// The first start through a new player "Ann", the comics and the map to the first town and its talker hint.
void first_day(Person& p, const Restart& restart);
// The talker's words, the farm shop's seedlings, the first farm day, the next morning saved and the window closed
// by its frame.
void first_farm_day(Person& p, const Restart& restart);
// The second start: Ann remembered, and her game continued in the town.
void second_start(Person& p, const Restart& restart);
// The first morning after the first day: the farm shop, the bouquets screen, the first bouquet and a daisy sold,
// the mayor's errand and his news.
void first_win(Person& p, const Restart& restart);
void bouquet_hints(Person& p, const Restart& restart);
void first_bouquet(Person& p, const Restart& restart);
void mayor(Person& p, const Restart& restart);
// The second farm day played for the snails' shells, the shells handed to the mayor, the road east open.
void second_day(Person& p, const Restart& restart);

// A player who looks at the first farm day only once in 10 s, from the first town as first_farm_day: most of the
// three daisies stand at the day's end.
void paced_day(Person& p, const Restart& restart);

// A player who keeps pressing the first farm day's field, each press held a while, where the level-up dialog's
// button stands when it opens: no press made as it opens takes the level.
void busy_hand(Person& p, const Restart& restart);

// A hurried player: presses that come a moment after the pointer arrives on a button, and with its first move.
void quick_hands(Person& p, const Restart& restart);

using Script = void (*)(Person&, const Restart&);
const std::map<std::string, Script>& scripts();

} // namespace oxlin::brackenfold::person
