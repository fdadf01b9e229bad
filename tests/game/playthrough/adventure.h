#pragma once
// A player who plays the adventure on their own, from whatever screen is on top: in a town they hear each
// character who has an errand of the story for them (once a day each), in the farm shop they fill the barrels,
// sell the flowers no errand still asks for and plant the flower the town wants, then they play the farm day,
// and once a town's last errand is done they take the map to the next town. They never take the side errands
// (the trader's seeds, the miller's favours, the farmer's lesson), so that the run measures the story alone.
//
// Like the farm day's player, the chooser only reads the game's objects, so that a recording and its replay
// come to the same game. What the run did is kept in the log: the farm days played at each location.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/game/playthrough/driver.h"
#include "tests/game/playthrough/farm_day.h"

namespace oxlin::brackenfold {
class Game;
}

namespace oxlin::brackenfold::playthrough {

struct AdventureLog {
    // Farm days played, by location.
    std::map<std::string, int> farm_days;
    // The errands heard: "<day>/<location>/<holder>/<step>".
    std::set<std::string> heard;
    // The looks spent waiting for a character to be clickable, by errand.
    std::map<std::string, int> waits;
    // Looks to let pass in the town after a character was pressed.
    int town_rest = 0;
    // The morning's shop work done: "<day>/<location>/<what>".
    std::set<std::string> done;
    // The day whose closing dialog was counted.
    int counted_day = -1;
    std::shared_ptr<FarmDayTally> tally = std::make_shared<FarmDayTally>();
    Chooser farm_day;
};

// The game being played (null outside a game).
Game* adventure_game();
// The location's story is done: its last errand finished (the fourth's: the game won).
bool location_done(Game& game, int location);

Chooser adventure_player(std::shared_ptr<AdventureLog> log);

} // namespace oxlin::brackenfold::playthrough
