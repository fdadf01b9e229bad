/*
 * Sends bugs over a small grid of nodes around one ridge and checks how they choose a goal, walk,
 * eat and give up. A planted ridge draws a bug to a free node beside it; with no such node the bug
 * has no target, and without a plant it wanders or stands. The first, very short update makes a
 * bug choose its target and path, and the longer ones after it move it along. Bugs, ridges and
 * blocked nodes share the farm's way map, so the tests lay out the grid before adding a bug.
 */
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/vira/direction.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/sound/sound_api.h"
#include "tests/game/bugs/bug_support.h"

namespace {

using namespace bug_test;
using oxlin::math::Dimensions2;

// One ridge: top-left (150, 60), 50 x 30, so its centre (175, 75) is node (7, 5) and it covers the nodes 6..8 by
// 4..6.
const char* const one_ridge = R"(<locations><location_1><vira><ridges><at_start ridges_count="1">
<ridge_1 position="150; 60" dimensions="50; 30"/></at_start></ridges></vira></location_1></locations>)";

class Walker : public BugField {
protected:
    void SetUp() override
    {
        BugField::SetUp();
        start(one_ridge);
        small_grid(16, 12);
        // The farm owns the ridge. The pointer stays good when small_grid makes the nodes anew,
        // since that keeps the installed ridges.
        ridge = farm_->installed_ridges().front().get();
    }
    // Takes node indices and turns them into pixels, so block(7, 7) occupies the point (175, 105).
    void block(int x, int y) { farm_->way_map().occupy(Point2<int>(x * 25, y * 15), Dimensions2<int>(0, 0)); }
    // Leaves only the listed nodes free.
    void only_free(const std::set<std::pair<int, int>>& free)
    {
        // This adds blocks and removes none: a listed node that is already taken stays taken, and
        // taken nodes are not occupied a second time.
        const WayMap& map = farm_->way_map();
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                if (!free.count({x, y}) && map.is_free(x, y))
                    block(x, y);
    }
    Point2<int> node_point(int x, int y) const { return farm_->way_map().node_position(x, y); }
    // Updates until the bug eats; false when it never does.
    bool walk_until_eating(Bug& bug)
    {
        // Up to 20 s, in which a beetle at 50 pixels a second covers 1000 pixels, far more than
        // the way across this grid.
        for (int frame = 0; frame < 400; ++frame) {
            bug.update(0.05f);
            if (bug.walker().is_eating())
                return true;
        }
        return false;
    }
    Ridge* ridge = nullptr;
};

struct GoalCase {
    const char* what;
    std::vector<std::pair<int, int>> blocked;
    std::pair<int, int> goal;
    int facing; // toward the ridge after arrival
};

TEST_F(Walker, TheGoalBesideTheRidgeIsTriedBelowAboveRightLeft)
{
    // Each case blocks the goals of the cases before it, so the next in the order is chosen. All
    // four lie two nodes from the ridge's centre (7, 5), just outside the nodes it covers.
    const GoalCase cases[] = {
        {"below", {}, {7, 7}, 2},
        {"above", {{7, 7}}, {7, 3}, 3},
        {"right", {{7, 7}, {7, 3}}, {9, 5}, 0},
        {"left", {{7, 7}, {7, 3}, {9, 5}}, {5, 5}, 1},
    };
    // Large enough for the whole grid, whose last node lies at (375, 165).
    auto screen = std::make_shared<Kite::MemoryImage>();
    screen->Create(400, 200);
    Kite::Graphics graphics(screen.get());
    for (const GoalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh grid drops the blocks of the case before, while the ridge is marked on it again.
        small_grid(16, 12);
        for (const auto& [x, y] : c.blocked)
            block(x, y);
        const auto plant_on = plant(*ridge);
        const auto bug = add("beetle", 300, 135);
        // At 50 pixels a second, 0.001 s is worth 0.05 pixels, so this update serves to choose the
        // target and the path.
        bug->update(0.001f);
        EXPECT_EQ(bug->walker().target(), ridge);
        EXPECT_EQ(bug->walker().goal_point(), node_point(c.goal.first, c.goal.second));
        ASSERT_TRUE(walk_until_eating(*bug));
        EXPECT_EQ(bug->position(),
                  Point2<float>(node_point(c.goal.first, c.goal.second).x, node_point(c.goal.first, c.goal.second).y));
        EXPECT_EQ(bug->walker().direction(), c.facing);
        // Drawn, a left-facing bug shows its right-facing picture mirrored.
        bug->draw(&graphics);
        ASSERT_NE(bug->current_spot(), nullptr);
        EXPECT_EQ(bug->current_spot()->is_mirrored(), c.facing == 0);
        farm_->bugs().clear();
    }
}

