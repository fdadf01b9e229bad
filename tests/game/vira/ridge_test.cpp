/*
 * Covers a ridge, the bed a plant grows in, and the three things that must agree about where it
 * lies: the ridge itself, which keeps its centre, its obstacle, which keeps the top left corner,
 * and the way map, which counts marks on its nodes. bind_properties connects the ridge to a farm
 * and to a holder that reads the layout from the properties. Later changes made through the holder
 * flow back to the ridge and its obstacle, and to the grid too once the ridge is installed. The
 * last tests fix the saved record byte by byte and check loading, binding again and cut input.
 */
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "game/vira/vira_testing.h"
#include "tests/game/vira/field_support.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using namespace field_test;
using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::RidgeRectangleHolder;
using oxlin::brackenfold::Vira;
using oxlin::brackenfold::WayMap;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// The first ridge has even sizes and a picture, and the second an odd width and no picture.
// ridge_7 and ridge_9, used further down, are left out on purpose so that they have no layout
// here.
const char* const common_xml = R"(<root><locations><location_1><vira><ridges><at_start>
  <ridge_1 position="100; 200" dimensions="60; 40" image="bed" image_offset="-5; -6"/>
  <ridge_2 position="0; 300" dimensions="51; 50"/>
</at_start></ridges></vira></location_1></locations></root>)";

const std::string ridges_path = "root/locations/location_1/vira/ridges/at_start/";

class Ridges : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        // The reset comes before the bed picture is filed, because it would drop it otherwise. The
        // grid has to be set up before a test marks it or compares it.
        oxlin::kite::testing::reset_skins();
        register_files(common_xml, "");
        bed = add_obstacle_image("bed", 4, 4, argb(255, 120, 80, 40));
        oxlin::brackenfold::testing::set_name(vira, "location_1");
        vira.way_map().init(800, 600, 25, 15);
    }
    void TearDown() override
    {
        // The current location and the two screen flags are static, so a value left behind would
        // change is_editable in later tests.
        RidgeRectangleHolder::set_current_location("");
        RidgeRectangleHolder::set_game_screen_active(false);
        RidgeRectangleHolder::set_shop_screen_active(false);
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }

    // A ridge as the farm makes one at set-up.
    static boost::shared_ptr<Ridge> make_ridge(const std::string& name)
    {
        boost::shared_ptr<Obstacle> picture(
            new Obstacle(Point2<int>(0, 0), Dimensions2<int>(50, 50), "", Point2<int>(0, 0)));
        // The depth is the top edge plus this offset, so a bed ends up far below obstacles at
        // ordinary positions.
        picture->set_draw_priority_offset(-10000);
        return boost::shared_ptr<Ridge>(
            new Ridge(Point2<int>(0, 0), Dimensions2<int>(50, 50), picture, ridges_path + name));
    }

    // Installs as the farm does: marks the picture's rectangle, then the flag.
    void install(Ridge& ridge)
    {
        // The mark and the flag belong together. An installed ridge takes its old rectangle off
        // the grid when its layout changes, so the flag without the mark would leave the counters
        // wrong.
        vira.way_map().occupy(ridge.obstacle()->position(), ridge.obstacle()->dimensions());
        ridge.set_installed(true);
    }

    // Compares every counter of the farm's grid with a new grid that holds this one rectangle.
    // Comparing counts and not just free or blocked also catches a rectangle marked twice, 2
    // against 1, and an old mark left behind.
    void expect_grid_marked_as(const Point2<int>& position, const Dimensions2<int>& size)
    {
        WayMap fresh;
        fresh.init(800, 600, 25, 15);
        fresh.occupy(position, size);
        for (int x = 0; x < fresh.size_x(); ++x)
            for (int y = 0; y < fresh.size_y(); ++y)
                ASSERT_EQ(vira.way_map().counter(x, y), fresh.counter(x, y)) << x << "," << y;
    }

    Vira vira{nullptr};
    std::shared_ptr<Kite::MemoryImage> bed;
};

