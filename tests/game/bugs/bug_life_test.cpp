/*
 * Follows single bugs through blows, death, the change into another kind and the hint they ask
 * for. A blow acts at once on life, items and events, while leaving the farm's list, showing the
 * hit and changing kind wait for an update, so the tests look both before and after one. The
 * fixture has the farm running, the event log listening and three items wanted before a test body
 * begins.
 */
#include <gtest/gtest.h>

#include "game/items/quest_item.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "tests/game/bugs/bug_support.h"

namespace {

using namespace bug_test;

// Compares addresses, not pictures: the fixture's frames all look alike, so the identity of the
// spot is what tells the states apart.
bool holds(const Bug::Spots& spots, const oxlin::kite::AnimationSpot* spot)
{
    for (const auto& s : spots)
        if (s.get() == spot)
            return true;
    return false;
}

std::vector<std::string> dropped_names(Vira& farm)
{
    std::vector<std::string> names;
    for (const auto& [id, item] : farm.dropped_items())
        names.push_back(item->name());
    return names;
}

class BugLife : public BugField {
protected:
    void SetUp() override
    {
        // start creates game_, so the listener and the wanted items can be added only after it.
        BugField::SetUp();
        start();
        game_->events().add_listener(&events);
        // The beetle's other item, shell, is left out, so that a test can see an unwanted item
        // stay away.
        for (const char* item : {"horn", "silk", "wing"})
            game_->add_bug_item(item, 1);
    }
    void TearDown() override
    {
        // The base tear-down destroys the game, so the log has to be taken off it first.
        game_->events().remove_listener(&events);
        BugField::TearDown();
    }
    EventLog events;
};

TEST_F(BugLife, AKindWithoutReincornDiesAtTheKillingBlowAndLeavesBeforeItsHitShows)
{
    const auto bug = add("beetle", 400, 300);
    EXPECT_EQ(bug->life(), 5.0f);
    EXPECT_EQ(bug->depth(), 300 + 16 / 2) << "its y and half its frame";
    EXPECT_EQ(bug->items(), (std::vector<std::string>{"horn", "shell"}));

    bug->hit(2);
    EXPECT_EQ(bug->life(), 3.0f);
    EXPECT_FALSE(bug->is_dead());
    EXPECT_TRUE(farm_->dropped_items().empty());

    bug->hit(10);
    EXPECT_EQ(bug->life(), 0.0f) << "never below 0";
    EXPECT_TRUE(bug->is_dead());
    // Only the items a quest still wants fall, at the killing blow.
    EXPECT_EQ(dropped_names(*farm_), std::vector<std::string>{"horn"});
    ASSERT_EQ(events.hits.size(), 2u);
    // The event carries the blow's full 10, not the 3 of life that were left to take.
    EXPECT_EQ(events.hits[1].second, 10.0f) << "the killing blow raises its hit too";

    // At life 0 a blow does nothing, not even an event.
    bug->hit(1);
    EXPECT_EQ(events.hits.size(), 2u);

    // The update takes the bug off the farm's list. The shared pointer held here keeps it alive
    // for the check after that.
    farm_->update(0.02f);
    EXPECT_TRUE(farm_->bugs().empty());
    EXPECT_FALSE(bug->is_showing_hit());
}

TEST_F(BugLife, AKindWithReincornShowsItsHitThenChangesAndTheLastKindDrops)
{
    const auto bug = add("caterpillar", 400, 300);
    bug->hit(5);
    EXPECT_EQ(bug->life(), 0.0f);
    EXPECT_FALSE(bug->is_dead()) << "it is about to change kind";
    // The caterpillar carries silk, which is wanted, so it is the coming change that holds the
    // drop back.
    EXPECT_TRUE(farm_->dropped_items().empty());

    std::vector<std::string> shown;
    // Steps of 0.03 s are shorter than the 0.1 s each state plays, so none is skipped. Forty of
    // them give 1.2 s, ample for both.
    for (int frame = 0; frame < 40 && bug->name() == "caterpillar"; ++frame) {
        farm_->update(0.03f);
        ASSERT_EQ(farm_->bugs().size(), 1u);
        const auto* spot = bug->current_spot();
        const std::string state = holds(bug->animations("hit"), spot)        ? "hit"
                                  : holds(bug->animations("reincorn"), spot) ? "reincorn"
                                                                             : "other";
        // Repeats are folded into one entry. The last entry, "other", covers the update that made
        // the bug a moth.
        if (shown.empty() || shown.back() != state)
            shown.push_back(state);
    }
    ASSERT_EQ(bug->name(), "moth");
    EXPECT_EQ(shown, (std::vector<std::string>{"hit", "reincorn", "other"}));
    EXPECT_EQ(count_sound("data/sounds/bug_changing"), 1);
    EXPECT_EQ(bug->life(), 2.0f);
    EXPECT_EQ(bug->max_life(), 2.0f);
    EXPECT_EQ(bug->exp(), 7 + 4) << "the moth's reward and the caterpillar's";
    // The table gives the moth a reincorn animation too, but it has no kind to turn into, so the
    // list stays empty.
    EXPECT_TRUE(bug->animations("reincorn").empty());

    bug->hit(5);
    EXPECT_TRUE(bug->is_dead());
    EXPECT_EQ(dropped_names(*farm_), std::vector<std::string>{"wing"});
}

TEST_F(BugLife, AKindOfNoLifeIsDeadAtBirthAndLeavesWithoutAnEvent)
{
    const auto bug = add("husk", 400, 300);
    // No blow has fallen: the life of 0 in the table is enough.
    EXPECT_TRUE(bug->is_dead());
    farm_->update(0.02f);
    EXPECT_TRUE(farm_->bugs().empty());
    EXPECT_TRUE(events.hits.empty());
    EXPECT_TRUE(events.deaths.empty());
}

TEST_F(BugLife, TheBugHintComesOnceThreeSecondsOfUpdatesAfterBirth)
{
    const auto bug = add("beetle", 400, 300);
    auto& tutorial = game_->tutorial_manager();
    Point2<int> anchor;
    // Twenty-nine steps reach 2.9 s, just short of the hint. The next one is 0.11 s, so that
    // rounding in the sum cannot leave it below 3.
    for (int i = 0; i < 29; ++i)
        bug->update(0.1f);
    EXPECT_FALSE(tutorial.anchor("vira_location_1", "bug", anchor));
    bug->update(0.11f);
    ASSERT_TRUE(tutorial.anchor("vira_location_1", "bug", anchor));
    const Point2<float> at = bug->position();
    // Adding 0.5 before the cut rounds to the nearest pixel for positions of 0 or more: 300.4
    // gives 300, 300.5 gives 301.
    EXPECT_EQ(anchor, Point2<int>(static_cast<int>(at.x + 0.5f), static_cast<int>(at.y + 0.5f)));
    EXPECT_FALSE(tutorial.enqueue("vira_location_1", "bug")) << "it was queued";

    // Later updates ask for it no more: the anchor stays where the bug was.
    for (int i = 0; i < 20; ++i)
        bug->update(0.1f);
    Point2<int> later;
    ASSERT_TRUE(tutorial.anchor("vira_location_1", "bug", later));
    EXPECT_EQ(later, anchor);
}

} // namespace