TEST_F(Walker, WithEveryGoalBlockedTheBugHasNoTarget)
{
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{7, 7}, {7, 3}, {9, 5}, {5, 5}})
        block(x, y);
    plant(*ridge);
    const auto bug = add("beetle", 300, 135);
    bug->update(0.001f);
    EXPECT_EQ(bug->walker().target(), nullptr);
    EXPECT_NE(bug->walker().footprint(), -1) << "it holds its node again";
}

TEST_F(Walker, WanderGoalsLieRightOfTheEightLeftColumnsAfterAtMostTwentyTries)
{
    // Ten columns leave just 8 and 9 as wander goals, few enough for thirty draws to meet both.
    small_grid(10, 4);
    const auto bug = add("beetle", 0, 0);
    std::set<int> columns;
    for (int i = 0; i < 30; ++i) {
        bug->walker().wander();
        ASSERT_FALSE(bug->walker().path().empty());
        // A node's x is its column times 25, so 200 gives column 8 and 225 gives column 9.
        columns.insert(bug->walker().goal_point().x / 25);
    }
    EXPECT_EQ(columns, (std::set<int>{8, 9}));

    // With no free node there, twenty tries of two draws each, and the bug stands on its node.
    for (int y = 0; y < 4; ++y) {
        block(8, y);
        block(9, y);
    }
    // Counts the draws wander makes: from the same seed, the number that follows it must equal the
    // one that follows 40 plain calls, twenty tries of a column and a row.
    srand(11);
    bug->walker().wander();
    const int after = rand();
    srand(11);
    for (int i = 0; i < 40; ++i)
        rand();
    EXPECT_EQ(after, rand());
    EXPECT_TRUE(bug->walker().path().empty());
    EXPECT_NE(bug->walker().footprint(), -1);
}

TEST_F(Walker, OnAGridOfEightColumnsOrFewerTheBugStands)
{
    // Wander goals begin at column 8, while these grids end at columns 7 and 2, so there is
    // nowhere to go.
    for (int columns : {8, 3}) {
        small_grid(columns, 4);
        const auto bug = add("beetle", 0, 0);
        bug->update(0.1f);
        EXPECT_TRUE(bug->walker().path().empty());
        EXPECT_EQ(bug->position(), Point2<float>(0, 0));
        farm_->bugs().clear();
    }
}

TEST_F(Walker, StepsAlongThePathTurningOnlyAtNodes)
{
    // A corridor: (0, 0), then row 1 from column 1 on. The path starts on the bug's own node and goes right-down
    // once, then right.
    std::set<std::pair<int, int>> corridor{{0, 0}};
    for (int x = 1; x < 10; ++x)
        corridor.insert({x, 1});
    small_grid(10, 3);
    // Has to come before the bug is added, as this keeps (0, 0) free for it to stand on.
    only_free(corridor);
    const auto bug = add("beetle", 0, 0);
    bug->update(0.001f); // wanders: a path, no step
    // The goal is in column 8 or 9 of row 1, so the path is long enough for the 60 pixels walked
    // later.
    ASSERT_FALSE(bug->path().empty());
    EXPECT_EQ(bug->path().front(), WayMap::NodeIndex(0, 0));
    EXPECT_EQ(bug->walker().direction(), 2) << "a bug starts facing up";

    // 50 pixels a second for 0.032 s: past its own node (the turn) and 1.6 pixels toward (25, 15).
    bug->update(0.032f);
    const Point2<float> at = bug->position();
    // The distance and the slope are checked apart; together they fix the point on the line from
    // (0, 0) to (25, 15).
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.y * at.y), 1.6f, 1e-4f);
    EXPECT_NEAR(at.y / at.x, 15.0f / 25.0f, 1e-4f);
    EXPECT_EQ(bug->walker().direction(), 7);
    EXPECT_EQ(bug->path().front(), WayMap::NodeIndex(1, 1));

    // From the start again: 60 pixels pass (1, 1) and (2, 1) and end 5.85 pixels past (50, 15), facing right.
    bug->walker().set_position(0, 0);
    // Moving the bug back leaves its path alone. (1, 1) is still in front, so the first leg is
    // walked again in full.
    const std::size_t nodes = bug->path().size();
    bug->update(1.2f);
    // The leg to (1, 1) is 29.15 pixels and the one to (2, 1) is 25, together 54.15 of the 60.
    // Both nodes therefore leave the path.
    EXPECT_EQ(bug->path().size(), nodes - 2);
    EXPECT_NEAR(bug->position().x, 50.0f + (60.0f - std::sqrt(25.0f * 25.0f + 15.0f * 15.0f) - 25.0f), 1e-3f);
    EXPECT_EQ(bug->position().y, 15.0f);
    EXPECT_EQ(bug->walker().direction(), 1);
}

