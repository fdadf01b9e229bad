/*
 * Drives a game through money, levels, places, days, announced items and quests, reading its state
 * back after each step. The fixture writes the settings, the level steps and the first location,
 * because a game named adventure fills itself from them while an unnamed one starts bare. Farms
 * and towns are made by the game when asked for and then kept, so later steps of a test see what
 * earlier ones changed.
 */
#include <gtest/gtest.h>

#include "game/items/water.h"
#include "game/session/game.h"
#include "game/session/set_mark_by_day.h"
#include "game/towns/simple_town.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "kite_base/config/config_values.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::RidgeRectangleHolder;
using oxlin::brackenfold::Vira;
using oxlin::brackenfold::Water;

class GameRoot : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", R"(<common gold_at_start="100" water_at_start="5"/>)");
        // These are steps, not totals: 100 and then 200 more put the level borders at 100 and 300.
        write_document("locations/skills.xml", R"(<exp_levels><level l="100"/><level l="200"/></exp_levels>)");
        write_location_1();
    }
};

TEST_F(GameRoot, MoneyNeverBelowZeroAndOnlyGainsCountAsEarned)
{
    Game game;
    game.set_money(30);
    // 30 - 50 would be -20, but the balance stops at 0 and the shortfall is forgotten, so the gain
    // of 20 below gives 20 and not 0.
    game.change_money(-50);
    EXPECT_EQ(game.money(), 0);
    EXPECT_EQ(game.total_earned(), 0);
    game.change_money(20);
    EXPECT_EQ(game.money(), 20);
    EXPECT_EQ(game.total_earned(), 20);
    // Setting the balance is not earning: neither the 30 at the start nor this 7 enters the total.
    game.set_money(7);
    EXPECT_EQ(game.money(), 7);
    EXPECT_EQ(game.total_earned(), 20);
}

TEST_F(GameRoot, LevelUpsPendUntilSpent)
{
    Game game;
    // The result is the number of levels gained by this call; 50 stays below the first border.
    EXPECT_EQ(game.add_experience(50), 0);
    EXPECT_EQ(game.pending_level_ups(), 0);
    // 350 crosses 100 and 300.
    EXPECT_EQ(game.add_experience(300), 2);
    EXPECT_EQ(game.level(), 2);
    EXPECT_EQ(game.pending_level_ups(), 2);
    // Spending is all or nothing: asking for 3 with 2 pending takes none.
    game.use_level_ups(3);
    EXPECT_EQ(game.pending_level_ups(), 2);
    game.use_level_ups(2);
    EXPECT_EQ(game.pending_level_ups(), 0);
}

TEST_F(GameRoot, LocationsOnTheMapAndWhereThePlayerIs)
{
    Game game;
    game.enable_vira("location_2");
    EXPECT_FALSE(game.is_new_location()) << "only a town makes a location new";
    game.enable_town("location_2");
    game.clear_new_location();
    // The mark was cleared after the first enabling, so this shows that enabling a town already
    // open sets it again.
    game.enable_town("location_2");
    EXPECT_TRUE(game.is_new_location());
    EXPECT_TRUE(game.is_vira_enabled("location_2"));
    EXPECT_TRUE(game.is_town_enabled("location_2"));

    game.set_location("location_2");
    // The current location is also kept in a static of RidgeRectangleHolder, which set_location
    // has to keep in step with the game.
    EXPECT_EQ(RidgeRectangleHolder::current_location(), "location_2");
    game.enter_town();
    game.disable_town("location_3"); // another location: the player stays in town
    game.disable_vira("location_2");
    EXPECT_TRUE(game.location_state().in_town);
    // Only closing the town of the player's own location takes them out of it; closing the farm
    // there, just above, left in_town alone.
    game.disable_town("location_2");
    EXPECT_FALSE(game.location_state().in_town);
    EXPECT_FALSE(game.is_vira_enabled("location_2"));
    EXPECT_FALSE(game.is_town_enabled("location_2"));

    // The farm is made on first request, once.
    game.set_location("location_1");
    const auto farm = game.enter_vira();
    EXPECT_TRUE(game.location_state().on_vira);
    EXPECT_EQ(farm, game.vira("location_1"));
    EXPECT_EQ(farm->name(), "location_1");
    EXPECT_EQ(farm->game(), &game);
    {
        // Another farm going away does not take the player off the current one.
        Vira other(&game, "location_1");
    }
    // The other farm had the same name and the same game, so a farm that goes away must be told
    // from the current one by identity, not by name.
    EXPECT_TRUE(game.location_state().on_vira);
    game.leave_vira();
    EXPECT_FALSE(game.location_state().on_vira);
    game.set_location("location_1");
    EXPECT_FALSE(game.location_state().in_town);
}

