// The game's quest conditions and actions, answered and carried out on a new game and its first farm.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/pak/damaged_data.h"
#include "game/bugs/bug_arriver.h"
#include "game/items/water.h"
#include "game/vira/ridge.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "platform/win32/window.h"
#include "platform/window/window_core_testing.h"
#include "tests/game/towns/quest_town_support.h"
#include "tests/oxlin/core/log_capture.h"

namespace {

using oxlin::brackenfold::Water;

// The game is made at the first call of game() and the town at the first call of town(), which
// manager(), check() and act() go through. A test that writes a quest file must therefore write it
// before any of these calls. The counters below read the farm afresh each time, so they show the
// state after the last action.
class QuestRules : public towns_test::QuestTown {
protected:
    // A newly built Water serves as the key: the inventory counts the items like it, not this
    // object, which is never put in.
    std::int32_t farm_water()
    {
        const Water water;
        return farm().inventory_manager().count(&water);
    }
    std::int32_t roses() { return farm().inventory_manager().count(&rose_); }
    // Gives one entry per installed ridge in the farm's order, with "-" for a bare one, so a test
    // sees which ridge lost its plant and not just how many plants are left.
    std::vector<std::string> planted()
    {
        std::vector<std::string> names;
        for (const auto& ridge : farm().installed_ridges())
            names.push_back(ridge->vegetation() ? ridge->vegetation()->name() : "-");
        return names;
    }
};

TEST_F(QuestRules, HaveItemsCountsMoneyOrTheItemsOfTheRightInventory)
{
    // A clone goes in because rose_ itself is the prototype the game creates roses from and the
    // key that roses() counts by.
    game().add_item(rose_.clone());
    // The new game has 100 money and 5 water, so the pairs sit on both sides of an "at least"
    // comparison: 100 of 100 holds and 101 fails. The unicorn fails even with a count of 0, so an
    // unknown name is refused before any amount could satisfy it.
    const struct {
        const char* name;
        const char* count; // null: no attribute
        bool held;
    } cases[] = {
        {"money", "100", true}, {"money", "101", false}, {"money", nullptr, false},
        {"water", "5", true},   {"water", "6", false}, // the starting water lies in the farm's inventory
        {"rose", "1", true},    {"rose", "2", false},    {"unicorn", "0", false},
    };
    for (const auto& c : cases) {
        auto e = towns_test::element("have_items", {{"name", c.name}});
        // With a null count the attribute is left out altogether rather than set to an empty text,
        // because a missing count is the case under test.
        if (c.count)
            e.attributes["count"] = c.count;
        EXPECT_EQ(manager().check_condition(e), c.held) << c.name << " " << (c.count ? c.count : "(none)");
    }
}

TEST_F(QuestRules, DayDelaysStartAtTheirFirstEvaluationAndShareTheirId)
{
    // A delay of 0 passes in the very evaluation that starts it, since 0 days have gone by and 0
    // are asked for.
    EXPECT_TRUE(check("day_delay", {{"delay", "0"}, {"id", "now"}}));
    // This call records day 0 as the start of "later". The answers that follow are the current day
    // minus that start, compared with the delay.
    EXPECT_FALSE(check("day_delay", {{"delay", "2"}, {"id", "later"}}));
    game().next_day();
    // Day 1 minus start day 0 is 1, one short of 2.
    EXPECT_FALSE(check("day_delay", {{"delay", "2"}, {"id", "later"}}));
    // Another quest's condition of the same id counts from the same day.
    EXPECT_TRUE(check("day_delay", {{"delay", "1"}, {"id", "later"}}));
    game().next_day();
    // Day 2 minus start day 0 reaches the delay of 2.
    EXPECT_TRUE(check("day_delay", {{"delay", "2"}, {"id", "later"}}));
    // A condition without a delay fails and leaves no start day behind, so it cannot begin a count
    // for others with its id.
    EXPECT_FALSE(check("day_delay", {{"id", "no_delay"}}));
    EXPECT_EQ(manager().day_delays().count("no_delay"), 0u);
    // Evaluations on days 0, 1 and 2 have passed, yet the start is still the first one: later
    // evaluations read it and do not move it.
    EXPECT_EQ(manager().day_delays().at("later"), 0);
}

// The order of the conditions matters: evaluation stops at the first one that fails, so a delay
// listed after it is not asked and does not start counting.
TEST_F(QuestRules, ADayDelayBehindAFailingConditionHasNoStartDay)
{
    // The mark comes before the delay in the file, and the file is written before manager() makes
    // the town that reads it.
    write_quests("location_1", R"(<q enabled_sub_quests="s"><enable_condition><have_mark mark="go"/>
<day_delay delay="1" id="late"/></enable_condition><sub_quests><s holder="h"/></sub_quests></q>)");
    manager().update();
    game().next_day();
    manager().update();
    // Updates on day 0 and day 1 both stopped at the missing mark.
    EXPECT_EQ(manager().day_delays().count("late"), 0u);
    game().set_mark("go");
    manager().update();
    // The mark was set on day 1, so the delay counts from 1 and not from the start of the game. As
    // 1 - 1 = 0 is less than the delay of 1, the quest stays disabled in this update.
    EXPECT_EQ(manager().day_delays().at("late"), 1);
    EXPECT_FALSE(town().quests().find("q")->enabled());
    // On day 2 the difference is 2 - 1 = 1, which meets the delay and enables the quest.
    game().next_day();
    manager().update();
    EXPECT_TRUE(town().quests().find("q")->enabled());
}

// The town's errands that do not parse are the game's damaged data: the town is never made without them.
TEST_F(QuestRules, AQuestFileThatDoesNotParseStopsTheGameNamingIt)
{
    write_document("locations/location_1_quests.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quests><q enabled_sub_quests=\"s\">\n</quests>");
    // The exception is caught by hand because its text is examined too: it must name the file with
    // its path and the line.
    try {
        // The first call makes the town and reads its quests, so this is where the exception
        // leaves.
        town();
        ADD_FAILURE() << "the town plays on without its errands";
    } catch (const Kite::DamagedGameData& e) {
        const std::string words = e.what();
        EXPECT_NE(words.find("\"xml/locations/location_1_quests.xml\" is damaged"), std::string::npos) << words;
        EXPECT_NE(words.find("line 3: XML syntax error"), std::string::npos) << words;
    }
}

TEST_F(QuestRules, MarksAndEmptyRidges)
{
    EXPECT_FALSE(check("have_mark", {{"mark", "m"}}));
    game().set_mark("m");
    EXPECT_TRUE(check("have_mark", {{"mark", "m"}}));
    // Without a mark attribute the condition fails, even though the game holds a mark at this
    // point.
    EXPECT_FALSE(check("have_mark"));

    EXPECT_TRUE(check("have_empty_ridge"));
    plant_everywhere();
    EXPECT_FALSE(check("have_empty_ridge"));
    // The second of the three ridges is chosen. Marking its plant as removed does not detach it:
    // the ridge still points to the plant until the next check.
    auto& dead = *std::next(farm().installed_ridges().begin());
    dead->vegetation()->mark_removed();
    // The condition has a side effect: while looking for a free ridge it takes off a plant marked
    // as removed, and then counts that ridge as empty.
    EXPECT_TRUE(check("have_empty_ridge"));
    EXPECT_FALSE(dead->vegetation()) << "the dead plant is taken off its ridge";
}

TEST_F(QuestRules, UnknownNamesShowTheirBoxAndDoNothingElse)
{
    // The unknown action stands between two known ones, so the marks show separately that the list
    // ran up to it and went on after it.
    write_quests("location_1", R"(<q enabled_sub_quests="s"><sub_quests><s holder="h"><actions>
<set_mark mark="a"/><fly_away/><set_mark mark="b"/></actions></s></sub_quests></q>)");
    // The list of missing lookups lies outside the fixture, so entries left by earlier work are
    // dropped first.
    oxlin::kite::clear_missing_lookups();
    EXPECT_FALSE(check("have_unicorn", {{"name", "x"}}));
    // The actions are run directly on the sub quest, without waiting for an update to reach it.
    town().quests().find("q")->find_sub_quest("s")->run_actions(manager());
    EXPECT_TRUE(game().has_mark("a"));
    EXPECT_TRUE(game().has_mark("b")) << "the actions after an unknown one still run";
    const auto boxes = platform::testing::shown_message_boxes();
    // An assertion that ends the test, because the lines below index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "have_unicorn");
    EXPECT_EQ(boxes[0].caption, "Can't find quest condition");
    EXPECT_EQ(boxes[1].text, "fly_away");
    EXPECT_EQ(boxes[1].caption, "Can't find quest action");
    EXPECT_EQ(boxes[1].type, MB_OK);
    // The fixture's farm has obstacles without pictures, noted as it loads; only the table's entries count here.
    std::vector<oxlin::kite::MissingLookup> entries = oxlin::kite::missing_lookups();
    std::erase_if(entries, [](const oxlin::kite::MissingLookup& m) { return m.kind != "table entry"; });
    EXPECT_EQ(entries, (std::vector<oxlin::kite::MissingLookup>{
                           {"table entry", "quest condition \"have_unicorn\" (quest rules: conditions)"},
                           {"table entry", "quest action \"fly_away\" (quest rules: actions)"}}))
        << "the runs list them with the data's other gaps";
    // Leaves no entries of this test for the next one.
    oxlin::kite::clear_missing_lookups();
}

TEST_F(QuestRules, TheDebugKeyPassesItemsAndMarksOnlyWithTheSettingOn)
{
    // The configuration and the pushed input are shared beyond this fixture, which is why the test
    // puts both back at its end. The checks in between are EXPECTs, so a failing one does not skip
    // that cleanup.
    auto& config = oxlin::kite::app_config();
    const auto hold_d = [](bool down) {
        platform::windows::Input key;
        key.message = down ? WM_KEYDOWN : WM_KEYUP;
        key.wparam = 'D';
        platform::windows::testing::push_input(key);
    };
    // On a new game each of the three would fail by itself: there is no unicorn, no mark "m" and
    // no elapsed day. A true answer can thus come from the held key alone.
    const auto answers = [&] {
        return std::vector<bool>{check("have_items", {{"name", "unicorn"}, {"count", "1"}}),
                                 check("have_mark", {{"mark", "m"}}),
                                 check("day_delay", {{"delay", "3"}, {"id", "d"}})};
    };
    // The key stays down while the setting changes, so the next two sets of answers differ by the
    // setting alone.
    hold_d(true);
    EXPECT_EQ(answers(), (std::vector<bool>{false, false, false})) << "setting off: D is ignored";
    config.set_bool("debug/@debug_quests", true);
    // The setting is registered again after each change of the configuration, so that the
    // conditions see the new value.
    oxlin::kite::settings::quest_condition_debug_quests.register_default();
    // The third answer stays false: the key does not shorten a day delay.
    EXPECT_EQ(answers(), (std::vector<bool>{true, true, false}));
    hold_d(false);
    EXPECT_EQ(answers(), (std::vector<bool>{false, false, false}));
    // Turns the setting off, registers it once more and resets the input, so that conditions in
    // later tests are answered normally.
    config.set_bool("debug/@debug_quests", false);
    oxlin::kite::settings::quest_condition_debug_quests.register_default();
    platform::windows::testing::reset();
}

TEST_F(QuestRules, MoneyAndItems)
{
    // A missing count means one: 100 + 1 = 101.
    act("add_items", {{"name", "money"}});
    EXPECT_EQ(game().money(), 101);
    act("add_items", {{"name", "rose"}, {"count", "3"}});
    // No prototype is registered under this name, so nothing is made and the three roses stay as
    // they are.
    act("add_items", {{"name", "unicorn"}, {"count", "3"}});
    EXPECT_EQ(roses(), 3);
    // The count applies to each name in the list: money goes from 101 to 99 and roses from 3 to 1.
    act("remove_items", {{"name", "money; rose"}, {"count", "2"}});
    EXPECT_EQ(game().money(), 99);
    // Removed items are purged before the roses are counted, here and after the next removal.
    game().purge_removed_items();
    EXPECT_EQ(roses(), 1);
    // One rose goes by the default count, and the unknown name beside it does not stop the action.
    act("remove_items", {{"name", "rose;unicorn"}});
    game().purge_removed_items();
    EXPECT_EQ(roses(), 0);
    act("set_money", {{"count", "40"}});
    EXPECT_EQ(game().money(), 40);
    act("set_money");
    EXPECT_EQ(game().money(), 40) << "without a count the money stays";
    // A count without a name adds nothing, not even money.
    act("add_items", {{"count", "3"}});
    EXPECT_EQ(game().money(), 40);

    // A file cannot make an unbounded number of items.
    act("add_items", {{"name", "rose"}, {"count", "2000000000"}});
    // There were no roses before, so the total is exactly the cap on one action: 10000 of the two
    // billion asked for.
    EXPECT_EQ(roses(), 10000);
}

TEST_F(QuestRules, LocationsMarksHelperFlagsAndNameLists)
{
    // Names are split at semicolons and the blanks around them are dropped, however many there
    // are.
    act("enable_vira", {{"name", "location_2;  location_3"}});
    act("enable_town", {{"name", "location_3"}});
    EXPECT_TRUE(game().is_vira_enabled("location_2"));
    EXPECT_TRUE(game().is_vira_enabled("location_3"));
    EXPECT_TRUE(game().is_town_enabled("location_3"));
    act("disable_vira", {{"name", "location_2; location_3"}});
    act("disable_town", {{"name", "location_1"}});
    EXPECT_FALSE(game().is_vira_enabled("location_3"));
    EXPECT_FALSE(game().is_town_enabled("location_1"));

    act("set_mark", {{"mark", "m"}});
    EXPECT_TRUE(game().has_mark("m"));
    act("reset_mark", {{"mark", "m"}});
    EXPECT_FALSE(game().has_mark("m"));
    act("enable_helper");
    EXPECT_NE(game().helper(), nullptr);
    act("disable_helper");
    EXPECT_EQ(game().helper(), nullptr);
    act("set_pests_key", {{"key", "beetles"}});
    EXPECT_EQ(farm().bug_arriver().pests_key(), "beetles");

    act("enable_buy_water", {{"enable", "false"}});
    act("enable_manual_work", {{"enable", "true"}});
    act("enable_buy_well", {{"enable", "1"}}); // only "true" is true
    EXPECT_FALSE(farm().buy_water_enabled());
    EXPECT_TRUE(farm().manual_work_enabled());
    EXPECT_FALSE(farm().buy_well_enabled());
    // The flag is false from the line before, so a missing attribute is read neither as true nor
    // as a toggle.
    act("enable_buy_well");
    EXPECT_FALSE(farm().buy_well_enabled()) << "a missing flag does nothing";

    act("enable_buy_vegetation", {{"name", "rose; lily"}});
    act("disable_buy_vegetation", {{"name", "tulip"}});
    // The farm's list was "rose; tulip": a name enabled again moves to the end.
    EXPECT_EQ(farm().buyable_vegetations(), (std::vector<std::string>{"rose", "lily"}));
    act("enable_bug_item", {{"item", "shell"}, {"count", "2"}});
    EXPECT_EQ(game().bug_items_left("shell"), 2);
    act("reset_bug_item", {{"item", "shell"}});
    EXPECT_EQ(game().bug_items_left("shell"), 0);
}

TEST_F(QuestRules, PlantsAreTakenByNameAndGivenOnlyWhereARidgeIsFree)
{
    // The unknown name in the middle is skipped and the roses around it are planted, which fills
    // two of the three ridges.
    act("add_vegetation", {{"name", "rose; unicorn; rose"}});
    EXPECT_EQ(roses(), 2);
    EXPECT_EQ(farm().planted_ridge_count(), 2);
    // One ridge is free: the first rose takes it and the second finds none. Its item must go
    // again, so the farm ends with three roses and not four.
    act("add_vegetation", {{"name", "rose; rose"}});
    game().purge_removed_items();
    EXPECT_EQ(farm().planted_ridge_count(), 3);
    EXPECT_EQ(roses(), 3) << "the plant without a ridge is taken back";

    // Each mention of a name takes one plant, searching from the first ridge on. Two mentions
    // therefore empty the first two ridges and leave the third.
    act("remove_vegetation", {{"name", "rose; rose"}});
    EXPECT_EQ(planted(), (std::vector<std::string>{"-", "-", "rose"}));
    // No lily is planted, so the rose on the last ridge stays.
    act("remove_vegetation", {{"name", "lily"}});
    EXPECT_EQ(farm().planted_ridge_count(), 1);
    act("remove_all_vegetations");
    EXPECT_EQ(farm().planted_ridge_count(), 0);
}

TEST_F(QuestRules, StoragesAndRidges)
{
    // Ends the test if the starting farm differs, since the amounts below build on 10 places and 5
    // water.
    ASSERT_EQ(farm().water_capacity(), 10);
    ASSERT_EQ(farm_water(), 5);
    // Two barrels hold 20, so filling them adds 15 to the 5 already there.
    act("set_barrels", {{"count", "2"}});
    EXPECT_EQ(farm().water_storage().installed_count(), 2);
    EXPECT_EQ(farm_water(), 20) << "the barrels are filled up";
    act("set_max_boxes", {{"count", "1"}});
    EXPECT_EQ(farm().product_storage().box_limit(), 1);
    act("set_boxes", {{"count", "2"}});
    // The limit is set below the two barrels already installed, and is accepted as given.
    act("set_max_barrels", {{"count", "1"}});
    EXPECT_EQ(farm().water_storage().barrel_limit(), 1);

    // Both numbers together make the new total: 2 installed and 1 not installed give 3 ridges.
    act("set_ridges", {{"installed", "2"}, {"not_installed", "1"}});
    EXPECT_EQ(farm().installed_ridge_count(), 2);
    EXPECT_EQ(farm().ridge_count(), 3);
    // 3 + 1 = 4 is more than the farm's 3 ridges, so the action is refused as a whole instead of
    // being cut down to fit.
    act("set_ridges", {{"installed", "3"}, {"not_installed", "1"}});
    EXPECT_EQ(farm().installed_ridge_count(), 2) << "more ridges than the farm has change nothing";
    // Both attributes are needed. With one missing, the installed count stays at 2.
    act("set_ridges", {{"installed", "1"}});
    EXPECT_EQ(farm().installed_ridge_count(), 2);
}

// Filling must end when adding water no longer raises the count, not just when the barrels are
// full. Otherwise a listener that removes what is added would keep the action running forever.
TEST_F(QuestRules, FillingBarrelsStopsWhenTheWaterStopsGrowing)
{
    // A farm whose inventory gives every new water away at once: the barrels never report full.
    const Water water;
    auto& inventory = farm().inventory_manager();
    // Guards against re-entry: the removal changes the inventory too and may call this listener
    // again before it returns.
    bool busy = false;
    // The listener holds references to locals of this test, so it must be removed before they go
    // out of scope; the farm lives on until TearDown.
    const auto id = inventory.add_listener([&](const oxlin::brackenfold::InventoryManager&) {
        if (busy || inventory.count(&water) <= 5)
            return;
        busy = true;
        inventory.remove(&water, 1);
        busy = false;
    });
    // Two barrels could hold 20, but the listener takes the sixth water away at once, so the count
    // stays at 5 and the filling gives up.
    act("set_barrels", {{"count", "2"}});
    inventory.remove_listener(id);
    EXPECT_EQ(farm().water_storage().installed_count(), 2);
    EXPECT_EQ(farm_water(), 5);
}

TEST_F(QuestRules, WithoutACurrentLocationTheFarmIsLeftAloneAndTheLogSaysSo)
{
    // A snapshot taken on the farm, then the farm changed.
    act("store_state");
    act("set_barrels", {{"count", "2"}});
    act("set_money", {{"count", "1"}});
    // Taken while there is still a current farm, because farm() dereferences it and could not be
    // called after the next line.
    oxlin::brackenfold::Vira& first = farm();
    game().set_location("");
    // Created before the actions run, so that the lines they log can be found in its text at the
    // end.
    const ox_test::DefaultLogTail log;
    EXPECT_FALSE(check("have_empty_ridge"));
    for (const char* action : {"add_well", "remove_all_vegetations"})
        act(action);
    act("set_boxes", {{"count", "2"}});
    // Money belongs to the game and not to a farm, so the action works here: 1 + 5 = 6.
    act("add_items", {{"name", "money"}, {"count", "5"}});
    EXPECT_EQ(game().money(), 6) << "the game's own actions still run";

    // The game's half of the snapshot comes back; the farm's is left as it is.
    act("restore_state");
    // The snapshot is used up although its farm half could not be applied; a second restore finds
    // nothing.
    EXPECT_FALSE(manager().snapshot().stored);
    EXPECT_EQ(game().money(), 100);
    // The stored farm had one barrel, so 2 shows that the restore did not touch it.
    EXPECT_EQ(first.water_storage().installed_count(), 2);

    // Nothing stored now, and a store needs a farm: the whole game opens all the same.
    act("store_state");
    EXPECT_FALSE(manager().snapshot().stored);
    // Takes the helper away first, so that finding one afterwards shows the restore at work.
    act("disable_helper");
    act("restore_state");
    for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
        EXPECT_TRUE(game().is_vira_enabled(location)) << location;
        EXPECT_TRUE(game().is_town_enabled(location)) << location;
    }
    EXPECT_NE(game().helper(), nullptr);
    // Running farm actions without a location must not have added a farm entry for the missing
    // one.
    EXPECT_EQ(game().farms().count(""), 0u);