TEST_F(Walker, ABlockedNextNodeDropsPathAndTarget)
{
    plant(*ridge);
    const auto bug = add("beetle", 300, 135);
    bug->update(0.001f);
    ASSERT_EQ(bug->walker().target(), ridge);
    // Copied because the update below empties the bug's own path.
    const std::vector<WayMap::NodeIndex> path(bug->path().begin(), bug->path().end());
    ASSERT_GE(path.size(), 3u);
    // path[0] is the node the bug stands on, so path[1] is the first it would have to enter. With
    // three nodes or more it is not the goal itself, which stays open for the new choice.
    block(path[1].x, path[1].y);
    bug->update(0.6f); // 30 pixels: past the first node
    EXPECT_TRUE(bug->path().empty());
    EXPECT_EQ(bug->walker().target(), nullptr);
    bug->update(0.001f);
    EXPECT_EQ(bug->walker().target(), ridge) << "the next update chooses again";
}

TEST_F(Walker, EatingBitesAttackTimesDtWithOneLoopingSoundUntilThePlantDies)
{
    const auto carrot = plant(*ridge);
    const auto bug = add("beetle", 175, 105); // at the goal below the ridge
    ASSERT_TRUE(walk_until_eating(*bug));
    // Reaching the goal and biting are separate updates: the bug is eating already, but the plant
    // has lost nothing yet.
    EXPECT_EQ(carrot->life_left(), 10.0f);
    const int sound = [&] {
        bug->update(0.5f);
        return bug->walker().attack_sound();
    }();
    EXPECT_EQ(carrot->life_left(), 9.0f) << "attack 2 for 0.5 s";
    // Eight more bites of 2 * 0.5 = 1 take the plant from 9 to 1, leaving exactly one bite for the
    // step that kills it.
    for (int i = 0; i < 8; ++i)
        bug->update(0.5f);
    EXPECT_EQ(carrot->life_left(), 1.0f);
    EXPECT_EQ(count_sound("data/sounds/bug_attack"), 1);
    EXPECT_EQ(bug->walker().attack_sound(), sound);

    bug->update(0.5f);
    EXPECT_TRUE(carrot->is_dead());
    EXPECT_EQ(bug->walker().target(), nullptr);
    EXPECT_FALSE(bug->walker().is_eating());
    // The killing bite drops the target at once, but the sound is stopped by the update after it,
    // so one more step is needed before the check.
    bug->update(0.01f);
    EXPECT_EQ(bug->walker().attack_sound(), -1);
    EXPECT_FALSE(oxlin::kite::is_sound_playing(sound));
}

TEST_F(Walker, AVanishedTargetIsReachedEatenOnceAndThenLeftForWandering)
{
    plant(*ridge);
    const auto bug = add("beetle", 300, 135);
    bug->update(0.001f);
    ASSERT_EQ(bug->walker().target(), ridge);
    // The plant goes after the target is chosen, so the bug is already on its way to a bare ridge.
    ridge->clear_vegetation();
    ASSERT_TRUE(walk_until_eating(*bug)) << "it keeps the old target and path";
    EXPECT_EQ(bug->walker().target(), ridge);
    // One update is enough to find nothing to eat, let go of the ridge and pick a wander path.
    bug->update(0.001f);
    EXPECT_FALSE(bug->walker().is_eating());
    EXPECT_FALSE(bug->path().empty()) << "wandering";
    // Wander goals begin at column 8, which is x = 200. The goal below the ridge had x = 175, so
    // this cannot be the old one.
    EXPECT_GE(bug->walker().goal_point().x, 8 * 25);
}

} // namespace
