// The tutorial's farm hints on a real plant of a real farm: "water" follows the pointer over the tutorial plant
// with the pour cursor and closes when a press waters it; "flower" closes when a press gathers from it; a plant
// off its ridge is left alone. The plant becomes the game's tutorial plant the way the farm makes it one: by
// getting hungry, or by a product growing into view.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "game/services/game_documents_testing.h"
#include "game/items/items_testing.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/water_testing.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/common/tutorial_screen_testing.h"
#include "game/services/common_param_testing.h"
#include "game/session/game.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "platform/win32/crt.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::TutorialScreen;
using oxlin::brackenfold::Vegetation;
using oxlin::math::Point2;
using oxlin::math::Vector2;
using Harness = oxlin::brackenfold::testing::ScreenHarness;
namespace hooks = oxlin::brackenfold::testing;

// location_1 with one ridge centred on (300, 300), a box for products and a barrel for water; "bare" has no
// product nodes (only hunger), "daisy_bush" one node 10, 10 from its draw origin, which lies at the ridge's
// centre + (-20, -40); a daisy is picked within 12 of its node.
const char* const ridges = R"(<locations><location_1><vira><ridges><at_start ridges_count="1">
  <ridge_1 position="275; 275" dimensions="50; 50"/></at_start></ridges></vira></location_1></locations>)";
const char* const location = R"(<vira time="30">
  <dynamic_obstacle name="barrel_1" position="600 400" dimensions="40 40"/>
  <dynamic_obstacle name="box_1" position="500 500" dimensions="40 40"/>
  <water_storage><slot object="barrel_1" position="600 380" progress_height="40" capacity="10" price="100"/></water_storage>
  <product_storage><slot object="box_1" position="500 480" progress_height="30" capacity="5" price="50"/></product_storage>
</vira>)";
const char* const vegetations = R"(<root><vegetations vegetations="bare; daisy_bush">
  <bare image_offset="-20; -40" hunger_min="25" hunger_max="70"/>
  <daisy_bush image_offset="-20; -40">
    <nodes nodes_count="1"><node_1 offset="10; 10"/></nodes>
    <products available_products="1"><product_1 product="daisy"/></products>
  </daisy_bush>
</vegetations></root>)";
const char* const products =
    R"(<root><products><daisy price="2" exp="3"><daisy radius="12"/></daisy></products></root>)";

class FarmHints : public Harness {
protected:
    void SetUp() override
    {
        Harness::SetUp();
        reset_game_caches();
        properties(ridges, R"(<tutorial text_font="font"><water baloon_pos="600; 500"/><flower baloon_pos="600; 500"/>
            </tutorial>)");
        text("root/tutorial/@water", L"Water it");
        text("root/tutorial/@flower", L"Pick it");
        dir.write("xml/locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/></items>)");
        dir.write("xml/locations/location_1.xml", location);
        dir.write("xml/vegetation_table.xml", vegetations);
        dir.write("xml/product_table.xml", products);
        for (const char* kind : {"bare", "daisy_bush"})
            skin().add_image(std::string("root/vegetations/") + kind, hooks::flat_image(40, 40, 0xFF00A000u));
        skin().add_image("root/products/daisy", hooks::flat_image(10, 10, 0xFFFFFF00u));
        skin().add_image("root/waterpot", hooks::flat_image(16, 16, 0xFF0000FFu));
        for (const char* part : {"/barrel", "/water", "/mask"})
            skin().add_image(std::string("root/water_storage/barrel_1") + part, hooks::flat_image(40, 60, 0xFF2040C0u));
        for (const char* part : {"/storage", "/content", "/mask"})
            skin().add_image(std::string("root/product_storage/box_1") + part, hooks::flat_image(30, 40, 0xFF805020u));

        launch();
        auto* selecter = oxlin::kite::property_manager_selecter();
        ASSERT_NE(selecter, nullptr);
        selecter->register_property_manager("vegetation", (dir.path() / "xml/vegetation_table.xml").string());
        selecter->register_property_manager("product", (dir.path() / "xml/product_table.xml").string());
        srand(1);
        game = std::make_unique<Game>();
        game->set_location("location_1");
        farm = game->current_vira();
        ASSERT_EQ(farm->installed_ridges().size(), 1u);
        bed = farm->installed_ridges().front();
        ASSERT_GT(farm->product_capacity(), 0);
        hooks::set_tutorial_game(game.get());
        push_test_screen();
    }
    void TearDown() override
    {
        tutorial.reset();
        hooks::set_tutorial_game(nullptr);
        plant.reset();
        bed.reset();
        farm.reset();
        game.reset();
        Harness::TearDown();
        reset_game_caches();
    }
    static void reset_game_caches()
    {
        hooks::reset_game_documents();
        hooks::reset_common_param();
        hooks::reset_water_price();
        hooks::reset_item_caches();
    }

