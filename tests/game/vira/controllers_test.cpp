/*
 * Checks the controllers that move things over time: drops, the flight of a gathered product into
 * its box and the growing or shrinking picture of a dialog. Each is made with its start and end,
 * advanced by update() in frames of a fixed length and asked for its position until it is
 * finished. Saved drops come back already finished at their target. A fallen product follows its
 * drop, then lies on the ground and holds a spot in the farm's way map until it is gathered.
 */
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/items/quest_item.h"
#include "game/vira/come_up_controller.h"
#include "game/vira/controllers.h"
#include "game/vira/flying_product.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin_kite/gui/controls/control.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace plant_test;
using oxlin::brackenfold::ComeUpControlFromPointController;
using oxlin::brackenfold::ControllerList;
using oxlin::brackenfold::ControllerPtr;
using oxlin::brackenfold::DropBugItemController;
using oxlin::brackenfold::DropProductController;
using oxlin::brackenfold::FlyingProduct;
using oxlin::brackenfold::GatherProductEffectController;
using oxlin::brackenfold::QuestItem;
using oxlin::math::Dimensions2;

// Collects what the callback writes. The buffer is declared before the stream, so it outlives the
// stream that points to it.
template <class Write>
std::string bytes_of(Write write)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    write(stream);
    return buffer.str();
}

// Returns whether the stream is still good after the read, so a record that is too short shows up
// as false instead of an exception.
template <class Read>
bool read_back(const std::string& bytes, Read read)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream;
    stream.init(&buffer);
    read(stream);
    return stream.good();
}

TEST(DropControllers, AFallAcceleratesAndEndsOnItsLandingPoint)
{
    DropProductController drop(Point2<int>(0, 0), Point2<int>(100, 0));
    drop.update(0.032f);
    // The speed grows before the step is taken: 500 + 3.2 = 503.2, times 0.032 gives about 16.1
    // pixels in the first frame.
    EXPECT_NEAR(drop.position().x, (500.0f + 3.2f) * 0.032f, 1e-3f);
    float last_step = drop.position().x;
    float previous = drop.position().x;
    int frames = 1;
    while (!drop.is_finished() && frames < 100) {
        drop.update(0.032f);
        const float step = drop.position().x - previous;
        // The last step is left out because it is cut off at the landing point and may be shorter
        // than the one before. The limit of 100 frames ends the loop if the drop never finishes.
        if (!drop.is_finished()) {
            EXPECT_GT(step, last_step) << "frame " << frames;
        }
        last_step = step;
        previous = drop.position().x;
        ++frames;
    }
    ASSERT_TRUE(drop.is_finished());
    EXPECT_FLOAT_EQ(drop.position().x, 100.0f);

    // A controller that finished in its update leaves the list at the next walk; a finished first one is erased
    // while the others update in the same walk.
    ControllerList list;
    auto done = boost::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(10, 0));
    // Finished by hand before the walk, so the list has to erase its first element and still reach
    // the second.
    done->finish();
    auto running = boost::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(100, 0));
    list = {done, running};
    oxlin::brackenfold::update_controllers(list, 0.032f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_GT(running->position().x, 0.0f);
}

TEST(DropControllers, AQuestItemFallsOnWholePixels)
{
    auto item = boost::make_shared<QuestItem>("bone");
    DropBugItemController drop(Point2<int>(10, 20), Point2<int>(10, 120), item);
    // The constructor already puts the item at the start point, before any update.
    EXPECT_EQ(item->position(), Point2<int>(10, 20));
    drop.update(0.032f);
    // The step of about 16.1 is rounded by adding 0.5 and cutting: 16.6 becomes 16, so y is 36.
    EXPECT_EQ(item->position(), Point2<int>(10, 20 + static_cast<int>((500.0f + 3.2f) * 0.032f + 0.5f)));
    EXPECT_EQ(drop.position(), item->position());
}

// Gives these tests their own suite name on the plant farm fixture.
class FarmControllers : public PlantFarm {};