TEST_F(Ridges, BindingTakesTheLayoutFromTheProperties)
{
    auto ridge = make_ridge("ridge_1");
    ridge->bind_properties(&vira);
    EXPECT_EQ(ridge->vira(), &vira);
    // The ridge's position is the centre of its rectangle: 100 + 60 / 2 = 130 and 200 + 40 / 2 =
    // 220. The obstacle checked below keeps the corner (100, 200).
    EXPECT_EQ(ridge->position(), Point2<int>(130, 220));
    EXPECT_EQ(ridge->dimensions(), Dimensions2<int>(60, 40));
    EXPECT_EQ(ridge->obstacle()->position(), Point2<int>(100, 200));
    EXPECT_EQ(ridge->obstacle()->dimensions(), Dimensions2<int>(60, 40));
    EXPECT_EQ(ridge->obstacle()->name(), "bed");
    EXPECT_EQ(ridge->obstacle()->image(), bed);
    EXPECT_EQ(ridge->obstacle()->image_offset(), Point2<int>(-5, -6));
    EXPECT_EQ(ridge->obstacle()->depth(), 200 - 10000);
    ASSERT_NE(ridge->holder(), nullptr);
    EXPECT_EQ(ridge->holder()->location(), "location_1");

    // Odd sizes halve downwards.
    auto odd = make_ridge("ridge_2");
    odd->bind_properties(&vira);
    // The width of 51 halves to 25, so the centre is (0 + 25, 300 + 25).
    EXPECT_EQ(odd->position(), Point2<int>(25, 325));

    // A ridge without properties keeps the corner it was made with, and the properties are made.
    auto fresh = make_ridge("ridge_9");
    fresh->bind_properties(&vira);
    EXPECT_EQ(fresh->obstacle()->position(), Point2<int>(0, 0));
    EXPECT_EQ(fresh->position(), Point2<int>(25, 25));
    EXPECT_EQ(fresh->holder()->position(), Point2<int>(0, 0));
}

TEST_F(Ridges, InstalledRidgeReMarksTheGridWhenItsLayoutChanges)
{
    auto ridge = make_ridge("ridge_1");
    ridge->bind_properties(&vira);
    install(*ridge);

    ridge->holder()->set_dimensions(Dimensions2<int>(80, 40));
    // The corner stays put while the width grows from 60 to 80, so only the centre moves, to 100 +
    // 40 = 140. The grid must then hold the new rectangle and nothing of the old one.
    EXPECT_EQ(ridge->position(), Point2<int>(140, 220));
    EXPECT_EQ(ridge->obstacle()->position(), Point2<int>(100, 200));
    EXPECT_EQ(ridge->obstacle()->dimensions(), Dimensions2<int>(80, 40));
    expect_grid_marked_as(Point2<int>(100, 200), Dimensions2<int>(80, 40));

    ridge->holder()->set_position(Point2<int>(300, 90));
    // The centre follows the new corner using the size set before: 300 + 40 = 340 and 90 + 20 =
    // 110.
    EXPECT_EQ(ridge->position(), Point2<int>(340, 110));
    expect_grid_marked_as(Point2<int>(300, 90), Dimensions2<int>(80, 40));

    // Rebinding (as after a property reload) leaves one mark.
    ridge->bind_properties(&vira);
    expect_grid_marked_as(Point2<int>(300, 90), Dimensions2<int>(80, 40));
}

TEST_F(Ridges, RidgeNotInstalledMovesWithoutTouchingTheGrid)
{
    auto ridge = make_ridge("ridge_1");
    ridge->bind_properties(&vira);
    ridge->holder()->set_position(Point2<int>(400, 400));
    ridge->holder()->set_dimensions(Dimensions2<int>(75, 45));
    EXPECT_EQ(ridge->obstacle()->position(), Point2<int>(400, 400));
    // Both sizes are odd and halve downwards: 400 + 37 = 437 and 400 + 22 = 422.
    EXPECT_EQ(ridge->position(), Point2<int>(437, 422));
    // An empty rectangle far off the field marks nothing, so this compares the farm's grid with a
    // blank one.
    expect_grid_marked_as(Point2<int>(-1000, -1000), Dimensions2<int>(0, 0));
}

TEST_F(Ridges, ClearingAnEmptyRidgeDoesNothing)
{
    auto ridge = make_ridge("ridge_1");
    // The first call is made before binding, when the ridge has no farm or holder yet, and the
    // second after it. Neither may move the ridge or fail.
    ridge->clear_vegetation();
    EXPECT_FALSE(ridge->vegetation());
    ridge->bind_properties(&vira);
    ridge->clear_vegetation();
    EXPECT_FALSE(ridge->vegetation());
    EXPECT_EQ(ridge->position(), Point2<int>(130, 220));
}

