/*
 * Drives bugs through the farm's own calls, add_bug, click and cursor_at, and checks what they
 * leave behind: the bug list, message boxes, logged hits and deaths, experience and tutorial
 * anchors. The fixture starts the game before hanging its event log on it, so start-up events are
 * not counted. Message boxes are recorded outside the game, and that record is emptied before and
 * after a test to keep counts from leaking.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/towns/skills_testing.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32/ui.h"
#include "tests/game/bugs/bug_support.h"

namespace {

using namespace bug_test;

class FarmBugs : public BugField {
protected:
    void SetUp() override
    {
        BugField::SetUp();
        start();
        game_->events().add_listener(&events);
        platform::testing::clear_shown_message_boxes();
    }
    void TearDown() override
    {
        // The log is a member of this fixture, so it comes off the game while both still exist.
        game_->events().remove_listener(&events);
        platform::testing::clear_shown_message_boxes();
        BugField::TearDown();
    }
    EventLog events;
};

TEST_F(FarmBugs, AKindThatCannotBeSetUpIsReportedOnceAndNotAdded)
{
    oxlin::brackenfold::testing::set_failing_bug_kind("beetle");
    farm_->add_bug("beetle", Point2<int>(400, 300));
    EXPECT_TRUE(farm_->bugs().empty());
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't init bug: beetle");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION));
    // The dropped bug gave its square back.
    EXPECT_TRUE(farm_->way_map().is_free(farm_->way_map().node_at(400, 300)));

    // Same point as the dropped beetle. The record is not emptied in between, so a count still at
    // 1 means the moth raised no box.
    farm_->add_bug("moth", Point2<int>(400, 300));
    EXPECT_EQ(farm_->bugs().size(), 1u);
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 1u);
}

TEST_F(FarmBugs, AClickHitsEveryBugInReachWithTheScaledWeapon)
{
    oxlin::brackenfold::testing::set_factor(game_->skills(), "attack", 2.0f);
    oxlin::brackenfold::testing::set_factor(game_->skills(), "attack_specific_beetle", 2.0f);
    // From the click at (400, 300) the bugs lie 5, about 14, 12 and 80 pixels away. The hits below
    // come in the order of adding, not by distance: the beetle at 14 precedes the moth at 12.
    const auto near = add("beetle", 405, 300);
    const auto close = add("beetle", 390, 310);
    const auto moth = add("moth", 400, 312);
    const auto far = add("moth", 480, 300);
    const int exp = game_->exp();

    farm_->click(Point2<int>(400, 300));
    // 2 x 2 x the sword's 1.5 on the beetles, 2 x 1 x 1.5 on the moth in reach; the far one is untouched.
    ASSERT_EQ(events.hits.size(), 3u);
    EXPECT_EQ(events.hits[0], std::make_pair(near.get(), 6.0f));
    EXPECT_EQ(events.hits[1], std::make_pair(close.get(), 6.0f));
    EXPECT_EQ(events.hits[2], std::make_pair(moth.get(), 3.0f));
    EXPECT_EQ(far->life(), 2.0f);
    EXPECT_EQ(events.deaths, (std::vector<Bug*>{near.get(), close.get(), moth.get()}));
    EXPECT_EQ(game_->exp(), exp + 10 + 10 + 7);

    // Without manual work the player's hand does not reach the bugs.
    farm_->set_manual_work_enabled(false);
    farm_->click(Point2<int>(480, 300));
    EXPECT_EQ(events.hits.size(), 3u);
    EXPECT_EQ(farm_->cursor_at(Point2<int>(480, 300)), 0);
}

TEST_F(FarmBugs, TheCursorLooksFromTheLastBugAndAsksForTheHintOnce)
{
    const auto first = add("beetle", 400, 300);
    const auto last = add("moth", 410, 300);
    auto& tutorial = game_->tutorial_manager();
    EXPECT_EQ(farm_->cursor_at(Point2<int>(300, 300)), 0);
    // 5 pixels from both bugs, so the anchor tells which one the search met first.
    EXPECT_EQ(farm_->cursor_at(Point2<int>(405, 300)), 6);
    Point2<int> anchor;
    ASSERT_TRUE(tutorial.anchor("vira_location_1", "bug", anchor));
    EXPECT_EQ(anchor, Point2<int>(410, 300)) << "the bug that came last";

    // Over the first bug alone: the attack cursor, and no second request.
    EXPECT_EQ(farm_->cursor_at(Point2<int>(385, 300)), 6);
    // The point is 15 pixels from the first bug and 25 from the last; a second request would have
    // moved the anchor to (400, 300).
    ASSERT_TRUE(tutorial.anchor("vira_location_1", "bug", anchor));
    EXPECT_EQ(anchor, Point2<int>(410, 300));
}

} // namespace
