/*
 * Checks how SetMarkByDay turns a day number into the marks a game holds, with the schedules kept
 * as editable properties. The fixture writes a small schedule, edit() and schedule() change it in
 * place, and marks_on() applies it to a new game and returns what was set. The last test goes
 * through Game itself, where next_day() does the applying.
 */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/session/game.h"
#include "game/session/set_mark_by_day.h"
#include "tests/game/towns/towns_support.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::SetMarkByDay;

using Marks = std::vector<std::pair<const char*, const char*>>; // name, day

class MarksByDay : public towns_test::TownsData {
protected:
    void SetUp() override
    {
        TownsData::SetUp();
        write_properties("", R"(<set_mark_by_day><set marks="a; b"><a day="3"/><b day="5"/></set></set_mark_by_day>)");
        write_skills("", "", "");
    }

    void edit(const std::string& path, const std::string& name, const std::string& value)
    {
        auto* node = lang().find_node(path);
        // A failed assertion here leaves only edit(); the calling test runs on.
        ASSERT_NE(node, nullptr) << path;
        ASSERT_NE(node->own_property(name), nullptr) << path << "/" << name;
        node->own_property(name)->set_value(value);
    }

    // Names the marks of one schedule and then gives each its day, as an edit while the game runs would.
    void schedule(const std::string& node, const Marks& marks)
    {
        std::string text;
        for (const auto& mark : marks)
            text += std::string(mark.first) + ";";
        // The names go in before the days: the fixture's data has no node for a reset mark, and
        // edit() fails on a missing one. Two marks give "a;b;", and an empty list gives "", which
        // drops the marks of an earlier case.
        edit("root/set_mark_by_day/" + node, "marks", text);
        for (const auto& mark : marks)
            edit("root/set_mark_by_day/" + node + "/" + mark.first, "day", mark.second);
    }

    static std::set<std::string> marks_on(SetMarkByDay& marks, int day)
    {
        // With a new game for each call, no mark lingers from an earlier day, so a mark set on day
        // 3 and seen on day 4 shows that apply() also covers days already past.
        Game game;
        game.set_mark("other");
        marks.apply(&game, day);
        std::set<std::string> out = game.marks();
        EXPECT_EQ(out.erase("other"), 1u) << "a mark no schedule names is never cleared";
        return out;
    }
};

TEST_F(MarksByDay, SetAndClearDaysGiveTheMarksOfADay)
{
    const struct {
        Marks set;
        Marks reset;
        // Both days are inclusive: set on 2 and cleared on 4, "a" is held on days 2 and 3 and gone
        // on 4.
        int day;
        std::set<std::string> expected;
    } cases[] = {
        {{{"a", "3"}, {"b", "5"}}, {}, 2, {}},
        {{{"a", "3"}, {"b", "5"}}, {}, 4, {"a"}},
        {{{"a", "3"}, {"b", "5"}}, {}, 5, {"a", "b"}},
        {{{"a", "2"}}, {{"a", "4"}}, 1, {}},
        {{{"a", "2"}}, {{"a", "4"}}, 2, {"a"}},
        {{{"a", "2"}}, {{"a", "4"}}, 3, {"a"}},
        {{{"a", "2"}}, {{"a", "4"}}, 4, {}},
        {{{"a", "2"}}, {{"a", "4"}}, 5, {}},
        // Set on exactly the day wins over an earlier clearing day, only on that day.
        {{{"a", "5"}}, {{"a", "3"}}, 3, {}},
        {{{"a", "5"}}, {{"a", "3"}}, 4, {}},
        {{{"a", "5"}}, {{"a", "3"}}, 5, {"a"}},
        {{{"a", "5"}}, {{"a", "3"}}, 6, {}},
        {{}, {}, 9, {}},
    };
    for (const auto& c : cases) {
        // Made before the edits, so each case also tests that a live object follows its
        // properties.
        SetMarkByDay marks;
        schedule("set", c.set);
        schedule("reset", c.reset);
        EXPECT_EQ(marks_on(marks, c.day), c.expected) << "day " << c.day;
    }
}

TEST_F(MarksByDay, TheScheduleIsReadAtOnceAndFollowsItsProperties)
{
    SetMarkByDay marks;
    ASSERT_EQ(marks.set_schedule().size(), 2u);
    EXPECT_EQ(marks.set_schedule().at(3).at(0)->name, "a");
    EXPECT_TRUE(marks.clear_schedule().empty());
    EXPECT_EQ(marks_on(marks, 4), std::set<std::string>{"a"});

    // A new day moves the mark; its old day's entry goes with it.
    edit("root/set_mark_by_day/set/a", "day", "6");
    EXPECT_EQ(marks.set_schedule().count(3), 0u);
    EXPECT_EQ(marks_on(marks, 5), std::set<std::string>{"b"});
    EXPECT_EQ(marks_on(marks, 6), (std::set<std::string>{"a", "b"}));

    // A new text rebuilds the schedule: "b" keeps its node's day, "c" starts at 0, a path-like name is skipped.
    edit("root/set_mark_by_day/set", "marks", "b;c;../x");
    EXPECT_EQ(marks_on(marks, 0), std::set<std::string>{"c"});
    EXPECT_EQ(marks_on(marks, 5), (std::set<std::string>{"b", "c"}));
    // Taken as a path from the set node, "../x" would land here, beside the schedules.
    EXPECT_EQ(lang().find_node("root/set_mark_by_day/x"), nullptr);

    edit("root/set_mark_by_day/set", "marks", "");
    EXPECT_TRUE(marks.set_schedule().empty());
    // Day 10 is past every day used above, so any leftover entry would show.
    EXPECT_TRUE(marks_on(marks, 10).empty());
}

TEST_F(MarksByDay, TheGameAppliesTheScheduleOnItsNextDay)
{
    write_properties("", R"(<common gold_at_start="0" water_at_start="0"/>
                            <set_mark_by_day><set marks="shop_box"><shop_box day="1"/></set></set_mark_by_day>)");
    write_location_1();
    Game game("adventure");
    // Building the game does not apply the schedule; the mark due on day 1 waits for next_day().
    EXPECT_FALSE(game.has_mark("shop_box"));
    game.next_day();
    EXPECT_TRUE(game.has_mark("shop_box"));
}

} // namespace