    // A plant of the kind in the farm's stock, standing on the ridge.
    void plant_on_the_ridge(const std::string& kind)
    {
        plant = boost::make_shared<Vegetation>();
        plant->set_kind(kind);
        game->add_item(plant);
        bed->set_vegetation(plant);
        plant->set_ridge(bed.get());
    }
    // Steps of the plant until it is hungry (bounded): the farm then makes it the tutorial plant.
    void make_hungry()
    {
        for (int i = 0; i < 200 && !plant->is_hungry(); ++i)
            plant->update(0.5f);
        ASSERT_TRUE(plant->is_hungry());
        ASSERT_EQ(game->tutorial_vegetation(), plant.get());
    }
    // One product out on the only node and grown into view: the farm then makes the plant the tutorial plant.
    Point2<int> grow_a_flower()
    {
        plant->grow_now();
        plant->products().update(0.2f);
        EXPECT_TRUE(plant->has_products());
        EXPECT_EQ(game->tutorial_vegetation(), plant.get());
        const auto& offset = plant->products().nodes().front()->offset;
        return bed->position() + Vector2<int>(-20 + offset.x, -40 + offset.y);
    }
    void add_water(int n)
    {
        for (int i = 0; i < n; ++i)
            game->add_item(boost::make_shared<oxlin::brackenfold::Water>());
    }
    std::int32_t water_in_stock()
    {
        const oxlin::brackenfold::Water water;
        return game->inventory_manager(&water)->count(&water);
    }
    std::int32_t products_in_stock()
    {
        auto* group = farm->inventory_manager().find_group("product");
        return group ? group->count_all() : 0;
    }
    // The hint made and pushed as the tutorial queue does.
    void show(const char* hint)
    {
        tutorial = std::make_shared<TutorialScreen>(nullptr, hint);
        system().push_overlay(tutorial);
        steps(10);
    }
    int cursor() { return app.cursor_manager().kind(); }

    std::unique_ptr<Game> game;
    boost::shared_ptr<oxlin::brackenfold::Vira> farm;
    boost::shared_ptr<Ridge> bed;
    boost::shared_ptr<Vegetation> plant;
    std::shared_ptr<TutorialScreen> tutorial;
};

TEST_F(FarmHints, WaterShowsThePourCursorOverThePlantAndClosesWhenItIsWatered)
{
    plant_on_the_ridge("bare");
    make_hungry();
    add_water(2);
    show("water");
    const Point2<int> centre = bed->position();

    // Away from the plant: the normal cursor, and a press pours nothing.
    move(50, 50);
    EXPECT_EQ(cursor(), 1);
    click(50, 50);
    steps(2);
    EXPECT_TRUE(plant->is_hungry());
    EXPECT_EQ(water_in_stock(), 2);
    EXPECT_EQ(system().top(), tutorial);

    move(centre.x + 10, centre.y);
    EXPECT_EQ(cursor(), 5) << "the pour cursor";
    click(centre.x + 10, centre.y);
    steps(2);
    EXPECT_FALSE(plant->is_hungry());
    EXPECT_EQ(water_in_stock(), 1) << "one water used";
    EXPECT_EQ(system().top(), test_screen) << "the hint closed";
    EXPECT_EQ(game->tutorial_vegetation(), nullptr);
}

TEST_F(FarmHints, FlowerClosesWhenAPressGathersFromThePlant)
{
    plant_on_the_ridge("daisy_bush");
    const Point2<int> flower = grow_a_flower();
    show("flower");

    click(50, 50);
    steps(2);
    EXPECT_EQ(system().top(), tutorial) << "nothing gathered";
    EXPECT_TRUE(plant->has_products());

    move(flower.x, flower.y);
    EXPECT_EQ(cursor(), 2) << "the gathering cursor";
    click(flower.x, flower.y);
    steps(2);
    EXPECT_FALSE(plant->has_products());
    EXPECT_EQ(products_in_stock(), 1);
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_EQ(game->tutorial_vegetation(), nullptr);
}

TEST_F(FarmHints, APlantOffItsRidgeIsLeftAlone)
{
    plant_on_the_ridge("daisy_bush");
    const Point2<int> flower = grow_a_flower();
    bed->clear_vegetation();
    ASSERT_EQ(plant->ridge(), nullptr);
    EXPECT_EQ(game->tutorial_vegetation(), nullptr) << "a plant taken away is forgotten by the game";
    // Named again all the same, the hints' own check still leaves a plant on no ridge alone.
    game->set_tutorial_vegetation(plant.get());
    show("flower");

    const int before = cursor();
    move(flower.x, flower.y);
    EXPECT_EQ(cursor(), before);
    click(flower.x, flower.y);
    steps(2);
    EXPECT_TRUE(plant->has_products());
    EXPECT_EQ(system().top(), tutorial);
    EXPECT_EQ(game->tutorial_vegetation(), plant.get());
}

} // namespace
