// The tutorial's farm hints: "water" follows the pointer over the tutorial plant with the pour cursor and closes
// when the plant is watered; "flower" closes when a press gathers from it. Elsewhere nothing happens.
#include <gtest/gtest.h>

#include <memory>

#include <boost/make_shared.hpp>

#include "game/items/vegetation_testing.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/common/tutorial_screen_testing.h"
#include "game/session/game.h"
#include "game/vira/ridge.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::TutorialScreen;
using oxlin::brackenfold::Vegetation;
using oxlin::brackenfold::VegetationAccess;
using oxlin::math::Point2;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

class FarmHints : public Harness {
protected:
    void SetUp() override
    {
        Harness::SetUp();
        properties("", R"(<tutorial text_font="font"><water baloon_pos="600; 500"/><flower baloon_pos="600; 500"/>
            </tutorial>)");
        text("root/tutorial/@water", L"Water it");
        text("root/tutorial/@flower", L"Pick it");
        plant->set_ridge(&ridge);
        VegetationAccess::set_image_offset(*plant, oxlin::math::Vector2<int>(-5, -20));
        game.set_tutorial_vegetation(plant.get());
        oxlin::brackenfold::testing::set_tutorial_game(&game);
        push_test_screen();
    }
    void TearDown() override
    {
        tutorial.reset();
        oxlin::brackenfold::testing::set_tutorial_game(nullptr);
        game.set_tutorial_vegetation(nullptr);
        Harness::TearDown();
    }
    void show(const char* hint)
    {
        tutorial = std::make_shared<TutorialScreen>(nullptr, hint);
        system().push_overlay(tutorial);
        steps(10);
    }

    Game game;
    Ridge ridge{Point2<int>(200, 200), oxlin::math::Dimensions2<int>(60, 40), nullptr, ""};
    boost::shared_ptr<Vegetation> plant = boost::make_shared<Vegetation>();
    std::shared_ptr<TutorialScreen> tutorial;
};

TEST_F(FarmHints, WaterShowsThePourCursorAndClosesWhenWatered)
{
    show("water");
    // Away from the plant it answers no kind: the normal cursor, and a press does nothing.
    VegetationAccess::set_cursor_kind(*plant, 0);
    move(50, 50);
    EXPECT_EQ(app.cursor_manager().kind(), 1);
    click(50, 50);
    steps(2);
    EXPECT_EQ(VegetationAccess::clicks(*plant), 0);
    EXPECT_EQ(system().top(), tutorial);

    VegetationAccess::set_cursor_kind(*plant, 5);
    VegetationAccess::set_waters(*plant, true);
    move(200, 200);
    EXPECT_EQ(app.cursor_manager().kind(), 5);
    click(200, 200);
    steps(2);
    EXPECT_EQ(VegetationAccess::clicks(*plant), 1);
    EXPECT_EQ(system().top(), test_screen) << "the hint closed";
    EXPECT_EQ(game.tutorial_vegetation(), nullptr);
}

TEST_F(FarmHints, FlowerClosesWhenAPressGathers)
{
    show("flower");
    click(50, 50);
    steps(2);
    EXPECT_EQ(system().top(), tutorial) << "nothing gathered";
    EXPECT_EQ(VegetationAccess::gathered_origin(*plant), Point2<int>(195, 180)) << "ridge position + image offset";

    VegetationAccess::set_gathers(*plant, true);
    click(200, 190);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_EQ(game.tutorial_vegetation(), nullptr);
}

TEST_F(FarmHints, APlantOffItsRidgeIsLeftAlone)
{
    plant->set_ridge(nullptr);
    VegetationAccess::set_gathers(*plant, true);
    show("flower");
    click(200, 190);
    steps(2);
    EXPECT_EQ(system().top(), tutorial);
    EXPECT_EQ(game.tutorial_vegetation(), plant.get());
}

} // namespace
