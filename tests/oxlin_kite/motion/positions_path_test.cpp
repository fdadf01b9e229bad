/*
 * Checks paths of whole-number points and the mover that walks along them. A path is built point
 * by point, from the coloured pixels of an image, or from a stream, and can then be moved, turned,
 * scaled and mirrored. A mover is constructed over a path, given a speed and started; after that
 * each update adds time, and its position follows from the time spent at the current speed. The
 * expected numbers are worked out by hand from segment lengths and speeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "appframework/image/memory_image.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/motion/positions_path.h"

namespace {

using oxlin::kite::PositionsPath;
using oxlin::kite::PositionsPathMover;
using P = oxlin::math::Point2<int>;

// Builds a path from the points in the given order; repeated points are kept.
PositionsPath path_of(std::initializer_list<P> points)
{
    PositionsPath path;
    for (const P& p : points)
        path.add_position(p);
    return path;
}

void expect_at(const PositionsPathMover& mover, float x, float y)
{
    EXPECT_FLOAT_EQ(mover.current_position()[0], x);
    EXPECT_FLOAT_EQ(mover.current_position()[1], y);
}

TEST(PositionsPathMover, WalksAtItsSpeedAndFinishesPastTheEnd)
{
    PositionsPath path = path_of({{0, 0}, {100, 0}});
    PositionsPathMover mover(path);
    EXPECT_TRUE(mover.is_finished()); // only constructed: finished, and updates do nothing
    mover.update(1);
    expect_at(mover, 0, 0);

    // At 500 a second the 100 units take 0.2 seconds, so two updates of 0.1 land exactly on the
    // last point.
    mover.set_speed(500);
    mover.start(false);
    mover.update(0.1f);
    expect_at(mover, 50, 0);
    mover.update(0.1f);
    expect_at(mover, 100, 0);
    // Reaching the end exactly is not yet finished; it takes time beyond it. The position then
    // stays on the last point.
    EXPECT_FALSE(mover.is_finished());
    mover.update(0.1f);
    EXPECT_TRUE(mover.is_finished());
    expect_at(mover, 100, 0);
    EXPECT_FLOAT_EQ(mover.progress(), 1);
}

TEST(PositionsPathMover, LeftOverTimeCarriesPastAMiddlePoint)
{
    PositionsPath path = path_of({{0, 0}, {10, 0}, {10, 20}});
    PositionsPathMover mover(path);
    mover.set_speed(10);
    mover.start(false);
    // 1.5 seconds at 10 is 15 units: 10 to the corner and 5 up the second segment. The next index
    // is the point being walked to.
    mover.update(1.5f);
    expect_at(mover, 10, 5);
    EXPECT_EQ(mover.next_index(), 2);

    mover.start(true); // reversed: from the last point
    expect_at(mover, 10, 20);
    // 25 units back: 20 down to the corner, then 5 toward the start. The next update has 10 units
    // for the 5 that remain, so it finishes at the first point.
    mover.update(2.5f);
    expect_at(mover, 5, 0);
    mover.update(1);
    EXPECT_TRUE(mover.is_finished());
    expect_at(mover, 0, 0);
}

TEST(PositionsPathMover, LoopsSpeedsAndDegeneratePaths)
{
    PositionsPath square = path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    PositionsPathMover looping(square);
    looping.set_loop(true);
    looping.set_speed(10);
    looping.start(false);
    looping.update(3.5f); // along three sides, then half the closing one
    expect_at(looping, 0, 5);
    EXPECT_FALSE(looping.is_finished());
    // Progress can therefore exceed 1 on a looping walk: 35 walked over 30.
    EXPECT_FLOAT_EQ(looping.progress(), 35.0f / 30.0f); // the total leaves out the closing side
    // 40002.5 units are 1000 rounds of 40 and 2.5 more, from (0, 5) down to (0, 2.5).
    looping.update(4000.25f);                           // whole rounds change nothing
    expect_at(looping, 0, 2.5f);

    PositionsPath line = path_of({{0, 0}, {100, 0}});
    PositionsPathMover mover(line);
    mover.set_speed(100);
    mover.start(false);
    mover.update(0.1f);
    expect_at(mover, 10, 0);
    // Both updates are on the same segment, so 0.2 seconds at 200 gives 40, not 10 + 20.
    mover.set_speed(200); // the time on the segment counts at the new speed
    mover.update(0.1f);
    expect_at(mover, 40, 0);
    // Speed zero holds the place reached; the time on the segment is not multiplied by zero, which
    // would give 0.
    mover.set_speed(0);
    mover.update(1);
    expect_at(mover, 40, 0);

    PositionsPath one = path_of({{3, 4}});
    PositionsPathMover single(one);
    single.start(false);
    single.update(0.01f);
    EXPECT_TRUE(single.is_finished());
    expect_at(single, 3, 4);

    // A looping walk over a path of no length stays on its point and returns.
    PositionsPath still = path_of({{7, 7}, {7, 7}});
    PositionsPathMover stuck(still);
    stuck.set_loop(true);
    stuck.start(false);
    stuck.update(1);
    expect_at(stuck, 7, 7);
    // A path of no length counts as fully walked.
    EXPECT_FLOAT_EQ(stuck.progress(), 1);

    PositionsPath empty;
    PositionsPathMover nowhere(empty);
    // Constructing over an empty path is allowed; starting is what throws.
    EXPECT_THROW(nowhere.start(false), std::runtime_error);
}

TEST(PositionsPath, BuiltFromAnImageInColourOrder)
{
    const std::uint32_t o = 0;
    // Two rows of three pixels. Zero pixels give no point, and the others are ordered by value: 1
    // at (0, 1), 2 at (2, 1), 3 at (1, 0).
    std::vector<std::uint32_t> px = {o, 0xFF000003u, o, 0xFF000001u, o, 0xFF000002u};
    Kite::MemoryImage image;
    image.SetBits(px.data(), 3, 2, true);
    PositionsPath path(&image);
    ASSERT_EQ(path.size(), 3);
    EXPECT_EQ(path.position(0), P(0, 1));
    EXPECT_EQ(path.position(1), P(2, 1));
    EXPECT_EQ(path.position(2), P(1, 0));
    EXPECT_EQ(path.width(), 3);
    EXPECT_EQ(path.height(), 2);

    // Equal colours keep the order of the pixels, row by row from the top. Building again replaces
    // the earlier points.
    std::vector<std::uint32_t> same = {0xFF00FF00u, o, 0xFF00FF00u, 0xFF00FF00u};
    Kite::MemoryImage plain;
    plain.SetBits(same.data(), 2, 2, true);
    path.build_from_image(&plain);
    ASSERT_EQ(path.size(), 3);
    EXPECT_EQ(path.position(0), P(0, 0));
    EXPECT_EQ(path.position(1), P(0, 1));
    EXPECT_EQ(path.position(2), P(1, 1));
    // A null image changes nothing: the three points stay.
    path.build_from_image(static_cast<Kite::Image*>(nullptr));
    EXPECT_EQ(path.size(), 3);

    try {
        path.position(3);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Attempt to take non-existent positions-path's position");
    }
}

TEST(PositionsPath, TransformsAndBounds)
{
    PositionsPath path = path_of({{10, 0}, {0, 0}});
    EXPECT_TRUE(path.is_inside(P(0, 0), oxlin::math::Dimensions2<int>(10, 0))); // both edges count
    EXPECT_FALSE(path.is_inside(P(1, 0), oxlin::math::Dimensions2<int>(10, 0)));
    // A quarter turn about the origin takes (10, 0) to (0, 10).
    path.rotate(static_cast<float>(M_PI / 2), P(0, 0));
    EXPECT_EQ(path.position(0), P(0, 10));
    path.scale(0.25f, 0.25f, P(0, 0)); // 2.5 rounds up by adding 0.5
    EXPECT_EQ(path.position(0), P(0, 3));
    path.translate(oxlin::math::Vector2<int>(5, -1));
    EXPECT_EQ(path.position(0), P(5, 2));
    path.scale(-1, 1, P(0, 0)); // -5 + 0.5 truncates toward zero
    EXPECT_EQ(path.position(0), P(-4, 2));

    // Mirroring uses the image's size: across a width of 3, x 0 becomes 2. The second point goes
    // from (2, 1) to (0, 1) and then to (0, 0).
    std::vector<std::uint32_t> px = {0xFF000001u, 0, 0, 0, 0, 0xFF000002u};
    Kite::MemoryImage image;
    image.SetBits(px.data(), 3, 2, true);
    PositionsPath from_image(&image);
    from_image.mirror_horizontally();
    EXPECT_EQ(from_image.position(0), P(2, 0));
    from_image.mirror_vertically();
    EXPECT_EQ(from_image.position(1), P(0, 0));
}

TEST(PositionsPath, StreamRecord)
{
    std::vector<std::uint32_t> px = {0xFF000001u, 0xFF000002u};
    Kite::MemoryImage image;
    image.SetBits(px.data(), 2, 1, true);
    PositionsPath path(&image);
    // A point outside the image is kept as it is and does not widen the recorded size of 2 by 1.
    path.add_position(P(-1, 258));
    std::stringbuf buffer;
    oxlin::io::OStream out(&buffer);
    path.save(out);
    ASSERT_TRUE(out.good());
    const std::string bytes = buffer.str();
    // Four-byte integers, lowest byte first: after a leading zero come width 2, height 1, the
    // count 3 and the x and y of each point. -1 is four 0xFF bytes, and 258 is 2 + 1 * 256, hence
    // 2, 1, 0, 0.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 2,    0,    0,    0,    1, 0, 0, 0, 3, 0,
                                                 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 1, 0, 0, 0,
                                                 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);

    // Starts with a point of its own to show that load replaces the contents and does not append.
    PositionsPath back = path_of({{9, 9}});
    std::stringbuf in_buffer(bytes);
    oxlin::io::IStream in(&in_buffer);
    back.load(in);
    EXPECT_TRUE(in.good());
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.position(2), P(-1, 258));
    EXPECT_EQ(back.width(), 2);
    EXPECT_EQ(back.height(), 1);
}

} // namespace
