/*
 * Follows items into and out of a game: the start kit, announced items that count down as they
 * arrive, and marked items that a purge removes. The fixture writes the common settings and the
 * first location beforehand, because a game named adventure places its sword and water from them.
 * Quest items land in the game-wide inventory and water in the current farm's, so the tests look
 * in both.
 */
#include <gtest/gtest.h>

#include "game/items/quest_item.h"
#include "game/items/water.h"
#include "game/items/weapon.h"
#include "game/session/game.h"
#include "game/vira/vira.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::QuestItem;
using oxlin::brackenfold::Water;

class GameItems : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", R"(<common water_at_start="5"/>)");
        write_location_1();
    }
};

TEST_F(GameItems, ANewGameHoldsItsSwordAndWater)
{
    Game game("adventure");
    ASSERT_NE(game.weapon(), nullptr);
    EXPECT_STREQ(game.weapon()->name(), "simple_sword");
    EXPECT_FLOAT_EQ(game.weapon()->attack(), 1.5f);
    EXPECT_EQ(game.inventory().count(game.weapon()), 1);
    ASSERT_TRUE(game.holder());
    EXPECT_EQ(game.holder()->game(), &game);
    // Counting takes a probe object, so a freshly made Water stands for its kind; the 5 is
    // water_at_start, placed on the first farm.
    const Water water;
    EXPECT_EQ(game.farms().at("location_1")->inventory_manager().count(&water), 5);
    EXPECT_TRUE(game.item_creator().has("simple_sword"));
    EXPECT_TRUE(game.item_creator().has("water_storage"));

    // A game for loading has neither until it is read.
    Game empty;
    EXPECT_EQ(empty.weapon(), nullptr);
    EXPECT_FALSE(empty.holder());
}

TEST_F(GameItems, TheHolderForgetsItsGameWhenTheGameGoes)
{
    oxlin::brackenfold::GameHolderPtr holder;
    {
        Game game("adventure");
        // The holder outlives the game, so the game's end must null its back pointer; whoever
        // keeps a holder has to check game() first.
        holder = game.holder();
    }
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->game(), nullptr);
}

TEST_F(GameItems, BugItemsAndTheirReset)
{
    Game game;
    game.set_location("location_1");
    game.add_bug_item("feather", 3);
    ASSERT_TRUE(game.item_creator().has("feather")) << "a quest item prototype is made";
    for (int i = 0; i < 3; ++i)
        game.add_item(game.item_creator().create("feather"));
    // The third arrival uses up the announcement, so the total reads 0 as well, not 3.
    EXPECT_FALSE(game.is_bug_item_enabled("feather"));
    EXPECT_EQ(game.bug_items_left("feather"), 0);
    EXPECT_EQ(game.bug_item_total("feather"), 0);
    const QuestItem feather("feather");
    EXPECT_EQ(game.inventory().count(&feather), 3) << "quest items are kept game-wide";

    game.add_bug_item("feather", 2);
    // The reset takes out the three feathers already held, though neither of the two newly
    // announced has arrived.
    game.reset_bug_item("feather");
    EXPECT_EQ(game.inventory().count(&feather), 0);
    EXPECT_FALSE(game.is_bug_item_enabled("feather"));
    // A name never announced still gets its prototype from the reset.
    game.reset_bug_item("tooth");
    EXPECT_TRUE(game.item_creator().has("tooth"));
}

TEST_F(GameItems, PurgingTakesMarkedItemsOutOfBothInventories)
{
    Game game;
    game.set_location("location_1");
    auto key = game.item_creator().create("water");
    ASSERT_TRUE(key);
    const auto quest = boost::make_shared<QuestItem>("feather");
    game.add_item(quest);
    game.add_item(key);
    // Cloned before key is marked, so the clone stays unmarked: the farm still counts 2 after the
    // marking and 1 after the purge.
    game.add_item(key->clone());
    quest->mark_removed();
    key->mark_removed();
    auto& farm = game.current_vira()->inventory_manager();
    EXPECT_EQ(farm.count(key.get()), 2);
    game.purge_removed_items();
    EXPECT_EQ(game.inventory().count(quest.get()), 0);
    EXPECT_EQ(farm.count(key.get()), 1);
}

} // namespace
