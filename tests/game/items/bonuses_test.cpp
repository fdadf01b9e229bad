/*
 * Checks what named bonuses do to a running game and how the registry hands out bonus objects. The
 * fixture writes the game documents first, then starts a game on location_1 with 5 water. One test
 * applies lists of names until the barrels are full; the other creates bonuses by name and
 * compares them with the stored prototypes.
 */
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "game/vira/bonuses.h"
#include "game/items/product.h"
#include "game/items/water.h"
#include "game/session/game.h"
#include "game/vira/vira.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::apply_bonuses;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::Water;

class Bonuses : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", R"(<common water_at_start="5"/>)");
        write_location_1();
        write_table("product", R"(<products><dew bonuses="add_water"/></products>)");
        game = std::make_unique<Game>("adventure");
        game->set_location("location_1");
    }
    int water_count()
    {
        // Counting goes by type and name, not by object, so a fresh Water stands for all the
        // stored water.
        const Water water;
        return game->current_vira()->inventory_manager().count(&water);
    }
    std::unique_ptr<Game> game;
};

TEST_F(Bonuses, AddWaterOnlyWhileTheBarrelsHaveRoom)
{
    const int capacity = game->current_vira()->water_capacity();
    ASSERT_EQ(water_count(), 5);
    apply_bonuses(game.get(), {"add_water", "add_water"});
    EXPECT_EQ(water_count(), 7) << "a name listed twice applies twice";
    apply_bonuses(game.get(), {"no_such_bonus", "add_water"});
    EXPECT_EQ(water_count(), 8) << "an unknown name is skipped";
    // Ends only because each pass adds one water, from 8 up to the capacity; a bonus that stopped
    // early would loop here forever.
    while (water_count() < capacity)
        apply_bonuses(game.get(), {"add_water"});

    // A gathered product carrying the bonus, with the barrels full: no water, and the product is not stored.
    auto dew = boost::make_shared<oxlin::brackenfold::Product>();
    dew->set_kind("dew");
    apply_bonuses(game.get(), dew->bonuses());
    game->add_item(dew);
    EXPECT_EQ(water_count(), capacity);
    EXPECT_EQ(game->current_vira()->inventory_manager().count(dew.get()), 0);
}

TEST_F(Bonuses, TheRegistryClonesItsPrototypes)
{
    auto& registry = game->bonuses();
    std::vector<std::string> names;
    for (const auto& [name, prototype] : registry.prototypes())
        names.push_back(name);
    // The prototypes come in name order, so a new bonus belongs at its sorted place in this list.
    EXPECT_EQ(names, (std::vector<std::string>{"add_water", "new_product_all", "pour_all"}));
    const auto a = registry.create("pour_all");
    const auto b = registry.create("pour_all");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, registry.prototypes().at("pour_all"));
    EXPECT_STREQ(a->name(), "pour_all");
    EXPECT_FALSE(registry.create("nothing"));
}

} // namespace
