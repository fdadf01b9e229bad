/*
 * Checks the water item: where its price comes from, which inventory it belongs to and when it
 * counts as full. The price outlives a reload of the game's documents, so a test that needs a
 * fresh one has to reset both.
 */
#include <gtest/gtest.h>

#include "game/items/water.h"
#include "game/items/water_testing.h"
#include "game/session/game.h"
#include "game/vira/vira.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Water;

class WaterItem : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
        write_location_1();
    }
};

TEST_F(WaterItem, PriceIsReadOnceFromTheItemsDocument)
{
    write_document("locations/items.xml", R"(<items><water price="12"/></items>)");
    const Water water;
    EXPECT_EQ(water.price(), 12);
    write_document("locations/items.xml", R"(<items><water price="99"/></items>)");
    oxlin::brackenfold::testing::reset_game_documents();
    // The documents were dropped and now say 99, so 12 can only come from the price kept at the
    // first reading.
    EXPECT_EQ(water.price(), 12);

    oxlin::brackenfold::testing::reset_water_price();
    write_document("locations/items.xml", R"(<items><water/></items>)");
    oxlin::brackenfold::testing::reset_game_documents();
    // A missing price attribute reads as 0.
    EXPECT_EQ(water.price(), 0);
    EXPECT_EQ(water.sell_price(), 0);
}

TEST_F(WaterItem, AFarmItemFullAtTheBarrelsCapacity)
{
    Game game;
    game.set_location("location_1");
    Water water;
    EXPECT_STREQ(water.name(), "water");
    EXPECT_STREQ(water.type(), "water");
    EXPECT_TRUE(water.is_vira_item());
    EXPECT_EQ(game.inventory_manager(&water), &game.current_vira()->inventory_manager());
    // Nine waters still leave room and the tenth fills the barrel.
    for (int i = 0; i < 9; ++i)
        game.add_item(water.clone());
    EXPECT_FALSE(water.is_full(&game));
    game.add_item(water.clone());
    EXPECT_TRUE(water.is_full(&game));
    // Water goes to the farm's inventory, so the game's own stays empty.
    EXPECT_EQ(game.inventory().count(&water), 0);
    EXPECT_STREQ(water.clone()->name(), "water");
}

} // namespace
