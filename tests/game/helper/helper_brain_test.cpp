// The helper's brain: the candidates of a choice, their weights and order, the draw, the whistle's wait and bar,
// and the wander that stands in when nothing is chosen or the chosen task cannot start.
#include <gtest/gtest.h>

#include "game/vira/flying_product.h"
#include "tests/game/helper/helper_support.h"

namespace {

using namespace helper_test;
using oxlin::brackenfold::FlyingProduct;
using oxlin::brackenfold::HelperTargetAttackBug;
using oxlin::brackenfold::HelperTargetGatherProductOnVegetation;
using oxlin::brackenfold::HelperTargetPourVegetation;
using oxlin::brackenfold::HelperTargetWalk;
using oxlin::brackenfold::Product;

class HelperBrainTest : public HelperFarm {
protected:
    void SetUp() override
    {
        HelperFarm::SetUp();
        helper().set_vira(farm.get());
        Access::set_position(helper(), 250.0f, 450.0f);
    }
    // A hungry plant on the first ridge (212 pixels away) and a plant with a bonus product on the third (291).
    void hungry_and_bonus_plants()
    {
        auto bare = plant(0, "bare");
        for (int i = 0; i < 200 && !bare->is_hungry(); ++i)
            bare->update(0.5f);
        ASSERT_TRUE(bare->is_hungry());
        plant(2, "magic_bush")->grow_now();
        ASSERT_TRUE(ridge(2)->vegetation()->has_bonus_product());
    }
    HelperTarget* target() { return helper().brain().target(); }
    std::int32_t activity() { return helper().brain().activity(); }
};

TEST_F(HelperBrainTest, CandidatesAreDrawnInWeightThenDistanceOrderWithAFreshNumberEach)
{
    hungry_and_bonus_plants();
    add_bug(250.0f, 350.0f); // 100 pixels away
    struct Case {
        const char* what;
        int pour_levels;
        std::vector<std::pair<int, int>> draws;
        std::int32_t activity;
        const char* sound;
    };
    // All at level 0 weigh 0.1 and go by distance: attack, pour, product. Four pour levels weigh 0.5 and lead.
    const Case cases[] = {
        {"the third wins",
         0,
         {{3277, 32767}, {3277, 32767}, {0, 3276}},
         oxlin::brackenfold::helper_activity_product,
         "data/sounds/helper_targets_product"},
        {"the first wins",
         0,
         {{0, 3276}},
         oxlin::brackenfold::helper_activity_attack,
         "data/sounds/helper_targets_bug"},
        {"just over a tenth loses",
         0,
         {{3277, 32767}, {3277, 32767}, {3277, 32767}},
         oxlin::brackenfold::helper_activity_none,
         ""},
        {"the heavier first",
         4,
         {{0, 16383}},
         oxlin::brackenfold::helper_activity_pour,
         "data/sounds/helper_targets_pour"},
        {"then the nearest",
         4,
         {{16384, 32767}, {0, 3276}},
         oxlin::brackenfold::helper_activity_attack,
         "data/sounds/helper_targets_bug"},
    };
    int levels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take_levels("helper_pour", c.pour_levels - levels);
        levels = c.pour_levels;
        helper().brain().reset();
        const std::size_t heard = oxlin::kite::testing::played_sounds().size();
        srand(seed_for(c.draws));
        helper().brain().choose_target();
        ASSERT_NE(target(), nullptr);
        EXPECT_EQ(activity(), c.activity);
        switch (c.activity) {
        case oxlin::brackenfold::helper_activity_product:
            EXPECT_NE(dynamic_cast<HelperTargetGatherProductOnVegetation*>(target()), nullptr);
            break;
        case oxlin::brackenfold::helper_activity_pour:
            EXPECT_NE(dynamic_cast<HelperTargetPourVegetation*>(target()), nullptr);
            break;
        case oxlin::brackenfold::helper_activity_attack:
            EXPECT_NE(dynamic_cast<HelperTargetAttackBug*>(target()), nullptr);
            break;
        default:
            EXPECT_NE(dynamic_cast<HelperTargetWalk*>(target()), nullptr);
        }
        // The sound of the chosen activity once; a wander plays none.
        const auto& sounds = oxlin::kite::testing::played_sounds();
        ASSERT_EQ(sounds.size(), heard + (*c.sound ? 1u : 0u));
        if (*c.sound) {
            EXPECT_EQ(sounds.back(), c.sound);
        }
        // The helper registers its cell again.
        EXPECT_GE(helper().cell_id(), 0);
    }
}