    const std::string text = log.text();
    for (const char* action : {"add_well", "remove_all_vegetations", "set_boxes", "store_state"})
        EXPECT_NE(text.find(std::string("quest action ") + action + ": no current location"), std::string::npos)
            << action << "\n"
            << text;
    // The restore carries on with the game's part and still logs that its farm part was left out.
    EXPECT_NE(text.find("quest action restore_state: no current location"), std::string::npos) << text;
}

TEST_F(QuestRules, StoreAndRestoreTheFarm)
{
    act("store_state");
    act("set_money", {{"count", "7"}});
    act("enable_helper");
    // Replaces the first snapshot of 100 money and no helper by one with 7 money and the helper.
    act("store_state"); // the second store wins
    // From here to the restore, values on the game and on the farm are changed, so that each half
    // of the snapshot has something to bring back.
    act("set_money", {{"count", "1"}});
    act("disable_helper");
    act("set_barrels", {{"count", "2"}});
    act("set_pests_key", {{"key", "beetles"}});
    act("enable_buy_water", {{"enable", "false"}});
    act("set_ridges", {{"installed", "1"}, {"not_installed", "1"}});
    act("enable_vira", {{"name", "location_2"}});

    act("restore_state");
    EXPECT_FALSE(manager().snapshot().stored);
    // 7 is the amount at the second store; the first would have given 100.
    EXPECT_EQ(game().money(), 7);
    EXPECT_NE(game().helper(), nullptr);
    EXPECT_EQ(farm().water_storage().installed_count(), 1);
    EXPECT_EQ(farm().bug_arriver().pests_key(), "");
    EXPECT_TRUE(farm().buy_water_enabled());
    // Both ridges lost to the smaller layout are back.
    EXPECT_EQ(farm().installed_ridge_count(), 3);
    EXPECT_TRUE(game().is_vira_enabled("location_2")) << "farms enabled since the store stay";

    // Changes the state again so that the values checked below must come from opening the whole
    // game: the snapshot is already used up.
    act("disable_helper");
    act("set_pests_key", {{"key", "beetles"}});
    act("enable_buy_well", {{"enable", "false"}});
    act("restore_state"); // nothing stored: the whole game opens
    EXPECT_EQ(farm().product_storage().max_count(), 3);
    EXPECT_EQ(farm().water_storage().max_count(), 3);
    for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
        EXPECT_TRUE(game().is_vira_enabled(location)) << location;
        EXPECT_TRUE(game().is_town_enabled(location)) << location;
    }
    EXPECT_NE(game().helper(), nullptr);
    EXPECT_TRUE(farm().buy_well_enabled());
    EXPECT_EQ(farm().bug_arriver().pests_key(), "");
}

} // namespace
