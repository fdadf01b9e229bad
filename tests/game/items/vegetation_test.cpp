/*
 * Drives plants on a farm's ridges through time steps, clicks, damage and day ends, and compares
 * their timers, their state and the names of the events they send. A test puts a kind of plant on
 * a numbered ridge and then calls the plant itself or the farm's update. The plant keeps its own
 * hunger, product timer and life, while the farm's update applies a waiting upgrade and takes a
 * dead plant off its ridge. Where a random value matters, the generator is seeded right before the
 * call that draws it. The event log runs through a whole test, so its counts add up from step to
 * step.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/vira/vegetation.h"
#include "game/vira/controllers.h"
#include "game/vira/vira_testing.h"
#include "game/towns/skills_testing.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/items/plant_events.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace plant_test;
namespace hooks = oxlin::brackenfold::testing;

// Adds an event log to the farm fixture. The log listens between the base set-up and the base
// teardown, since both adding and removing it go through the game.
class Plants : public PlantFarm {
protected:
    void SetUp() override
    {
        PlantFarm::SetUp();
        game->events().add_listener(&log);
    }
    void TearDown() override
    {
        game->events().remove_listener(&log);
        PlantFarm::TearDown();
    }
    // Small steps until the plant is hungry (bounded).
    static void make_hungry(Vegetation& plant)
    {
        // Hunger comes once less than half of the period is left. The longest period, 70 seconds,
        // therefore needs just over 35 seconds, or 71 of these steps, and the bound of 200 is not
        // reached by a plant that works.
        for (int i = 0; i < 200 && !plant.is_hungry(); ++i)
            plant.update(0.5f);
        ASSERT_TRUE(plant.is_hungry());
    }
    // The tests call this before the planting or the loading that is meant to see the new value.
    void set_property(const std::string& node, const std::string& key, const std::string& value)
    {
        auto* properties = oxlin::kite::properties_of_manager("vegetation")->find_node(node);
        // Returns from the helper on a missing node, before the pointer is used.
        ASSERT_NE(properties, nullptr) << node;
        properties->property(key)->set_value(value);
    }

    EventLog log;
};

TEST_F(Plants, HungerPeriodsStartAtTheFirstUpdateAndReachBothBounds)
{
    // "bare" has no nodes, so the hunger period takes the first draw.
    for (const auto& [draw, period] : {std::pair{0, 25.0f}, std::pair{32767, 70.0f}}) {
        // The lowest draw, 0, must give the shortest period and the highest, 32767, the longest.
        // Seeding comes after the planting, so that whatever planting draws cannot use up the
        // chosen value.
        const unsigned seed = seed_giving({draw});
        auto bare = plant(0, "bare");
        srand(seed);
        bare->update(0.25f);
        EXPECT_FLOAT_EQ(bare->hunger_period(), period) << draw;
        // The update that starts the period also spends its own time: 25 becomes 24.75 at once.
        EXPECT_FLOAT_EQ(bare->hunger_time_left(), period - 0.25f);
        // Frees the ridge, because the next round plants on the same one.
        ridge(0)->clear_vegetation();
    }
    EXPECT_EQ(log.count("hunger_start"), 2);

    srand(7);
    auto bare = plant(1, "bare");
    // A step of zero starts the period without spending any of it.
    bare->update(0.0f);
    const float period = bare->hunger_period();
    EXPECT_GE(period, 25.0f);
    EXPECT_LE(period, 70.0f);
    // Hungry once less than half of the period is left, not before.
    bare->update(period * 0.5f - 0.01f);
    // With a period of 40, the first step leaves 20.01, still above half; the next 0.02 leaves
    // 19.99 and makes the plant hungry.
    EXPECT_FALSE(bare->is_hungry());
    bare->update(0.02f);
    EXPECT_TRUE(bare->is_hungry());
    EXPECT_EQ(log.count("hungry"), 1);
    // Becoming hungry also queues the watering lesson and makes this plant the one the tutorial
    // points at.
    EXPECT_EQ(game->tutorial_manager().queue("vira_location_1"), std::vector<std::string>{"water"});
    EXPECT_EQ(game->tutorial_vegetation(), bare.get());
}

TEST_F(Plants, ATutorialPlantTakenAwayIsForgottenBeforeItGoes)
{
    // Taken off its ridge the plant still lives in the inventory until the purge; the game must not keep pointing
    // at it once it goes, nor once it is no longer planted.
    auto bare = plant(1, "bare");
    game->set_tutorial_vegetation(bare.get());
    ridge(1)->clear_vegetation();
    // The local pointer still holds the plant here, so it is the clearing of the ridge that makes
    // the game forget it, not the plant's destruction.
    EXPECT_EQ(game->tutorial_vegetation(), nullptr);

    auto again = plant(1, "bare");
    game->set_tutorial_vegetation(again.get());
    // Marking leaves the plant where it is until the purge. The test gives up its own reference
    // first, so that it does not keep the plant alive through the purge.
    again->mark_removed();
    // Kept for the failure message, which prints the address and does not read the plant.
    const Vegetation* held = again.get();
    again.reset();
    game->purge_removed_items();
    EXPECT_EQ(game->tutorial_vegetation(), nullptr) << "the purge took " << held;
}

TEST_F(Plants, ProductDelaysAreRoundedBoundsAndADayStartsAtZero)
{
    auto daisy_plant = plant(0, "romashka");
    hooks::set_factor(game->skills(), "new_product", 1.3f);
    // 5 x 1.3 + 0.5 and 25 x 1.3 + 0.5, truncated.
    srand(seed_giving({0}));
    EXPECT_FLOAT_EQ(daisy_plant->next_product_delay(), 7.0f);
    srand(seed_giving({32767}));
    EXPECT_FLOAT_EQ(daisy_plant->next_product_delay(), 33.0f);

    daisy_plant->end_day();
    EXPECT_TRUE(daisy_plant->is_day_start());
    srand(seed_giving({0}));
    // On an ordinary delay the same draw gave 7 above, so 0 shows that the lower bound itself has
    // moved. Asking for the delay uses up the day start, which is why the flag is checked before
    // and after.
    EXPECT_FLOAT_EQ(daisy_plant->next_product_delay(), 0.0f) << "the first delay of a day starts at 0";
    EXPECT_FALSE(daisy_plant->is_day_start());
}

TEST_F(Plants, TheProductTimerStandsWhileNoNodeIsFree)
{
    auto daisy_plant = plant(0, "romashka");
    // Three products fill the nodes of this kind; the assertion below guards that assumption about
    // the test data.
    for (int i = 0; i < 3; ++i)
        daisy_plant->grow_now();
    ASSERT_FALSE(daisy_plant->products().has_free_node());
    daisy_plant->set_product_timer(4.0f);
    daisy_plant->update(1.0f);
    EXPECT_FLOAT_EQ(daisy_plant->product_timer(), 4.0f);

    // With a free node the timer runs and a product comes out when it is spent.
    daisy_plant->products().remove_product(daisy_plant->products().hanging_products().front().get());
    daisy_plant->update(1.0f);
    EXPECT_FLOAT_EQ(daisy_plant->product_timer(), 3.0f);
    // The timer goes from 4 to 3 and then to 0. The freed node being taken again is the proof that
    // a product grew.
    daisy_plant->update(3.0f);
    EXPECT_FALSE(daisy_plant->products().has_free_node());
}

TEST_F(Plants, PouringCountsTowardTheUpgradeThatTheFarmApplies)
{
    oxlin::kite::testing::record_played_sounds(true);
    auto bush = plant(0, "romashka");
    // The plant has not become hungry yet, so this pouring must neither play a sound nor count
    // toward the upgrade.
    bush->pour(true);
    EXPECT_TRUE(oxlin::kite::testing::played_sounds().empty()) << "a plant that is not hungry plays nothing";
    EXPECT_FLOAT_EQ(bush->upgrade_left(), 3.0f);

    std::string kind;
    for (int pouring = 1; pouring <= 3; ++pouring) {
        // Only a hungry plant takes a pouring, so hunger is brought on anew in each round. The
        // credit goes 3, 2, 1, 0, and the period stays 0 until a later update starts the next one.
        make_hungry(*bush);
        bush->pour(true);
        EXPECT_FALSE(bush->is_hungry());
        EXPECT_FLOAT_EQ(bush->hunger_period(), 0.0f);
        EXPECT_FLOAT_EQ(bush->upgrade_left(), 3.0f - static_cast<float>(pouring));
    }
    const auto& sounds = oxlin::kite::testing::played_sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "data/sounds/vegetation_pour"), 3);
    // These two plants are never planted; they serve as keys for counting the inventory by kind.
    Vegetation romashka, rose_bush;
    romashka.set_kind("romashka");
    rose_bush.set_kind("rose_bush");
    auto& inventory = farm->inventory_manager();
    EXPECT_EQ(inventory.count(&romashka), 1);

    // The last pouring leaves the upgrade pending, and the farm's update is what turns the plant
    // into the new kind, with that kind's life and no products.
    farm->update(0.01f);
    EXPECT_EQ(std::string(bush->name()), "rose_bush");
    EXPECT_FLOAT_EQ(bush->life_left(), 20.0f);
    EXPECT_FALSE(bush->has_products());
    EXPECT_EQ(inventory.count(&romashka), 0) << "regrouped under the new name";
    EXPECT_EQ(inventory.count(&rose_bush), 1);
    EXPECT_EQ(oxlin::kite::testing::played_sounds().back(), "data/sounds/vegetation_upgrade");

    // "rose_bush" has no upgrade (-1): its pourings never ask for one.
    for (int pouring = 0; pouring < 4; ++pouring) {
        make_hungry(*bush);
        bush->pour(false);
    }
    EXPECT_FALSE(bush->take_pending_upgrade(kind));
    // After a pouring the next period starts in a later update, and its event tells who poured.
    // The three starts marked as poured belong to the player's three pourings of the hungry plant;
    // the one before it was hungry adds none.
    bush->update(0.0f);
    EXPECT_EQ(log.events.back(), "hunger_start") << "the helper's pouring is not the player's";
    EXPECT_EQ(log.count("hunger_start_poured"), 3);
}

TEST_F(Plants, UpgradesWithoutACountOrATargetNeverHappen)
{
    // A count of 0 means no upgrade at all, not one that is due at once.
    set_property("root/vegetations/bare", "upgrade", "0");
    auto bare = plant(0, "bare");
    make_hungry(*bare);
    bare->pour(true);
    std::string kind;
    EXPECT_FALSE(bare->take_pending_upgrade(kind));

    // A count but no target: the pending kind is empty and nothing happens.
    set_property("root/vegetations/bare", "upgrade", "1");
    auto other = plant(1, "bare");
    make_hungry(*other);
    other->pour(true);
    EXPECT_FALSE(other->take_pending_upgrade(kind));
    // The farm's update is where a pending upgrade would change the name, so it has to run before
    // the name is checked.
    farm->update(0.01f);
    EXPECT_EQ(std::string(other->name()), "bare");
}

TEST_F(Plants, ALoweredUpgradeBoundsTheCreditAfterALoad)
{
    auto bush = plant(0, "romashka");
    // The record is taken while the credit is still 3. Loading it with the count lowered to 1 must
    // cut the credit to 1, so the property changes between the two.
    const std::string bytes = item_bytes::record(*bush);
    set_property("root/vegetations/romashka", "upgrade", "1");
    Vegetation loaded;
    ASSERT_TRUE(item_bytes::load(bytes, loaded));
    EXPECT_FLOAT_EQ(loaded.upgrade_left(), 1.0f);
}

TEST_F(Plants, TheHandPoursWithinReachWhenThereIsWater)
{
    auto bush = plant(0, "bare"); // ridge centre (100, 300)
    make_hungry(*bush);
    // The two points lie 24 and 25 pixels from the ridge's centre, one on each side of the limit
    // of the hand's reach.
    const Point2<int> near(124, 300), far(125, 300);
    EXPECT_EQ(bush->cursor_kind(near, ridge(0).get(), &farm->inventory_manager()), 0) << "no water";
    // A click without water is not handled, yet it still announces the lack of water.
    EXPECT_FALSE(bush->on_click(near, ridge(0).get(), game.get()));
    EXPECT_EQ(log.events.back(), "no_water");

    add_water(2);
    // Kind 5 is the cursor for pouring and 0 means that the plant offers nothing at this point.
    EXPECT_EQ(bush->cursor_kind(near, ridge(0).get(), &farm->inventory_manager()), 5);
    EXPECT_EQ(bush->cursor_kind(far, ridge(0).get(), &farm->inventory_manager()), 0);
    EXPECT_FALSE(bush->on_click(far, ridge(0).get(), game.get()));
    // A click out of reach must not cost any water.
    EXPECT_EQ(water_count(), 2);
    EXPECT_TRUE(bush->on_click(near, ridge(0).get(), game.get()));
    EXPECT_EQ(water_count(), 1) << "one water marked and purged";
    EXPECT_FALSE(bush->is_hungry());
}

TEST_F(Plants, TheProductCursorNeedsRoomInTheBoxes)
{
    auto bush = plant(0, "romashka");
    bush->grow_now();
    // The node of the slot that holds the product.
    Point2<int> at(0, 0);
    // Slots and nodes share their indexes, and an empty slot is null. The node's offset counts
    // from the plant's origin, so the sum is the point where the product hangs.
    for (std::size_t i = 0; i < bush->products().node_products().size(); ++i)
        if (bush->products().node_products()[i])
            at = bush->origin() + oxlin::math::Vector2<int>(bush->products().nodes()[i]->offset.x,
                                                            bush->products().nodes()[i]->offset.y);
    EXPECT_EQ(bush->cursor_kind(at, ridge(0).get(), &farm->inventory_manager()), 2);
    // Clearing the storage takes away the room for the product. The point stays the same, so the
    // change of cursor can come from nothing else.
    farm->product_storage().clear();
    EXPECT_EQ(bush->cursor_kind(at, ridge(0).get(), &farm->inventory_manager()), 0);
}

TEST_F(Plants, DamageKillsAndTheFarmTakesTheDeadPlantOff)
{
    auto bush = plant(0, "romashka");
    bush->damage(4.0f);
    // This kind starts with 10 of life: 4 off leaves 6, and another 6 brings it to exactly 0,
    // which already counts as dead.
    EXPECT_FLOAT_EQ(bush->life_left(), 6.0f);
    bush->damage(6.0f);
    EXPECT_TRUE(bush->is_dead());
    EXPECT_EQ(log.events, (std::vector<std::string>{"attacked", "attacked", "die"}));
    // Death alone does not move the plant. It stays on its ridge until the farm's next update, and
    // the test's own pointer keeps it readable after that.
    EXPECT_EQ(ridge(0)->vegetation(), bush);
    farm->update(0.01f);
    EXPECT_FALSE(ridge(0)->vegetation());
    EXPECT_TRUE(bush->is_removed());
    EXPECT_EQ(bush->ridge(), nullptr);

    auto other = plant(1, "romashka");
    other->damage(3.0f);
    hooks::set_factor(game->skills(), "vegetation_life", 1.5f);
    other->end_day();
    // The day's end restores the full life under the new factor, 10 x 1.5 = 15, and does not scale
    // the 7 that was left.
    EXPECT_FLOAT_EQ(other->life_left(), 15.0f);
    EXPECT_FALSE(other->is_dead());
}

// A plant that dies in its own step of the farm's day is off its ridge when that same update ends, not one later.
TEST_F(Plants, APlantWitheringInTheFarmsUpdateLeavesItsRidgeInThatUpdate)
{
    auto bare = plant(0, "bare");
    bare->update(0.0f); // its hunger period starts
    // Gives the farm's day far more time than the longest period of 70, so that the day does not
    // end during the steps below.
    hooks::set_time_left(*farm, 1000.0f);
    // Leaves half a second of the period; the next step of one second runs past its end.
    farm->update(bare->hunger_time_left() - 0.5f);
    ASSERT_FALSE(bare->is_dead());
    ASSERT_EQ(ridge(0)->vegetation(), bare);
    farm->update(1.0f);
    ASSERT_TRUE(bare->is_dead());
    EXPECT_FALSE(ridge(0)->vegetation());
    EXPECT_EQ(bare->ridge(), nullptr);
}

TEST_F(Plants, WitheringIsSparedUntilTheUserHasSeenIt)
{
    oxlin::brackenfold::User* user = attach_user();
    auto bare = plant(0, "bare");
    bare->update(0.0f);
    const float period = bare->hunger_period();
    // Steps of a second until one would wither the plant.
    for (int i = 0; i < 100 && bare->hunger_time_left() > 0; ++i)
        bare->update(1.0f);
    EXPECT_FALSE(bare->is_dead());
    EXPECT_FLOAT_EQ(bare->hunger_time_left(), 0.0f);
    EXPECT_FLOAT_EQ(bare->hunger_period(), period);
    const auto& queue = game->tutorial_manager().queue("vira_location_1");
    EXPECT_NE(std::find(queue.begin(), queue.end(), "first_vegetation_dead"), queue.end());

    // At h = 0 the overlay is three quarters opaque, and it lies on the plant through the graphics' translation.
    Kite::MemoryImage target;
    target.Create(200, 100);
    {
        Kite::Graphics graphics(&target);
        graphics.Translate(-60, -260); // the plant's corner (100, 300) lands on (40, 40)
        bare->draw(&graphics);
    }
    // The pixel in column 70 of row 70 lies 30 pixels inside the plant's corner both ways.
    const std::uint32_t pixel = target.GetBits()[70 * 200 + 70];
    // Green under red at alpha 191, as the software blend rounds it.
    EXPECT_EQ(pixel, 0xFFBD4000u) << std::hex << pixel;
    EXPECT_EQ(target.GetBits()[10 * 200 + 10], 0u) << "nothing beside the plant";

    // Once the user has the flag, plants wither.
    user->add_flag("first_vegetation_dead");
    bare->update(0.0f);
    bare->update(bare->hunger_period() + 1.0f);
    EXPECT_TRUE(bare->is_dead());
    EXPECT_EQ(log.events.back(), "wither");
}

TEST_F(Plants, AGameWithoutAUserSparesNoPlant)
{
    // No user is attached here, so there is nobody to spare the plant for, and running half a
    // second past the period kills it.
    auto bare = plant(0, "bare");
    bare->update(0.0f);
    bare->update(bare->hunger_period() - 0.5f);
    bare->update(1.0f);
    EXPECT_TRUE(bare->is_dead());
}

TEST_F(Plants, AFallWithNoRowsToLandOnDropsNothing)
{
    auto tree = plant(0, "apple_tree");
    auto apple = boost::make_shared<Product>();
    apple->set_kind("apple");
    // 200 pixels below the point lies the ridge's own row: the range of rows is empty.
    tree->drop_product(Point2<int>(100, 100), apple);
    EXPECT_TRUE(farm->flying_products().empty());
    EXPECT_TRUE(farm->controllers().empty());
    // From a height of 320 the drop has rows to land on. The first call has left the apple unused,
    // so it can serve again.
    tree->drop_product(Point2<int>(100, 320), apple);
    ASSERT_EQ(farm->flying_products().size(), 1u);
    const auto& landed = farm->flying_products().front();
    EXPECT_GE(landed.way_map_id(), 0);
    // The product takes its landing position at once, the same point that the controller moves
    // toward.
    EXPECT_EQ(
        apple->position(),
        boost::dynamic_pointer_cast<oxlin::brackenfold::DropProductController>(farm->controllers().front())->target());
}

TEST_F(Plants, WitherImagesArePureRedWithTheirAlpha)
{
    auto source = picture(2, 1, 0x80123456u);
    source->GetBits()[1] = 0xFF00FF00u;
    // The pixel was written straight into the buffer, so the image has to be told.
    source->BitsChanged();
    const auto red = oxlin::brackenfold::make_wither_image(source.get());
    ASSERT_EQ(red->GetWidth(), 2);
    EXPECT_EQ(red->GetBits()[1], 0xFFFF0000u);
    // The mask leaves the alpha byte out, so this line compares the colour alone.
    EXPECT_EQ(red->GetBits()[0] & 0x00FFFFFFu, 0x00FF0000u);
}

} // namespace
