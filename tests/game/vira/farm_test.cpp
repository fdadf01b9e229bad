/*
 * Builds farms from small XML documents and checks what they hold, how a day runs and what the
 * screen controls show. Data goes from the property file and the location's document into a Vira
 * when it is constructed, so a test writes both first. A day then goes through start_day(),
 * update() steps and end_day(), which sets up the next one. lay_out_farm_hud() hangs the controls
 * on a parent, and a farm also runs with no HUD at all. Where the farm's public calls are not
 * enough, a test sets state through the hooks namespace.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/pak/damaged_data.h"
#include "game/items/water.h"
#include "game/screens/farm/field_control.h"
#include "game/screens/farm/field_control_testing.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/farm/well_control.h"
#include "game/screens/farm/well_control_testing.h"
#include "game/screens/farm/farm_screen_hud.h"
#include "game/screens/farm/whether_time_control.h"
#include "game/session/game.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "game/vira/vira_testing.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "platform/win32/crt.h"
#include "tests/game/session/profiles_support.h"

namespace {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::Vira;
using oxlin::brackenfold::Water;
using oxlin::brackenfold::Well;
using oxlin::brackenfold::WellControl;
using oxlin::math::Point2;
namespace hooks = oxlin::brackenfold::testing;

class Farm : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
        write_location_1();
        add_hud_images();
    }

    // The farm of location_1 with a well, as a placed well item gives it.
    std::unique_ptr<Vira> farm_with_well()
    {
        auto farm = std::make_unique<Vira>(&game, "location_1");
        // The well takes a pointer to its farm, so the farm is made first and then becomes the
        // well's owner. Returning the unique_ptr leaves the farm at the same address, and that
        // pointer stays valid.
        hooks::set_well(*farm, std::make_unique<Well>(farm.get(), "well_1", 0, 100, 4, 40));
        return farm;
    }

    // Constructed with the fixture, before SetUp() writes the files, and destroyed after the farms
    // that the tests make as locals with its address.
    Game game;
};

struct SetUpCase {
    const char* what;
    const char* document; // the location's farm document; null for location_1's
    const char* common;   // the common property file's body
    std::function<void(Vira&)> check;
};

TEST_F(Farm, SetUpFromTheLocationsData)
{
    // Declared before the table because the first row's lambda captures it by reference.
    const std::string at_start = "root/locations/location_2/vira/ridges/at_start";
    const SetUpCase cases[] = {
        {"three ridges without a count", "<vira/>", "",
         [&](Vira& v) {
             ASSERT_EQ(v.installed_ridge_count(), 3);
             int i = 1;
             for (const auto& ridge : v.installed_ridges()) {
                 EXPECT_EQ(ridge->path(), at_start + "/ridge_" + std::to_string(i++));
                 EXPECT_TRUE(ridge->installed());
                 // A depth key is y plus this offset, so at y = 0 a ridge gets -10000, far below
                 // the keys of things standing on the field.
                 EXPECT_EQ(ridge->obstacle()->draw_priority_offset(), -10000);
             }
             // Each picture is 50 x 50 at the origin, each marked once.
             EXPECT_EQ(v.way_map().counter(0, 0), 3);
             EXPECT_TRUE(v.not_installed_ridges().empty());
             EXPECT_EQ(v.ridge_count(), 3);
         }},
        {"ridge counts from the properties", "<vira/>",
         R"(<locations><location_2><vira><ridges><at_start ridges_count="1"/>
            <not_installed ridges_count="2"/></ridges></vira></location_2></locations>)",
         [](Vira& v) {
             EXPECT_EQ(v.installed_ridge_count(), 1);
             ASSERT_EQ(v.not_installed_ridges().size(), 2u);
             EXPECT_FALSE(v.not_installed_ridges().front()->installed());
             // Three ridges are known, but only the installed one marks the map.
             EXPECT_EQ(v.way_map().counter(0, 0), 1);
         }},
        {"barrel slots need a progress height; a missing price is 0",
         R"(<vira><water_storage><a object="barrel_1" position="1 2" capacity="4" price="9"/>
            <b object="barrel_2" position="3 4" progress_height="7"/></water_storage></vira>)",
         "",
         [](Vira& v) {
             // The first element has no progress height and gives no slot, so barrel_2 becomes
             // slot 0 and the price of 9 is lost with the dropped one.
             ASSERT_EQ(v.water_storage().slot_count(), 1);
             EXPECT_EQ(v.water_storage().slot_object(0), "barrel_2");
             EXPECT_EQ(v.water_storage().slot_position(0), Point2<int>(3, 4));
             EXPECT_EQ(v.water_storage().slot_progress_height(0), 7);
             EXPECT_EQ(v.water_storage().slot_capacity(0), 0);
             EXPECT_EQ(v.water_storage().next_barrel_price(), 0);
             EXPECT_EQ(v.water_storage().barrel_count(), 1);
         }},
        {"dynamic obstacles by name, the later one kept",
         R"(<vira><dynamic_obstacle position="1 1" dimensions="2 2"/>
            <dynamic_obstacle name="gate" position="1 1" dimensions="2 2"/>
            <dynamic_obstacle name="gate" position="5 6" dimensions="7 8" image_offset="1 2 3"/></vira>)",
         "",
         [](Vira& v) {
             ASSERT_EQ(v.dynamic_obstacles().size(), 1u);
             const auto& gate = v.dynamic_obstacles().at("gate");
             EXPECT_EQ(gate->position(), Point2<int>(5, 6));
             // Three numbers are not a pair, so the whole offset falls back to (0, 0) instead of
             // taking the first two.
             EXPECT_EQ(gate->image_offset(), Point2<int>(0, 0));
             EXPECT_TRUE(v.obstacles().empty()); // not placed
         }},
        {"obstacles and their offsets",
         R"(<vira><obstacle position="10 20" dimensions="30 40" image="tree" image_offset="4 5"
               draw_priority_offset="7"/><obstacle position="10 20" dimensions="30" image_offset="4"/></vira>)",
         "",
         [](Vira& v) {
             ASSERT_EQ(v.obstacles().size(), 2u);
             const auto& first = *v.obstacles().front();
             EXPECT_EQ(first.image_offset(), Point2<int>(4, 5));
             EXPECT_EQ(first.name(), "tree");
             EXPECT_EQ(first.depth(), 20 + 7);
             const auto& second = *v.obstacles().back();
             EXPECT_EQ(second.position(), Point2<int>(0, 0)); // dimensions need two numbers
             EXPECT_EQ(second.image_offset(), Point2<int>(0, 0));
             EXPECT_GT(v.way_map().counter(v.way_map().node_at(20, 30).x, v.way_map().node_at(20, 30).y), 0);
         }},
        {"the later vegetation set",
         R"(<vira><buy_vegetation_set vegetations="rose; tulip"/><buy_vegetation_set vegetations="  lily ;daisy"/>
            <buy_vegetation_set/></vira>)",
         "",
         [](Vira& v) {
             // The second set replaces the first, names lose their surrounding blanks, and the
             // third element, which has no list, clears nothing.
             EXPECT_EQ(v.buyable_vegetations(), (std::vector<std::string>{"lily", "daisy"}));
         }},
        {"the day's length", R"(<vira time="42.5"/>)", "",
         [](Vira& v) {
             EXPECT_EQ(v.day_length(), 42.5f);
             EXPECT_EQ(v.time_left(), 42.5f);
             EXPECT_FALSE(v.is_day_over());
         }},
        {"no vira element", "<other time=\"3\"><obstacle position=\"1 1\" dimensions=\"5 5\"/></other>", "",
         [](Vira& v) {
             // The obstacle and the time of 3 sit under another root and are ignored: the farm has
             // its default three ridges and a 10 s day.
             EXPECT_EQ(v.installed_ridge_count(), 3);
             EXPECT_EQ(v.water_storage().slot_count(), 0);
             EXPECT_EQ(v.product_storage().slot_count(), 0);
             EXPECT_TRUE(v.obstacles().empty());
             EXPECT_TRUE(v.dynamic_obstacles().empty());
             EXPECT_EQ(v.well_name(), "");
             EXPECT_EQ(v.day_length(), 10.0f);
             EXPECT_FALSE(v.is_day_over());
         }},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row rewrites the same location_2.xml, so documents held from the row before are
        // dropped first; otherwise a farm could be built from the previous row's data.
        oxlin::brackenfold::testing::reset_game_documents();
        write_properties(*c.common ? c.common : "<none/>", "");
        write_document("locations/location_2.xml", c.document);
        Vira farm(&game, "location_2");
        EXPECT_EQ(farm.name(), "location_2");
        c.check(farm);
    }
}

// A day's length that no day has would become the clock's minutes unchecked: the farm document is damaged, and the
// game stops on words naming it.
TEST_F(Farm, ADayLengthNoDayHasIsDamagedData)
{
    // The strings are out of range in different ways: 1e39 is beyond a float's largest value of
    // about 3.4e38, -1e38 fits a float but is negative, 3e9 is finite and positive yet above the
    // 32-bit integer limit of 2147483647, and -5 is an ordinary number below zero.
    for (const char* time : {"nan", "inf", "1e39", "-1e38", "3e9", "-5"}) {
        SCOPED_TRACE(time);
        oxlin::brackenfold::testing::reset_game_documents();
        write_properties("<none/>", "");
        write_document("locations/location_2.xml", std::string("<vira time=\"") + time + "\"/>");
        try {
            Vira farm(&game, "location_2");
            ADD_FAILURE() << "the farm was made with a day of " << farm.day_length() << " s";
        } catch (const Kite::DamagedGameData& e) {
            EXPECT_NE(std::string(e.what()).find("location_2.xml"), std::string::npos) << e.what();
            // The message must quote the value as the document writes it, such as 1e39, not as
            // parsed.
            EXPECT_NE(std::string(e.what()).find(time), std::string::npos) << e.what();
        }
    }
}

TEST_F(Farm, TheFirstLocationsFarm)
{
    Vira farm(&game, "location_1");
    EXPECT_EQ(farm.water_storage().installed_count(), 1);
    EXPECT_EQ(farm.product_storage().installed_count(), 1);
    EXPECT_EQ(farm.water_capacity(), 10);
    EXPECT_EQ(farm.product_capacity(), 2);
    EXPECT_EQ(farm.water_storage().next_barrel_price(), 200);
    EXPECT_NE(farm.inventory_manager().find_group("product"), nullptr);
    EXPECT_FALSE(farm.is_day_over());
    // A farm made for a location counts its weather as chosen; start_day() clears that, and the
    // next end_day() may choose again.
    EXPECT_TRUE(farm.weather_chosen());
    EXPECT_FALSE(farm.day_start_sound_pending());
    EXPECT_EQ(farm.well_name(), "well_1");
    EXPECT_EQ(farm.pail_name(), "pail_1");
    EXPECT_EQ(farm.buyable_vegetations(), (std::vector<std::string>{"rose", "tulip"}));
    // The installed units placed their obstacles: the static tree, then barrel_1 and box_1.
    ASSERT_EQ(farm.obstacles().size(), 3u);
    EXPECT_EQ(farm.obstacles().back(), farm.dynamic_obstacles().at("box_1"));
    const auto node = farm.way_map().node_at(610, 410);
    EXPECT_GT(farm.way_map().counter(node.x, node.y), 0);

    // Showing a placed obstacle again does not place it twice.
    farm.show_obstacle("barrel_1");
    farm.show_obstacle("nothing");
    EXPECT_EQ(farm.obstacles().size(), 3u);
    // A counter of 2 here would survive the single hide below and leave the spot marked.
    EXPECT_EQ(farm.way_map().counter(node.x, node.y), 1);
    farm.hide_obstacle("barrel_1");
    EXPECT_EQ(farm.way_map().counter(node.x, node.y), 0);

    Vira empty(&game);
    EXPECT_FALSE(empty.weather_chosen());
    EXPECT_EQ(empty.inventory_manager().find_group("product"), nullptr);
}

TEST_F(Farm, DepthKeys)
{
    auto farm = farm_with_well();
    const Obstacle& tree = *farm->obstacles().front();
    EXPECT_EQ(tree.depth(), 100 + 5); // y plus its offset
    EXPECT_EQ(farm->water_storage().depth(), 380 + 60);
    EXPECT_EQ(farm->product_storage().depth(), 480 + 40);
    farm->product_storage().set_boxes(2);
    EXPECT_EQ(farm->product_storage().depth(), 480 + 40); // the last picture's bottom
    farm->product_storage().set_boxes(0);
    EXPECT_EQ(farm->product_storage().depth(), 0);
    farm->well()->set_position(Point2<int>(300, 200));
    EXPECT_EQ(farm->well()->depth(), 250);
}

class Steps : public oxlin::brackenfold::GameEventsListener {
public:
    void on_update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

TEST_F(Farm, TheDayCountsDownAndEndsAtExactlyZero)
{
    // The day lasts 30 s. The rows stop short of its end, hit it exactly and overshoot it by 15 s,
    // where the time left is held at 0.
    const struct {
        float step;
        float left;
    } cases[] = {{5.0f, 25.0f}, {30.0f, 0.0f}, {45.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        oxlin::kite::testing::reset_sound_api();
        oxlin::kite::testing::record_played_sounds(true);
        Steps listener;
        game.events().add_listener(&listener);
        auto farm = farm_with_well();
        oxlin::kite::Control screen;
        lay_out_farm_hud(*farm, screen);
        farm->start_day();
        // Added after start_day(), which empties the list; the entry shows whether update() clears
        // effects at the day's end.
        farm->effects().push_back({});
        farm->update(c.step);

        EXPECT_EQ(farm->time_left(), c.left);
        EXPECT_EQ(farm->is_day_over(), c.left == 0.0f);
        EXPECT_EQ(farm->effects().empty(), c.left == 0.0f);
        // The rest of the frame runs also in the step that ends the day.
        EXPECT_EQ(listener.steps, std::vector<float>{c.step});
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->time_left(), c.left);
        EXPECT_EQ(farm->well()->level(), c.step);
        EXPECT_EQ(hooks::redraw_requests(*farm_screen_hud(*farm)->field_control()), 1);
        // start_day() marks the sound as pending; the first update plays it and clears the mark.
        EXPECT_EQ(oxlin::kite::testing::played_sounds(), std::vector<std::string>{"data/sounds/day_start"});
        EXPECT_FALSE(farm->day_start_sound_pending());
        farm->update(0.5f); // the sound plays once
        EXPECT_EQ(oxlin::kite::testing::played_sounds().size(), 1u);
        // The listener is a local of this pass while the game lives on, so it has to be taken out
        // before the pass ends.
        game.events().remove_listener(&listener);
    }
}

TEST_F(Farm, StopDayAndTheNight)
{
    auto farm = farm_with_well();
    farm->stop_day();
    EXPECT_TRUE(farm->is_day_over());
    farm->controllers().push_back({});
    farm->bugs().push_back({});
    farm->effects().push_back({});
    // The item is filed under the key add_object() returned, so the night has to remove both the
    // item and its mark on the map.
    farm->dropped_items()[farm->way_map().add_object(Point2<int>(400, 300), 10)] = {};
    farm->end_day();
    // end_day() already puts the clock at a full day, so the farm stops being over before
    // start_day() is called.
    EXPECT_EQ(farm->time_left(), 30.0f);
    EXPECT_FALSE(farm->is_day_over());
    EXPECT_TRUE(farm->controllers().empty());
    EXPECT_TRUE(farm->bugs().empty());
    EXPECT_TRUE(farm->effects().empty());
    EXPECT_TRUE(farm->dropped_items().empty());
    const auto node = farm->way_map().node_at(400, 300);
    EXPECT_EQ(farm->way_map().counter(node.x, node.y), 0);
    EXPECT_EQ(farm->well()->level(), 100.0f);
}

TEST_F(Farm, WeatherIsDrawnOncePerNightAndOnlyFromDayFive)
{
    game.set_location("location_1");
    auto farm = game.current_vira();
    oxlin::kite::Control screen;
    lay_out_farm_hud(*farm, screen);
    // Early days are normal whatever the generator would give.
    unsigned stormy = 1;
    // Looks for a seed whose first draw gives weather 2, so the test does not depend on the
    // generator's sequence.
    for (;; ++stormy) {
        srand(stormy);
        if (rand() % 3 == 2)
            break;
    }
    farm->start_day(); // day 0
    // Seeded again right before end_day(): if the night took its weather from a draw, it would get
    // 2 and the check for 0 would fail.
    srand(stormy);
    farm->end_day();
    EXPECT_EQ(farm->weather(), 0);
    for (int day = 1; day <= 4; ++day) {
        game.next_day();
        srand(stormy);
        farm->end_day();
        EXPECT_EQ(farm->weather(), 0) << day;
    }
    while (game.day() < 5)
        game.next_day();
    for (int weather = 0; weather < 3; ++weather) {
        unsigned seed = 1;
        for (;; ++seed) {
            srand(seed);
            if (rand() % 3 == weather)
                break;
        }
        srand(seed);
        rand();
        // The second number after the seed. If the night draws exactly once, the next rand() must
        // give this one; a draw in the second end_day() would move past it.
        const int after_one_draw = rand();
        // A new day is needed on each pass, as the weather is drawn at most once a day.
        game.next_day();
        srand(seed);
        farm->end_day();
        farm->end_day(); // the second call in the day draws nothing
        EXPECT_EQ(farm->weather(), weather);
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->weather(), weather);
        EXPECT_EQ(rand(), after_one_draw);
    }
}

// An inventory item that adds a water to the farm from its own new-day call, so a test can see
// whether the storages are filled before or after the items' turn.
class NewDayItem : public Water {
public:
    explicit NewDayItem(Vira* farm) : farm_(farm) {}
    const char* type() const override { return "pass"; }
    void on_new_day(oxlin::brackenfold::FarmGame*) override
    {
        // What the pass adds is counted by the storages that follow it.
        farm_->inventory_manager().add(Water().clone());
    }

private:
    Vira* farm_;
};

TEST_F(Farm, StartDayInItsOrder)
{
    Vira farm(&game, "location_1");
    farm.inventory_manager().add(boost::make_shared<NewDayItem>(&farm));
    farm.effects().push_back({});
    farm.controllers().push_back({});
    farm.start_day();
    // The fill proves two things: the added water was counted, so the storages come after the
    // items' new day, and the pass itself was not, or the fill would be 0.2.
    EXPECT_FLOAT_EQ(farm.water_storage().fill(), 0.1f); // one water of 10
    EXPECT_FLOAT_EQ(farm.water_storage().pictures().front()->fill(), 0.1f);
    EXPECT_FALSE(farm.weather_chosen());
    EXPECT_TRUE(farm.day_start_sound_pending());
    EXPECT_TRUE(farm.effects().empty());
    EXPECT_TRUE(farm.controllers().empty());
}

// A game in a session, as the program plays it: the profile "anna" selected, a new game started.
class FarmInASession : public profiles_test::Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        write_properties("", "");
        write_location_1();
        add_hud_images();
        session = start_anna_session(screens);
    }
    void TearDown() override
    {
        // The session was started on these screens, so it is destroyed before they are reset, and
        // both before the base cleans up.
        session.reset();
        screens.reset();
        Profiles::TearDown();
    }

    oxlin::screens::ScreenSystem screens;
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
};

TEST_F(FarmInASession, StartDaySavesTheProfileAndTheGame)
{
    ASSERT_NE(session->game(), nullptr);
    const std::string game_file = profiles() + "/0/adventure.game";
    const std::string profile = profiles() + "/0/user.dat";
    // Removed so that the file found below must have been written anew.
    std::filesystem::remove(profiles_test::native(game_file));
    // The flag is new, so finding its name in the profile's bytes shows that the profile was
    // written after it was set.
    session->user()->add_flag("day_start");
    session->game()->vira("location_1")->start_day();
    EXPECT_TRUE(profiles_test::exists(game_file));
    EXPECT_NE(profiles_test::read_bytes(profile).find("day_start"), std::string::npos);
}

TEST_F(Farm, RunsHeadlessWithoutScreenControls)
{
    Vira farm(&game, "location_1");
    // No HUD was laid out, so start_day(), update() and end_day() run with hud() null, and
    // release_hud() has nothing to release.
    farm.start_day();
    farm.update(1.0f);
    EXPECT_EQ(farm.time_left(), 29.0f);
    EXPECT_FALSE(farm.menu_requested());
    farm.clear_menu_request();
    farm.update(40.0f);
    EXPECT_TRUE(farm.is_day_over());
    farm.end_day();
    farm.release_hud();
    EXPECT_EQ(farm.hud(), nullptr);
}

TEST_F(Farm, ScreenControls)
{
    write_properties(R"(<game_screen><well_ctrl><well_1 position="300; 200" dimensions="60; 70"/></well_ctrl>
        </game_screen>)",
                     "");
    auto farm = farm_with_well();
    // Set before the layout, which hands the current time and weather to the new dial.
    hooks::set_time_left(*farm, 12.5f);
    hooks::set_weather(*farm, 2);
    // Kept to compare after the HUD is rebuilt: the well belongs to the farm, not to its control.
    Well* well = farm->well();
    {
        oxlin::kite::Control first;
        lay_out_farm_hud(*farm, first);
        const WellControl* control = farm_screen_hud(*farm)->well_control();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(&control->well(), well);
        EXPECT_EQ(control->parent(), &first);
        EXPECT_EQ(farm_screen_hud(*farm)->field_control()->parent(), &first);
        EXPECT_EQ(farm_screen_hud(*farm)->field_control()->vira(), farm.get());
        EXPECT_EQ(farm_screen_hud(*farm)->stat_panel()->game(), &game);
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->layout_path(), "root/game_screen/whether_time_ctrl");
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->day_length(), 30.0f);
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->time_left(), 12.5f);
        EXPECT_EQ(farm_screen_hud(*farm)->weather_dial()->weather(), 2);
        EXPECT_EQ(well->position(), Point2<int>(300, 200));
        EXPECT_EQ(well->dimensions(), oxlin::math::Dimensions2<int>(60, 70));
        // 200 + 50. The height laid out is 70, so the key does not follow from the control's size.
        EXPECT_EQ(well->depth(), 250);
        EXPECT_EQ(control->position(), Point2<int>(300, 200));
        EXPECT_EQ(control->dimensions(), oxlin::math::Dimensions2<int>(60, 70));
        EXPECT_FALSE(farm->menu_requested());
        // The panel raises a request on the farm, where it stays until clear_menu_request() is
        // called.
        farm_screen_hud(*farm)->stat_panel()->on_menu_pressed();
        EXPECT_TRUE(farm->menu_requested());
        farm->clear_menu_request();
        EXPECT_FALSE(farm->menu_requested());
        // Releases the controls while their parent still exists; the second layout then builds new
        // ones for another parent.
        farm->release_hud();
        EXPECT_EQ(farm->hud(), nullptr);
    }
    oxlin::kite::Control second;
    lay_out_farm_hud(*farm, second);
    EXPECT_EQ(farm->well(), well);
    ASSERT_NE(farm_screen_hud(*farm)->well_control(), nullptr);
    EXPECT_EQ(farm_screen_hud(*farm)->well_control()->parent(), &second);
    EXPECT_EQ(farm_screen_hud(*farm)->well_control()->position(), Point2<int>(300, 200));
    farm->release_hud();

    Vira without_well(&game, "location_1");
    oxlin::kite::Control third;
    lay_out_farm_hud(without_well, third);
    EXPECT_NE(farm_screen_hud(without_well)->field_control(), nullptr);
    EXPECT_NE(farm_screen_hud(without_well)->weather_dial(), nullptr);
    EXPECT_NE(farm_screen_hud(without_well)->stat_panel(), nullptr);
    // A farm with no well gets the other controls and a null here, so callers must test this
    // pointer.
    EXPECT_EQ(farm_screen_hud(without_well)->well_control(), nullptr);
    EXPECT_EQ(without_well.well(), nullptr);
}

} // namespace
