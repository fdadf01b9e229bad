/*
 * Pins the saved form of plants byte by byte and checks that records of older versions still load.
 * The helpers put together bytes in field order, which the tests compare with what save writes or
 * feed to load. After loading, the vegetation table decides how many nodes a plant has, whatever
 * the record held. The last two tests write whole objects and read them back, to check that shared
 * products and the link to the ridge are restored.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/vira/vegetation.h"
#include "oxlin/io/boost_registry.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace item_bytes;
using namespace plant_test;

// Adds nothing to the farm; it gives these tests a suite name of their own.
class PlantRecords : public PlantFarm {};

// An empty products record of the given version.
std::string no_products(std::uint32_t version)
{
    // From version 1 on, a fourth word counts the node states; version 0 ends before it.
    return u32(version) + u32(0) + u32(0) + (version > 0 ? u32(0) : std::string());
}

// The fields of "bare" before its products, with the upgrade credit as the version writes it.
std::string bare_head(std::uint32_t version, const std::string& upgrade_left)
{
    // The kind sets only its upgrade attributes, so the rest are defaults: image offset (0, 0),
    // product delay 5 to 25, hunger 25 to 70, life 10 of 10. The credit comes as finished bytes
    // because version 0 holds an integer and later versions a float.
    return u32(version) + u32(0) + u8(0) + str("bare") + i32(0) + i32(0) + upgrade_left + str("") + i32(5) + i32(25) +
           i32(25) + i32(70) + f32(10) + f32(10) + i32(2) + i32(5) + i32(10) + str("");
}

TEST_F(PlantRecords, VersionTwoAsBytes)
{
    auto bare = plant(0, "bare");
    bare->set_product_timer(1.5f);
    // After the products come three floats, the product timer first, and three flags: hungry, dead
    // and day start.
    EXPECT_EQ(record(*bare),
              bare_head(2, f32(-1)) + no_products(1) + f32(1.5f) + f32(0) + f32(0) + u8(0) + u8(0) + u8(0));
}

TEST_F(PlantRecords, OlderVersionsLeaveOutWhatCameLater)
{
    // Version 0: the credit is an integer; version 1: no day-start byte, so a new plant's "true" stays.
    Vegetation v0;
    ASSERT_TRUE(load(u32(0) + u32(0) + u8(0) + str("romashka") + i32(-20) + i32(-40) + i32(2) + str("rose_bush") +
                         i32(5) + i32(25) + i32(25) + i32(70) + f32(7) + f32(10) + i32(2) + i32(5) + i32(10) + str("") +
                         no_products(0) + f32(3) + f32(4) + f32(9) + u8(1) + u8(0),
                     v0));
    // The record wins over the table for the plant's own state: a credit of 2 against the
    // configured 3, and a life of 7 out of 10.
    EXPECT_FLOAT_EQ(v0.upgrade_left(), 2.0f);
    EXPECT_FLOAT_EQ(v0.life_left(), 7.0f);
    EXPECT_FLOAT_EQ(v0.hunger_time_left(), 4.0f);
    EXPECT_TRUE(v0.is_hungry());
    EXPECT_TRUE(v0.is_day_start());
    EXPECT_EQ(v0.products().node_products().size(), 3u) << "the configured nodes after loading";

    Vegetation v1;
    ASSERT_TRUE(load(bare_head(1, f32(-1)) + no_products(1) + f32(0) + f32(0) + f32(0) + u8(0) + u8(1), v1));
    EXPECT_TRUE(v1.is_dead());
    EXPECT_TRUE(v1.is_day_start());

    Vegetation v2;
    ASSERT_TRUE(load(bare_head(2, f32(-1)) + no_products(1) + f32(0) + f32(0) + f32(0) + u8(0) + u8(0) + u8(0), v2));
    // Version 2 does carry the day-start byte, and its 0 replaces the "true" of a new plant.
    EXPECT_FALSE(v2.is_day_start());
}

TEST_F(PlantRecords, NodeStatesOfBothVersionsAndTheCountMarker)
{
    // Record version 0 of a node state has no node index; the marker announces the real count.
    Vegetation plant_record;
    // 0xFFFFFFFE in the place of the count says that the real count, 2, follows. Each state then
    // has its own version: the first, version 0, holds angle 5 and range -1 to 2; the second,
    // version 1, ends with its node index, 1.
    const std::string products = u32(1) + u32(0) + u32(0) + u32(0xFFFFFFFEu) + u32(2) + u32(0) + f32(5) + f32(-1) +
                                 f32(2) + u32(1) + f32(6) + f32(-3) + f32(4) + i32(1);
    ASSERT_TRUE(load(u32(2) + u32(0) + u8(0) + str("romashka") + i32(-20) + i32(-40) + f32(3) + str("rose_bush") +
                         i32(5) + i32(25) + i32(25) + i32(70) + f32(10) + f32(10) + i32(2) + i32(5) + i32(10) +
                         str("") + products + f32(0) + f32(0) + f32(0) + u8(0) + u8(0) + u8(0),
                     plant_record));
    const auto& states = plant_record.products().node_states();
    ASSERT_EQ(states.size(), 3u) << "resized to the configured nodes";
    EXPECT_FLOAT_EQ(states[0].angle, 5.0f);
    EXPECT_EQ(states[0].node, 0);
    EXPECT_FLOAT_EQ(states[1].min_angle, -3.0f);
    EXPECT_EQ(states[1].node, 1);
    // This state was not in the record: the table has three nodes, so a third one is added with
    // the starting range.
    EXPECT_FLOAT_EQ(states[2].min_angle, -25.0f);
}

TEST_F(PlantRecords, HangingProductsTravelWithThePlantAndHangAtFullSize)
{
    auto bush = plant(0, "romashka");
    bush->grow_now();
    bush->grow_now();
    const std::string bytes = [&] {
        std::stringbuf buffer;
        oxlin::io::OStream stream;
        stream.init(&buffer);
        // Writing through the shared pointer lets the reader create the plant itself, while
        // record() writes only a body, to be loaded into an existing object.
        oxlin::io::write_shared_ptr(stream, boost::static_pointer_cast<oxlin::io::Object>(bush));
        return buffer.str();
    }();
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream;
    stream.init(&buffer);
    boost::shared_ptr<Vegetation> loaded;
    oxlin::io::read_shared_ptr(stream, loaded);
    ASSERT_TRUE(stream.good());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->products().hanging_products().size(), 2u);
    int held = 0;
    for (const auto& slot : loaded->products().node_products())
        if (slot) {
            ++held;
            EXPECT_NE(std::find(loaded->products().hanging_products().begin(),
                                loaded->products().hanging_products().end(), slot),
                      loaded->products().hanging_products().end())
                << "a slot and the hanging list share one product";
            // The saved products were never updated and so were still growing; after loading they
            // count as full size.
            EXPECT_LT(loaded->products().appear_scale(slot.get()), 0.0f);
        }
    // Without this count, a load that left the slots empty would pass the loop unchecked.
    EXPECT_EQ(held, 2);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(loaded->products().node_states()[i].angle, bush->products().node_states()[i].angle);
}

TEST_F(PlantRecords, APlantedRidgeKeepsItsPlant)
{
    auto bush = plant(0, "romashka");
    std::stringbuf buffer;
    {
        oxlin::io::OStream stream;
        stream.init(&buffer);
        ridge(0)->save(stream);
    }
    oxlin::io::IStream stream;
    stream.init(&buffer);
    Ridge loaded;
    loaded.load(stream);
    ASSERT_TRUE(stream.good());
    ASSERT_TRUE(loaded.vegetation());
    EXPECT_STREQ(loaded.vegetation()->name(), "romashka");
    // The plant must point to the ridge that was loaded, not to the one that was saved.
    EXPECT_EQ(loaded.vegetation()->ridge(), &loaded);
}

} // namespace
