// Damaged player files kept aside: each damage keeps its own copy beside the earlier ones, up to a bound, past
// which the copy set aside longest ago makes room and is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kite_base/files/player_notices.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using oxlin::kite::damaged_copies;
using oxlin::kite::keep_damaged_file;
using oxlin::kite::kept_damaged_copies;

TEST(DamagedCopies, EachDamageInARowKeepsTheCopiesBeforeIt)
{
    ox_test::TempDir dir;
    const std::string file = (dir.path() / "adventure.game").string();
    const std::vector<std::string> expected = {file + ".bad", file + ".bad.1", file + ".bad.2"};
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        dir.write("adventure.game", "damage " + std::to_string(n));
        std::string removed = "stale";
        EXPECT_EQ(keep_damaged_file(file, &removed), expected[n]);
        EXPECT_EQ(removed, "");
        EXPECT_FALSE(fs::exists(file));
        for (std::size_t k = 0; k <= n; ++k)
            EXPECT_EQ(dir.read(fs::path(expected[k]).filename().string()), "damage " + std::to_string(k)) << k;
    }
    // A file of the same stem with other endings is nobody's copy and stays.
    dir.write("adventure.game.bad.x", "other");
    dir.write("adventure.game.bad.01", "other");
    EXPECT_EQ(damaged_copies(file), (std::vector<unsigned>{0, 1, 2}));
    // A copy the player removed is not filled again: the numbers keep telling the order.
    fs::remove(expected[1]);
    dir.write("adventure.game", "damage 3");
    EXPECT_EQ(keep_damaged_file(file), file + ".bad.3");
    // Nothing to keep: nothing done.
    EXPECT_EQ(keep_damaged_file(file), "");
}

TEST(DamagedCopies, PastTheBoundTheOldestMakesRoomAndIsNamed)
{
    ox_test::TempDir dir;
    const std::string file = (dir.path() / "user.dat").string();
    for (unsigned n = 0; n < kept_damaged_copies; ++n) {
        dir.write("user.dat", "damage " + std::to_string(n));
        ASSERT_NE(keep_damaged_file(file), "");
    }
    dir.write("user.dat", "newest");
    std::string removed;
    EXPECT_EQ(keep_damaged_file(file, &removed), file + ".bad." + std::to_string(kept_damaged_copies));
    EXPECT_EQ(removed, file + ".bad");
    EXPECT_FALSE(fs::exists(file + ".bad"));
    EXPECT_EQ(dir.read("user.dat.bad.1"), "damage 1");
    EXPECT_EQ(damaged_copies(file).size(), kept_damaged_copies);
    // A folder in the file's place is kept the same way.
    fs::create_directories(dir.path() / "user.dat" / "inside");
    EXPECT_EQ(keep_damaged_file(file, &removed), file + ".bad." + std::to_string(kept_damaged_copies + 1));
    EXPECT_EQ(removed, file + ".bad.1");
    EXPECT_TRUE(fs::is_directory(file + ".bad." + std::to_string(kept_damaged_copies + 1) + "/inside"));
}

} // namespace
