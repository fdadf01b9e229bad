// The helper's tasks: the attack's aim and blows, the gathering on a plant and on the field, the watering, and
// the goals that vanish while the helper walks.
#include <set>

#include <gtest/gtest.h>

#include "game/vira/product_on_vegetation.h"
#include "game/towns/skills_testing.h"
#include "game/vira/controllers.h"
#include "tests/game/helper/helper_support.h"

namespace {

using namespace helper_test;
using oxlin::brackenfold::GatherProductEffectController;
using oxlin::brackenfold::HelperTargetAttackBug;
using oxlin::brackenfold::HelperTargetGatherProduct;
using oxlin::brackenfold::HelperTargetGatherProductOnVegetation;
using oxlin::brackenfold::HelperTargetPourVegetation;
using oxlin::brackenfold::Product;
using oxlin::brackenfold::Vegetation;

class HelperTargets : public HelperFarm {
protected:
    void SetUp() override
    {
        HelperFarm::SetUp();
        helper().set_vira(farm.get());
        Access::set_position(helper(), 250.0f, 450.0f);
    }
    WayMap::NodeIndex helper_node() { return map().node_at(250, 450); }
    boost::shared_ptr<GatherProductEffectController> last_flight()
    {
        return farm->controllers().empty()
                   ? nullptr
                   : boost::dynamic_pointer_cast<GatherProductEffectController>(farm->controllers().back());
    }
    std::int32_t stored_products()
    {
        Product daisy;
        return game->inventory_manager(&daisy)->find_group("product")->count_all();
    }
};

TEST_F(HelperTargets, TheAttackReAimsOnlyPastThirtyPixelsAndStrikesAtExactlyItsRange)
{
    const auto bug = add_bug(250.0f, 375.0f);
    auto* attack = new HelperTargetAttackBug(farm.get(), helper_node(), bug);
    Access::set_target(helper(), attack);
    ASSERT_FALSE(attack->is_finished());
    EXPECT_EQ(attack->bug_position(), Point2<float>(250.0f, 375.0f));

    // Exactly 30 pixels away is not re-aimed; 30.5 is.
    bug->walker().set_position(280.0f, 375.0f);
    Access::set_attack_timer(helper(), 1.0f);
    attack->update(0.016f);
    EXPECT_EQ(attack->bug_position(), Point2<float>(250.0f, 375.0f));
    bug->walker().set_position(280.5f, 375.0f);
    attack->update(0.016f);
    EXPECT_EQ(attack->bug_position(), Point2<float>(280.5f, 375.0f));
    EXPECT_FALSE(attack->path().empty());
    bug->walker().set_position(250.0f, 375.0f);

    // Just out of range, then at exactly 75 pixels.
    Access::set_attack_timer(helper(), 0.0f);
    Access::set_position(helper(), 250.0f, 450.01f);
    attack->update(0.016f);
    EXPECT_FLOAT_EQ(bug->life(), 3.0f);
    Access::set_position(helper(), 250.0f, 450.0f);
    attack->update(0.016f);
    EXPECT_FLOAT_EQ(bug->life(), 2.0f);
    EXPECT_EQ(helper().direction(), 2) << "facing the bug";
    EXPECT_FLOAT_EQ(Access::attack_timer(helper()), 0.5f);
    attack->update(0.016f);
    EXPECT_FLOAT_EQ(bug->life(), 2.0f) << "the next blow waits for the timer";

    // The killing blow, scaled by the skill: one death and one reward.
    oxlin::brackenfold::testing::set_factor(game->skills(), "helper_attack", 2.0f);
    Access::set_attack_timer(helper(), 0.0f);
    const int exp = game->exp();
    attack->update(0.016f);
    EXPECT_TRUE(bug->is_dead());
    EXPECT_TRUE(attack->is_finished());
    Access::set_attack_timer(helper(), 0.0f);
    attack->update(0.016f);
    EXPECT_EQ(log.deaths, std::vector<Bug*>{bug.get()});
    EXPECT_EQ(game->exp(), exp + 10);
}

TEST_F(HelperTargets, ABugKilledByThePlayerFinishesTheAttackWithoutAnEventFromTheHelper)
{
    const auto bug = add_bug(250.0f, 400.0f);
    auto* attack = new HelperTargetAttackBug(farm.get(), helper_node(), bug);
    Access::set_target(helper(), attack);
    bug->hit(10.0f);
    const int exp = game->exp();
    attack->update(0.016f);
    EXPECT_TRUE(attack->is_finished());
    EXPECT_TRUE(log.deaths.empty());
    EXPECT_EQ(game->exp(), exp);
}

// The game ends while its helper chases a bug that the farm has already let go: the bug, held only by the task,
// gives its square back to a farm that still stands. The fault this guards against, the bug reaching into a freed
// grid, is a use after free that only the AddressSanitizer build (the test build) reports; what is asserted here
// is only that the bug and the farm are both gone with the game.
TEST_F(HelperTargets, AGameEndingDuringAnAttackFreesTheBugBeforeItsFarm)
{
    auto bug = add_bug(250.0f, 400.0f);
    Access::set_target(helper(), new HelperTargetAttackBug(farm.get(), helper_node(), bug));
    farm->bugs().clear();
    const boost::weak_ptr<Bug> chased = bug;
    const boost::weak_ptr<oxlin::brackenfold::Vira> field = farm;
    bug.reset();
    farm.reset();
    ASSERT_FALSE(chased.expired()) << "the task holds the bug";
    game.reset();
    EXPECT_TRUE(chased.expired());
    EXPECT_TRUE(field.expired());
    // A fresh game for the fixture's own tear-down.
    rebuild_game();
    game->set_helper(boost::make_shared<oxlin::brackenfold::Helper>());
}

TEST_F(HelperTargets, GatheringOnAPlantWithRoomForOneTakesTheFirstProductAndFinishes)
{
    const auto romashka = plant(1, "romashka");
    for (int i = 0; i < 3; ++i)
        romashka->grow_now();
    auto stored = boost::make_shared<Product>();
    stored->set_kind("daisy");
    game->add_item(stored);
    ASSERT_EQ(stored_products(), 1);
    const boost::shared_ptr<Product> first = romashka->products().hanging_products().front();

    auto* gather = new HelperTargetGatherProductOnVegetation(helper_node(), romashka);
    Access::set_target(helper(), gather);
    EXPECT_FALSE(gather->path().empty());
    gather->update(0.016f);
    EXPECT_EQ(romashka->products().hanging_products().size(), 3u) << "no work before the path is walked";

    gather->path().clear();
    const int exp = game->exp();
    gather->update(0.016f);
    EXPECT_EQ(romashka->products().hanging_products().size(), 2u);
    ASSERT_EQ(log.harvests.size(), 1u);
    EXPECT_EQ(log.harvests[0], std::make_pair(romashka.get(), first.get()));
    EXPECT_TRUE(first->is_gathered());
    EXPECT_EQ(game->exp(), exp + 3);
    EXPECT_EQ(stored_products(), 2);
    EXPECT_TRUE(gather->is_finished()) << "the boxes are full";
    // The flight starts where the product hung: one of the plant's nodes, from (280, 260).
    ASSERT_NE(last_flight(), nullptr);
    const std::set<std::pair<int, int>> nodes{{285, 265}, {305, 265}, {295, 280}};
    EXPECT_EQ(nodes.count({last_flight()->start().x, last_flight()->start().y}), 1u);
}

TEST_F(HelperTargets, APlantPurgedWhileTheHelperWalksFinishesTheTask)
{
    auto romashka = plant(1, "romashka");
    romashka->grow_now();
    auto* gather = new HelperTargetGatherProductOnVegetation(helper_node(), romashka);
    Access::set_target(helper(), gather);
    ridge(1)->clear_vegetation();
    game->purge_removed_items();
    romashka.reset();
    EXPECT_TRUE(gather->is_finished());
    EXPECT_EQ(gather->vegetation(), nullptr);
    gather->path().clear();
    gather->update(0.016f);
    helper().update(0.016f);
    EXPECT_TRUE(log.harvests.empty());
}

TEST_F(HelperTargets, AFieldProductIsGatheredWhereItLayOrFinishesWhenThePlayerTookItFirst)
{
    const auto source = plant(0, "romashka");
    for (const bool player_first : {true, false}) {
        SCOPED_TRACE(player_first);
        auto daisy = boost::make_shared<Product>();
        daisy->set_kind("daisy");
        auto copy = boost::dynamic_pointer_cast<Vegetation>(source->clone());
        auto* gather = new HelperTargetGatherProduct(farm.get(), helper_node(), map().node_at(400, 420), daisy, copy,
                                                     Point2<int>(400, 420));
        Access::set_target(helper(), gather);
        ASSERT_FALSE(gather->is_finished());
        gather->path().clear();
        if (player_first)
            daisy->set_gathered(true);
        const std::size_t flights = farm->controllers().size();
        const int exp = game->exp();
        gather->update(0.016f);
        EXPECT_TRUE(gather->is_finished());
        EXPECT_EQ(farm->controllers().size(), flights + (player_first ? 0u : 1u));
        if (!player_first) {
            // From the product's own spot; no experience for the helper's pick from the field.
            EXPECT_EQ(last_flight()->start(), Point2<int>(400, 420));
            EXPECT_EQ(stored_products(), 1);
            EXPECT_EQ(game->exp(), exp);
            ASSERT_EQ(log.harvests.size(), 1u);
            EXPECT_EQ(log.harvests[0], std::make_pair(copy.get(), daisy.get()));
        }
    }
}

TEST_F(HelperTargets, WateringPoursAsTheHelperAndTakesNoWater)
{
    const auto bare = plant(0, "bare");
    for (int i = 0; i < 200 && !bare->is_hungry(); ++i)
        bare->update(0.5f);
    ASSERT_TRUE(bare->is_hungry());
    add_water(1);
    auto* pour = new HelperTargetPourVegetation(farm.get(), helper_node(), ridge(0).get());
    Access::set_target(helper(), pour);
    ASSERT_FALSE(pour->is_finished());
    pour->path().clear();
    pour->update(0.016f);
    EXPECT_FALSE(bare->is_hungry());
    EXPECT_TRUE(pour->is_finished());
    EXPECT_EQ(water_count(), 1);
    log.hunger_starts.clear();
    for (int i = 0; i < 10 && log.hunger_starts.empty(); ++i)
        bare->update(0.5f);
    EXPECT_EQ(log.hunger_starts, std::vector<bool>{false});
}

} // namespace
