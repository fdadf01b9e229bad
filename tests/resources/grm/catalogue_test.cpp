/*
 * Checks the catalogue that a group resource manager saves and reads: load times by resource key,
 * then groups with their descriptions and delays. Files are built byte by byte with Bytes and read
 * by a manager, or saved by a manager and compared with such bytes. Most of the cases feed in a
 * file that is older, newer, foreign, cut short or overstated and check which tables survive and
 * whether an error is kept. Results are looked at through Access, often in a second manager whose
 * tables start empty, so that what it holds can only have come from the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "tests/resources/grm/grm_fixture.h"

namespace ox_test {
namespace {

using oxlin::resources::Group;

// fill_tables() and expected_file() describe the same tables, once as calls and once as bytes, so
// a change to one needs the matching change to the other.
class CatalogueTest : public GrmTest {
protected:
    std::string state_file() const { return (dir.path() / "user" / "grm.dat").string(); }

    // Two groups with descriptions and delays, and three load times.
    void fill_tables()
    {
        // The times are set in the order a, c, b but the file lists a, b, c: the saved order is
        // that of the keys, not of insertion. The zero for "b" is written like any other value.
        Access::set_catalogue_time(manager, "a", 90);
        Access::set_catalogue_time(manager, "c", 7);
        Access::set_catalogue_time(manager, "b", 0);
        const auto menu = manager.get_group("menu");
        // Delays count from here. The image is added after 250 and the font after 250 + 50 = 300,
        // and those are the delays expected_file() lists for "menu".
        menu->restart_clock();
        clock.advance(250);
        menu->add("kite::image", "data/a.png", "");
        clock.advance(50);
        menu->add("kite::font", "data/f.txt", "big");
        // The clock does not move between fetching this group and adding to it, so its delay is 0
        // although 300 have passed since "menu" was restarted.
        manager.get_group("game")->add("kite::image", "data/g.png", "x");
    }

    // The layout is the stream header, version 1, key 0, the count of load times and the times,
    // then the count of groups. Each group is its name, its block version, the name again, counted
    // descriptions and counted delays. Groups and descriptions are sorted too: "game" comes before
    // "menu", and the font before the image that was added first.
    static std::string expected_file()
    {
        return Bytes()
            .header()
            .u32(1)
            .u32(0)
            .u32(3)
            .chars("a")
            .u64(90)
            .chars("b")
            .u64(0)
            .chars("c")
            .u64(7)
            .u32(2)
            .chars("game")
            .u32(1)
            .chars("game")
            .u32(1)
            .desc("kite::image", "data/g.png", "x")
            .u32(1)
            .chars("kite::image_f?_data/g.png_o?_x")
            .u64(0)
            .chars("menu")
            .u32(1)
            .chars("menu")
            .u32(2)
            .desc("kite::font", "data/f.txt", "big")
            .desc("kite::image", "data/a.png", "")
            .u32(2)
            .chars("kite::font_f?_data/f.txt_o?_big")
            .u64(300)
            .chars("kite::image_f?_data/a.png_o?_")
            .u64(250)
            .str();
    }
};

// The bytes are compared before the round trip, because a layout change made alike in the writer
// and the reader would pass the round trip alone.
TEST_F(CatalogueTest, SaveWritesTheLayoutAndReadsBackEqual)
{
    fill_tables();
    Access::set_state_path(manager, state_file());
    manager.save_catalogue();
    ASSERT_TRUE(std::filesystem::exists(state_file()));
    EXPECT_EQ(expected_file(), dir.read("user/grm.dat"));
    // The save goes through a ".tmp" neighbour, which must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(state_file() + ".tmp"));

    GroupResourceManager other;
    other.read_catalogue(state_file());
    EXPECT_EQ("", Access::catalogue_error(other));
    EXPECT_EQ(Access::catalogue_times(manager), Access::catalogue_times(other));
    const auto& groups = Access::groups(other);
    ASSERT_EQ(2u, groups.size());
    for (const char* name : {"menu", "game"}) {
        SCOPED_TRACE(name);
        const auto mine = manager.get_group(name);
        const auto theirs = groups.at(name);
        EXPECT_EQ(name, theirs->name());
        EXPECT_EQ(mine->delays(), theirs->delays());
        // With equal sizes and each of our keys found by at() below, the group read back can have
        // no extra entries either.
        ASSERT_EQ(mine->size(), theirs->size());
        for (const auto& [key, description] : mine->descriptions()) {
            const auto read = theirs->descriptions().at(key);
            EXPECT_EQ(description.type, read.type);
            EXPECT_EQ(description.path, read.path);
            EXPECT_EQ(description.extra, read.extra);
            EXPECT_EQ(key, read.key);
        }
    }
}

TEST_F(CatalogueTest, KeyOfADescription)
{
    // A key is the type, "_f?_", the path, "_o?_" and the extra text. The last marker stays even
    // when there is no extra text.
    EXPECT_EQ("kite::image_f?_data/a.png_o?_", GroupResourceDesc("kite::image", "data/a.png", "").key);
    // The load is recorded in the group pushed last. The fake loader was never told of this path,
    // yet the description is expected all the same.
    manager.push_group("menu");
    manager.load("kite::image", "data/a.png");
    const auto recorded = manager.get_group("menu")->descriptions();
    ASSERT_EQ(1u, recorded.size());
    EXPECT_EQ("kite::image_f?_data/a.png_o?_", recorded.begin()->first);
}

// The shipped file is read when the state file yields no groups, whether because its version is
// refused or because it reads well but lists none.
TEST_F(CatalogueTest, NewerTopVersionLeavesTablesEmptyAndTheShippedFileIsRead)
{
    const std::string shipped = dir.write("data/grm.dat", expected_file());
    struct Case {
        const char* name;
        std::string state;
        bool state_error;
    };
    // Both cases carry the load time "z". In the first, version 2 is above the supported 1, so
    // reading stops before "z" is taken; the second is a valid file whose group count is 0.
    const Case cases[] = {
        {"newer version", Bytes().header().u32(2).u32(0).u32(1).chars("z").u64(5).u32(0).str(), true},
        {"no groups", Bytes().header().u32(1).u32(0).u32(1).chars("z").u64(5).u32(0).str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = dir.write("user/grm.dat", c.state);
        {
            GroupResourceManager probe;
            probe.read_catalogue(state);
            EXPECT_TRUE(Access::groups(probe).empty());
            if (c.state_error) {
                EXPECT_NE(std::string::npos, Access::catalogue_error(probe).find(
                                                 "Attempt to load a newer version (2) of io-block grm_version. "
                                                 "The maximum supported loadable version: 1"));
                EXPECT_TRUE(Access::catalogue_times(probe).empty());
            }
        }
        GroupResourceManager started;
        started.set_thread_count(0);
        started.start(state, shipped, 0);
        const auto& groups = Access::groups(started);
        EXPECT_EQ(1u, groups.count("menu"));
        EXPECT_EQ(1u, groups.count("game"));
        // Neither state file has an entry "a", so the 90 must come from the shipped file.
        EXPECT_EQ(90u, Access::catalogue_times(started).at("a"));
        // The fixture's destructor stops only its own manager, so this one is stopped here.
        started.stop();
    }
}

TEST_F(CatalogueTest, VersionZeroMeansKeyZero)
{
    // A version 0 file has no key field: the 1 after the version is already the count of load
    // times, followed by "k" and 33.
    const std::string file = dir.write("v0.dat", Bytes().header().u32(0).u32(1).chars("k").u64(33).u32(0).str());
    for (const std::uint32_t key : {0u, 7u}) {
        SCOPED_TRACE(key);
        GroupResourceManager reader;
        Access::set_catalogue_key(reader, key);
        reader.read_catalogue(file);
        EXPECT_EQ("", Access::catalogue_error(reader));
        // The file counts as having key 0, so the reader with key 7 takes nothing from it. That
        // mismatch is not reported as an error.
        EXPECT_EQ(key == 0 ? 1u : 0u, Access::catalogue_times(reader).count("k"));
    }
}

// The foreign file has key 5, while the manager accepts key 0, as the first read shows. Its "k"
// must not be added, and the tables from the earlier read must be neither replaced nor cleared.
TEST_F(CatalogueTest, ForeignKeyChangesNothing)
{
    const std::string good = dir.write("good.dat", expected_file());
    const std::string foreign =
        dir.write("foreign.dat", Bytes().header().u32(1).u32(5).u32(1).chars("k").u64(1).u32(0).str());
    manager.read_catalogue(good);
    const auto times = Access::catalogue_times(manager);
    manager.read_catalogue(foreign);
    EXPECT_EQ(times, Access::catalogue_times(manager));
    EXPECT_EQ(1u, Access::groups(manager).count("menu"));
    EXPECT_EQ(2u, manager.get_group("menu")->size());
}

// The block of "old" ends after its descriptions, with the name "new" next. A reader that looked
// for delays there would take the length 3 of that name as their count, so finding "new" with its
// delay 12 shows that the reader stayed in step.
TEST_F(CatalogueTest, GroupOfVersionZeroHasNoDelays)
{
    const std::string file = dir.write("g0.dat", Bytes()
                                                     .header()
                                                     .u32(1)
                                                     .u32(0)
                                                     .u32(0)
                                                     .u32(2)
                                                     .chars("old")
                                                     .u32(0)
                                                     .chars("old")
                                                     .u32(1)
                                                     .desc("kite::image", "data/a.png", "")
                                                     .chars("new")
                                                     .u32(1)
                                                     .chars("new")
                                                     .u32(0)
                                                     .u32(1)
                                                     .chars("x")
                                                     .u64(12)
                                                     .str());
    manager.read_catalogue(file);
    EXPECT_EQ("", Access::catalogue_error(manager));
    const auto& groups = Access::groups(manager);
    ASSERT_EQ(1u, groups.count("old"));
    EXPECT_EQ(1u, groups.at("old")->size());
    EXPECT_TRUE(groups.at("old")->delays().empty());
    ASSERT_EQ(1u, groups.count("new"));
    EXPECT_EQ(12u, groups.at("new")->delay("x"));
}

// The second description in "menu" has version 1 where 0 is the highest supported. The load time
// and the first description read before it stay, "menu" remains with one entry instead of the
// announced two, and "later" is never reached.
TEST_F(CatalogueTest, NewerDescriptionStopsTheReadingAndKeepsWhatWasRead)
{
    const std::string file = dir.write("d1.dat", Bytes()
                                                     .header()
                                                     .u32(1)
                                                     .u32(0)
                                                     .u32(1)
                                                     .chars("k")
                                                     .u64(4)
                                                     .u32(2)
                                                     .chars("menu")
                                                     .u32(1)
                                                     .chars("menu")
                                                     .u32(2)
                                                     .desc("kite::image", "data/a.png", "")
                                                     .u32(1)
                                                     .chars("kite::image")
                                                     .chars("data/b.png")
                                                     .chars("")
                                                     .u32(0)
                                                     .chars("later")
                                                     .u32(1)
                                                     .chars("later")
                                                     .u32(0)
                                                     .u32(0)
                                                     .str());
    manager.read_catalogue(file);
    EXPECT_NE(std::string::npos,
              Access::catalogue_error(manager).find("Attempt to load a newer version (1) of io-block "
                                                    "grm_group_resource_desc. The maximum supported loadable "
                                                    "version: 0"));
    EXPECT_EQ(4u, Access::catalogue_times(manager).at("k"));
    const auto& groups = Access::groups(manager);
    ASSERT_EQ(1u, groups.count("menu"));
    EXPECT_EQ(1u, groups.at("menu")->descriptions().count(image_key("data/a.png")));
    EXPECT_EQ(1u, groups.at("menu")->size());
    EXPECT_EQ(0u, groups.count("later"));
}

TEST_F(CatalogueTest, DamagedFilesEndTheReadingQuietly)
{
    // The cuts start at 0 bytes, an empty file, and grow by 7, so they fall inside names and
    // numbers as well as between them. Each cut gets a new reader, so nothing carries over from
    // the one before.
    const std::string whole = expected_file();
    // Every cut of the file reads without escaping exceptions and never invents entries.
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        const std::string file = dir.write("cut.dat", whole.substr(0, size));
        GroupResourceManager reader;
        reader.read_catalogue(file);
        EXPECT_LE(Access::catalogue_times(reader).size(), 3u);
        EXPECT_LE(Access::groups(reader).size(), 3u);
    }
    // A count far beyond the data is not trusted.
    const std::string huge =
        dir.write("huge.dat", Bytes().header().u32(1).u32(0).u32(0xFFFFFFF0u).chars("k").u64(1).str());
    // The count claims 4294967280 load times but the data hold one. That one is kept, and running
    // out of data is recorded as an error.
    manager.read_catalogue(huge);
    EXPECT_EQ(1u, Access::catalogue_times(manager).size());
    EXPECT_NE("", Access::catalogue_error(manager));
}

TEST_F(CatalogueTest, MeasuredLoadTimeReplacesTheStoredOne)
{
    const std::string state = dir.write("user/grm.dat", Bytes()
                                                            .header()
                                                            .u32(1)
                                                            .u32(0)
                                                            .u32(2)
                                                            .chars(image_key("data/a.png"))
                                                            .u64(90)
                                                            .chars("other")
                                                            .u64(5)
                                                            .u32(0)
                                                            .str());
    loader->add_file("data/a.png", 1);
    // The hook runs inside the loader's load(), so the manual clock moves by 120 during the load
    // and the manager measures exactly that.
    loader->set_hook([this](const std::string&, const std::string&) { clock.advance(120); });
    manager.set_thread_count(0);
    // start() also sets where save_catalogue() writes: no state path is set by hand here, and the
    // reader below opens the same file.
    manager.start(state, "", 0);
    manager.load("kite::image", "data/a.png");
    EXPECT_EQ(120u, Access::run_times(manager).at(image_key("data/a.png")));
    manager.save_catalogue();

    GroupResourceManager reader;
    reader.read_catalogue(state);
    // The measured 120 replaces the stored 90, while "other", which was not loaded in this run,
    // keeps its 5.
    EXPECT_EQ(120u, Access::catalogue_times(reader).at(image_key("data/a.png")));
    EXPECT_EQ(5u, Access::catalogue_times(reader).at("other"));
}

TEST_F(CatalogueTest, NotLoadGroupIsSavedEmpty)
{
    const std::string state = state_file();
    loader->add_file("data/a.png", 1);
    manager.set_thread_count(0);
    manager.start(state, "", 0);
    manager.load("kite::image", "data/a.png");
    // No group was pushed, and the single load is recorded both here and in the start-up group
    // checked at the end.
    EXPECT_EQ(1u, manager.get_group("#not_load#")->size());
    manager.save_catalogue();
    // Saving empties this group in the running manager as well as in the file. Its name is still
    // written, so the reader finds the group with no entries.
    EXPECT_EQ(0u, manager.get_group("#not_load#")->size());

    GroupResourceManager reader;
    reader.read_catalogue(state);
    const auto& groups = Access::groups(reader);
    ASSERT_EQ(1u, groups.count("#not_load#"));
    EXPECT_EQ(0u, groups.at("#not_load#")->size());
    // The start-up group "" keeps what was loaded during start-up.
    ASSERT_EQ(1u, groups.count(""));
    EXPECT_EQ(1u, groups.at("")->size());
}

TEST_F(CatalogueTest, FailedSaveLeavesThePreviousFileWhole)
{
    fill_tables();
    Access::set_state_path(manager, state_file());
    manager.save_catalogue();
    const std::string previous = dir.read("user/grm.dat");
    ASSERT_EQ(expected_file(), previous);

    // These additions make the tables differ from the saved file. Without them, a save that went
    // through would write the same bytes and could not be told from a failed one.
    manager.get_group("extra")->add("kite::image", "data/x.png", "");
    Access::set_catalogue_time(manager, "d", 1);
    for (int fault = 0; fault < 3; ++fault) {
        SCOPED_TRACE(fault);
        // The hook is called with the number of the write step, and each round throws at another
        // one, 0 to 2. The exception must not leave save_catalogue(), the old bytes must stay and
        // the temporary file must be gone.
        Access::set_write_hook(manager, [fault](int step) {
            if (step == fault)
                throw std::runtime_error("disk gone");
        });
        manager.save_catalogue();
        EXPECT_EQ(previous, dir.read("user/grm.dat"));
        EXPECT_FALSE(std::filesystem::exists(state_file() + ".tmp"));
    }
    // With the hook removed, the same tables are saved after all, which shows that the failed
    // attempts did not block later ones.
    Access::set_write_hook(manager, nullptr);
    manager.save_catalogue();
    EXPECT_NE(previous, dir.read("user/grm.dat"));
}

} // namespace
} // namespace ox_test