TEST_F(FarmControllers, LoadedDropsAreOverWithTheirObjectsAtTheTarget)
{
    auto item = boost::make_shared<QuestItem>("bone");
    ControllerList list{boost::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(40, 50)),
                        boost::make_shared<DropBugItemController>(Point2<int>(5, 5), Point2<int>(60, 70), item),
                        boost::make_shared<GatherProductEffectController>()};
    // One frame moves the drops off their start but not to their end, so they are saved in
    // mid-air.
    for (auto& c : list)
        c->update(0.032f);
    const std::string bytes = bytes_of([&](oxlin::io::OStream& s) { oxlin::brackenfold::write_controllers(s, list); });
    // The list starts with an element of its own, which must be gone after the read.
    ControllerList loaded{boost::make_shared<DropProductController>()};
    ASSERT_TRUE(read_back(bytes, [&](oxlin::io::IStream& s) { oxlin::brackenfold::read_controllers(s, loaded); }));
    ASSERT_EQ(loaded.size(), 3u) << "the list is replaced";
    auto it = loaded.begin();
    const auto drop = boost::dynamic_pointer_cast<DropProductController>(*it++);
    ASSERT_TRUE(drop);
    // The record holds the target but not the point reached on the way, so a loaded drop cannot go
    // on falling. It is over, and its item is put at the target.
    EXPECT_TRUE(drop->is_finished());
    EXPECT_FLOAT_EQ(drop->position().x, 40.0f);
    EXPECT_FLOAT_EQ(drop->position().y, 50.0f);
    const auto bug_drop = boost::dynamic_pointer_cast<DropBugItemController>(*it++);
    ASSERT_TRUE(bug_drop && bug_drop->item());
    EXPECT_TRUE(bug_drop->is_finished());
    EXPECT_EQ(bug_drop->item()->position(), Point2<int>(60, 70));
    EXPECT_TRUE((*it)->is_finished());

    // The drop's own record: u32 0, the base record, the target.
    EXPECT_EQ(bytes_of([&](oxlin::io::OStream& s) { drop->save(s); }).size(), 4u + 5u + 8u);
}

TEST_F(FarmControllers, AGatheredProductFliesIntoTheLastBoxInJustUnderTwoSeconds)
{
    auto daisy = boost::make_shared<Product>();
    daisy->set_kind("daisy");
    game->add_item(daisy); // stored, the box's fill picture not yet refreshed
    const float fill_before = farm->product_storage().fill();
    // The flight aims at the middle of the box picture: 500 + 30 / 2 = 515 and 480 + 40 / 2 = 500.
    GatherProductEffectController flight(Point2<int>(100, 100), daisy, farm.get());
    // The first box: slot (500, 480), picture 30 x 40.
    EXPECT_EQ(flight.target(), Point2<int>(515, 500));
    EXPECT_FLOAT_EQ(flight.speed(), 0.1f);
    EXPECT_FLOAT_EQ(flight.accel(), 0.298f);
    int frames = 0;
    while (!flight.is_finished() && frames < 200) {
        // Tested before each update, the one that ends the flight included. The box therefore may
        // not look fuller until the product has arrived.
        EXPECT_FLOAT_EQ(farm->product_storage().fill(), fill_before);
        flight.update(0.032f);
        ++frames;
    }
    const float seconds = static_cast<float>(frames) * 0.032f;
    // In frames of 0.032 seconds, the two bounds allow 57 to 62 frames.
    EXPECT_GT(seconds, 1.8f);
    EXPECT_LE(seconds, 2.0f);
    EXPECT_FLOAT_EQ(farm->product_storage().fill(), 0.5f) << "refreshed in the last frame";

    // Without an installed box the flight ends where it began.
    farm->product_storage().clear();
    // The clear() above took the boxes away, so there is no slot to aim at.
    GatherProductEffectController nowhere(Point2<int>(100, 100), daisy, farm.get());
    EXPECT_EQ(nowhere.target(), Point2<int>(100, 100));

    // A picture missing from the skin is the skin's error, raised to whoever makes the flight.
    auto unknown = boost::make_shared<Product>();
    EXPECT_THROW(GatherProductEffectController(Point2<int>(0, 0), unknown, farm.get()), std::exception);
}

