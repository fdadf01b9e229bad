// The helper on the farm: the cursor over it, the click and the whistle through the farm, the farm's update and
// hint, the game's entering and leaving, the day start, and a seeded day that replays.
#include <sstream>

#include <gtest/gtest.h>

#include "oxlin/io/stream.h"
#include "tests/game/helper/helper_support.h"

namespace {

using namespace helper_test;

// Stands the helper at (250, 450) by hand instead of through enter_vira, so distances in the tests
// can be worked out from that point. Tests that need its node taken call occupy_cell, update or
// enter_vira themselves.
class HelperOnFarm : public HelperFarm {
protected:
    void SetUp() override
    {
        HelperFarm::SetUp();
        helper().set_vira(farm.get());
        Access::set_position(helper(), 250.0f, 450.0f);
    }
};

TEST_F(HelperOnFarm, TheHelperCursorShowsOnlyWhileTheClickIsReadyWithinTheRadius)
{
    // The settings give a click_radius of 25, and the edge itself is out. Here the distance is 24;
    // the next point is off by 18 and 17, about 24.8; the third is exactly 25.
    EXPECT_EQ(farm->cursor_at(Point2<int>(274, 450)), 4);
    EXPECT_EQ(farm->cursor_at(Point2<int>(232, 433)), 4);
    EXPECT_EQ(farm->cursor_at(Point2<int>(275, 450)), 0) << "25 pixels is outside";
    // Without manual work the helper can still be selected.
    farm->set_manual_work_enabled(false);
    EXPECT_EQ(farm->cursor_at(Point2<int>(250, 450)), 4);
    farm->set_manual_work_enabled(true);

    farm->click(Point2<int>(260, 455));
    EXPECT_TRUE(helper().click_boost_active());
    EXPECT_EQ(farm->cursor_at(Point2<int>(250, 450)), 0);
    // One millisecond past fifteen seconds, when the click is ready again.
    clock.advance(15001);
    EXPECT_EQ(farm->cursor_at(Point2<int>(250, 450)), 4);
}

TEST_F(HelperOnFarm, AClickThatHitsABugNeverReachesTheHelper)
{
    add_bug(255.0f, 450.0f);
    // The bug is 5 pixels from this click and the helper 0, so the bug wins by being tried first,
    // not by being nearer.
    farm->click(Point2<int>(250, 450));
    EXPECT_FALSE(helper().click_boost_active());
    EXPECT_EQ(count_sound("data/sounds/helper_click"), 0);
    // Outside the bug's reach (20) but within the helper's (25).
    farm->click(Point2<int>(230, 450));
    // The clock has not moved since the first click, so this also shows that the click on the bug
    // did not use up the helper's own.
    EXPECT_TRUE(helper().click_boost_active());
    EXPECT_EQ(count_sound("data/sounds/helper_click"), 1);
}

TEST_F(HelperOnFarm, TheWhistleReachesTheHelperOnlyWhenReady)
{
    farm->whistle_helper(Point2<int>(0, 0));
    // Same clock reading as the first whistle, so it is dropped without a sound. The point is
    // about 515 pixels from the helper: a whistle, unlike a click, needs no closeness.
    farm->whistle_helper(Point2<int>(0, 0));
    EXPECT_EQ(count_sound("data/sounds/whistle_to_helper"), 1);
    EXPECT_TRUE(helper().brain().whistled());
    clock.advance(1001);
    farm->whistle_helper(Point2<int>(0, 0));
    EXPECT_EQ(count_sound("data/sounds/whistle_to_helper"), 2);
}

TEST_F(HelperOnFarm, TheFarmAdvancesTheHelperAndQueuesItsHintOnce)
{
    farm->update(0.032f);
    ASSERT_NE(helper().brain().target(), nullptr);
    const auto hints = [this]() {
        const auto queue = game->tutorial_manager().queue("vira_location_1");
        return std::count(queue.begin(), queue.end(), "helper");
    };
    EXPECT_EQ(hints(), 1);
    Point2<int> anchor;
    ASSERT_TRUE(game->tutorial_manager().anchor("vira_location_1", "helper", anchor));
    // Adding 0.5 and cutting the fraction rounds a non-negative coordinate to the nearest pixel,
    // 249.6 to 250.
    const Point2<int> first(static_cast<int>(helper().position().x + 0.5f),
                            static_cast<int>(helper().position().y + 0.5f));
    EXPECT_EQ(anchor, first);

    // A jump of about 380 pixels, so an anchor refreshed by the second update could not still
    // equal the first.
    Access::set_position(helper(), 100.0f, 100.0f);
    farm->update(0.032f);
    EXPECT_EQ(hints(), 1);
    ASSERT_TRUE(game->tutorial_manager().anchor("vira_location_1", "helper", anchor));
    EXPECT_EQ(anchor, first) << "the anchor is set when the hint is queued";
}

TEST_F(HelperOnFarm, EnteringPlacesTheHelperAndLeavingOrANewDayGivesTheCellBack)
{
    // Undoes the fixture's set_vira, so that the farm found below can only come from enter_vira.
    helper().leave_vira();
    EXPECT_EQ(helper().vira(), nullptr);
    game->enter_vira();
    EXPECT_EQ(helper().vira(), farm.get());
    ASSERT_GE(helper().cell_id(), 0);
    const Point2<int> at(static_cast<int>(helper().position().x + 0.5f),
                         static_cast<int>(helper().position().y + 0.5f));
    const WayMap::NodeIndex node = map().node_at(at.x, at.y);
    EXPECT_FALSE(map().is_free(node));

    // The day start drops the task and the registration; the next update registers again.
    helper().update(0.032f);
    ASSERT_NE(helper().brain().target(), nullptr);
    farm->start_day();
    EXPECT_EQ(helper().brain().target(), nullptr);
    helper().update(0.032f);
    ASSERT_GE(helper().cell_id(), 0);

    game->leave_vira();
    EXPECT_EQ(helper().vira(), nullptr);
    EXPECT_EQ(helper().cell_id(), -1);
    EXPECT_EQ(helper().brain().target(), nullptr);
    EXPECT_EQ(helper().current_path(), nullptr);
    // Looked up afresh, because the updates above may have walked the helper off the node it
    // entered on.
    const WayMap::NodeIndex now =
        map().node_at(static_cast<int>(helper().position().x + 0.5f), static_cast<int>(helper().position().y + 0.5f));
    EXPECT_TRUE(map().is_free(now)) << "the helper's node is given back";
}

TEST_F(HelperOnFarm, EnteringAnotherFarmGivesTheFirstFarmsNodeBackThere)
{
    helper().occupy_cell();
    const WayMap::NodeIndex node = map().node_at(250, 450);
    ASSERT_FALSE(map().is_free(node));
    oxlin::brackenfold::Vira other(game.get());
    other.way_map().init(100, 100, 10, 10);
    helper().enter_vira(&other);
    EXPECT_TRUE(map().is_free(node));
    EXPECT_EQ(helper().vira(), &other);
    ASSERT_GE(helper().cell_id(), 0);
    // Gives back the node in the other farm without registering one here, hence the -1. It also
    // detaches the helper from a local farm that is destroyed when the test ends.
    helper().set_vira(farm.get());
    EXPECT_EQ(helper().cell_id(), -1);
    const WayMap::NodeIndex there = other.way_map().node_at(static_cast<int>(helper().position().x + 0.5f),
                                                            static_cast<int>(helper().position().y + 0.5f));
    EXPECT_TRUE(other.way_map().is_free(there));
}

TEST_F(HelperOnFarm, AHelperTakenAwayOnTheFarmGivesItsNodeBack)
{
    helper().occupy_cell();
    const WayMap::NodeIndex node = map().node_at(250, 450);
    ASSERT_FALSE(map().is_free(node));
    game->set_helper(nullptr);
    EXPECT_TRUE(map().is_free(node));
    // helper() dereferences whatever the game holds, so a helper is put back after the null.
    game->set_helper(boost::make_shared<Helper>());
}

TEST_F(HelperOnFarm, ASeededDayRunTwiceMakesTheSameChoicesAndRecords)
{
    const auto run = [this]() {
        // The log has to leave the old game before rebuild_game replaces it, and join the new one,
        // from which TearDown will remove it. The helper given in SetUp belonged to the old game
        // too, so a new one is set.
        game->events().remove_listener(&log);
        rebuild_game();
        game->events().add_listener(&log);
        game->set_helper(boost::make_shared<Helper>());
        auto bare = plant(0, "bare");
        plant(2, "magic_bush")->grow_now();
        add_bug(600.0f, 200.0f);
        // Seeded after the set-up and before enter_vira, so both runs enter the farm and choose
        // from the same point of the rand sequence.
        srand(42);
        game->enter_vira();
        std::string trace;
        // At most 300 frames of 0.032 s, or 9.6 s of farm time. The manual clock stands still
        // meanwhile, so real time cannot make the runs differ.
        for (int frame = 0; frame < 300 && !farm->is_day_over(); ++frame) {
            farm->update(0.032f);
            trace += std::to_string(helper().brain().activity());
        }
        std::stringbuf buffer;
        oxlin::io::OStream stream;
        stream.init(&buffer);
        // The saved record adds helper state that the activity numbers do not show to the
        // comparison.
        helper().save(stream);
        return trace + "|" + buffer.str();
    };
    const std::string first = run();
    const std::string second = run();
    EXPECT_EQ(first, second);
    // A frame adds at least one character, so 300 frames and the bar already make 301.
    EXPECT_GT(first.size(), 300u);
    // The day saw the helper gather and fight, not only wander.
    EXPECT_NE(first.find('0'), std::string::npos);
    EXPECT_NE(first.find('2'), std::string::npos);
}

} // namespace
