/*
 * Checks two stores that are asked by name: hint queues kept per location, with an anchor per
 * hint, and skill factors that fall back to 1.
 */
#include <gtest/gtest.h>

#include "game/towns/skills.h"
#include "game/towns/skills_testing.h"
#include "game/towns/tutorial_manager.h"

namespace {

using oxlin::brackenfold::Skills;
using oxlin::brackenfold::TutorialManager;
using oxlin::math::Point2;

TEST(TutorialQueue, OneOrderedQueuePerLocationEachHintOnce)
{
    TutorialManager tutorial;
    EXPECT_TRUE(tutorial.enqueue("vira_location_1", "helper"));
    EXPECT_TRUE(tutorial.enqueue("vira_location_1", "shop"));
    // A repeated hint is refused only within its own location: "helper" still enters the town's
    // queue on the next line.
    EXPECT_FALSE(tutorial.enqueue("vira_location_1", "helper"));
    EXPECT_TRUE(tutorial.enqueue("town_location_1", "helper"));
    EXPECT_EQ(tutorial.queue("vira_location_1"), (std::vector<std::string>{"helper", "shop"}));
    EXPECT_EQ(tutorial.queue("town_location_1"), std::vector<std::string>{"helper"});
    EXPECT_TRUE(tutorial.queue("elsewhere").empty());
    EXPECT_FALSE(tutorial.is_queued("elsewhere", "helper"));

    Point2<int> at;
    // Callers must test the result before they use the point, since a hint may have no anchor yet.
    EXPECT_FALSE(tutorial.anchor("helper", at));
    tutorial.set_anchor("helper", Point2<int>(3, 4));
    ASSERT_TRUE(tutorial.anchor("helper", at));
    EXPECT_EQ(at, Point2<int>(3, 4));
}

TEST(SkillFactors, FactorsAreOneUntilASkillSaysOtherwise)
{
    Skills skills;
    EXPECT_EQ(skills.factor("buy_goods"), 1.0f);
    // Exact comparison works because the factor comes back as it was stored.
    oxlin::brackenfold::testing::set_factor(skills, "buy_goods", 0.9f);
    EXPECT_EQ(skills.factor("buy_goods"), 0.9f);
    EXPECT_EQ(skills.factor("sell_goods"), 1.0f);
}

} // namespace
