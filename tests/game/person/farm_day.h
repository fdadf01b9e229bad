#pragma once
// A farm day played with the mouse as a person plays it: the balloons read and closed, bugs chased by their
// colour, the plants watered and their flowers gathered where they stand, the helper whistled for once with the
// right button, a level-up spent, until the day's closing dialog, which takes the player back to the town.
// What the person knows of the farm comes from our data: the bugs' pictures, the farm's own picture (to tell a
// bug from the ground it walks on), the ridges' places in the location's document.
#include <map>
#include <string>
#include <vector>

#include "tests/game/person/person.h"

namespace oxlin::brackenfold::person {

// What the person did in the day, by kind ("bug chased", "balloon closed", ...).
using DayTally = std::map<std::string, int>;

// Plays the day on the planted ridges until the day's closing dialog has been left; the tally of what was done.
DayTally play_farm_day(Person& p, const std::vector<int>& planted_ridges);

} // namespace oxlin::brackenfold::person