TEST_F(FarmControllers, AFallenProductLiesWhereItsDropEnded)
{
    add_picture("root/products/melon", 30, 21, 0xFF00FF00u);
    auto melon = boost::make_shared<Product>();
    melon->set_kind("melon");
    auto drop = boost::make_shared<DropProductController>(Point2<int>(0, 0), Point2<int>(30, 40));
    FlyingProduct falling(3, drop, melon, nullptr);
    EXPECT_FALSE(falling.has_landed());
    for (int i = 0; i < 100 && !drop->is_finished(); ++i)
        drop->update(0.032f);
    // The product takes over its drop's position and landed state in this call. The loop above
    // moves only the drop.
    falling.follow_controller();
    EXPECT_TRUE(falling.has_landed());
    EXPECT_FLOAT_EQ(falling.position().x, 30.0f);
    EXPECT_FLOAT_EQ(falling.position().y, 40.0f);

    // A version 0 record without a drop: the 30 x 21 picture at (100.5, 200) has its corner at (85.5, 190).
    const std::string bytes = bytes_of([&](oxlin::io::OStream& s) {
        s.write_pod(std::int32_t{0});
        oxlin::io::write_shared_ptr(s, boost::shared_ptr<DropProductController>());
        oxlin::io::write_shared_ptr(s, boost::shared_ptr<Vegetation>());
        oxlin::io::write_shared_ptr(s, melon);
        s.write_pod(100.5f).write_pod(200.0f).write_pod(std::int32_t{7});
    });
    FlyingProduct lying;
    ASSERT_TRUE(read_back(bytes, [&](oxlin::io::IStream& s) { lying.load(s); }));
    EXPECT_EQ(lying.way_map_id(), 7);
    EXPECT_TRUE(lying.has_landed());
    // 200 + 21 / 2 = 210, which is the picture's lowest row: 190 + 20.
    EXPECT_EQ(lying.depth(), 210);
    Kite::MemoryImage target;
    target.Create(200, 250);
    Kite::Graphics graphics(&target);
    lying.draw(&graphics);
    // The index is row * 200 + column, since the image is 200 wide. The first two points lie
    // inside the picture, the second in its top row near the left edge. The other three lie just
    // left of, above and below it, so a picture shifted by a few pixels fails.
    EXPECT_NE(target.GetBits()[195 * 200 + 100], 0u);
    EXPECT_NE(target.GetBits()[190 * 200 + 87], 0u);
    EXPECT_EQ(target.GetBits()[195 * 200 + 84], 0u);
    EXPECT_EQ(target.GetBits()[189 * 200 + 100], 0u);
    EXPECT_EQ(target.GetBits()[212 * 200 + 100], 0u);
}

TEST_F(FarmControllers, RemovingAFallenProductGivesItsSpotBackOnce)
{
    auto daisy = boost::make_shared<Product>();
    daisy->set_kind("daisy");
    auto& map = farm->way_map();
    // A node's own position is used, so node_at() below leads back to the node whose counter is
    // checked.
    const Point2<int> spot = map.node_position(10, 30);
    const int id = map.add_object(spot, 25);
    // The id is what the fallen product later uses to give its spot back, so a failed registration
    // ends the test here.
    ASSERT_GE(id, 0);
    farm->add_flying_product(FlyingProduct(id, boost::make_shared<DropProductController>(spot, spot), daisy, nullptr));
    const auto node = map.node_at(spot.x, spot.y);
    EXPECT_GT(map.counter(node.x, node.y), 0);
    // A second registration on the same spot keeps it taken until it goes too.
    daisy->set_gathered(true);
    // The farm drops a gathered product in its update and frees the spot with it.
    farm->update(0.01f);
    EXPECT_TRUE(farm->flying_products().empty());
    EXPECT_EQ(map.counter(node.x, node.y), 0);
    // The end of the day must not free the same spot again, which would take the counter away from
    // 0.
    farm->end_day();
    EXPECT_EQ(map.counter(node.x, node.y), 0);
}

