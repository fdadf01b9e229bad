#pragma once
// The small data set a saved game is read against: the items document (the sword a new game takes, water) and the
// first location's farm document with a static obstacle, dynamic obstacles (one marked removed) and the well's
// names. The game documents are read from the working folder, so the set's folder is the working folder only
// while a game is made or read (the fuzzer's own corpus paths may be relative). The harness of the ".game" reader
// and the seed generator use the same set, so the seeds are what the harness can read.
#include <filesystem>
#include <fstream>
#include <string>

#include "game/services/game_documents_testing.h"

namespace ox_fuzz {

inline void prepare_game_data(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "xml" / "locations");
    std::ofstream(folder / "xml" / "locations" / "items.xml")
        << R"(<weapons><simple_sword attack="1.5" price="0"/></weapons><items><water price="3"/></items>)";
    std::ofstream(folder / "xml" / "locations" / "location_1.xml") << R"(<vira time="30">
  <obstacle position="100 100" dimensions="50 20"/>
  <dynamic_obstacle name="gate" removed="gate_open" position="400 100" dimensions="40 40"/>
  <dynamic_obstacle name="well_1" position="700 300" dimensions="30 30"/>
  <buy_vegetation_set vegetations="rose; tulip"/>
  <well_object well="well_1" pail="pail_1"/>
</vira>)";
    oxlin::brackenfold::testing::reset_game_documents();
}

// The data set's folder as the working folder for the life of the object.
class InGameData {
public:
    explicit InGameData(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InGameData()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    InGameData(const InGameData&) = delete;
    InGameData& operator=(const InGameData&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace ox_fuzz
