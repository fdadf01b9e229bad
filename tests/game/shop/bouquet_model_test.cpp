/*
 * Checks the bouquet orders and the loose flowers that fill them: the saved record, price and
 * layout, random places, and lifting, dragging and dropping. The main fixture places two orders on
 * the farm and builds a BouquetItems over the same game. A flower made from a stored product goes
 * into the basket, is picked up, snapped to a slot and dropped, which takes its product out of the
 * storage; the lift is state kept in BouquetItems until the drop. Tests of random places depend on
 * the seed and on the exact number of draws. A second fixture uses a price factor too large for an
 * int.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/pak/damaged_data.h"
#include "game/screens/shop/bouquet_items.h"
#include "oxlin/io/factory.h"
#include "platform/win32/crt.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/shop/bouquet_support.h"
#include "tests/game/vira/field_support.h"

namespace {

using item_bytes::i32;
using item_bytes::record;
using item_bytes::u32;
using item_bytes::u8;
using oxlin::brackenfold::BouquetItemPtr;
using oxlin::brackenfold::BouquetItems;
using oxlin::brackenfold::ProductBouquetItem;
using oxlin::brackenfold::Vira;
using oxlin::math::Point2;

class BouquetModel : public bouquet_test::Bouquets {
protected:
    void SetUp() override
    {
        // The base comes first, because the farm and the game are used right after it.
        Bouquets::SetUp();
        farm().bouquet(0).set_position(Point2<int>(100, 100));
        // With the layout points 0, 40 and 80, the slots of order 1 lie at (100, 200), (140, 200)
        // and (180, 200). The coordinates in the tests below rest on this.
        farm().bouquet(1).set_position(Point2<int>(100, 200));
        items = std::make_unique<BouquetItems>(game);
    }
    // A loose flower of a stored product at the point.
    BouquetItemPtr loose(const std::string& name, const Point2<int>& at)
    {
        // The flower and the farm's storage share one product, so placing the flower can be seen
        // in stored_count.
        auto flower = boost::make_shared<ProductBouquetItem>(stored(name));
        flower->position = at;
        items->add_to_basket(flower);
        return flower;
    }
    // Lifts the flower at the point, snaps it to the slot and drops it there.
    int place(const Point2<int>& from, int order, int slot)
    {
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(items->pick_up(from));
        items->snap(order, slot);
        // The result is the index of the order that this drop completed, or -1.
        return items->drop();
    }
    std::unique_ptr<BouquetItems> items;
};

std::string record_of(const Vira::BouquetData& order)
{
    field_test::Output out;
    order.save(out.stream);
    return out.bytes();
}

// The first output of the generator after srand(seed) (which == 1) or the second (which == 2), as the Windows C
// library computes it; the seed that gives the wanted value.
std::uint32_t seed_for(int which, int wanted)
{
    // Tries the seeds from 0 upward. The outputs have 15 bits, so a wanted value outside 0 to
    // 32767 would never be found and the loop would not end.
    for (std::uint32_t seed = 0;; ++seed) {
        std::uint32_t state = seed;
        int out = 0;
        for (int i = 0; i < which; ++i) {
            // The state must wrap at 32 bits, hence the unsigned type. Seed 0 gives the state
            // 2531011, and its upper part, 2531011 / 65536, is the first output 38.
            state = state * 214013u + 2531011u;
            out = static_cast<int>((state >> 16) & 0x7FFF);
        }
        if (out == wanted)
            return seed;
    }
}

TEST_F(BouquetModel, TheOrderRecordInBothVersionsAndWithListMarkers)
{
    // Without flowers the record is plain words: version 1, the lists empty.
    Vira::BouquetData bare;
    bare.set_position(Point2<int>(7, -8));
    // The first word is the version, the second the number of flowers, then comes the position;
    // the last word is the length of the slot list.
    const std::string empty_v1 = u32(1) + u32(0) + i32(7) + i32(-8) + i32(0) + i32(0) + i32(0) + u8(0) + u32(0);
    EXPECT_EQ(record_of(bare), empty_v1);
    Vira::BouquetData marked;
    // Here 0xFFFFFFFE stands before each of the two lists as a marker, and the real count follows
    // it.
    field_test::Input in(u32(1) + u32(0xFFFFFFFE) + u32(0) + i32(3) + i32(4) + i32(5) + i32(6) + i32(7) + u8(0) +
                         u32(0xFFFFFFFE) + u32(0));
    marked.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(marked.position(), Point2<int>(3, 4));
    EXPECT_TRUE(marked.is_arranged()) << "arranged again after loading";
    // The words 5, 6 and 7 from the record do not show up as a price: the order is laid out again
    // after loading, and without flowers that gives 0.
    EXPECT_EQ(marked.price(), 0);

    // A full order round trip keeps the placed flower; as version 0 the slots come back empty.
    Vira::BouquetData& order = farm().bouquet(1);
    // The slot gets the very flower that the order lists as item 1, so the record has to keep two
    // references to one object.
    order.set_placed(1, order.item(1));
    std::string bytes = record_of(order);
    Vira::BouquetData loaded;
    field_test::Input v1(bytes);
    loaded.load(v1.stream);
    ASSERT_TRUE(v1.stream.good());
    ASSERT_EQ(loaded.item_count(), 3);
    EXPECT_STREQ(dynamic_cast<ProductBouquetItem&>(*loaded.item(2)).product_name(), "rose");
    EXPECT_EQ(loaded.placed_item(1), loaded.item(1)) << "one object for both references";
    EXPECT_EQ(loaded.placed_item(0), nullptr);
    EXPECT_EQ(loaded.price(), 91) << "(20 + 30 + 20) x 1.3";
    // The order's position (100, 200) plus the second layout point (40, 0).
    EXPECT_EQ(loaded.slot_position(1), Point2<int>(140, 200));
    // Only the version word at the front is changed, so any difference in what is read comes from
    // the version alone.
    bytes.replace(0, 4, u32(0));
    field_test::Input v0(bytes);
    Vira::BouquetData old;
    old.load(v0.stream);
    ASSERT_EQ(old.item_count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(old.placed_item(i), nullptr) << i;
    EXPECT_FALSE(old.is_complete());
    EXPECT_TRUE(bare.is_complete()) << "an order without flowers counts as complete";
    // The two accessors treat a bad index differently: item throws, placed_item answers null.
    EXPECT_THROW(old.item(3), std::out_of_range);
    EXPECT_EQ(old.placed_item(-1), nullptr);

    // The names must be found in exactly this spelling, with the word class that Visual C++ puts
    // into its type names.
    EXPECT_NE(oxlin::AbstractFactory::find("class oxlin::brackenfold::ProductBouquetItem"), nullptr);
    EXPECT_NE(oxlin::AbstractFactory::find("class oxlin::RefsIoFactory<class oxlin::brackenfold::BouquetItem>"),
              nullptr);
}

TEST_F(BouquetModel, ThePriceIsTheSellPricesTimesTheFactor)
{
    // This order belongs to no farm and its products are not in the storage; the price needs only
    // their kinds.
    Vira::BouquetData order;
    for (const char* name : {"p_romashka_1", "rose", "tulip"}) {
        auto product = boost::make_shared<oxlin::brackenfold::Product>();
        product->set_kind(name);
        order.add_item(boost::make_shared<ProductBouquetItem>(product));
    }
    order.arrange();
    EXPECT_EQ(order.price(), 78) << "60 x 1.3";
    // The third flower starts at x = 80 and its picture is 20 wide, so the order is 100 wide and
    // 20 high.
    EXPECT_EQ(order.size(), oxlin::math::Dimensions2<int>(100, 20)) << "the last point plus the picture";
    EXPECT_EQ(order.item(2)->position, Point2<int>(80, 0));
}

TEST_F(BouquetModel, RandomPointsCoverTheBoxAndFreePlacesKeepTheFarthest)
{
    const struct {
        int which, value;
        bool x;
        // The first draw gives y and the second x, so each end is reached by seeding for that
        // draw. Output 0 gives the low edge, 32767 the high one, and both edges belong to the box.
        int expected;
    } ends[] = {{2, 0, true, 330}, {2, 32767, true, 580}, {1, 0, false, 290}, {1, 32767, false, 475}};
    for (const auto& end : ends) {
        ::srand(seed_for(end.which, end.value));
        const Point2<int> p = items->random_point();
        EXPECT_EQ(end.x ? p.x : p.y, end.expected) << end.which << " " << end.value;
    }
    ::srand(1);
    for (int i = 0; i < 500; ++i) {
        const Point2<int> p = items->random_point();
        ASSERT_TRUE(p.x >= 330 && p.x <= 580 && p.y >= 290 && p.y <= 475);
    }

    // The first candidate, then the first of 20 more that is strictly farther from every flower than the best.
    loose("rose", Point2<int>(400, 350));
    ::srand(77);
    // Draws the same 21 points that random_free_position will use and repeats its choice by hand.
    // With a single flower in the basket, the distance to it is the only one that counts.
    std::vector<Point2<int>> drawn;
    for (int i = 0; i < 21; ++i)
        drawn.push_back(items->random_point());
    Point2<int> expected = drawn[0];
    // Starting from 0 means the first candidate's own distance is never measured, so the next
    // point at least 1 away replaces it.
    int best = 0;
    for (int i = 1; i < 21; ++i) {
        // The distance is cut to a whole number, so 41.2 and 41.9 count as equal and the earlier
        // point stays.
        const int d = static_cast<int>(std::sqrt(std::pow(drawn[i].x - 400, 2) + std::pow(drawn[i].y - 350, 2)));
        if (d > best) {
            best = d;
            expected = drawn[i];
        }
    }
    ::srand(77);
    // The seed is set again so that the same points come in the same order; one extra draw in
    // between would shift them all.
    EXPECT_EQ(items->random_free_position(), expected);
}

TEST_F(BouquetModel, PickingUpPrefersTheFrontWithinHalfTheRadius)
{
    // Radius 25: a front flower within 12 of the press wins over a nearer one behind it; farther out, the nearest.
    const auto back = loose("rose", Point2<int>(404, 300));
    const auto front = loose("tulip", Point2<int>(410, 300));
    ASSERT_EQ(items->basket_items().front(), front);
    ASSERT_TRUE(items->pick_up(Point2<int>(400, 300)));
    EXPECT_EQ(items->dragged_item(), front);
    EXPECT_FLOAT_EQ(front->scale, 1.25f);
    EXPECT_EQ(sounds().back(), "data/sounds/flower_get");
    items->drop();
    // Now the front flower is 20 away, beyond the 12, and the nearer one is taken.
    front->position = Point2<int>(420, 300);
    ASSERT_TRUE(items->pick_up(Point2<int>(400, 300)));
    EXPECT_EQ(items->dragged_item(), back);
    EXPECT_EQ(items->basket_items().front(), back) << "a lifted flower comes to the front";
    items->drop();

    const struct {
        int dx;
        bool lifts;
    } reach[] = {{25, true}, {26, false}};
    // The radius itself still counts: 25 lifts, 26 does not. In the second round nothing is held,
    // so drop must cope with an empty hand.
    for (const auto& r : reach) {
        const auto far = loose("rose", Point2<int>(500, 400));
        EXPECT_EQ(items->pick_up(Point2<int>(500 + r.dx, 400)) && items->dragged_item() == far, r.lifts) << r.dx;
        items->drop();
        items->remove_from_basket(far.get());
    }
    items->set_only_item(back.get());
    // The tulip at (420, 300) is only 10 from the press but barred, and the allowed rose is out of
    // reach.
    EXPECT_FALSE(items->pick_up(Point2<int>(430, 300))) << "only the tutorial's flower may be lifted";
}

TEST_F(BouquetModel, DraggingShrinksNearAFittingSlotAndDropsFollowTheBox)
{
    const auto rose = loose("rose", Point2<int>(400, 300));
    ASSERT_TRUE(items->pick_up(Point2<int>(400, 300)));
    const Point2<int> slot = farm().bouquet(1).slot_position(0);
    items->set_near_slot(farm().bouquet(1).item(0).get(), slot);
    const struct {
        int dx;
        float scale;
    } steps[] = {{40, 1.25f}, {30, 1.25f}, {15, 1.125f}, {0, 1.0f}};
    for (const auto& s : steps) {
        items->drag_to(Point2<int>(slot.x + s.dx, slot.y));
        EXPECT_FLOAT_EQ(rose->scale, s.scale) << s.dx;
    }
    // Outside the box: back to where it was lifted.
    items->drop();
    EXPECT_EQ(rose->position, Point2<int>(400, 300));
    EXPECT_EQ(sounds().back(), "data/sounds/flower_put");

    // Inside: it stays, on top of the others, and the product keeps the place.
    const auto tulip = loose("tulip", Point2<int>(450, 300));
    ASSERT_TRUE(items->pick_up(Point2<int>(400, 300)));
    items->drag_to(Point2<int>(500, 420));
    items->drop();
    EXPECT_EQ(rose->position, Point2<int>(500, 420));
    EXPECT_EQ(items->basket_items().front(), rose);
    EXPECT_EQ(dynamic_cast<ProductBouquetItem&>(*rose).product()->bouquet_position(), Point2<int>(500, 420));
    EXPECT_FLOAT_EQ(rose->scale, 1.0f);
    (void)tulip;
}

TEST_F(BouquetModel, PlacingConsumesTheProductAndTheLastSlotCompletesTheOrder)
{
    const auto r1 = loose("rose", Point2<int>(400, 300));
    const auto t = loose("tulip", Point2<int>(450, 300));
    const auto r2 = loose("rose", Point2<int>(500, 300));
    EXPECT_EQ(stored_count("rose"), 2);
    // Two slots are still open, so no order is reported.
    EXPECT_EQ(place(Point2<int>(400, 300), 1, 0), -1);
    EXPECT_EQ(stored_count("rose"), 1) << "a placed product leaves the storage";
    EXPECT_EQ(farm().bouquet(1).placed_item(0), r1);
    EXPECT_EQ(std::count(items->basket_items().begin(), items->basket_items().end(), r1), 0);

    // Dropped back onto its own slot: nothing changes.
    const Point2<int> slot0 = farm().bouquet(1).slot_position(0);
    // Lifting also finds flowers that already sit in a slot. Putting one back must not take a
    // second rose from the storage.
    EXPECT_EQ(place(slot0, 1, 0), -1);
    EXPECT_EQ(farm().bouquet(1).placed_item(0), r1);
    EXPECT_EQ(stored_count("rose"), 1);
    EXPECT_EQ(sounds().back(), "data/sounds/flower_put");

    // Taken out into the box: the product comes back.
    ASSERT_TRUE(items->pick_up(slot0));
    // The index of the order the flower was lifted from.
    EXPECT_EQ(items->source(), 1);
    items->drag_to(Point2<int>(400, 400));
    items->drop();
    EXPECT_EQ(farm().bouquet(1).placed_item(0), nullptr);
    EXPECT_EQ(stored_count("rose"), 2);
    EXPECT_EQ(items->basket_items().front(), r1);

    EXPECT_EQ(place(Point2<int>(400, 400), 1, 0), -1);
    EXPECT_EQ(place(Point2<int>(450, 300), 1, 1), -1);
    // All slots hold the right kinds now, rose, tulip and rose, and the drop answers with the
    // index of the order, 1.
    EXPECT_EQ(place(Point2<int>(500, 300), 1, 2), 1) << "the last slot returns the order";
    EXPECT_TRUE(farm().bouquet(1).is_complete());
    EXPECT_EQ(stored_count("rose"), 0);
    (void)t;
    (void)r2;
}

// A farm without bouquet orders, on a language file whose bouquet price factor takes a bouquet past an int.
class BouquetPriceFactor : public bouquet_test::Bouquets {
protected:
    // No bouquet set, so starting the game has no order to price with the huge factor.
    std::string common_properties() override { return std::string(); }
    std::string lang_properties() override { return R"(<common bouquet_price_k="3e9"/>)"; }
};

TEST_F(BouquetPriceFactor, APricePastAnIntIsDamagedDataAlsoWhenASavedOrderIsRead)
{
    Vira::BouquetData order;
    for (const char* name : {"p_romashka_1", "rose", "tulip"}) {
        auto product = boost::make_shared<oxlin::brackenfold::Product>();
        product->set_kind(name);
        order.add_item(boost::make_shared<ProductBouquetItem>(product));
    }
    // Saved before arrange is called, because that call throws.
    const std::string saved = record_of(order);
    try {
        // A try block instead of EXPECT_THROW, since the text must name both the language file and
        // the factor. The price would be 180000000000, while an int ends at 2147483647.
        order.arrange();
        ADD_FAILURE() << "a price of 60 x 3e9 was taken";
    } catch (const Kite::DamagedGameData& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("properties_en.xml"), std::string::npos) << text;
        EXPECT_NE(text.find("bouquet price factor"), std::string::npos) << text;
    }
    // Read back from a saved game, the order is laid out again: the fault stays the data's, not the save's.
    field_test::Input in(saved);
    Vira::BouquetData loaded;
    // Loading lays the order out and so meets the same factor; the exception must come through
    // with its type unchanged.
    EXPECT_THROW(loaded.load(in.stream), Kite::DamagedGameData);
}

} // namespace
