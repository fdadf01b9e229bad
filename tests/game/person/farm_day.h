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

// How the person plays the day. By default the field is watched all the time. With a look every so many
// milliseconds, the person looks at the field only once in that span: at each look a plant being eaten is saved
// first, then every bug in sight is chased, the plants tended and the balloons read, and then the field is left alone until the next look; the tally then
// counts the plants still standing at the day's last look ("plants kept"). With clicks where the level-up opens,
// the person between other work keeps pressing the field where the level-up dialog's button will stand, each
// press held a while, and a level-up whose level such a press took fails the day.
struct Pace {
    int look_every_ms = 0;
    bool clicks_where_level_up_opens = false;
};

// Plays the day on the planted ridges until the day's closing dialog has been left; the tally of what was done.
DayTally play_farm_day(Person& p, const std::vector<int>& planted_ridges, Pace pace = {});

} // namespace oxlin::brackenfold::person
