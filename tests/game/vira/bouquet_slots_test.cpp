/*
 * Checks how a farm fills its bouquet slots from the recipes in the common properties. Each test
 * writes the recipes first and then makes the farm, which reads them and fills at most four slots
 * in order. A cursor remembers the next recipe, and when it passes the end it goes back to half
 * the recipe count. The slots are compared by recipe number, so most checks are short lists of
 * numbers. Orders, resets and edits to the properties all work on these same slots and cursor.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/items/product.h"
#include "game/session/game.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/bouquet_data_testing.h"
#include "game/towns/skills_testing.h"
#include "game/vira/bouquet_recipe.h"
#include "game/vira/vira.h"
#include "game/vira/vira_testing.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/kite_property_manager.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::ProductBouquetItem;
using oxlin::brackenfold::Vira;

// Recipe i asks for three "r<i>"; "r<i>" sells for i.
class BouquetSlots : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        // The bouquet layout outlives a single test, so it is reset before and after each one.
        oxlin::brackenfold::testing::reset_bouquet_layout();
        write_location_1();
        std::string products;
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "r" + std::to_string(i);
            products += "<" + name + " price=\"" + std::to_string(i) + "\"/>";
            // Each product gets a picture in the skin under its own name, next to its price in the
            // product table.
            oxlin::kite::testing_tables(oxlin::kite::get_skin())
                .add_image("root/products/" + name, flat_png(name, 10, 10, 0xFFFF0000));
        }
        write_table("product", "<products>" + products + "</products>");
    }
    void TearDown() override
    {
        oxlin::brackenfold::testing::reset_bouquet_layout();
        GameData::TearDown();
    }

    // The common properties with the recipes of location_1.
    void write_recipes(const std::vector<std::string>& recipes, const std::string& common = "")
    {
        std::string set = "<bouquet_set bouquet_count=\"" + std::to_string(recipes.size()) + "\">";
        for (std::size_t i = 0; i < recipes.size(); ++i) {
            char digits[8];
            // The nodes are numbered from 1 with five digits, so recipe index 1 is
            // "bouquet.00002". The test of edits at run time looks nodes up by these names.
            std::snprintf(digits, sizeof(digits), "%05d", static_cast<int>(i + 1));
            set += std::string("<bouquet.") + digits + " bouquet=\"" + recipes[i] + "\"/>";
        }
        write_properties("<locations><location_1>" + set + "</bouquet_set></location_1></locations>" + common, "");
    }
    static std::vector<std::string> same(int from, int to)
    {
        std::vector<std::string> recipes;
        // One separator is followed by a space and the other is not, so names must be read the
        // same either way.
        for (int i = from; i <= to; ++i)
            recipes.push_back("r" + std::to_string(i) + "; r" + std::to_string(i) + ";r" + std::to_string(i));
        return recipes;
    }
    // The recipe numbers of the slots: "r3" gives 3, an empty slot 0.
    static std::vector<int> recipes_of(Vira& farm)
    {
        std::vector<int> out;
        for (int i = 0; i < farm.bouquet_count(); ++i) {
            const auto& order = farm.bouquet(i);
            // Adding 1 to the name skips the "r" and leaves the digits. An empty slot is checked
            // first because it has no item 0 to ask.
            out.push_back(order.item_count() == 0
                              ? 0
                              : std::atoi(dynamic_cast<const ProductBouquetItem&>(*order.item(0)).product_name() + 1));
        }
        return out;
    }
    oxlin::kite::KitePropertyManager& common()
    {
        return *oxlin::kite::properties_of_manager(oxlin::kite::common_property_manager_id);
    }

    Game game;
};

TEST_F(BouquetSlots, SlotsComeFromTheRecipesAndRefillsCycleTheSecondHalf)
{
    // With five recipes the slots take 1 to 4 and leave the cursor at 4. The first refill gives 5,
    // then the cursor wraps to 5 / 2 = 2, the third recipe, and 3, 4, 5 repeat. With six it wraps
    // to 6 / 2 = 3, so 4, 5, 6 repeat.
    const struct {
        const char* what;
        int recipes;
        std::vector<int> slots;
        std::vector<int> refills; // slot 0 filled again and again
    } cases[] = {
        {"no recipes", 0, {}, {}},
        {"five", 5, {1, 2, 3, 4}, {5, 3, 4, 5, 3}},
        {"six", 6, {1, 2, 3, 4}, {5, 6, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_recipes(same(1, c.recipes));
        Vira farm(&game, "location_1");
        EXPECT_EQ(farm.recipe_count(), c.recipes);
        EXPECT_EQ(recipes_of(farm), c.slots);
        std::vector<int> refills;
        for (std::size_t i = 0; i < c.refills.size(); ++i) {
            farm.fill_bouquet_slot(0);
            refills.push_back(recipes_of(farm)[0]);
        }
        EXPECT_EQ(refills, c.refills);
    }
}

TEST_F(BouquetSlots, ARecipeOfOtherThanThreeNamesSkipsItsTurn)
{
    // The second recipe has two names and the third has four. Their slots stay empty, yet the
    // cursor moves on, so r4 lands in the fourth slot. The recipe itself keeps its names as
    // written.
    write_recipes({"r1; r1; r1", "r2; r2", "r3;r3;r3;r3", "r4;r4;r4"});
    Vira farm(&game, "location_1");
    EXPECT_EQ(recipes_of(farm), (std::vector<int>{1, 0, 0, 4}));
    EXPECT_EQ(farm.recipe(1).products, (std::vector<std::string>{"r2", "r2"}));
    EXPECT_EQ(farm.recipe_cursor(), 4);
    EXPECT_THROW(farm.bouquet(4), std::out_of_range);
    EXPECT_THROW(farm.fill_bouquet_slot(7), std::out_of_range);
}

TEST_F(BouquetSlots, ASubmittedOrderIsPaidWithTheSellingSkillAndRefilled)
{
    // r2 + r3 + r3 = 8, x 1.3 = 10.4: the order costs 10.
    write_recipes({"r2; r3; r3", "r1;r1;r1"});
    Vira farm(&game, "location_1");
    ASSERT_EQ(farm.bouquet_count(), 2);
    EXPECT_EQ(farm.bouquet(0).price(), 10);
    // The factor is set after the price was checked: it acts on the payment at submission, not on
    // the order's stored price.
    oxlin::brackenfold::testing::set_factor(game.skills(), "sell_goods", 1.25f);
    oxlin::kite::testing::record_played_sounds(true);
    game.set_money(0);
    farm.submit_bouquet(&farm.bouquet(0));
    EXPECT_EQ(game.money(), 13) << "12.5 + 0.5";
    EXPECT_EQ(oxlin::kite::testing::played_sounds(), std::vector<std::string>{"data/sounds/bouquet_submited"});
    EXPECT_EQ(recipes_of(farm), (std::vector<int>{1, 1})) << "the cursor wrapped to 2 / 2 = 1";

    // An order that is not one of the farm's slots earns nothing.
    Vira::BouquetData stranger;
    farm.submit_bouquet(&stranger);
    EXPECT_EQ(game.money(), 13);
}

TEST_F(BouquetSlots, AResetEmptiesThePlacedFlowersAndRefillsFromTheFirstRecipe)
{
    write_recipes(same(1, 5));
    Vira farm(&game, "location_1");
    // Slot 0 now holds recipe 5 and the cursor has moved on, so the reset has something to undo in
    // both.
    farm.fill_bouquet_slot(0);
    auto flower = farm.bouquet(1).item(0);
    farm.bouquet(1).set_placed(0, flower);
    farm.reset_bouquets();
    EXPECT_EQ(recipes_of(farm), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(farm.bouquet(1).placed_item(0), nullptr);
    EXPECT_EQ(farm.recipe_cursor(), 4);
}

TEST_F(BouquetSlots, RecipesEditedAtRunTimeAndALoadedFarm)
{
    // Two slots for three recipes: an empty recipe counts as a recipe but adds no slot.
    write_recipes({"r1;r1;r1", "", "r3;r3;r3"});
    Vira farm(&game, "location_1");
    // The second slot takes the recipe at the cursor, the empty second one: it stays empty.
    ASSERT_EQ(recipes_of(farm), (std::vector<int>{1, 0}));
    auto* second = common().find_node("root/locations/location_1/bouquet_set/bouquet.00002");
    ASSERT_NE(second, nullptr);
    second->property("bouquet")->set_value("r2; r2; r2");
    EXPECT_EQ(farm.recipe(1).products, (std::vector<std::string>{"r2", "r2", "r2"}));
    EXPECT_EQ(recipes_of(farm), (std::vector<int>{1, 0, 3})) << "a slot is added, nothing refilled";
    auto* first = common().find_node("root/locations/location_1/bouquet_set/bouquet.00001");
    // The cursor stands at 3, past the last recipe, and wraps to 3 / 2 = 1. The new slot therefore
    // takes the second recipe, r2, and not the r4 just written. Slot 0 also keeps its old r1
    // order.
    first->property("bouquet")->set_value("r4; r4; r4");
    EXPECT_EQ(recipes_of(farm), (std::vector<int>{1, 0, 3, 2}));
    first->property("bouquet")->set_value("r5; r5; r5");
    EXPECT_EQ(farm.bouquet_count(), 4) << "never more than four";

    // A farm read from a saved game binds the set again and gains no slot.
    Vira loaded(&game);
    // The recipes lie under the location's name, so the name has to be set before the set is
    // bound.
    oxlin::brackenfold::testing::set_name(loaded, "location_1");
    loaded.init_bouquet_set(true);
    EXPECT_EQ(loaded.recipe_count(), 3);
    EXPECT_EQ(loaded.bouquet_count(), 0);
}

} // namespace
