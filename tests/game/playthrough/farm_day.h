#pragma once
// A player's farm day, chosen look by look from what the farm shows: tutorial balloons are closed first, a
// level-up is spent on a skill, then a bug in reach is hit, a hungry plant is watered, a ripe product gathered,
// and the helper whistled for once. What was done is counted, so that the script can say afterwards that the day
// held each of them.
//
// The chooser only reads the game's objects (no hover or click of the game is asked for), so that a recording and
// its replay, in which the script does not look, come to the same game.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/game/playthrough/driver.h"

namespace oxlin::brackenfold::playthrough {

struct FarmDayTally {
    std::map<std::string, int> moves;
    std::set<std::string> bug_kinds_hit;
    int count(const std::string& what) const
    {
        const auto it = moves.find(what);
        return it == moves.end() ? 0 : it->second;
    }
};

// The moves of the day, counted into the tally.
Chooser farm_day_player(std::shared_ptr<FarmDayTally> tally);
// The day is over: its closing dialog is on top.
bool farm_day_over();

} // namespace oxlin::brackenfold::playthrough
