/*
 * Starts an adventure from a small set of properties and checks what the new game holds: money,
 * weapon, water, tutorial queue and the plants on the first farm. It then edits the vegetation
 * list while the game is running and checks that the item creator follows. The fixture supplies
 * the starting values through language_xml, so the expected numbers below come from that one line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/items/weapon.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace plant_test;

class NewGamePlants : public PlantFarm {
protected:
    std::string language_xml() const override
    {
        // Two of the three names are known vegetations. The third, "nothing", is there to be
        // skipped, so two ridges end up planted.
        return R"(<common gold_at_start="100" water_at_start="5" vegetations_at_start="romashka; rose_bush; nothing"/>)";
    }
};

TEST_F(NewGamePlants, ANewGamePlantsItsStartingVegetationOnTheFirstFarm)
{
    Game adventure("adventure");
    EXPECT_EQ(adventure.money(), 100);
    // The starting gold counts as earned, so both totals are 100.
    EXPECT_EQ(adventure.total_earned(), 100);
    ASSERT_NE(adventure.weapon(), nullptr);
    EXPECT_STREQ(adventure.weapon()->name(), "simple_sword");
    EXPECT_TRUE(adventure.is_vira_enabled("location_1"));
    EXPECT_TRUE(adventure.location_name().empty());
    ASSERT_EQ(adventure.farms().count("location_1"), 1u);
    const auto& first = adventure.farms().at("location_1");
    EXPECT_EQ(first->planted_ridge_count(), 2) << "an unknown name is skipped";
    std::vector<std::string> planted;
    for (const auto& bed : first->installed_ridges())
        if (bed->vegetation()) {
            planted.emplace_back(bed->vegetation()->name());
            // The link must hold both ways: the bed owns the plant and the plant points back to
            // that same bed.
            EXPECT_EQ(bed->vegetation()->ridge(), bed.get());
        }
    // Sorting keeps the check independent of which bed received which plant.
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(planted, (std::vector<std::string>{"romashka", "rose_bush"}));
    oxlin::brackenfold::Water water;
    auto* water_group = first->inventory_manager().find_group("water");
    ASSERT_NE(water_group, nullptr);
    EXPECT_EQ(water_group->count_all(), 5);
    EXPECT_EQ(adventure.tutorial_manager().queue("town_location_1"), std::vector<std::string>{"town_talker"});
}

TEST_F(NewGamePlants, TheVegetationPrototypesFollowTheirList)
{
    Game adventure("adventure");
    EXPECT_TRUE(adventure.item_creator().has("romashka"));
    EXPECT_TRUE(adventure.item_creator().has("rose_bush"));
    EXPECT_FALSE(adventure.item_creator().has("apple_tree"));
    auto* node = oxlin::kite::properties_of_manager("vegetation")->find_node("root/vegetations");
    ASSERT_NE(node, nullptr);
    // The list is changed after the game was made, and no new Game follows, so the creator has to
    // pick the change up by itself. Naming apple_tree twice must still give one prototype, which
    // the count below proves.
    node->property("vegetations")->set_value("apple_tree; apple_tree");
    EXPECT_TRUE(adventure.item_creator().has("apple_tree"));
    EXPECT_TRUE(adventure.item_creator().has("romashka")) << "names dropped from the list keep their prototypes";
    std::size_t apple_trees = 0;
    for (const auto& [name, prototype] : adventure.item_creator().prototypes())
        apple_trees += name == "apple_tree";
    EXPECT_EQ(apple_trees, 1u);
    const auto made = adventure.item_creator().create("apple_tree");
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->type(), "vegetation");
}

} // namespace
