/*
 * Covers a single field obstacle: a rectangle that blocks the way map, with an optional picture
 * found in the main skin by its kind. The tests follow that picture from lookup through drawing to
 * saving and loading, and check that a missing one is reported but does no other harm. Pictures
 * must be filed before an obstacle is made or loaded, since that is when the lookup happens. Depth
 * and equality are checked on the plain numbers.
 */
#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "game/vira/obstacle.h"
#include "game/vira/way_map.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/game/vira/field_support.h"

namespace {

using namespace field_test;
using oxlin::brackenfold::Obstacle;
using oxlin::brackenfold::WayMap;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

class Obstacles : public ::testing::Test {
protected:
    // The skins are shared by the whole process, so they are reset on both sides of each test.
    // Otherwise a "tree" filed by one test would be found by the next.
    void SetUp() override { oxlin::kite::testing::reset_skins(); }
    void TearDown() override { oxlin::kite::testing::reset_skins(); }
};

TEST_F(Obstacles, EqualsComparesTheRectangleAndDrawPriorityOnly)
{
    add_obstacle_image("tree", 2, 2, argb(255, 0, 200, 0));
    Obstacle tree(Point2<int>(10, 20), Dimensions2<int>(30, 40), "tree", Point2<int>(1, 1));
    // Name, picture and image offset all differ from the tree's here, and the two must still
    // compare equal.
    Obstacle fence(Point2<int>(10, 20), Dimensions2<int>(30, 40), "fence", Point2<int>(5, 5));
    EXPECT_TRUE(tree.image());
    EXPECT_FALSE(fence.image());
    EXPECT_TRUE(tree.equals(fence));
    fence.set_draw_priority_offset(1);
    EXPECT_FALSE(tree.equals(fence));
    // Each change is undone before the next one, so every comparison below sees a single
    // difference.
    fence.set_draw_priority_offset(0);
    fence.set_dimensions(Dimensions2<int>(30, 41));
    EXPECT_FALSE(tree.equals(fence));
    fence.set_dimensions(Dimensions2<int>(30, 40));
    fence.set_position(Point2<int>(11, 20));
    EXPECT_FALSE(tree.equals(fence));
}

TEST_F(Obstacles, WithoutAPictureItStillBlocksAndDrawsNothing)
{
    add_obstacle_image("", 2, 2, argb(255, 1, 2, 3)); // not a kind: an empty name looks nothing up
    Obstacle bare(Point2<int>(50, 30), Dimensions2<int>(25, 15), "", Point2<int>(0, 0));
    EXPECT_FALSE(bare.image());
    WayMap map;
    map.init(800, 600, 25, 15);
    // With cells of 25 by 15 the corner (50, 30) falls in cell (2, 2). The far corner (75, 45)
    // falls in cell (3, 3), and that cell is expected to be blocked as well.
    map.occupy(bare.position(), bare.dimensions());
    EXPECT_FALSE(map.is_free(2, 2));
    EXPECT_FALSE(map.is_free(3, 3));

    auto dest = flat_image(8, 8, argb(255, 9, 9, 9));
    Kite::Graphics g(dest.get());
    bare.draw(&g);
    // At (50, 30) the obstacle lies outside the 8 by 8 target, so the first draw could not show a
    // stray pixel. Moving it to the corner makes the second draw a real check.
    bare.set_position(Point2<int>(0, 0));
    bare.draw(&g);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel_at(*dest, x, y), argb(255, 9, 9, 9));
}

// A kind without a picture is told to the data set's lookups, once, with the path asked for; a bare obstacle and a
// kind that has its picture ask nothing.
TEST_F(Obstacles, AKindWithoutAPictureIsNotedAsAMissingLookup)
{
    using oxlin::kite::MissingLookup;
    oxlin::kite::clear_missing_lookups();
    add_obstacle_image("tree", 2, 2, argb(255, 0, 200, 0));
    Obstacle tree(Point2<int>(0, 0), Dimensions2<int>(4, 4), "tree", Point2<int>(0, 0));
    Obstacle bare(Point2<int>(0, 0), Dimensions2<int>(4, 4), "", Point2<int>(0, 0));
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty());
    Obstacle fence(Point2<int>(0, 0), Dimensions2<int>(4, 4), "fence", Point2<int>(0, 0));
    // The constructor has already asked for this path, so this is a second lookup of the same
    // picture, and the list must still hold one entry.
    fence.set_image("fence");
    EXPECT_FALSE(fence.image());
    EXPECT_EQ(oxlin::kite::missing_lookups(), (std::vector<MissingLookup>{{"image", "root/obstacles/fence"}}));
    oxlin::kite::clear_missing_lookups();
}

