/*
 * Tests what a player or the game does to a whole farm: clicking, the cursor, dropped items,
 * ridges, obstacles, the well, the end of a day, bonuses and flying water. The fixture adds a
 * listener that logs game events and records sounds, so a test can check side effects as well as
 * state. Much of it turns on the way map, a grid of counters that must agree with what stands on
 * the field. To check that, the fixture rebuilds the grid from the farm's lists and compares the
 * two.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "game/vira/farm_items.h"
#include "game/items/quest_item.h"
#include "game/vira/well.h"
#include "game/vira/controllers.h"
#include "game/vira/effects_object.h"
#include "game/vira/flying_product.h"
#include "game/vira/obstacle.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/items/plant_events.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace plant_test;
using oxlin::brackenfold::DropBugItemController;
using oxlin::brackenfold::DropProductController;
using oxlin::brackenfold::FlyingProduct;
using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::QuestItem;
using oxlin::brackenfold::WayMap;
using oxlin::math::Dimensions2;
using oxlin::math::Vector2;

// Adds to the plant fixture helpers that lay things on the field, read the grid and count sounds.
class FarmActions : public PlantFarm {
protected:
    void SetUp() override
    {
        PlantFarm::SetUp();
        // The game comes from the base setup, so listening can start only after it.
        game->events().add_listener(&log);
        oxlin::kite::testing::record_played_sounds(true);
    }
    void TearDown() override
    {
        // The log has to be taken off before the base teardown, while the game is still there to
        // let go of it.
        game->events().remove_listener(&log);
        PlantFarm::TearDown();
    }

    // A product lying at the point, registered on the grid like a fallen one.
    boost::shared_ptr<Product> lay_product(const Point2<int>& at, const std::string& kind = "daisy")
    {
        auto product = boost::make_shared<Product>();
        product->set_kind(kind);
        // The id returned by the grid goes into the flying product, which lets gathering give back
        // the right spot later.
        const int id = farm->way_map().add_object(at, 25);
        // Start and target are the same point, so the product has no way left to fly.
        auto drop = boost::make_shared<DropProductController>(at, at);
        farm->controllers().push_back(drop);
        farm->add_flying_product(FlyingProduct(id, drop, product, nullptr));
        return product;
    }
    // A dropped item under a key of its own (its grid registration does not matter here).
    boost::shared_ptr<QuestItem> lay_item(const Point2<int>& at, const std::string& name = "bone")
    {
        auto item = boost::make_shared<QuestItem>(name);
        item->set_position(at);
        // The key comes from the present size of the map, so lay all items before any is removed,
        // or a key could repeat and replace an item.
        farm->dropped_items()[1000 + static_cast<int>(farm->dropped_items().size())] = item;
        return item;
    }
    // Advances the plant in half steps, at most 200 of them, so a plant that never gets hungry
    // fails here instead of looping forever. A failed assertion leaves only this helper; the
    // calling test goes on.
    static void make_hungry(Vegetation& plant)
    {
        for (int i = 0; i < 200 && !plant.is_hungry(); ++i)
            plant.update(0.5f);
        ASSERT_TRUE(plant.is_hungry());
    }
    std::int32_t stored_products()
    {
        auto* group = farm->inventory_manager().find_group("product");
        // The group may not exist yet when nothing has been stored, which counts as 0.
        return group ? group->count_all() : 0;
    }
    // The grid as a farm marked from scratch would have it: the shown obstacles and the installed ridges.
    std::vector<std::int32_t> counters() const
    {
        // Goes through the grid column by column, in the same order as counters_from_scratch, so
        // that the two lists can be compared directly.
        std::vector<std::int32_t> all;
        const WayMap& map = farm->way_map();
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                all.push_back(map.counter(x, y));
        return all;
    }
    // Marks only obstacles and installed ridges. Products and dropped items occupy the grid too,
    // so compare with this only while none of them lies on the field.
    std::vector<std::int32_t> counters_from_scratch() const
    {
        WayMap map;
        // The size and cell values must match the farm's own map, or the lists differ even when
        // the marking is right.
        map.init(800, 600, 25, 15);
        for (const auto& obstacle : farm->obstacles())
            map.occupy(obstacle->position(), obstacle->dimensions());
        for (const auto& ridge : farm->installed_ridges())
            map.occupy(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
        // Counters add up, so a rectangle marked twice or released once too often shows as a
        // different number, not just as taken or free.
        std::vector<std::int32_t> all;
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                all.push_back(map.counter(x, y));
        return all;
    }
    static int sounds(const std::string& path)
    {
        const auto& played = oxlin::kite::testing::played_sounds();
        return static_cast<int>(std::count(played.begin(), played.end(), path));
    }

    EventLog log;
};

TEST_F(FarmActions, AClickRunsEveryStage)
{
    auto bush = plant(0, "bare"); // ridge centre (100, 300)
    make_hungry(*bush);
    // Exactly one unit, so pouring the plant uses up the stock.
    add_water(1);
    // 24 from the ridge's centre; both products within their reach of 25, below the ridge's rectangle.
    const Point2<int> click(100, 324);
    // The first product is about 24.2 from the click, the second about 22.6.
    auto first = lay_product(Point2<int>(110, 346));
    auto second = lay_product(Point2<int>(84, 340));
    auto far = lay_product(Point2<int>(400, 500));
    // Items have a shorter reach than products: 19 away is picked up, 20 is already too far.
    auto near_item = lay_item(click + Vector2<int>(-19, 0));
    auto far_item = lay_item(click + Vector2<int>(20, 0));
    const auto node = farm->way_map().node_at(110, 346);
    EXPECT_EQ(farm->way_map().counter(node.x, node.y), 1);
    // Copied before the click, because gathering takes the flying product out of the list and its
    // controller must still be checked.
    const auto drop = farm->flying_products().front().controller();

    // One click goes through pouring, gathering and picking up; an earlier stage that did
    // something does not stop the later ones.
    farm->click(click);
    EXPECT_FALSE(bush->is_hungry()) << "the plant was poured";
    EXPECT_EQ(water_count(), 0);
    EXPECT_TRUE(first->is_gathered());
    EXPECT_TRUE(second->is_gathered());
    EXPECT_FALSE(far->is_gathered());
    EXPECT_EQ(farm->flying_products().size(), 1u);
    EXPECT_EQ(stored_products(), 2);
    EXPECT_EQ(game->exp(), 6) << "daisy's experience, twice";
    EXPECT_EQ(log.count("harvest"), 2);
    EXPECT_EQ(sounds("data/sounds/product_harvest"), 2);
    EXPECT_TRUE(drop->is_finished());
    EXPECT_EQ(farm->way_map().counter(node.x, node.y), 0) << "the spot is given back";

    EXPECT_EQ(log.count("pickup"), 1);
    ASSERT_EQ(farm->dropped_items().size(), 1u);
    EXPECT_EQ(farm->dropped_items().begin()->second, far_item);
    EXPECT_EQ(game->inventory().count(near_item.get()), 1) << "quest items go to the game-wide inventory";
}

TEST_F(FarmActions, AFullBoxLeavesTheProductYetItStillShowsTheGatherCursor)
{
    // The two products are 40 apart, more than the reach of 25, so each click gathers one, and
    // together they fill the storage.
    for (int i = 0; i < 2; ++i)
        lay_product(Point2<int>(400, 500 - 40 * i));
    farm->click(Point2<int>(400, 500));
    farm->click(Point2<int>(400, 460));
    EXPECT_EQ(stored_products(), 2);
    auto third = lay_product(Point2<int>(200, 500));
    farm->click(Point2<int>(200, 500));
    EXPECT_FALSE(third->is_gathered());
    EXPECT_EQ(farm->flying_products().size(), 1u);
    // The cursor looks only at whether a product is within reach, not at whether there is room for
    // it.
    EXPECT_EQ(farm->cursor_at(Point2<int>(200, 500)), 2);
}

TEST_F(FarmActions, TheCursorTakesTheFirstStageThatAnswers)
{
    auto bush = plant(0, "bare");
    make_hungry(*bush);
    add_water(1);
    lay_product(Point2<int>(105, 320));
    lay_item(Point2<int>(300, 500));
    // The product is only 20 away here and would answer with 2, so the 5 shows that the plant is
    // asked first.
    EXPECT_EQ(farm->cursor_at(Point2<int>(105, 300)), 5) << "the plant comes first";
    // About 30 from the ridge's centre the plant no longer answers, while the product is 10 away.
    EXPECT_EQ(farm->cursor_at(Point2<int>(105, 330)), 2) << "then the products within reach";
    // 19 below the item is within reach and 20 is not, the same limit as for the click.
    EXPECT_EQ(farm->cursor_at(Point2<int>(300, 519)), 2) << "then the dropped items";
    EXPECT_EQ(farm->cursor_at(Point2<int>(300, 520)), 0);
    EXPECT_EQ(farm->cursor_at(Point2<int>(700, 100)), 0);

    // Turning manual work off silences the plant and product stages for the cursor and the click
    // alike, but leaves dropped items alone.
    farm->set_manual_work_enabled(false);
    EXPECT_EQ(farm->cursor_at(Point2<int>(105, 300)), 0);
    EXPECT_EQ(farm->cursor_at(Point2<int>(105, 330)), 0);
    EXPECT_EQ(farm->cursor_at(Point2<int>(300, 505)), 2) << "picking up stays";
    farm->click(Point2<int>(105, 300));
    farm->click(Point2<int>(105, 330));
    farm->click(Point2<int>(300, 505));
    EXPECT_TRUE(bush->is_hungry());
    EXPECT_EQ(farm->flying_products().size(), 1u);
    EXPECT_TRUE(farm->dropped_items().empty());
}

TEST_F(FarmActions, KilledBugsDropEnabledItemsOnFreeSpots)
{
    // Only "bone" is enabled at first, so the "shell" in the list below yields nothing.
    game->add_bug_item("bone", 2);
    const Point2<int> point(300, 450);
    farm->drop_bug_items({"shell", "bone"}, point);
    ASSERT_EQ(farm->dropped_items().size(), 1u);
    const auto& [id, item] = *farm->dropped_items().begin();
    EXPECT_EQ(std::string(item->name()), "bone");
    ASSERT_EQ(farm->controllers().size(), 1u);
    EXPECT_TRUE(boost::dynamic_pointer_cast<DropBugItemController>(farm->controllers().front()));
    EXPECT_EQ(item->position(), point) << "it starts at the bug";
    // The item still stands at the bug, but the grid is already marked where it will land, so
    // nothing else can take that spot.
    const auto target = boost::dynamic_pointer_cast<DropBugItemController>(farm->controllers().front())->target();
    const auto node = farm->way_map().node_at(target.x, target.y);
    EXPECT_GT(farm->way_map().counter(node.x, node.y), 0);
    // The key in the dropped items is also the grid's id for the spot; releasing it by that key
    // must clear the mark.
    farm->way_map().release_object(id);
    EXPECT_EQ(farm->way_map().counter(node.x, node.y), 0) << "registered under its key";

    // Every node around the point taken: nothing is dropped, the grid stays as it was.
    farm->way_map().occupy(Point2<int>(200, 390), Dimensions2<int>(200, 120));
    const auto before = counters();
    game->add_bug_item("shell", 1);
    farm->drop_bug_items({"bone", "shell"}, point);
    EXPECT_EQ(farm->dropped_items().size(), 1u);
    EXPECT_EQ(counters(), before);
}

TEST_F(FarmActions, FreeSpotsAreAlwaysFree)
{
    // Covers the wanted point itself, which forces the search to look at the nodes around it.
    farm->way_map().occupy(Point2<int>(280, 440), Dimensions2<int>(40, 20));
    for (unsigned seed = 0; seed < 40; ++seed) {
        // Each pass has its own seed, printed on failure, so a bad spot can be found again.
        srand(seed);
        WayMap::NodeIndex found;
        ASSERT_TRUE(oxlin::brackenfold::free_spot_near(farm->way_map(), Point2<int>(300, 450), 20, 3, found));
        EXPECT_TRUE(farm->way_map().is_area_free(found.x, found.y, 20)) << seed;
        const auto centre = farm->way_map().node_at(300, 450);
        // The search may go at most 3 nodes from the centre in each direction.
        EXPECT_LE(std::abs(found.x - centre.x), 3);
        EXPECT_LE(std::abs(found.y - centre.y), 3);
    }
}

TEST_F(FarmActions, RidgesAreInstalledAndPlanted)
{
    // The farm starts with three installed ridges and one on offer.
    const auto offered = farm->not_installed_ridges().front();
    farm->install_ridge(ridge(0)); // already installed: ignored
    EXPECT_EQ(farm->installed_ridge_count(), 3);
    EXPECT_EQ(sounds("data/sounds/ridge_install"), 0);
    farm->install_ridge(offered);
    EXPECT_EQ(farm->installed_ridge_count(), 4);
    EXPECT_TRUE(offered->installed());
    EXPECT_TRUE(farm->not_installed_ridges().empty());
    EXPECT_EQ(sounds("data/sounds/ridge_install"), 1);
    // Installing must mark the new ridge's rectangle exactly once.
    EXPECT_EQ(counters(), counters_from_scratch());

    // A removed plant stays on its ridge until something clears it, yet the ridge counts as free.
    // That leaves four free ridges for four seedlings, and the fifth finds none.
    auto removed = plant(1, "bare");
    removed->mark_removed();
    for (int i = 0; i < 4; ++i) {
        auto seedling = boost::make_shared<Vegetation>();
        seedling->set_kind("bare");
        EXPECT_TRUE(farm->plant_on_free_ridge(seedling)) << i;
        EXPECT_NE(seedling->ridge(), nullptr);
    }
    EXPECT_NE(ridge(1)->vegetation(), removed) << "the removed plant was cleared on the way";
    auto extra = boost::make_shared<Vegetation>();
    extra->set_kind("bare");
    EXPECT_FALSE(farm->plant_on_free_ridge(extra));
    EXPECT_FALSE(farm->has_free_ridge());
}

TEST_F(FarmActions, SetRidgesKeepsPlantedRidgesFirstAndKeepsTheGridTrue)
{
    farm->install_ridge(farm->not_installed_ridges().front());
    // A copy of the order before the change; set_ridges moves ridges between the lists, so later
    // checks need these fixed places.
    std::vector<boost::shared_ptr<Ridge>> ridges(farm->installed_ridges().begin(), farm->installed_ridges().end());
    auto planted = plant(2, "bare");

    // There are four ridges in all, so a request for nine is refused as a whole, not cut down.
    farm->set_ridges(9, 0);
    EXPECT_EQ(farm->installed_ridge_count(), 4) << "more ridges than exist change nothing";

    // Two stay installed and one goes on offer. The planted ridges[2] comes first, then ridges[0]
    // fills the second place; ridges[1] is offered and ridges[3] is left as spare.
    farm->set_ridges(2, 1);
    EXPECT_EQ(std::vector<boost::shared_ptr<Ridge>>(farm->installed_ridges().begin(), farm->installed_ridges().end()),
              (std::vector<boost::shared_ptr<Ridge>>{ridges[2], ridges[0]}));
    EXPECT_EQ(farm->not_installed_ridges().front(), ridges[1]);
    EXPECT_EQ(farm->spare_ridges().front(), ridges[3]);
    EXPECT_FALSE(ridges[1]->installed());
    EXPECT_FALSE(ridges[3]->installed());
    EXPECT_EQ(counters(), counters_from_scratch());

    // Moving a ridge that left the field must not mark it again, nor one on the field mark it twice.
    auto* common = oxlin::kite::properties_of_manager(oxlin::kite::common_property_manager_id);
    // Two ridges that are off the field come first, then one still on it.
    for (const char* path : {"root/locations/location_1/vira/ridges/at_start/ridge_2",
                             "root/locations/location_1/vira/ridges/not_installed/ridge_1",
                             "root/locations/location_1/vira/ridges/at_start/ridge_1"}) {
        auto* node = common->find_node(path);
        ASSERT_NE(node, nullptr) << path;
        // Setting the property moves the ridge at once, and its old rectangle has to be released
        // before the new one is marked.
        node->property("position")->set_value("150; 450");
        EXPECT_EQ(counters(), counters_from_scratch()) << path;
    }

    // Ridges taken off lose their plants, which are purged.
    farm->set_ridges(0, 1);
    EXPECT_TRUE(planted->is_removed());
    EXPECT_EQ(farm->inventory_manager().count(planted.get()), 0);
    EXPECT_EQ(counters(), counters_from_scratch());
}

TEST_F(FarmActions, ObstaclesByName)
{
    const std::size_t shown = farm->obstacles().size();
    farm->show_obstacle("barrel_2");
    // Showing an obstacle already shown must neither list nor mark it a second time.
    farm->show_obstacle("barrel_2");
    EXPECT_EQ(farm->obstacles().size(), shown + 1);
    EXPECT_EQ(farm->obstacle_name(farm->dynamic_obstacle("barrel_2").get()), "barrel_2");
    EXPECT_EQ(farm->obstacle_name(farm->obstacles().front().get()), "") << "a static obstacle has no name";
    EXPECT_TRUE(farm->hide_obstacle("barrel_2"));
    EXPECT_FALSE(farm->hide_obstacle("barrel_2")) << "nothing equal is shown any more";
    EXPECT_FALSE(farm->hide_obstacle("no_such_thing"));

    // A static obstacle equal to the named one is taken instead.
    const auto named = farm->dynamic_obstacle("box_2");
    auto twin = boost::make_shared<Obstacle>(named->position(), named->dimensions(), std::string(), Point2<int>(0, 0));
    // Added by hand to both the list and the grid, because hiding will undo both.
    farm->obstacles().push_back(twin);
    farm->way_map().occupy(twin->position(), twin->dimensions());
    EXPECT_TRUE(farm->hide_obstacle("box_2"));
    EXPECT_EQ(std::find(farm->obstacles().begin(), farm->obstacles().end(), twin), farm->obstacles().end());
    EXPECT_EQ(counters(), counters_from_scratch());
}

TEST_F(FarmActions, TheWellComesAndGoes)
{
    add_hud_images();
    write_document("locations/items.xml", R"(<weapons/><items><water price="3"/>
<wells><well_1 pail="pail_1" delay="3" fill_time="4" water_capacity="5" pail_height="6"/></wells></items>)");
    // The well and its pail each have an obstacle, which is why two more are shown once the well
    // stands.
    write_document("locations/location_1.xml", R"(<vira>
  <dynamic_obstacle name="well_1" position="300 100" dimensions="40 40"/>
  <dynamic_obstacle name="pail_1" position="350 100" dimensions="20 20"/>
  <well_object well="well_1" pail="pail_1"/>
</vira>)");
    // The documents must be written first, so that the rebuilt game finds the well in them.
    rebuild_game();
    oxlin::brackenfold::WellItem prototype;
    prototype.load_kind("well_1");
    // The prototype itself is never put in the inventory; it serves below to count the items equal
    // to it.
    game->item_creator().add_prototype(&prototype);
    const std::size_t shown = farm->obstacles().size();

    farm->add_well();
    ASSERT_NE(farm->well(), nullptr);
    EXPECT_EQ(farm->obstacles().size(), shown + 2);
    EXPECT_EQ(game->inventory_manager(&prototype)->count(&prototype), 1);
    farm->add_well();
    EXPECT_EQ(game->inventory_manager(&prototype)->count(&prototype), 1) << "a second call does nothing";

    farm->remove_well();
    EXPECT_EQ(farm->well(), nullptr);
    EXPECT_EQ(farm->obstacles().size(), shown);
    EXPECT_EQ(game->inventory_manager(&prototype)->count(&prototype), 0);

    farm->add_well();
    // Forbidding the purchase also takes away a well that already stands.
    farm->enable_buy_well(false);
    EXPECT_FALSE(farm->buy_well_enabled());
    EXPECT_EQ(farm->well(), nullptr);
}

TEST_F(FarmActions, TheNightClearsTheFieldAndTheQueriesSeeThePlants)
{
    auto bush = plant(0, "romashka");
    auto sold = plant(1, "bare");
    EXPECT_FALSE(farm->has_gatherable());
    EXPECT_FALSE(farm->has_hungry_vegetation());
    bush->grow_now();
    EXPECT_TRUE(farm->has_gatherable());
    make_hungry(*bush);
    EXPECT_TRUE(farm->has_hungry_vegetation());

    // A sold plant still counts as a free ridge; the empty-ridge query takes it off on the way.
    plant(2, "bare");
    EXPECT_FALSE(farm->has_free_ridge());
    sold->mark_removed();
    // This query only looks, so the sold plant is still there afterwards. It must run before
    // has_empty_ridge, which clears the ridge as a side effect.
    EXPECT_TRUE(farm->has_free_ridge());
    EXPECT_EQ(ridge(1)->vegetation(), sold);
    EXPECT_TRUE(farm->has_empty_ridge());
    EXPECT_FALSE(ridge(1)->vegetation());

    lay_product(Point2<int>(400, 500));
    // Ending the day drops the products on the plants and on the ground, feeds the hungry and
    // gives the grid spots back.
    farm->end_day();
    EXPECT_FALSE(bush->has_products()) << "the day's products are lost";
    EXPECT_FALSE(bush->is_hungry());
    EXPECT_TRUE(bush->is_day_start());
    EXPECT_TRUE(farm->flying_products().empty());
    EXPECT_FALSE(farm->has_gatherable());
    const auto node = farm->way_map().node_at(400, 500);
    EXPECT_EQ(farm->way_map().counter(node.x, node.y), 0);
}

TEST_F(FarmActions, TheSeedlingsOnSale)
{
    // New kinds go to the end of the list, which starts with "tulip". Removing keeps the order of
    // the rest, and an unknown kind is ignored.
    farm->add_buyable_vegetation("rose");
    EXPECT_EQ(farm->buyable_vegetations(), (std::vector<std::string>{"tulip", "rose"}));
    farm->add_buyable_vegetation("lily");
    farm->remove_buyable_vegetation("tulip");
    farm->remove_buyable_vegetation("none");
    EXPECT_EQ(farm->buyable_vegetations(), (std::vector<std::string>{"rose", "lily"}));
}

TEST_F(FarmActions, BonusesOnAllPlants)
{
    auto hungry = plant(0, "bare");
    auto fed = plant(1, "bare");
    make_hungry(*hungry);
    // An update of zero length passes no time; the hunger time is read after it and must be the
    // same after the bonus.
    fed->update(0.0f);
    const float fed_left = fed->hunger_time_left();
    oxlin::brackenfold::apply_bonuses(game.get(), {"pour_all"});
    EXPECT_FALSE(hungry->is_hungry());
    EXPECT_FLOAT_EQ(fed->hunger_time_left(), fed_left) << "only the hungry plants";
    // One plant was hungry, so the pouring sound is heard once; the fed plant adds none.
    EXPECT_EQ(sounds("data/sounds/vegetation_pour"), 1);
    // The event is looked up after another update of zero length, so no growth or new hunger can
    // mix into the log.
    hungry->update(0.0f);
    EXPECT_EQ(log.events.back(), "hunger_start_poured") << "as the player's pouring";

    // Growing three times fills the plant, so the bonus can reset the timer but has nowhere to
    // hang a fourth product.
    auto full = plant(2, "romashka");
    for (int i = 0; i < 3; ++i)
        full->grow_now();
    full->set_product_timer(4.0f);
    oxlin::brackenfold::apply_bonuses(game.get(), {"new_product_all"});
    EXPECT_FLOAT_EQ(full->product_timer(), 0.0f) << "reset even without a free node";
    EXPECT_EQ(full->products().hanging_products().size(), 3u);
}

TEST_F(FarmActions, WaterFliesFromTheTopOfTheLastBarrel)
{
    // The first barrel: slot (600, 380), picture 40 wide.
    farm->add_water_effect(Point2<int>(100, 300));
    ASSERT_EQ(farm->effects().size(), 1u);
    const auto& effect = *farm->effects().front();
    EXPECT_EQ(effect.kind(), "water");
    // The middle of the barrel's top edge: 600 + 40 / 2 = 620, at the slot's own height of 380.
    EXPECT_FLOAT_EQ(effect.from().x, 620.0f);
    EXPECT_FLOAT_EQ(effect.from().y, 380.0f);
    EXPECT_FLOAT_EQ(effect.to().x, 100.0f);

    farm->add_water_from(Point2<int>(50, 60));
    ASSERT_EQ(farm->effects().size(), 2u);
    EXPECT_FLOAT_EQ(farm->effects().back()->from().x, 50.0f);
    EXPECT_FLOAT_EQ(farm->effects().back()->to().x, 620.0f);
    // The unit is in stock as soon as the effect starts, not when it arrives.
    EXPECT_EQ(water_count(), 1);

    // Without an installed barrel neither starts anything.
    farm->water_storage().clear();
    farm->add_water_effect(Point2<int>(100, 300));
    farm->add_water_from(Point2<int>(50, 60));
    EXPECT_EQ(farm->effects().size(), 2u);
    EXPECT_EQ(water_count(), 1);
}

} // namespace
