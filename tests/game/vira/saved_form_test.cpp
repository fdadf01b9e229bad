/*
 * Checks the saved form of a whole farm by writing it a second time, independently of the farm's
 * own code. compose puts a body together field by field for a chosen version, and the tests
 * compare it with what the farm saves or hand it to Vira::load. Older versions are covered this
 * way too: the parts they lack must load as defaults, and the parts they alone carried must be
 * read past and dropped. The remaining tests cover refused input, what is rebuilt from the
 * location's document, and grid registrations after a load.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/bugs/bug_arriver.h"
#include "game/items/quest_item.h"
#include "game/vira/well.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/boost_registry.h"
#include "tests/game/session/saves_support.h"

namespace {

using namespace saves_test;
using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::Ridge;
using oxlin::io::OStream;

// What a farm's body holds where the version lets it, to write bodies of every version field by field.
struct BodyParts {
    std::uint32_t version = 6;
    bool buy_well = true;
    bool buy_water = true;
    bool manual_work = true;
};

// These three fix the width of each field through the parameter type, as write_pod writes the type
// it is given. A plain 0 or a bool passed straight to it could come out at another size and shift
// all that follows.
void u8(OStream& s, std::uint8_t v) { s.write_pod(v); }
void u32(OStream& s, std::uint32_t v) { s.write_pod(v); }
void i32(OStream& s, std::int32_t v) { s.write_pod(v); }

void write_ridges(OStream& s, Vira::RidgeList& ridges)
{
    u32(s, static_cast<std::uint32_t>(ridges.size()));
    for (const auto& ridge : ridges)
        ridge->save(s);
}

// The farm's body written field by field from its parts, with the legacy records the older versions carried.
std::string compose(Vira& farm, const BodyParts& parts)
{
    return bytes_of([&](OStream& s) {
        u32(s, parts.version);
        oxlin::io::write_chars(s, farm.name());
        s.write_pod(farm.day_length());
        s.write_pod(farm.time_left());
        i32(s, 0);
        i32(s, 0);
        if (parts.version < 6) {
            // A legacy grid: version 0, two columns of one counter, the five sizes, one registration of one node.
            i32(s, 0);
            // The legacy grid takes 16 numbers of four bytes, 64 bytes in all. A load has to step
            // over exactly that much to find the bouquet count.
            u32(s, 2);
            u32(s, 1);
            i32(s, 9);
            u32(s, 1);
            i32(s, 9);
            for (int v : {4, 25, 15, 2, 1})
                i32(s, v);
            u32(s, 1);
            i32(s, 3);
            u32(s, 1);
            i32(s, 0);
            i32(s, 0);
        }
        u32(s, static_cast<std::uint32_t>(farm.bouquet_count()));
        for (int i = 0; i < farm.bouquet_count(); ++i)
            farm.bouquet(i).save(s);
        u32(s, static_cast<std::uint32_t>(farm.recipe_cursor()));
        oxlin::brackenfold::BugArriver::save(s, farm.bug_arriver());
        write_inventory(s, farm.inventory_manager());
        write_controllers(s, farm.controllers());
        u32(s, static_cast<std::uint32_t>(farm.flying_products().size()));
        for (const auto& product : farm.flying_products())
            product.save(s);
        farm.water_storage().save(s);
        farm.product_storage().save(s);
        u32(s, static_cast<std::uint32_t>(farm.dropped_items().size()));
        // The key is the item's registration on the way map, so it is saved beside the item. A
        // loaded farm needs it to release the right nodes later.
        for (const auto& [key, item] : farm.dropped_items()) {
            i32(s, key);
            oxlin::io::write_shared_ptr(s, item);
        }
        u8(s, farm.weather_chosen() ? 1 : 0);
        i32(s, farm.weather());
        oxlin::io::write_string_vector(s, farm.buyable_vegetations());
        // Each flag is one byte and appears from its own version on: buy_well from 1, buy_water
        // from 3 and manual_work from 4. A version 2 body therefore has one flag byte here, and a
        // version 0 body has none.
        if (parts.version >= 1)
            u8(s, parts.buy_well);
        if (parts.version >= 3)
            u8(s, parts.buy_water);
        if (parts.version >= 4)
            u8(s, parts.manual_work);
        // The byte says whether a well follows. Without one, no further well data is written and
        // the bugs come next.
        u8(s, farm.well() != nullptr);
        if (farm.well())
            write_well(s, *farm.well());
        write_bugs(s, farm.bugs());
        if (parts.version < 5) {
            // Legacy obstacles, one plain and one named, far from anything the location places.
            const Obstacle rock(Point2<int>(700, 20), oxlin::math::Dimensions2<int>(40, 40), "", Point2<int>(0, 0));
            // Two lists, each with its own count: plain obstacles first, then obstacles with a
            // name before the record. The rock covers (700, 20) to (740, 60), which is why the
            // test for old versions looks at the point (710, 30).
            u32(s, 1);
            rock.save(s);
            u32(s, 1);
            oxlin::io::write_chars(s, "rock");
            rock.save(s);
        }
        write_ridges(s, farm.installed_ridges());
        write_ridges(s, farm.not_installed_ridges());
        // Spare ridges came with version 2. Older bodies end after the ridges that are not
        // installed.
        if (parts.version >= 2)
            write_ridges(s, farm.spare_ridges());
    });
}

class FarmSaves : public SaveField {
protected:
    void SetUp() override
    {
        SaveField::SetUp();
        // The game is made after the base set-up, and the location is chosen before any test calls
        // farm(), which follows current_vira without checking it.
        game_ = std::make_unique<Game>("adventure");
        game_->set_location("location_1");
    }
    Vira& farm() { return *game_->current_vira(); }

    // A farm made for loading, filled from the bytes.
    std::unique_ptr<Vira> load(const std::string& bytes)
    {
        // The farm is made without a location name. The name comes from the bytes, and Vira::load
        // fills the rest of the object from it and from the saved fields.
        auto loaded = std::make_unique<Vira>(game_.get());
        read_bytes(bytes, [&](oxlin::io::IStream& s) { Vira::load(s, *loaded); });
        return loaded;
    }
};

TEST_F(FarmSaves, AFreshFarmsBodyFieldByFieldAndBackAgain)
{
    Vira& fresh = farm();
    const std::string bytes = farm_bytes(fresh);
    EXPECT_SAME_BYTES(bytes, compose(fresh, BodyParts{}));
    // The head as bytes: version 6, the name, day length and time left 30.0, the two reserved zeros.
    const unsigned char head[] = {6,   0, 0, 0,    10,   0, 0, 0,    'l',  'o', 'c', 'a', 't', 'i', 'o', 'n', '_',
                                  '1', 0, 0, 0xF0, 0x41, 0, 0, 0xF0, 0x41, 0,   0,   0,   0,   0,   0,   0,   0};
    // The length is checked first, since memcmp would read past a shorter body. The head is 34
    // bytes: 4 for the version, 4 + 10 for the counted name, 4 + 4 for the two times and 8 for the
    // zeros. The float 30.0 is 0x41F00000, stored low byte first.
    ASSERT_GE(bytes.size(), sizeof(head));
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof(head)), 0);

    const auto loaded = load(bytes);
    EXPECT_SAME_BYTES(farm_bytes(*loaded), bytes);
    EXPECT_EQ(loaded->name(), "location_1");
    EXPECT_EQ(loaded->buyable_vegetations(), fresh.buyable_vegetations());
    EXPECT_EQ(loaded->weather(), fresh.weather());
    EXPECT_TRUE(loaded->weather_chosen());
    ASSERT_EQ(loaded->installed_ridges().size(), fresh.installed_ridges().size());
    // This iterator walks the source's ridges in step with the loaded ones. It is not checked
    // against the end, so the size assertion above has to stop the test when the lists differ.
    auto a = fresh.installed_ridges().begin();
    for (const auto& ridge : loaded->installed_ridges()) {
        EXPECT_EQ(ridge->position(), (*a)->position());
        EXPECT_EQ(ridge->obstacle()->position(), (*a)->obstacle()->position());
        // The back links must lead to the loaded farm and its own ridges, not to the farm that was
        // saved.
        EXPECT_EQ(ridge->vira(), loaded.get());
        if (ridge->vegetation()) {
            EXPECT_EQ(ridge->vegetation()->ridge(), ridge.get());
        }
        ++a;
    }
    // The static obstacle, the first barrel's and box's obstacles and the ridges are on the rebuilt grid.
    const auto& map = loaded->way_map();
    for (const Point2<int> p : {Point2<int>(110, 105), Point2<int>(610, 410), Point2<int>(510, 510)}) {
        const auto node = map.node_at(p.x, p.y);
        EXPECT_FALSE(map.is_free(node)) << p.x << "," << p.y;
    }
    const auto& first = *loaded->installed_ridges().front()->obstacle();
    EXPECT_FALSE(map.is_free(map.node_at(first.position().x + 1, first.position().y + 1)));
    EXPECT_EQ(loaded->obstacles().size(), fresh.obstacles().size());
}

TEST_F(FarmSaves, EveryOlderVersionLoadsWithItsDefaultsAndNoTraceOfTheLegacyParts)
{
    Vira& source = farm();
    // All three flags are switched off in the source, so a flag that loads as true can only be the
    // default for a version that did not hold it.
    source.set_buy_water_enabled(false);
    source.set_manual_work_enabled(false);
    source.enable_buy_well(false);
    const boost::shared_ptr<Ridge> spare(
        new Ridge(Point2<int>(0, 0), oxlin::math::Dimensions2<int>(50, 50),
                  boost::shared_ptr<Obstacle>(
                      new Obstacle(Point2<int>(0, 0), oxlin::math::Dimensions2<int>(50, 50), "", Point2<int>(0, 0))),
                  "root/locations/location_1/vira/ridges/spare/ridge_1"));
    spare->bind_properties(&source);
    // The source needs a spare ridge, or versions with and without that list would load alike.
    source.spare_ridges().push_back(spare);
    const std::size_t obstacles = source.obstacles().size();

    for (std::uint32_t version = 0; version <= 6; ++version) {
        SCOPED_TRACE(version);
        // As an example, version 2 holds buy_well and the spare ridges but not the other two
        // flags. It loads with buy_well false, buy_water and manual_work true, and one spare
        // ridge.
        const BodyParts saved{version, false, false, false};
        const auto loaded = load(compose(source, saved));
        EXPECT_EQ(loaded->buy_well_enabled(), version < 1);
        EXPECT_EQ(loaded->buy_water_enabled(), version < 3);
        EXPECT_EQ(loaded->manual_work_enabled(), version < 4);
        EXPECT_EQ(loaded->spare_ridges().size(), version < 2 ? 0u : 1u);
        EXPECT_EQ(loaded->installed_ridges().size(), source.installed_ridges().size());
        // Neither the legacy grid's counters nor the legacy obstacles reach the farm.
        EXPECT_EQ(loaded->obstacles().size(), obstacles);
        EXPECT_TRUE(loaded->way_map().is_free(loaded->way_map().node_at(710, 30)));
        // Saved again, the farm is a version 6 body with the defaults the version left.
        BodyParts now;
        now.buy_well = version < 1;
        now.buy_water = version < 3;
        now.manual_work = version < 4;
        Vira::RidgeList kept;
        if (version < 2)
            kept.swap(source.spare_ridges());
        EXPECT_SAME_BYTES(farm_bytes(*loaded), compose(source, now));
        if (version < 2)
            kept.swap(source.spare_ridges());
    }
}

TEST_F(FarmSaves, TheThreeFlagsEachKeepTheirOwnPlace)
{
    // One flag off at a time: a writer or a reader that put one flag in another's place moves it.
    const BodyParts cases[] = {{6, false, true, true}, {6, true, false, true}, {6, true, true, false}};
    // The test for old versions switches all three flags off together, so it could not notice two
    // of them trading places. Here the single false byte shows which place was used: 0 1 1, then 1
    // 0 1, then 1 1 0.
    for (const BodyParts& c : cases) {
        SCOPED_TRACE(std::to_string(c.buy_well) + std::to_string(c.buy_water) + std::to_string(c.manual_work));
        Vira& source = farm();
        source.enable_buy_well(c.buy_well);
        source.set_buy_water_enabled(c.buy_water);
        source.set_manual_work_enabled(c.manual_work);
        const std::string bytes = farm_bytes(source);
        EXPECT_SAME_BYTES(bytes, compose(source, c));
        const auto loaded = load(bytes);
        EXPECT_EQ(loaded->buy_well_enabled(), c.buy_well);
        EXPECT_EQ(loaded->buy_water_enabled(), c.buy_water);
        EXPECT_EQ(loaded->manual_work_enabled(), c.manual_work);
    }
}

TEST_F(FarmSaves, ANewerVersionOrAnUnsafeNameFailsTheLoad)
{
    std::string bytes = farm_bytes(farm());
    // The version is stored low byte first, so changing the first byte turns 6 into 7, one above
    // the newest version.
    bytes[0] = 7;
    auto loaded = std::make_unique<Vira>(game_.get());
    EXPECT_THROW(read_bytes(bytes, [&](oxlin::io::IStream& s) { Vira::load(s, *loaded); }),
                 oxlin::io::IOVersionException);

    for (const char* name : {"../x", "", "a/b", "location 1"}) {
        SCOPED_TRACE(name);
        // The body starts with version 6 and the name under test, then goes on with a real farm's
        // bytes after their first 18: the version, the name's length and the ten letters of
        // "location_1". Everything but the name is valid, so the failure must come from the name.
        const std::string body = bytes_of([&](OStream& s) {
                                     u32(s, 6);
                                     oxlin::io::write_chars(s, name);
                                 }) +
                                 farm_bytes(farm()).substr(4 + 4 + 10);
        auto named = std::make_unique<Vira>(game_.get());
        EXPECT_THROW(read_bytes(body, [&](oxlin::io::IStream& s) { Vira::load(s, *named); }), oxlin::io::Failure);
    }
    // Every prefix of a body fails with the stream's error, never reading past the bytes.
    const std::string whole = farm_bytes(farm());
    // The lengths run from no bytes at all to one byte short. Each gets a farm of its own, so
    // nothing left by a failed load can affect the next.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        auto cut = std::make_unique<Vira>(game_.get());
        EXPECT_THROW(read_bytes(whole.substr(0, n), [&](oxlin::io::IStream& s) { Vira::load(s, *cut); }),
                     oxlin::Exception)
            << n;
    }
}

class RebuiltFarm : public FarmSaves {
protected:
    void SetUp() override
    {
        FarmSaves::SetUp();
        // The document is written before a test makes a farm for location_2. It holds one case of
        // each kind: a plain obstacle, one of zero width, one marked removed, and a well paired
        // with its pail.
        write_document("locations/location_2.xml", R"(<vira time="20">
  <obstacle position="100 100" dimensions="50 20"/>
  <obstacle position="300 300" dimensions="0 20"/>
  <dynamic_obstacle name="gate" removed="gate_open" position="400 100" dimensions="40 40"/>
  <dynamic_obstacle name="well_1" position="700 300" dimensions="30 30"/>
  <dynamic_obstacle name="pail_1" position="740 300" dimensions="20 20"/>
  <well_object well="well_1" pail="pail_1"/>
</vira>)");
    }
};

TEST_F(RebuiltFarm, TheDocumentsDayLengthRaisedToTheTimeLeftRemovedObstaclesAndTheWell)
{
    struct Case {
        float time_left;
        float day_length;
    };
    // The document gives a day of 20. With 12 left it stays 20, but with 45 left it is raised to
    // 45, so the time left does not exceed the day's length.
    for (const Case c : {Case{12.0f, 20.0f}, Case{45.0f, 45.0f}}) {
        SCOPED_TRACE(c.time_left);
        Vira source(game_.get(), "location_2");
        oxlin::brackenfold::testing::set_time_left(source, c.time_left);
        // Only the pail is named here. The document's well_object pairs pail_1 with well_1, and
        // that is the name the loaded farm must report.
        source.create_well("pail_1", 2, 5, 10, 40);
        const auto loaded = load(farm_bytes(source));
        EXPECT_EQ(loaded->day_length(), c.day_length);
        EXPECT_EQ(loaded->time_left(), c.time_left);
        // An obstacle the location marks removed is in the table under neither name.
        EXPECT_EQ(loaded->dynamic_obstacles().count("gate"), 0u);
        EXPECT_EQ(loaded->dynamic_obstacles().count("gate_open"), 0u);
        // Showing an obstacle that is not in the table must leave the grid alone. The point (410,
        // 110) lies inside the rectangle the gate would cover.
        loaded->show_obstacle("gate");
        EXPECT_TRUE(loaded->way_map().is_free(loaded->way_map().node_at(410, 110)));
        // The well and its pail stand on the grid again; a zero-width obstacle marks nothing.
        ASSERT_NE(loaded->well(), nullptr);
        EXPECT_EQ(loaded->well_name(), "well_1");
        // The points lie inside the well at (700, 300), the pail at (740, 300) and the plain
        // obstacle at (100, 100). The last one, (300, 310), lies on the edge of the zero-width
        // obstacle and must stay free.
        EXPECT_FALSE(loaded->way_map().is_free(loaded->way_map().node_at(710, 310)));
        EXPECT_FALSE(loaded->way_map().is_free(loaded->way_map().node_at(745, 305)));
        EXPECT_FALSE(loaded->way_map().is_free(loaded->way_map().node_at(110, 105)));
        EXPECT_TRUE(loaded->way_map().is_free(loaded->way_map().node_at(300, 310)));
    }
}

TEST_F(FarmSaves, LoadedFlyingProductsAndDroppedItemsHoldLiveRegistrations)
{
    Vira& source = farm();
    game_->add_bug_item("horn", 5);
    source.drop_bug_items({"horn"}, Point2<int>(420, 330));
    auto product = boost::make_shared<oxlin::brackenfold::Product>();
    product->set_kind("romashka");
    // The registration is made at (200, 420), the same point the controller gets as its target, so
    // the id carried by the product stands for a mark at the place it flies to.
    const int id = source.way_map().add_object(Point2<int>(200, 420), 10);
    source.add_flying_product(oxlin::brackenfold::FlyingProduct(
        id, boost::make_shared<oxlin::brackenfold::DropProductController>(Point2<int>(200, 300), Point2<int>(200, 420)),
        product, nullptr));
    // Exactly one item is needed in the source, as the test later takes the first entry of the
    // loaded map as this item.
    ASSERT_EQ(source.dropped_items().size(), 1u);

    const auto loaded = load(farm_bytes(source));
    ASSERT_EQ(loaded->flying_products().size(), 1u);
    ASSERT_EQ(loaded->dropped_items().size(), 1u);
    oxlin::brackenfold::WayMap& map = loaded->way_map();
    const auto& flying = loaded->flying_products().front();
    ASSERT_NE(flying.controller(), nullptr);
    const auto fly_node = map.node_at(flying.controller()->target().x, flying.controller()->target().y);
    const auto& [key, item] = *loaded->dropped_items().begin();
    const auto item_node = map.node_at(item->position().x, item->position().y);
    // The counters must be above zero before anything is released. Otherwise the zeros checked at
    // the end would prove nothing.
    ASSERT_GT(map.counter(fly_node.x, fly_node.y), 0);
    ASSERT_GT(map.counter(item_node.x, item_node.y), 0);
    EXPECT_NE(flying.way_map_id(), key);

    // A new registration never takes a loaded key, and releasing the loaded ones frees their nodes.
    const int fresh = map.add_object(Point2<int>(600, 100), 5);
    EXPECT_NE(fresh, key);
    EXPECT_NE(fresh, flying.way_map_id());
    map.release_object(key);
    map.release_object(flying.way_map_id());
    // A counter back at zero shows that the loaded key really owned the mark, and that loading
    // placed it once and not twice.
    EXPECT_EQ(map.counter(item_node.x, item_node.y), 0);
    EXPECT_EQ(map.counter(fly_node.x, fly_node.y), 0);
}

} // namespace
