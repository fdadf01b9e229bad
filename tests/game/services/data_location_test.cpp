// Where the program finds its data: beside the executable first (as the build lays it out), then in the
// installed data folder that lies beside the executable's folder; a folder counts when it holds xml.pak or the
// folder xml.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/services/data_location.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using oxlin::brackenfold::find_data;

TEST(DataLocation, BesideTheExecutableFirstThenTheInstalledDataFolderElseNeither)
{
    const struct {
        const char* case_name;
        const char* beside;    // what lies beside the executable: "", "xml.pak" or "xml/"
        const char* installed; // what lies in the installed data folder
        int chosen;            // the candidate chosen, -1 for none
    } cases[] = {
        {"the build's layout", "xml.pak", "", 0},
        {"loose folders beside", "xml/", "", 0},
        {"the installed layout", "", "xml.pak", 1},
        {"loose folders installed", "", "xml/", 1},
        {"both: the executable's own wins", "xml.pak", "xml.pak", 0},
        {"none", "", "", -1},
    };
    for (const auto& c : cases) {
        ox_test::TempDir prefix;
        const fs::path games = prefix.path() / "games";
        const fs::path data = prefix.path() / "share/games/brackenfold";
        fs::create_directories(games);
        fs::create_directories(data);
        for (const auto& [folder, what] : {std::pair{games, c.beside}, std::pair{data, c.installed}}) {
            const std::string name = what;
            if (name == "xml.pak")
                prefix.write(fs::relative(folder / name, prefix.path()).string(), "pak");
            else if (name == "xml/")
                fs::create_directories(folder / "xml");
        }
        const auto location = find_data(games.string());
        ASSERT_EQ(location.candidates.size(), 2u) << c.case_name;
        EXPECT_EQ(location.candidates[0], games.string()) << c.case_name;
        EXPECT_EQ(location.candidates[1], data.string()) << c.case_name;
        EXPECT_EQ(location.folder, c.chosen < 0 ? std::string() : location.candidates[c.chosen]) << c.case_name;
        EXPECT_EQ(location.installed, c.chosen == 1) << c.case_name;
    }
}

TEST(DataLocation, AFolderNamedXmlPakIsNoData)
{
    ox_test::TempDir prefix;
    fs::create_directories(prefix.path() / "games/xml.pak");
    EXPECT_EQ(find_data((prefix.path() / "games").string()).folder, "");
}

} // namespace
