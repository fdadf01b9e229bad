/*
 * Drives the shop screen's editing mode through raw key and mouse input and checks three results:
 * the farm's objects, its way map and the location's document on disk. Each test starts from a
 * small location written for it, with the shop screen pushed above a town screen and cheats on.
 * Ctrl+E enters the mode, which starts with obstacles as the target; O switches the target to the
 * storages. Edits reach the file at once, so document() can read them back right after the input.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "game/screens/farm/item_stat_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/vira/obstacle.h"
#include "game/vira/storages.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::ShopScreenVira;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// The Win32 virtual-key code of Ctrl. The tests pass other keys as such codes too: 69 is E, 87 W,
// 79 O, 45 Insert and 46 Delete.
const int vk_ctrl = 17;

// The shop screen over a farm with one plain obstacle at (100, 100) of 50 x 40, the shown barrel_1 obstacle, and
// a comment before the first barrel slot; the location's document is the fixture's copy.
class ShopEditing : public shop_test::Shop {
protected:
    // The farm exists only after the base set-up. The dynamic obstacle has to be shown here,
    // because the tests press on it and count on it being in the farm's list. The shop screen goes
    // on top of the town, so it is the one that gets the input.
    void SetUp() override
    {
        Shop::SetUp();
        add_well_images();
        set_cheats(true);
        town = std::make_shared<shop_test::ShopScreen>();
        system.push(town);
        system.calculate();
        farm().show_obstacle("box_1");
        shop_screen = std::make_shared<ShopScreenVira>(session.get(), [] {});
        // Laid out by the skin in the game; here it covers the window.
        shop_screen->control().set_dimensions(Dimensions2<int>(800, 600));
        system.push(shop_screen);
        system.calculate();
    }
    // Both screens are released before the base takes down the session they use. The cheats
    // setting is shared by the whole process, so it is switched off here to keep it out of later
    // tests.
    void TearDown() override
    {
        shop_screen.reset();
        town.reset();
        set_cheats(false);
        // The system fonts the overlay made belong to this test's application.
        oxlin::kite::SysFontCache::instance().clear();
        Shop::TearDown();
    }
    // The positions come in two spellings, "100; 100" and "500 500"; the editing mode writes the
    // first. The word "spare" matters: being more than white space, it stays in the parsed
    // document as a text node in front of the slot.
    void before_game() override
    {
        write_document("locations/location_1.xml", R"(<vira time="30">
  <obstacle position="100; 100" dimensions="50; 40"/>
  <dynamic_obstacle name="box_1" position="500 500" dimensions="40 40"/>
  <water_storage>
    <!-- the first barrel stands by the well -->spare
    <slot object="barrel_1" position="600 380" progress_height="40" capacity="10" price="100"/>
  </water_storage>
  <product_storage>
    <slot object="box_1" position="500 480" progress_height="30" capacity="2" price="50"/>
  </product_storage>
</vira>)");
        oxlin::brackenfold::testing::reset_game_documents();
    }
    // The value is written first and the setting registered again after it, so that the setting
    // picks up the new value even in the middle of a test.
    static void set_cheats(bool on)
    {
        oxlin::kite::app_config().set_bool("debug/@cheats_enabled", on);
        oxlin::kite::settings::cheats_enabled.register_default();
    }
    void key(int vk)
    {
        manager.mInputProcessor->KeyDown(vk);
        manager.mInputProcessor->KeyUp(vk);
    }
    // Ctrl stays down around the whole press of E, since E alone does not switch the mode.
    void ctrl_e()
    {
        manager.mInputProcessor->KeyDown(vk_ctrl);
        key(69);
        manager.mInputProcessor->KeyUp(vk_ctrl);
    }
    // Only the difference between the two points shifts or resizes the object; the starting point
    // decides what is grabbed. The way is covered in a single move.
    void drag(Point2<int> from, Point2<int> to)
    {
        move(from.x, from.y);
        manager.mInputProcessor->MouseDown(from.x, from.y, 1);
        move(to.x, to.y);
        manager.mInputProcessor->MouseUp(to.x, to.y, 1);
    }
    // The location's document as the editing mode left it on disk, read afresh.
    pugi::xml_document& document()
    {
        document_.reset();
        EXPECT_TRUE(document_.load_file((dir.path() / "xml/locations/location_1.xml").c_str()));
        return document_;
    }
    // The first obstacle without a name, or null when there is none, which is how the delete test
    // sees that it has gone. Inserted obstacles are unnamed too, but they join the end of the
    // list, after the fixture's own.
    Obstacle* plain_obstacle()
    {
        for (const auto& obstacle : farm().obstacles())
            if (farm().obstacle_name(obstacle.get()).empty())
                return obstacle.get();
        return nullptr;
    }

    std::shared_ptr<shop_test::ShopScreen> town;
    std::shared_ptr<ShopScreenVira> shop_screen;
    // Kept as a member because pugixml nodes are only handles into their document and would dangle
    // if it were a local of document().
    pugi::xml_document document_;
};

TEST_F(ShopEditing, CtrlESwitchesTheModeOnAndOff)
{
    key(69);
    EXPECT_FALSE(shop_screen->is_editing()) << "E alone";
    ctrl_e();
    EXPECT_TRUE(shop_screen->is_editing());
    EXPECT_TRUE(shop_screen->is_obstacle_mode());
    EXPECT_TRUE(shop_screen->is_way_map_shown());
    // The controls' visibility is checked after a draw, both on entering the mode and on leaving
    // it.
    draw_all();
    EXPECT_FALSE(shop_screen->shop_control()->is_visible()) << "the shop's controls make way for the farm";
    EXPECT_FALSE(shop_screen->start_day_button().is_visible());
    key(87);
    EXPECT_FALSE(shop_screen->is_way_map_shown());
    // Something has to be selected before the mode ends, or the check that leaving clears the
    // selection would prove nothing.
    press(110, 110);
    ASSERT_NE(shop_screen->selected_obstacle(), nullptr);
    ctrl_e();
    EXPECT_FALSE(shop_screen->is_editing());
    EXPECT_FALSE(shop_screen->is_obstacle_mode());
    EXPECT_EQ(shop_screen->selected_obstacle(), nullptr);
    draw_all();
    EXPECT_TRUE(shop_screen->shop_control()->is_visible());
    EXPECT_TRUE(shop_screen->shop_control()->stat_panel()->is_visible());
}

TEST_F(ShopEditing, InsertAddsAnObstacleToTheFarmAndTheDocument)
{
    const std::size_t before = farm().obstacles().size();
    key(45);
    EXPECT_EQ(farm().obstacles().size(), before) << "only in the editing mode";
    ctrl_e();
    // (80, 80) lies in the new obstacle, away from the ridges at (0, 0) and the plain obstacle.
    ASSERT_TRUE(farm().way_map().is_free(farm().way_map().node_at(80, 80)));
    key(45);
    ASSERT_EQ(farm().obstacles().size(), before + 1);
    EXPECT_EQ(farm().obstacles().back()->position(), Point2<int>(0, 0));
    EXPECT_EQ(farm().obstacles().back()->dimensions(), Dimensions2<int>(100, 100));
    EXPECT_FALSE(farm().way_map().is_free(farm().way_map().node_at(80, 80)));
    // The new element is expected at the end of the root, in the file as already saved.
    const pugi::xml_node added = document().child("vira").last_child();
    EXPECT_STREQ(added.name(), "obstacle");
    EXPECT_STREQ(added.attribute("position").value(), "0; 0");
    EXPECT_STREQ(added.attribute("dimensions").value(), "100; 100");
}

TEST_F(ShopEditing, DeleteRefusesANamedObstacleAndRemovesAPlainOne)
{
    ctrl_e();
    const std::size_t before = farm().obstacles().size();
    // Inside the dynamic obstacle, which covers 500 to 540 both ways.
    press(510, 510);
    ASSERT_NE(shop_screen->selected_obstacle(), nullptr);
    ASSERT_EQ(farm().obstacle_name(shop_screen->selected_obstacle().get()), "box_1");
    key(46);
    EXPECT_EQ(farm().obstacles().size(), before) << "quests show and hide the named ones";

    press(110, 110);
    ASSERT_EQ(shop_screen->selected_obstacle().get(), plain_obstacle());
    key(46);
    EXPECT_EQ(farm().obstacles().size(), before - 1);
    EXPECT_EQ(plain_obstacle(), nullptr);
    EXPECT_EQ(shop_screen->selected_obstacle(), nullptr);
    // (120, 120) lay inside the deleted obstacle, so its removal must also give the way map its
    // nodes back.
    EXPECT_TRUE(farm().way_map().is_free(farm().way_map().node_at(120, 120)));
    EXPECT_FALSE(document().child("vira").child("obstacle")) << "its element went too";
    EXPECT_TRUE(document().child("vira").child("dynamic_obstacle"));
}

TEST_F(ShopEditing, DraggingMovesOrResizesAnObstacleInTheDocument)
{
    ctrl_e();
    drag(Point2<int>(110, 110), Point2<int>(130, 125));
    Obstacle* obstacle = plain_obstacle();
    // The drag goes by (20, 15), so (100, 100) becomes (120, 115). Of the two points checked next,
    // (105, 105) lies only in the old rectangle and (160, 150) only in the new one.
    EXPECT_EQ(obstacle->position(), Point2<int>(120, 115));
    EXPECT_TRUE(farm().way_map().is_free(farm().way_map().node_at(105, 105))) << "the old place is released";
    EXPECT_FALSE(farm().way_map().is_free(farm().way_map().node_at(160, 150))) << "the new one occupied";
    pugi::xml_node element = document().child("vira").child("obstacle");
    EXPECT_STREQ(element.attribute("position").value(), "120; 115");
    EXPECT_STREQ(element.attribute("dimensions").value(), "50; 40");

    // The 10 x 10 corner at the inner bottom-right resizes.
    drag(Point2<int>(120 + 45, 115 + 35), Point2<int>(120 + 55, 115 + 40));
    EXPECT_EQ(obstacle->position(), Point2<int>(120, 115));
    // The drag starts at (165, 150), inside the corner from (160, 145) to (170, 155), and goes by
    // (10, 5): 50 x 40 grows to 60 x 45 while the position stays.
    EXPECT_EQ(obstacle->dimensions(), Dimensions2<int>(60, 45));
    // Fetched again because document() reloads the file and the earlier handle is stale.
    element = document().child("vira").child("obstacle");
    EXPECT_STREQ(element.attribute("dimensions").value(), "60; 45");

    // The named one's element is a dynamic obstacle.
    drag(Point2<int>(510, 510), Point2<int>(515, 510));
    EXPECT_STREQ(document().child("vira").child("dynamic_obstacle").attribute("position").value(), "505; 500");
}

TEST_F(ShopEditing, DraggingABarrelRewritesItsSlotPastTextBeforeIt)
{
    oxlin::brackenfold::WaterStorage& barrels = farm().water_storage();
    ASSERT_EQ(barrels.installed_index(), 0);
    ctrl_e();
    key(79); // the obstacle mode off: the press goes to the storages
    drag(Point2<int>(605, 385), Point2<int>(615, 380));
    EXPECT_EQ(shop_screen->selected_barrel(), 0);
    // The drag goes by (10, -5): 600 + 10 and 380 - 5.
    EXPECT_EQ(barrels.slot_position(0), Point2<int>(610, 375));
    // Only elements count: the text (and the comment, where a reader keeps it) before the slot does not.
    const pugi::xml_node storage = document().child("vira").child("water_storage");
    // By default pugixml drops comments and text that is only white space, so the first child here
    // is the text "spare" and not the slot.
    EXPECT_EQ(storage.first_child().type(), pugi::node_pcdata);
    EXPECT_STREQ(storage.child("slot").attribute("position").value(), "610; 375");
    // The untouched object name shows that the slot was changed in place.
    EXPECT_STREQ(storage.child("slot").attribute("object").value(), "barrel_1");
}

TEST_F(ShopEditing, WithoutCheatsNothingOfTheModeReacts)
{
    // The screen was built with cheats on, so the setting has to be heeded when the input arrives
    // and not just at construction.
    set_cheats(false);
    // Compared again at the end: an unchanged time shows that none of the input made the screen
    // save the document.
    const auto written = std::filesystem::last_write_time(dir.path() / "xml/locations/location_1.xml");
    ctrl_e();
    EXPECT_FALSE(shop_screen->is_editing());
    drag(Point2<int>(605, 385), Point2<int>(615, 380));
    // -1 stands for no selected barrel.
    EXPECT_EQ(shop_screen->selected_barrel(), -1);
    EXPECT_EQ(farm().water_storage().slot_position(0), Point2<int>(600, 380));
    key(45);
    key(79);
    EXPECT_FALSE(shop_screen->is_obstacle_mode());
    draw_all();
    EXPECT_TRUE(shop_screen->shop_control()->is_visible());
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "xml/locations/location_1.xml"), written);
}

TEST_F(ShopEditing, TheOverlayShowsTheWayMapAndTheSelection)
{
    ctrl_e();
    press(110, 110);
    screenshot("shop_editing_mode");
    const auto image = draw_all();
    // Rows are 800 pixels long, the window's width. The mask removes alpha, so shifting the result
    // right by 16 leaves red alone.
    const auto pixel = [&](int x, int y) { return image->GetBits()[y * 800 + x] & 0x00FFFFFFu; };
    // (100, 120) is on the left edge of the obstacle, which starts at x = 100.
    EXPECT_EQ(pixel(100, 120), 0xFFFF00u) << "the selected obstacle's yellow outline";
    // The obstacle ends at (150, 140), so 5 pixels in from both edges is the middle of its 10 x 10
    // handle.
    EXPECT_NEAR(static_cast<int>(pixel(150 - 5, 140 - 5) >> 16), 200, 2) << "its resize handle, grey at alpha 200";
    EXPECT_EQ(pixel(300, 300) >> 16, 125u) << "the way map's red lines";
}

} // namespace
