/*
 * Checks a farm's water barrels and product boxes: how many units stand, what they hold, how one
 * fill level is spread over their pictures, and how the state is loaded and saved. Several tests
 * begin with a farm that has no slots, add slots of chosen capacities and then drive the storage
 * through its setters. Cutting units also reaches into the farm's inventory, where items beyond
 * the new capacity are removed. One test works on a single fill picture, pixel by pixel.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "game/items/water.h"
#include "game/session/game.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "game/vira/vira_testing.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/support/game_data.h"
#include "tests/game/vira/field_support.h"

namespace {

using namespace field_test;
using item_bytes::f32;
using oxlin::brackenfold::ChangeCapacityObject;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::InventoryItemPtr;
using oxlin::brackenfold::Vira;
using oxlin::brackenfold::Water;
using oxlin::math::Point2;

// A product as the boxes count it: of type "product", under its name.
class CountedProduct : public Water {
public:
    explicit CountedProduct(const std::string& name) : name_(name) {}
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "product"; }

private:
    std::string name_;
};

class Storages : public game_test::GameData {
protected:
    // The base setup runs first, then the properties and the location are written, and only then
    // is the location chosen, so a farm built by a test finds its data in place.
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
        write_location_1();
        game.set_location("location_1");
    }

    // A farm without data whose storages get the slots the test gives.
    std::unique_ptr<Vira> bare_farm()
    {
        // The name is what later ties the farm to its document: loading a record in SavedRecords
        // gives such a farm the two barrel slots of location_1.
        auto farm = std::make_unique<Vira>(&game);
        oxlin::brackenfold::testing::set_name(*farm, "location_1");
        return farm;
    }

    void add_water(Vira& farm, int n)
    {
        for (int i = 0; i < n; ++i)
            farm.inventory_manager().add(Water().clone());
    }

    // Constructed with the fixture, so it exists before SetUp has written any data.
    Game game;
};

TEST_F(Storages, BoxesFillOneAfterAnother)
{
    auto farm = bare_farm();
    auto& boxes = farm->product_storage();
    // The fourth argument is the slot's capacity, so the three boxes hold 1 each.
    for (const char* object : {"box_1", "box_2", "box_1"})
        boxes.add_slot(object, Point2<int>(0, 0), 30, 1, 0);
    boxes.set_boxes(3);
    ASSERT_EQ(boxes.box_count(), 3);
    // Half of three equal boxes is 1.5 boxes' worth, which gives 1, then 0.5, then nothing.
    boxes.set_fill(0.5f);
    EXPECT_FLOAT_EQ(boxes.pictures()[0]->fill(), 1.0f);
    EXPECT_FLOAT_EQ(boxes.pictures()[1]->fill(), 0.5f);
    EXPECT_FLOAT_EQ(boxes.pictures()[2]->fill(), 0.0f);
    EXPECT_EQ(boxes.fill(), 0.0f); // spreading leaves the storage's own fill
    // Asking for a box past the last one answers 0 instead of failing.
    EXPECT_EQ(boxes.box_fill(7), 0.0f);
}

TEST_F(Storages, TheFillPictureSlidesTheContentUnderTheMask)
{
    const int w = 3, h = 120;
    auto content = std::make_shared<Kite::MemoryImage>();
    // Each pixel names its own origin, red for the row and green for the column, so a shifted or
    // mirrored copy cannot pass. The 120 rows fit in one colour byte.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = argb(200, y, x, 7); // red codes the row
    content->SetBits(px.data(), w, h, true);
    auto mask = flat_image(w, h, argb(128, 0, 0, 0));
    // The progress height of 100 is less than the picture's 120 rows. The content starts at row
    // 100 * (1 - fill), which is 50 for a fill of 0.5, so row 119 then shows content row 69.
    ChangeCapacityObject picture(flat_image(w, h, argb(255, 1, 1, 1)), content.get(), mask.get(), 100);
    EXPECT_EQ(picture.size(), oxlin::math::Dimensions2<int>(w, h));

    picture.set_fill(0.5f);
    Kite::MemoryImage& out = picture.fill_picture();
    // round(200 * 128 / 255) = 100.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixel_at(out, x, y), y < 50 ? 0u : argb(100, y - 50, x, 7)) << x << "," << y;

    // Setting the same fill again must not redraw the picture.
    const int builds = picture.rebuilds();
    picture.set_fill(0.5f);
    EXPECT_EQ(picture.rebuilds(), builds);

    // Empty, and a fill whose line rounds to the progress height, show only the back picture.
    for (const float fill : {0.0f, 0.004f}) {
        // For 0.004 the line is at 99.6, which rounds to 100. All 120 rows are read because
        // content slid down to row 100 would still show in the last 20.
        picture.set_fill(fill);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(pixel_at(picture.fill_picture(), 0, y), 0u) << fill << " row " << y;
    }
    // A fill above 1 is held at 1, so the content starts at row 0 and only the mask dims it.
    picture.set_fill(7.0f);
    EXPECT_EQ(picture.fill(), 1.0f);
    EXPECT_EQ(pixel_at(picture.fill_picture(), 0, 0), argb(100, 0, 0, 7));

    // A mask smaller than the content lets nothing through beyond its own size.
    auto small_mask = flat_image(w, 60, argb(255, 0, 0, 0));
    ChangeCapacityObject cut(nullptr, content.get(), small_mask.get(), 100);
    cut.set_fill(1.0f);
    EXPECT_EQ(pixel_at(cut.fill_picture(), 1, 59), argb(200, 59, 1, 7));
    // Beyond the mask only the alpha becomes 0; the content's colour stays in the pixel.
    EXPECT_EQ(pixel_at(cut.fill_picture(), 1, 60), argb(0, 60, 1, 7));
}

TEST_F(Storages, SettingTheNumberOfUnits)
{
    // This farm loads its data, which offers two barrels of 10 each.
    Vira farm(&game, "location_1");
    auto& barrels = farm.water_storage();
    // With nothing installed the index is -1, and the count is always the index plus one here.
    barrels.set_barrels(0);
    EXPECT_EQ(barrels.installed_index(), -1);
    EXPECT_EQ(barrels.barrel_count(), 0);
    EXPECT_EQ(barrels.capacity(), 0);
    EXPECT_EQ(barrels.depth(), 0);
    // Five is cut to the two slots that exist.
    barrels.set_barrels(5);
    EXPECT_EQ(barrels.installed_count(), 2);
    EXPECT_EQ(barrels.barrel_count(), 2);
    EXPECT_EQ(barrels.capacity(), 20);
    EXPECT_FALSE(barrels.can_add_barrel());
    EXPECT_EQ(barrels.next_barrel_price(), 0);
    EXPECT_EQ(barrels.last_barrel_size(), oxlin::math::Dimensions2<int>(40, 60));
    // The two getters differ past the last slot: the object's name throws, while the capacity is
    // simply 0.
    EXPECT_THROW(barrels.slot_object(2), std::out_of_range);
    EXPECT_EQ(barrels.slot_capacity(2), 0);

    // Water above the capacity shows every barrel full; the surplus goes when barrels are cut.
    add_water(farm, 25);
    barrels.update_fill();
    // 25 units over a capacity of 20 is 1.25. The storage keeps that value, and only the pictures
    // stop at 1.
    EXPECT_FLOAT_EQ(barrels.fill(), 1.25f);
    EXPECT_EQ(barrels.pictures()[0]->fill(), 1.0f);
    EXPECT_EQ(barrels.pictures()[1]->fill(), 1.0f);
    int notified = 0;
    farm.inventory_manager().add_listener([&](const auto&) { ++notified; });
    // One barrel holds 10, so 15 of the 25 units must go, and listeners have to hear of it.
    barrels.set_max_barrels(1);
    EXPECT_EQ(barrels.barrel_count(), 1);
    EXPECT_EQ(farm.inventory_manager().count(Water().clone().get()), 10);
    EXPECT_GE(notified, 1);
}

TEST_F(Storages, CuttingBoxesRemovesTheSurplusByName)
{
    auto farm = bare_farm();
    farm->inventory_manager().reset_group("product");
    auto& boxes = farm->product_storage();
    // The capacities 2, 3 and 4 add up to 9, enough for the eight products added below.
    boxes.add_slot("box_1", Point2<int>(0, 0), 30, 2, 0);
    boxes.add_slot("box_2", Point2<int>(0, 0), 30, 3, 0);
    boxes.add_slot("box_1", Point2<int>(0, 0), 30, 4, 0);
    boxes.set_boxes(3);
    std::vector<InventoryItemPtr> items;
    for (const char* name : {"c", "b", "a", "c", "b", "a", "c", "c"}) {
        items.push_back(boost::make_shared<CountedProduct>(name));
        farm->inventory_manager().add(items.back());
    }
    // A maximum above the number of slots is remembered as given, but the limit in force is the
    // smaller of the two.
    boxes.set_max_boxes(4);
    EXPECT_EQ(boxes.box_count(), 3);
    EXPECT_EQ(boxes.max_count(), 4);
    EXPECT_EQ(boxes.box_limit(), 3);

    // Capacity 5 for 8 products: both "a" and the first "b" go.
    boxes.set_max_boxes(2);
    EXPECT_EQ(boxes.box_count(), 2);
    EXPECT_EQ(boxes.max_count(), 2);
    EXPECT_EQ(boxes.box_limit(), 2);
    // The surplus of 3 is taken in order of name, not of arrival: "a", "a", then the older "b",
    // which is items[1]. The younger one, items[4], stays along with the four "c".
    const auto& group = farm->inventory_manager().find_group("product")->items();
    EXPECT_EQ(group.count("a"), 0u);
    ASSERT_EQ(group.at("b").size(), 1u);
    EXPECT_EQ(group.at("b").front(), items[4]);
    EXPECT_EQ(group.at("c").size(), 4u);
    EXPECT_TRUE(items[1]->is_removed());
    EXPECT_FALSE(items[4]->is_removed());
}

TEST_F(Storages, NoCapacityShowsEmpty)
{
    auto farm = bare_farm();
    auto& barrels = farm->water_storage();
    // A capacity of 0 with three units in stock would mean dividing by zero; the fill has to come
    // out as 0.
    barrels.add_slot("barrel_1", Point2<int>(0, 0), 40, 0, 0);
    barrels.add_barrel();
    add_water(*farm, 3);
    barrels.update_fill();
    EXPECT_EQ(barrels.fill(), 0.0f);
    EXPECT_EQ(barrels.pictures()[0]->fill(), 0.0f);
}

TEST_F(Storages, SavedRecords)
{
    // Names a barrel that differs from the document's, so a slot list taken over from the record
    // would be noticed.
    const std::string legacy_slot = i32s({0}) + counted("barrel_9") + i32s({1, 2, 3, 4, 5});
    // A record holds its version, the installed index and the fill; version 2 adds the maximum,
    // and older ones get the largest int. Version 0 also has a slot list before the fill, with its
    // count either right after the index or behind a marker of -2. That list must be skipped
    // exactly, or the fill is read from the wrong bytes.
    const struct {
        const char* what;
        std::string bytes;
        int index;
        float fill;
        int max;
    } cases[] = {
        {"version 0 with its slot list", i32s({0, 0, -2, 2}) + legacy_slot + legacy_slot + f32(0.25f), 0, 0.25f,
         2147483647},
        {"version 0 without the marker", i32s({0, 1, 1}) + legacy_slot + f32(0.5f), 1, 0.5f, 2147483647},
        {"version 1", i32s({1, 1}) + f32(0.75f), 1, 0.75f, 2147483647},
        {"version 2", i32s({2, 0}) + f32(0.5f) + i32s({1}), 0, 0.5f, 1},
        {"an index beyond the slots", i32s({2, 5}) + f32(1.0f) + i32s({9}), 1, 1.0f, 9},
        {"nothing installed", i32s({2, -1}) + f32(0.0f) + i32s({9}), -1, 0.0f, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto farm = bare_farm();
        auto& barrels = farm->water_storage();
        Input in(c.bytes);
        barrels.load(in.stream);
        // A stream still good shows that loading did not read past the end of the record.
        EXPECT_TRUE(in.stream.good());
        EXPECT_EQ(barrels.installed_index(), c.index);
        EXPECT_EQ(barrels.fill(), c.fill);
        EXPECT_EQ(barrels.max_count(), c.max);
        // The slots come from the current document, never from the record.
        ASSERT_EQ(barrels.slot_count(), 2);
        EXPECT_EQ(barrels.slot_object(1), "barrel_2");
        EXPECT_EQ(barrels.barrel_count(), c.index + 1);
        if (c.index >= 0) {
            // With two equal barrels the first takes up to half of the total: a fill of 0.75 is
            // 1.5 barrels' worth, so it shows 1.
            EXPECT_EQ(barrels.pictures()[0]->fill(), c.index == 0 ? c.fill : std::min(1.0f, c.fill * 2));
            EXPECT_EQ(barrels.pictures()[0]->position(), Point2<int>(600, 380));
        }

        Output out;
        barrels.save(out.stream);
        // Saving uses version 2 whatever was loaded, and writes the corrected index: 5 comes back
        // as 1, while the maximum of 9 is kept.
        EXPECT_EQ(out.bytes(), i32s({2, c.index}) + f32(c.fill) + i32s({c.max}));
    }
}

TEST_F(Storages, AMissingPictureIsReported)
{
    auto farm = bare_farm();
    // The slot accepts the unknown name; the error comes only when a box is put there and its
    // picture is needed.
    farm->product_storage().add_slot("no_such_box", Point2<int>(0, 0), 10, 1, 0);
    EXPECT_ANY_THROW(farm->product_storage().add_box());
}

} // namespace