TEST_F(Ridges, EditableOnlyOnTheFarmBeingPlayedWhileItsScreensAreUp)
{
    RidgeRectangleHolder holder(ridges_path + "ridge_1", Point2<int>(0, 0), Dimensions2<int>(50, 50), "location_1");
    for (const bool same : {false, true})
        for (const bool game : {false, true})
            for (const bool shop : {false, true}) {
                RidgeRectangleHolder::set_current_location(same ? "location_1" : "location_2");
                RidgeRectangleHolder::set_game_screen_active(game);
                RidgeRectangleHolder::set_shop_screen_active(shop);
                // All eight combinations are tried. Three allow editing: the matching location
                // with the game screen, with the shop screen, or with both.
                EXPECT_EQ(holder.is_editable(), same && (game || shop)) << same << game << shop;
            }
    // The extra false argument makes the holder use the language properties. The shorter
    // constructor above uses the common ones.
    RidgeRectangleHolder lang(ridges_path + "ridge_1", Point2<int>(0, 0), Dimensions2<int>(50, 50), false,
                              "location_1");
    EXPECT_EQ(lang.manager_id(), oxlin::kite::lang_property_manager_id);
    EXPECT_EQ(holder.manager_id(), oxlin::kite::common_property_manager_id);
}

// The stream's null object record: marker, key 0, reserved word.
std::string null_record() { return i32s({0xFFFFFF01, 0, 0}); }

TEST_F(Ridges, RecordIsGolden)
{
    auto ridge = make_ridge("ridge_1");
    ridge->bind_properties(&vira);
    install(*ridge);
    Output out;
    ridge->save(out.stream);
    ASSERT_TRUE(out.stream.good());
    // The order is a zero, the centre, the size, one byte for the installed flag and the counted
    // path. Two null object records follow, as this ridge has no plant, and then comes the
    // obstacle's own record, which holds the corner where the ridge holds the centre.
    const std::string golden = i32s({0, 130, 220, 60, 40}) + std::string(1, '\1') + counted(ridges_path + "ridge_1") +
                               null_record() + null_record() + i32s({0, 100, 200, 60, 40, -10000}) + counted("bed") +
                               i32s({-5, -6});
    EXPECT_EQ(out.bytes(), golden);

    Input in(golden);
    Ridge loaded;
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(in.stream.tell(), static_cast<std::int64_t>(golden.size()));
    EXPECT_EQ(loaded.position(), Point2<int>(130, 220));
    EXPECT_EQ(loaded.dimensions(), Dimensions2<int>(60, 40));
    EXPECT_TRUE(loaded.installed());
    EXPECT_EQ(loaded.path(), ridges_path + "ridge_1");
    EXPECT_FALSE(loaded.vegetation());
    EXPECT_TRUE(loaded.obstacle()->equals(*ridge->obstacle()));
    EXPECT_EQ(loaded.obstacle()->image(), bed);
    // The holder is not part of the record. A loaded ridge has none until bind_properties is
    // called.
    EXPECT_EQ(loaded.holder(), nullptr);
}

TEST_F(Ridges, LoadedRidgeWithoutPropertiesBindsToItsSavedRectangle)
{
    boost::shared_ptr<Obstacle> picture(
        new Obstacle(Point2<int>(100, 200), Dimensions2<int>(60, 40), "bed", Point2<int>(0, 0)));
    // This path is not in the properties, so binding has to fall back on the saved rectangle, and
    // on its corner. Taking the centre as the corner would push the ridge by half its size on each
    // load, first to (160, 240).
    Ridge saved(Point2<int>(130, 220), Dimensions2<int>(60, 40), picture, ridges_path + "ridge_7");
    Output out;
    saved.save(out.stream);

    Input in(out.bytes());
    Ridge loaded;
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    loaded.bind_properties(&vira);
    EXPECT_EQ(loaded.position(), Point2<int>(130, 220));
    EXPECT_EQ(loaded.obstacle()->position(), Point2<int>(100, 200));
    EXPECT_EQ(loaded.holder()->position(), Point2<int>(100, 200));
    // Again after a second load and bind: no drift.
    Output again;
    loaded.save(again.stream);
    Input in2(again.bytes());
    Ridge reloaded;
    reloaded.load(in2.stream);
    reloaded.bind_properties(&vira);
    EXPECT_EQ(reloaded.position(), Point2<int>(130, 220));
}

TEST_F(Ridges, CutRecordFailsTheStream)
{
    auto ridge = make_ridge("ridge_1");
    Output out;
    ridge->save(out.stream);
    const std::string bytes = out.bytes();
    // The cuts fall inside the first number, right after the installed flag at 20 + 1 bytes,
    // inside the obstacle's record and inside the last number. With an empty name the obstacle's
    // record takes 36 bytes, so dropping 30 leaves 6, which ends in the middle of its x.
    for (const std::size_t keep : {std::size_t{3}, std::size_t{21}, bytes.size() - 30, bytes.size() - 1}) {
        Input in(bytes.substr(0, keep));
        Ridge loaded;
        loaded.load(in.stream);
        EXPECT_TRUE(in.stream.failed()) << keep;
    }
}

} // namespace
