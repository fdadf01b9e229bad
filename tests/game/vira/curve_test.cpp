/*
 * Checks a cubic path in the plane at two levels: a manager that turns a start, an end, a curve
 * height and a duration into timed keys, and the interpolator that works out the keys' tangents
 * and the points between them. Settings on the manager reach the keys at rebuild(), and the tests
 * that look at tangents call prepare() first. The last test pins the saved bytes and reads them
 * back.
 */
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/vira/cubic_interpolator.h"
#include "game/vira/interpolator_manager.h"
#include "oxlin/io/stream.h"
#include "tests/game/items/item_bytes.h"

namespace {

using oxlin::brackenfold::InterpolatorManager;
using Vec = oxlin::math::Vector2<float>;
using Interp = oxlin::g::CubicInterpolator<Vec>;

void expect_at(InterpolatorManager& m, float t, float x, float y)
{
    const Vec p = m.point_at(t);
    EXPECT_NEAR(p.x, x, 1e-4) << "t=" << t;
    EXPECT_NEAR(p.y, y, 1e-4) << "t=" << t;
}

// y grows downwards, so a height of 30 lifts the midpoint (50, 0) to (50, -30). Times outside 0 to
// 1 are held at the nearer end. The last check rules out constant speed, where x would already be
// 0.1 at t = 0.001, ten times the tolerance.
TEST(Curve, ArcThroughTheRaisedMidpoint)
{
    InterpolatorManager m;
    m.set_start(Vec(0, 0));
    m.set_end(Vec(100, 0));
    m.set_curve_height(30);
    m.set_duration(1);
    m.rebuild();
    expect_at(m, 0.5f, 50, -30);
    expect_at(m, 0.0f, 0, 0);
    expect_at(m, -3.0f, 0, 0);
    expect_at(m, 1.0f, 100, 0);
    expect_at(m, 7.0f, 100, 0);
    // The ends are left and reached at zero speed.
    EXPECT_NEAR(m.point_at(0.001f).x, 0, 0.01);
}

TEST(Curve, DefaultManagerRebuilt)
{
    InterpolatorManager m;
    EXPECT_TRUE(m.interpolator()->keys().empty());
    m.rebuild();
    expect_at(m, 0, 200, 200);
    // Half of the default duration of 10: the midpoint of (200, 200) and (800, 600) is (500, 400),
    // raised by 30 to 370.
    expect_at(m, 5, 500, 370);
    expect_at(m, 10, 800, 600);
}

TEST(Curve, AdvanceStopsOnTheDuration)
{
    InterpolatorManager m;
    m.set_duration(1);
    m.rebuild();
    m.advance(0.6f);
    EXPECT_FALSE(m.is_at_end());
    EXPECT_FLOAT_EQ(m.progress_ratio(), 0.6f);
    // 0.6 + 0.6 would be 1.2; progress is held at the duration, so exact equality with 1 can be
    // asked for.
    m.advance(0.6f);
    EXPECT_TRUE(m.is_at_end());
    EXPECT_EQ(m.progress(), 1.0f);
    m.set_duration(0);
    EXPECT_EQ(m.progress_ratio(), 1.0f);
}

// The middle key's tangents of an arc (0,0) -> (100,0) raised by 30, under the given parameters.
Interp::Key middle_key(float tension, float bias, float continuity)
{
    InterpolatorManager m;
    m.set_start(Vec(0, 0));
    m.set_end(Vec(100, 0));
    m.set_curve_height(30);
    m.set_duration(1);
    m.set_tension(tension);
    m.set_bias(bias);
    m.set_continuity(continuity);
    m.rebuild();
    m.interpolator()->prepare();
    // Returned by value, as the keys die with the local manager.
    return m.interpolator()->keys()[1];
}

// With d0 = (50, -30) into the middle key and d1 = (50, 30) out of it, the plain tangents are
// their mean, (50, 0). Tension 1 scales both to zero, and continuity makes the two sides mix d0
// and d1 differently.
TEST(Curve, TensionBiasAndContinuity)
{
    const Interp::Key plain = middle_key(0, 0, 0);
    EXPECT_EQ(plain.out_tangent, Vec(50, 0));
    EXPECT_EQ(plain.in_tangent, Vec(50, 0));

    const Interp::Key tense = middle_key(1, 0, 0);
    EXPECT_EQ(tense.out_tangent, Vec(0, 0));
    EXPECT_EQ(tense.in_tangent, Vec(0, 0));

    const Interp::Key biased = middle_key(0, 1, 0); // both equal d0 = midpoint - start
    EXPECT_EQ(biased.out_tangent, Vec(50, -30));
    EXPECT_EQ(biased.in_tangent, Vec(50, -30));

    const Interp::Key continuous = middle_key(0, 0, 0.5f);
    EXPECT_NE(continuous.out_tangent, continuous.in_tangent);
}

TEST(Curve, KeysOutOfOrderAreSortedAndNoKeysGiveZero)
{
    Interp interp;
    EXPECT_EQ(interp.value_at(1), Vec(0, 0));
    interp.add_key(Vec(10, 10), 2);
    interp.add_key(Vec(0, 0), 0);
    interp.add_key(Vec(5, 5), 1);
    EXPECT_EQ(interp.value_at(-1), Vec(0, 0));
    EXPECT_EQ(interp.value_at(1), Vec(5, 5));
    EXPECT_EQ(interp.value_at(3), Vec(10, 10));
}

TEST(Curve, SavedFormIsExactAndReadsBack)
{
    // Declared here, not for the file: a unity unit beside another test's byte helpers must not see two.
    using item_bytes::f32;
    using item_bytes::u32;
    Interp interp;
    interp.bias = 0.25f;
    interp.tension = 0.5f;
    interp.continuity = -1.0f;
    interp.use_end_tangent = true;
    interp.end_tangent = Vec(3, 4);
    interp.add_key(Vec(1, 2), 0);
    interp.add_key(Vec(7, 8), 2);
    // Fills in the tangents spelled out below: (7, 8) - (1, 2) = (6, 6) leaving the first key, and
    // the fixed end tangent (3, 4) arriving at the last.
    interp.prepare();

    std::stringbuf out_buffer;
    oxlin::io::OStream out;
    out.init(&out_buffer);
    interp.save(out);
    // Each key is written as value, time, outgoing tangent and incoming tangent: seven floats, 28
    // bytes.
    const std::string keys = f32(1) + f32(2) + f32(0) + f32(6) + f32(6) + f32(0) + f32(0) + // first key
                             f32(7) + f32(8) + f32(2) + f32(0) + f32(0) + f32(3) + f32(4);  // last key
    // The length 3 is given because the middle flag is a zero byte, where a plain C string would
    // end.
    const std::string golden = u32(1) + f32(0.25f) + f32(0.5f) + f32(-1.0f) + u32(2) + keys +
                               std::string("\x01\x00\x01", 3) + f32(0) + f32(0) + f32(3) + f32(4);
    EXPECT_EQ(out_buffer.str(), golden);

    // A reader takes the count marker too, and clears what it held.
    const std::string marked = u32(1) + f32(0.25f) + f32(0.5f) + f32(-1.0f) + u32(0xFFFFFFFE) + u32(2) + keys +
                               std::string("\x01\x00\x01", 3) + f32(0) + f32(0) + f32(3) + f32(4);
    for (const std::string& bytes : {golden, marked}) {
        std::stringbuf in_buffer(bytes);
        oxlin::io::IStream in;
        in.init(&in_buffer);
        Interp back;
        back.add_key(Vec(99, 99), 5);
        back.load(in);
        ASSERT_TRUE(in.good());
        ASSERT_EQ(back.keys().size(), 2u);
        EXPECT_EQ(back.keys()[1].in_tangent, Vec(3, 4));
        EXPECT_EQ(back.bias, 0.25f);
        EXPECT_TRUE(back.prepared);
        EXPECT_FALSE(back.use_start_tangent);
        EXPECT_EQ(back.value_at(1), interp.value_at(1));
    }

    // A short record fails the stream.
    std::stringbuf short_buffer(golden.substr(0, 30));
    // Thirty bytes hold the 20 up to the key count and 10 of the first key, so the data ends
    // inside that key's time.
    oxlin::io::IStream in;
    in.init(&short_buffer);
    Interp back;
    back.load(in);
    EXPECT_FALSE(in.good());
}

} // namespace