// Counts completions. The callback holds a pointer to the fixture, so the controllers must not
// outlive it; here they are locals of the tests.
class ComeUp : public ::testing::Test {
protected:
    std::shared_ptr<Kite::MemoryImage> image = std::make_shared<Kite::MemoryImage>();
    int done = 0;
    std::function<void()> count_done()
    {
        return [this] { ++done; };
    }
};

TEST_F(ComeUp, ItAdvancesOnlyOverDrawnFramesAndEndsOnce)
{
    oxlin::kite::Control dialog;
    // Grows from nothing at (10, 10) to 200 x 100 at (110, 60) within one second. The last
    // argument picks the direction, and true runs the same way backwards.
    ComeUpControlFromPointController grow(image, Point2<int>(10, 10), Point2<int>(110, 60), Dimensions2<int>(200, 100),
                                          1.0f, count_done(), &dialog, false);
    EXPECT_TRUE(grow.is_blocking());
    EXPECT_EQ(grow.draw_size(), Dimensions2<int>(0, 0));
    grow.update(0.5f);
    grow.update(0.5f); // not drawn since the last update
    // Only the first of the two updates counts. Half the time gives half the way: (10 + 110) / 2 =
    // 60, (10 + 60) / 2 = 35 and a size of 100 x 50.
    EXPECT_FLOAT_EQ(grow.elapsed(), 0.5f);
    EXPECT_EQ(grow.draw_position(), Point2<int>(60, 35));
    EXPECT_EQ(grow.draw_size(), Dimensions2<int>(100, 50));
    // Drawing is what lets the next update count. The second half second then completes the time.
    grow.draw(nullptr);
    grow.update(0.5f);
    EXPECT_TRUE(grow.is_finished());
    EXPECT_FALSE(grow.is_blocking()) << "the dialog takes input again";
    grow.draw(nullptr);
    // Another drawn frame after the end must not report completion a second time.
    grow.update(0.5f);
    EXPECT_EQ(done, 1);

    ComeUpControlFromPointController shrink(image, Point2<int>(10, 10), Point2<int>(110, 60),
                                            Dimensions2<int>(200, 100), 1.0f, count_done(), &dialog, true);
    // Shrinking starts at the full size and far point, before any update.
    EXPECT_EQ(shrink.draw_position(), Point2<int>(110, 60));
    EXPECT_EQ(shrink.draw_size(), Dimensions2<int>(200, 100));
    shrink.update(1.0f);
    EXPECT_EQ(shrink.draw_position(), Point2<int>(10, 10));
    EXPECT_EQ(shrink.draw_size(), Dimensions2<int>(0, 0));
    EXPECT_EQ(done, 2);
}

TEST_F(ComeUp, ZeroTimeAndAVanishedDialog)
{
    oxlin::kite::Control dialog;
    ComeUpControlFromPointController instant(image, Point2<int>(0, 0), Point2<int>(50, 50), Dimensions2<int>(80, 40),
                                             0.0f, count_done(), &dialog, false);
    // With a time of zero the picture has its full size at once, but completion waits for the
    // first update.
    EXPECT_EQ(instant.draw_size(), Dimensions2<int>(80, 40));
    instant.update(0.01f);
    EXPECT_TRUE(instant.is_finished());
    EXPECT_EQ(done, 1);

    // Held by pointer so that the dialog can be destroyed while the controller still refers to it.
    auto gone = std::make_unique<oxlin::kite::Control>();
    ComeUpControlFromPointController orphan(image, Point2<int>(0, 0), Point2<int>(50, 50), Dimensions2<int>(80, 40),
                                            1.0f, count_done(), gone.get(), false);
    gone.reset();
    // Twice the needed time, so the controller ends here. The count stays at the 1 left by the
    // instant one.
    orphan.update(2.0f);
    EXPECT_TRUE(orphan.is_finished());
    EXPECT_EQ(done, 1) << "no completion for a dialog that went";
}

} // namespace