TEST_F(Obstacles, DepthIsTheTopPlusTheDrawPriority)
{
    Obstacle picture(Point2<int>(40, 300), Dimensions2<int>(50, 50), "ridge", Point2<int>(0, 0));
    EXPECT_EQ(picture.depth(), 300);
    picture.set_draw_priority_offset(-10000);
    // The offset is added to the top edge: 300 - 10000 = -9700.
    EXPECT_EQ(picture.depth(), -9700);
}

TEST_F(Obstacles, PictureIsDrawnAtPositionPlusImageOffset)
{
    const std::uint32_t bg = argb(255, 0, 0, 0);
    const std::uint32_t green = argb(255, 0, 200, 0);
    const std::uint32_t red = argb(255, 200, 0, 0);
    add_obstacle_image("bush", 2, 3, green);
    add_obstacle_image("rock", 1, 1, red);
    // The picture lands at (4 - 3, 2 + 1) = (1, 3) and fills two columns and three rows. The
    // obstacle's own 1 by 1 size neither clips nor scales it.
    Obstacle bush(Point2<int>(4, 2), Dimensions2<int>(1, 1), "bush", Point2<int>(-3, 1));
    auto dest = flat_image(8, 8, bg);
    Kite::Graphics g(dest.get());
    bush.draw(&g);
    bush.set_image("rock");
    // The rock goes to (4 + 2, 2 + 4) = (6, 6). The green pixels stay, since both draws go to the
    // same target.
    bush.set_image_offset(Point2<int>(2, 4));
    bush.draw(&g);
    const std::vector<std::string> expected = {"........", "........", "........", ".GG.....",
                                               ".GG.....", ".GG.....", "......R.", "........"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char c = expected[y][x];
            ASSERT_EQ(pixel_at(*dest, x, y), c == 'G' ? green : c == 'R' ? red : bg) << x << "," << y;
        }
}

TEST_F(Obstacles, RecordIsGoldenAndReadsBackWithThePictureLookedUpAgain)
{
    add_obstacle_image("well", 2, 2, argb(255, 0, 0, 200));
    Obstacle well(Point2<int>(10, 20), Dimensions2<int>(30, 40), "well", Point2<int>(-2, 3));
    well.set_draw_priority_offset(-10000);
    Output out;
    well.save(out.stream);
    ASSERT_TRUE(out.stream.good());
    // The record is a zero, the position, the size and the draw priority, then the counted name
    // and the image offset: 24 + 8 + 8 = 40 bytes. The picture itself is not saved, only its name.
    const std::string golden = i32s({0, 10, 20, 30, 40, -10000}) + counted("well") + i32s({-2, 3});
    EXPECT_EQ(out.bytes(), golden);

    // The picture comes from the skin as it is when the record is read.
    const auto now = add_obstacle_image("well", 3, 3, argb(255, 200, 0, 200));
    // The extra byte shows that load stops at the end of its own record: the stream must stand at
    // 40, not 41.
    Input in(golden + "x");
    Obstacle loaded;
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(in.stream.tell(), static_cast<std::int64_t>(golden.size()));
    EXPECT_TRUE(loaded.equals(well));
    EXPECT_EQ(loaded.name(), "well");
    EXPECT_EQ(loaded.image_offset(), Point2<int>(-2, 3));
    EXPECT_EQ(loaded.draw_priority_offset(), -10000);
    EXPECT_EQ(loaded.image(), now);

    // A cut record fails the stream.
    Input cut(golden.substr(0, 20));
    Obstacle partial;
    partial.load(cut.stream);
    EXPECT_TRUE(cut.stream.failed());
}

} // namespace