TEST_F(GameRoot, ANewGameSoFar)
{
    Game game("adventure");
    EXPECT_EQ(game.name(), "adventure");
    EXPECT_EQ(game.money(), 100);
    EXPECT_EQ(game.total_earned(), 100);
    EXPECT_EQ(game.day(), 0);
    EXPECT_TRUE(game.is_vira_enabled("location_1"));
    EXPECT_TRUE(game.is_town_enabled("location_1"));
    EXPECT_TRUE(game.is_new_location());
    // The first farm and town are open, but the player is not yet anywhere: the location stays
    // empty until set_location, which is why the other tests call it before using the current
    // farm.
    EXPECT_EQ(game.location_name(), "");
    EXPECT_EQ(game.tutorial_manager().queue("town_location_1"), std::vector<std::string>{"town_talker"});
    // The starting water went to the first farm, which was made from its data.
    ASSERT_EQ(game.farms().count("location_1"), 1u);
    const auto& farm = game.farms().at("location_1");
    const Water water;
    EXPECT_EQ(farm->inventory_manager().count(&water), 5);
    EXPECT_EQ(game.inventory().count(&water), 0);
    EXPECT_EQ(farm->water_storage().installed_count(), 1);
    EXPECT_TRUE(game.item_creator().has("water"));
}

TEST_F(GameRoot, AGameForLoadingCarriesTheDebugMarkOnlyWhenAsked)
{
    auto& config = oxlin::kite::app_config();
    {
        Game game;
        EXPECT_FALSE(game.has_mark("debug"));
        EXPECT_EQ(game.money(), 0);
        EXPECT_FALSE(game.is_vira_enabled("location_1"));
        EXPECT_TRUE(game.farms().empty());
    }
    config.set_bool("debug/@debug_quests", true);
    // Registering again follows each change of the config, so that the setting has the new value
    // before a Game is made.
    oxlin::kite::settings::saved_game_debug_quests.register_default();
    {
        Game game;
        EXPECT_TRUE(game.has_mark("debug"));
    }
    // The config outlives this test, so the value is put back; left at true, it would put the
    // debug mark on games made by later tests.
    config.set_bool("debug/@debug_quests", false);
    oxlin::kite::settings::saved_game_debug_quests.register_default();
}

TEST_F(GameRoot, NextDayOpensTheCurrentFarmsDay)
{
    Game game("adventure");
    game.set_location("location_1");
    game.next_day();
    EXPECT_EQ(game.day(), 1);
    EXPECT_FALSE(game.current_vira()->weather_chosen());
    EXPECT_TRUE(game.current_vira()->day_start_sound_pending());
}

TEST_F(GameRoot, BugItemsCountDownAsTheyArrive)
{
    Game game;
    game.set_location("location_1");
    game.add_bug_item("water", 2);
    EXPECT_TRUE(game.is_bug_item_enabled("water"));
    EXPECT_EQ(game.bug_item_total("water"), 2);
    const Water water;
    // Each matching arrival lowers the count left, from 2 to 1 and then 0, where the announcement
    // ends and its total goes back to 0 too.
    game.add_item(water.clone());
    EXPECT_EQ(game.bug_items_left("water"), 1);
    game.add_item(water.clone());
    EXPECT_FALSE(game.is_bug_item_enabled("water"));
    EXPECT_EQ(game.bug_items_left("water"), 0);
    EXPECT_EQ(game.bug_item_total("water"), 0);

    game.add_bug_item("water", 3);
    game.reset_bug_item("water");
    EXPECT_EQ(game.bug_item_total("water"), 0);
    EXPECT_FALSE(game.is_bug_item_enabled("water"));
    // The two waters that arrived earlier went to the farm; after the reset and this purge none is
    // left, though the three newly announced never came.
    game.purge_removed_items();
    EXPECT_EQ(game.current_vira()->inventory_manager().count(&water), 0);
}

TEST_F(GameRoot, AllQuestsDoneAsksEveryTown)
{
    write_document("locations/town_2_quests.xml",
                   R"(<quests><open enabled_sub_quests="s"><sub_quests><s holder="h"/></sub_quests></open></quests>)");
    Game game;
    // Only towns already made are asked. The open quest of town_2 starts to count when town()
    // makes that town, not when its document is written.
    EXPECT_TRUE(game.all_quests_done());
    game.town("town_1");
    EXPECT_TRUE(game.all_quests_done());
    auto second = game.town("town_2");
    EXPECT_FALSE(game.all_quests_done());
    // Closing the quest itself is enough; its sub-quest s is not touched.
    second->quests().find("open")->set_status(oxlin::kite::quests::QuestStatus::done);
    EXPECT_TRUE(game.all_quests_done());
}

} // namespace
