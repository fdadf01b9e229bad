// The high-score tables: ranking, the ten-row limit, the flagged rows, the default table, the file as bytes, and
// saving at the session's end rather than at exit.
#include "game/session/high_scores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "appframework/pak/damaged_data.h"
#include "tests/game/session/profiles_support.h"

namespace {

using oxlin::brackenfold::HighScores;
using namespace profiles_test;

HighScores::Entry row(const std::string& name, int days, int money, bool flag = false)
{
    HighScores::Entry e;
    e.name = name;
    e.days = days;
    e.money = money;
    e.flag = flag;
    return e;
}

// Mirrors the row layout of the table's file, so that tests can compare whole files. The numbers
// are cast to unsigned, so -5 is stored as 0xFFFFFFFB and has to come back as -5.
std::string row_bytes(const std::string& name, int days, int money, bool flag = false)
{
    return u32(0) + str(name) + u32(static_cast<std::uint32_t>(days)) + u32(static_cast<std::uint32_t>(money)) +
           std::string(1, flag ? '\1' : '\0');
}

// "name:days:money" of every row, best first.
std::string rows(const HighScores& table)
{
    // The flag is left out of this text, so tests that depend on it read it from the entry.
    std::string s;
    for (int i = 0; i < table.size(); ++i)
        s += (i ? " " : "") + table.at(i).name + ":" + std::to_string(table.at(i).days) + ":" +
             std::to_string(table.at(i).money);
    return s;
}

class Scores : public Profiles {
protected:
    std::string hs(const std::string& name) { return profiles() + "/" + name + ".hs"; }
    // The rows of a table sit under an element with the table's name, inside root/scores; the body
    // has to bring that element with it.
    void write_defaults(const std::string& scores_body)
    {
        write_document("en/default_scores_en.xml", "<root><scores>" + scores_body + "</scores></root>");
    }
};

TEST_F(Scores, RowsRankByDaysThenMoneyAndTiesGoAfter)
{
    HighScores& table = HighScores::get("adventure");
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.path(), hs("adventure"));
    // add returns the index the row got. Fewer days rank first, then more money: b ties with a on
    // days and goes ahead with 700 against 500, while c goes last with 12 days in spite of its
    // 900.
    EXPECT_EQ(table.add(row("a", 10, 500)), 0);
    EXPECT_EQ(table.add(row("b", 10, 700)), 0);
    EXPECT_EQ(table.add(row("c", 12, 900)), 2);
    EXPECT_EQ(rows(table), "b:10:700 a:10:500 c:12:900");
    // Equal to a in both days and money, so it goes behind it: index 2, with c moving to 3.
    EXPECT_EQ(table.add(row("d", 10, 500)), 2);
    EXPECT_EQ(rows(table), "b:10:700 a:10:500 d:10:500 c:12:900");
    // A second get returns the same object, so a reference taken earlier sees later changes.
    EXPECT_EQ(&HighScores::get("adventure"), &table);
    EXPECT_THROW(table.at(4), std::out_of_range);
    EXPECT_THROW(table.at(-1), std::out_of_range);
}

TEST_F(Scores, TenRowsAtMost)
{
    HighScores& table = HighScores::get("adventure");
    // p0 to p9 get 20 to 29 days, which fills the table with p9 last. At 99 days, late would be
    // eleventh and gets -1 without a change; best, with 1 day, goes in at 0 and pushes p9 out.
    for (int i = 0; i < 10; ++i)
        table.add(row("p" + std::to_string(i), 20 + i, 0));
    EXPECT_EQ(table.add(row("late", 99, 0)), -1);
    EXPECT_EQ(table.size(), 10);
    EXPECT_EQ(table.at(9).name, "p9");
    EXPECT_EQ(table.add(row("best", 1, 0)), 0);
    EXPECT_EQ(table.size(), 10);
    EXPECT_EQ(table.at(0).name, "best");
    EXPECT_EQ(table.at(9).name, "p8");
}

TEST_F(Scores, FlaggedRowsOfTheSameNameGoFirst)
{
    write_bytes(hs("adventure"), header() + u32(3) + row_bytes("anna", 5, 10, true) + row_bytes("anna", 6, 10) +
                                     row_bytes("bob", 7, 10, true));
    HighScores& table = HighScores::get("adventure");
    EXPECT_EQ(rows(table), "anna:5:10 anna:6:10 bob:7:10");
    EXPECT_TRUE(table.at(0).flag);
    // Anna's new row first takes out her flagged row of 5 days, though it ranked best. Her
    // unflagged row and bob's flagged one stay. The index is counted after the removal: both
    // remaining rows have fewer than 8 days, so it is 2.
    EXPECT_EQ(table.add(row("anna", 8, 10)), 2);
    EXPECT_EQ(rows(table), "anna:6:10 bob:7:10 anna:8:10");
}

TEST_F(Scores, FileAsBytesWithTheCountMarker)
{
    HighScores& table = HighScores::get("adventure");
    // add writes the file itself: the bytes are read below without a call to save.
    table.add(row("anna", 10, 700, true));
    table.add(row("bob", 12, -5));
    const std::string body = row_bytes("anna", 10, 700, true) + row_bytes("bob", 12, -5);
    EXPECT_EQ(read_bytes(hs("adventure")), header() + u32(2) + body);

    // A reader takes the count after the marker.
    write_bytes(hs("marked"), header() + u32(0xFFFFFFFEu) + u32(2) + body);
    // The table writes the plain count, as compared above, but must read both forms to the same
    // rows.
    EXPECT_EQ(rows(HighScores::get("marked")), "anna:10:700 bob:12:-5");
}