TEST_F(HelperBrainTest, AWhistleDropsTheTaskWaitsAndBarsTheInterruptedActivityForTenSeconds)
{
    hungry_and_bonus_plants();
    ridge(0)->clear_vegetation();
    const auto bug = add_bug(250.0f, 350.0f);
    take_levels("helper_product", 10);
    srand(3);
    helper().brain().choose_target();
    ASSERT_EQ(activity(), oxlin::brackenfold::helper_activity_product);

    helper().whistle();
    EXPECT_EQ(target(), nullptr);
    clock.advance(749);
    helper().brain().update(0.016f);
    EXPECT_EQ(target(), nullptr);
    const Point2<int> at(250, 450);
    EXPECT_TRUE(map().is_free(map().node_at(at.x, at.y))) << "no cell while waiting";

    // At 750 ms the first candidate not barred is taken for certain, whatever the draw.
    clock.advance(1);
    srand(seed_for({{32000, 32767}}));
    helper().brain().choose_target();
    EXPECT_EQ(activity(), oxlin::brackenfold::helper_activity_attack);
    EXPECT_FALSE(helper().brain().whistled());

    // Until 10 s after the whistle the products are barred, even at a weight of 1.1.
    farm->bugs().clear();
    clock.advance(10000 - 750 - 1);
    helper().brain().reset();
    helper().brain().choose_target();
    EXPECT_EQ(activity(), oxlin::brackenfold::helper_activity_none);
    clock.advance(1);
    helper().brain().reset();
    helper().brain().choose_target();
    EXPECT_EQ(activity(), oxlin::brackenfold::helper_activity_product);
}

TEST_F(HelperBrainTest, APlantAndAFieldProductAtEqualDistanceKeepThePlant)
{
    // The first ridge (100, 300) and a landed product at (0, 0) lie equally far from (50, 150).
    plant(0, "magic_bush")->grow_now();
    auto star = boost::make_shared<Product>();
    star->set_kind("star");
    farm->flying_products().push_back(FlyingProduct(-1, nullptr, star, ridge(0)->vegetation().get()));
    Access::set_position(helper(), 50.0f, 150.0f);
    take_levels("helper_product", 10);
    helper().brain().choose_target();
    EXPECT_NE(dynamic_cast<HelperTargetGatherProductOnVegetation*>(target()), nullptr);

    // Nearer, the field product is the candidate.
    Access::set_position(helper(), 49.0f, 149.0f);
    helper().brain().reset();
    helper().brain().choose_target();
    EXPECT_NE(dynamic_cast<oxlin::brackenfold::HelperTargetGatherProduct*>(target()), nullptr);
}

TEST_F(HelperBrainTest, NoProductCandidateWithFullBoxesOrWithoutBonusProducts)
{
    take_levels("helper_product", 10);
    struct Case {
        const char* what;
        const char* kind;
        int stored;
    };
    // The farm's box holds two products.
    const Case cases[] = {{"no bonuses", "romashka", 0}, {"full boxes", "magic_bush", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant(1, c.kind)->grow_now();
        for (int i = 0; i < c.stored; ++i) {
            auto daisy = boost::make_shared<Product>();
            daisy->set_kind("daisy");
            game->add_item(daisy);
        }
        ASSERT_TRUE(farm->has_gatherable());
        helper().brain().reset();
        helper().brain().choose_target();
        EXPECT_EQ(activity(), oxlin::brackenfold::helper_activity_none);
        EXPECT_NE(dynamic_cast<HelperTargetWalk*>(target()), nullptr);
        ridge(1)->clear_vegetation();
    }
}

TEST_F(HelperBrainTest, ATaskThatCannotStartIsReplacedByAWanderInTheSameChoice)
{
    // A bug walled in: no free node within three of it.
    const auto bug = add_bug(600.0f, 90.0f);
    const WayMap::NodeIndex b = map().node_at(600, 90);
    for (int x = b.x - 4; x <= b.x + 4; ++x)
        for (int y = b.y - 4; y <= b.y + 4; ++y)
            map().occupy(map().node_position(x, y), oxlin::math::Dimensions2<int>(0, 0));
    take_levels("helper_attack", 10);
    helper().brain().choose_target();
    EXPECT_EQ(activity(), oxlin::brackenfold::helper_activity_attack) << "the activity stays as chosen";
    EXPECT_NE(dynamic_cast<HelperTargetWalk*>(target()), nullptr);
    EXPECT_EQ(count_sound("data/sounds/helper_targets_bug"), 0);
}

TEST_F(HelperBrainTest, OneFrameRunsTwoChoicesWhenTheFirstWanderEndsAtOnce)
{
    // Nothing free but the helper's own node: each wander tries twenty nodes (forty draws) and ends at once, so
    // each choice makes two (the second standing in for the first), and the frame runs a second choice.
    map().occupy(Point2<int>(0, 0), oxlin::math::Dimensions2<int>(900, 700));
    const WayMap::NodeIndex own = map().node_at(250, 450);
    map().release(map().node_position(own.x, own.y), oxlin::math::Dimensions2<int>(0, 0));
    srand(11);
    for (int i = 0; i < 160; ++i)
        rand();
    const int after_two = rand();
    srand(11);
    helper().brain().update(0.016f);
    EXPECT_EQ(rand(), after_two);
    EXPECT_NE(dynamic_cast<HelperTargetWalk*>(target()), nullptr);
    EXPECT_TRUE(target()->is_finished());
}

} // namespace
