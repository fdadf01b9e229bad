#pragma once
// The farm of one location: its field with the walkable grid, obstacles and ridges, the plants, storages, well,
// bugs and helper, and the farm day.
//
// So far the farm is only what its field objects ask of it: its location name and its walkable grid, and the
// construction used before a saved farm is read.
#include <string>

#include "game/vira/way_map.h"

namespace oxlin::brackenfold {

class Game;

namespace testing {
struct ViraAccess;
}

class Vira {
public:
    // A farm without location data, to be read from a saved game.
    explicit Vira(Game* game);
    Vira(const Vira&) = delete;
    Vira& operator=(const Vira&) = delete;

    Game* game() const { return game_; }
    // The location's name ("location_1"); empty before the farm is read.
    const std::string& name() const { return name_; }
    WayMap& way_map() { return way_map_; }
    const WayMap& way_map() const { return way_map_; }

private:
    friend struct testing::ViraAccess;

    Game* game_ = nullptr;
    std::string name_;
    WayMap way_map_;
};

} // namespace oxlin::brackenfold