TEST_F(Scores, DefaultTableWhenTheFileCannotBeRead)
{
    // The row without money is left out, and the rows of the other element do not come in. The
    // days "many" are read as 0, so z ranks first, before y with 20 and x with 30.
    write_defaults("<adventure><s name=\"x\" days=\"30\" money=\"100\"/><s name=\"nomoney\" days=\"1\"/>"
                   "<s name=\"y\" days=\"20\" money=\"5\"/><s name=\"z\" days=\"many\" money=\"7\"/></adventure>"
                   "<other><s name=\"o\" days=\"1\" money=\"1\"/></other>");
    // The short file promises three rows and holds one. That one readable row is dropped too: the
    // table comes wholly from the file or wholly from the defaults.
    const struct {
        const char* what;
        std::string bytes; // "" writes no file
    } cases[] = {
        {"missing", ""},
        {"short", header() + u32(3) + row_bytes("kept", 1, 1)},
        {"not a stream", "garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, get would return the table still in memory and not look at the file.
        // The removal follows because the round before wrote its default rows there.
        oxlin::brackenfold::testing::reset_high_scores();
        std::filesystem::remove(native(hs("adventure")));
        if (!c.bytes.empty())
            write_bytes(hs("adventure"), c.bytes);
        HighScores& table = HighScores::get("adventure");
        EXPECT_EQ(rows(table), "z:0:7 y:20:5 x:30:100");
        // The default rows were written as they came in.
        EXPECT_EQ(read_bytes(hs("adventure")),
                  header() + u32(3) + row_bytes("z", 0, 7) + row_bytes("y", 20, 5) + row_bytes("x", 30, 100));
    }
    // No element for the name: an empty table, and no file yet.
    EXPECT_EQ(HighScores::get("hard").size(), 0);
    EXPECT_FALSE(exists(hs("hard")));
}

// The default rows are the game's data: cut short, they stop the game on words naming them, and no table is
// written from half of them.
TEST_F(Scores, DamagedDefaultRowsAreToldAsDamagedData)
{
    // Cut off in the middle of a tag, the document cannot be parsed. A bad score file falls back
    // to the defaults, but bad defaults have nothing behind them, so get has to throw.
    write_document("en/default_scores_en.xml", "<root><scores><adventure><s name=\"x\" days=\"30\" mon");
    try {
        HighScores::get("adventure");
        ADD_FAILURE() << "a table was made from damaged rows";
    } catch (const Kite::DamagedGameData& e) {
        const std::string words = e.what();
        // Only the file's name and the advice are looked for, so the rest of the message may
        // change freely.
        EXPECT_NE(words.find("default_scores_en.xml"), std::string::npos) << words;
        EXPECT_NE(words.find("Reinstalling the game should mend it."), std::string::npos) << words;
    }
    EXPECT_FALSE(exists(hs("adventure")));
}

TEST_F(Scores, SavedWhenAskedAndAtTheSessionsEndButNotAtExit)
{
    HighScores& table = HighScores::get("adventure");
    EXPECT_FALSE(exists(hs("adventure")));
    table.save(); // a new game writes the table even unchanged
    EXPECT_EQ(read_bytes(hs("adventure")), header() + u32(0));

    // Loading this table is enough for save_all to write it, unchanged and empty as it is. The
    // other file is removed first, so that its return proves the writing.
    HighScores::get("second");
    std::filesystem::remove(native(hs("adventure")));
    HighScores::save_all();
    EXPECT_TRUE(exists(hs("adventure")));
    EXPECT_TRUE(exists(hs("second")));

    std::filesystem::remove(native(hs("adventure")));
    // Dropping the loaded tables must not write them, so the file removed just before stays away.
    oxlin::brackenfold::testing::reset_high_scores(); // the end of the program
    EXPECT_FALSE(exists(hs("adventure")));
}

TEST_F(Scores, TheOlderProfilesFolderTableIsCopiedOnce)
{
    write_bytes(legacy() + "/adventure.hs", header() + u32(1) + row_bytes("old", 3, 4));
    HighScores& table = HighScores::get("adventure");
    EXPECT_EQ(rows(table), "old:3:4");
    // The new row goes to the current folder's file only; the older folder's table keeps its
    // bytes.
    table.add(row("new", 9, 9));
    EXPECT_EQ(read_bytes(legacy() + "/adventure.hs"), header() + u32(1) + row_bytes("old", 3, 4));
    // The reset makes the next get read from disk again. A second copy of the older table would
    // lose new:9:9.
    oxlin::brackenfold::testing::reset_high_scores();
    EXPECT_EQ(rows(HighScores::get("adventure")), "old:3:4 new:9:9");
}

TEST_F(Scores, ANameThatIsNoPlainNameHasNoFile)
{
    // A name with a path step gets an empty path. The table still ranks and keeps rows in memory,
    // but add has nowhere to write them.
    HighScores& table = HighScores::get("../escape");
    EXPECT_EQ(table.path(), "");
    table.add(row("a", 1, 1));
    EXPECT_EQ(table.size(), 1);
    EXPECT_FALSE(exists(profiles() + "/../escape.hs"));
}

} // namespace
