// Keyframe tracks: values between and around keys, the blends, the time range, and the stream forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/animation/keys/keys_fixtures.h"

namespace keys_test {
namespace {

using oxlin::g::DiscreteFloatKey;
using oxlin::g::DiscreteInterpolator;
using oxlin::g::DiscreteKey;
using oxlin::g::LinearInterpolator;
using oxlin::g::LinearKey;

using StringTrack = DiscreteInterpolator<DiscreteKey<std::string>>;
using DiscreteFloatTrack = DiscreteInterpolator<DiscreteKey<float>>;

template <class Track>
Track track_of(const std::vector<typename Track::Key>& keys)
{
    Track track;
    for (const auto& key : keys)
        track.add_key(key);
    return track;
}

std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(Interpolators, ValuesBeforeAtBetweenAndAfterKeys)
{
    const auto linear = track_of<FloatTrack>({{10, 1}, {20, 3}, {40, 4}});
    const auto discrete = track_of<DiscreteFloatTrack>({{10, 1}, {20, 3}, {40, 4}});
    struct Case {
        float t, linear, discrete;
    };
    const Case cases[] = {
        {-5, 10, 10},                // before the first key: the first value for both
        {1, 10, 10},                 // at a key: that key's value (u = 0)
        {2, 15, 10},                 // between: blended, or held from the key before
        {3, 20, 20},                 // a discrete key takes effect at its own time
        {3.5f, 30, 20}, {4, 40, 40}, // at and after the last key: the last value
        {100, 40, 40},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(linear.get_value(c.t), c.linear) << "t " << c.t;
        EXPECT_FLOAT_EQ(discrete.get_value(c.t), c.discrete) << "t " << c.t;
    }

    const auto one = track_of<FloatTrack>({{7, 2}});
    const auto one_discrete = track_of<DiscreteFloatTrack>({{7, 2}});
    for (float t : {-1.0f, 2.0f, 9.0f}) {
        EXPECT_EQ(one.get_value(t), 7);
        EXPECT_EQ(one_discrete.get_value(t), 7);
    }
}

TEST(Interpolators, BlendIsPreviousPlusDifferenceTimesU)
{
    // These values round differently in the form p * (1 - u) + n * u.
    const auto track = track_of<FloatTrack>({{0.1f, 0}, {0.7f, 1}});
    volatile float p = 0.1f, n = 0.7f, u = 0.11f;
    const float expected = p + (n - p) * u;
    volatile float other_a = p * (1 - u);
    volatile float other_b = n * u;
    ASSERT_NE(expected, other_a + other_b);
    EXPECT_EQ(track.get_value(0.11f), expected);

    const auto vectors = track_of<VectorTrack>({{{0.1f, 0, 1}, 0}, {{0.7f, 2, 3}, 1}});
    EXPECT_EQ(vectors.get_value(0.11f), Vec3(expected, 2 * 0.11f, 1 + 2 * 0.11f));
    const auto colours = track_of<ColourTrack>({{{0.1f, 0, 0, 1}, 0}, {{0.7f, 1, 0, 0}, 1}});
    const RgbaF c = colours.get_value(0.11f);
    EXPECT_EQ(c.r, expected);
    EXPECT_FLOAT_EQ(c.g, 0.11f);
    EXPECT_FLOAT_EQ(c.a, 0.89f);
}

TEST(Interpolators, SlerpTakesTheShorterArcAndIsNeverNormalised)
{
    const float h = std::sqrt(0.5f);
    // A quarter turn written with negated components lies on the far arc: the blend negates it first.
    const auto far = track_of<RotationTrack>({{{0, 0, 0, 1}, 0}, {{0, 0, -h, -h}, 1}});
    const Quat half = far.get_value(0.5f);
    EXPECT_NEAR(half.z, std::sin(0.3926991f), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(0.3926991f), 1e-6f);
    EXPECT_EQ(half.x, 0.0f);

    // Within the 0.01 margin the weights are 1 - u and u, and the result keeps its length below 1.
    const Quat close(0, 0, 0.05f, 0.99875f);
    const auto near = track_of<RotationTrack>({{{0, 0, 0, 1}, 0}, {close, 1}});
    const Quat q = near.get_value(0.5f);
    EXPECT_EQ(q.z, 0.5f * 0.05f);
    EXPECT_EQ(q.w, 0.5f * 1.0f + 0.5f * 0.99875f);

    // Inputs of length 2 give a result of length 2.
    const auto long_keys = track_of<RotationTrack>({{{0, 0, 0, 2}, 0}, {{0, 0, 2, 0}, 1}});
    const Quat l = long_keys.get_value(0.5f);
    EXPECT_NEAR(std::sqrt(l.z * l.z + l.w * l.w), 2.0f, 1e-5f);
}

TEST(Interpolators, RangeFromConstructionAddKeyAndClearKeys)
{
    FloatTrack track;
    EXPECT_EQ(track.start_time(), 3.4028235e38f);
    EXPECT_EQ(bits(track.end_time()), 0x00800000u);
    EXPECT_EQ(track.key_count(), 0u);

    track.add_key({1, 0});
    EXPECT_EQ(track.start_time(), 0.0f);
    EXPECT_EQ(track.end_time(), 0.0f);

    track.clear_keys();
    EXPECT_EQ(track.key_count(), 0u);
    EXPECT_EQ(track.start_time(), 0.0f);
    EXPECT_EQ(track.end_time(), 0.0f);
    track.add_key({1, 0.5f});
    track.add_key({2, 1.5f});
    EXPECT_EQ(track.start_time(), 0.5f);
    EXPECT_EQ(track.end_time(), 1.5f);

    // Out of order: the end is the added key's time, not the largest.
    DiscreteFloatTrack reversed;
    reversed.add_key({2, 1.5f});
    reversed.add_key({1, 0.5f});
    EXPECT_EQ(reversed.start_time(), 0.5f);
    EXPECT_EQ(reversed.end_time(), 0.5f);
    EXPECT_EQ(reversed.key_at(0).value, 1);
    EXPECT_EQ(reversed.key_at(1).value, 2);

    // A key at a time already held is dropped.
    reversed.add_key({9, 0.5f});
    EXPECT_EQ(reversed.key_count(), 2u);
    EXPECT_EQ(reversed.get_value(0.5f), 1);
}

TEST(Interpolators, EmptyTracksAnswerDefaults)
{
    const FloatTrack empty;
    EXPECT_EQ(empty.get_value(1), 0.0f);
    EXPECT_EQ(empty.key_at(0).value, 0.0f);
    LinearKey<float> dummy;
    const LinearKey<float>* before = &dummy;
    const LinearKey<float>* after = &dummy;
    empty.find_keys(1, before, after);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(StringTrack().get_value(3), "");
    EXPECT_EQ(RotationTrack().get_value(3), Quat());

    const auto one = track_of<FloatTrack>({{4, 1}});
    EXPECT_EQ(one.key_at(5).time, 0.0f);
}

TEST(Interpolators, FindKeysBracketsTheTime)
{
    const auto track = track_of<LinearInterpolator<LinearKey<int>>>({{5, 1}, {8, 2}});
    struct Case {
        float t;
        int before;
        int after; // -1: none
    };
    const Case cases[] = {{0, 5, -1}, {1, 5, 8}, {1.5f, 5, 8}, {2, 8, -1}, {3, 8, -1}};
    for (const Case& c : cases) {
        const LinearKey<int>* before = nullptr;
        const LinearKey<int>* after = nullptr;
        track.find_keys(c.t, before, after);
        ASSERT_NE(before, nullptr) << c.t;
        EXPECT_EQ(before->value, c.before) << c.t;
        if (c.after < 0)
            EXPECT_EQ(after, nullptr) << c.t;
        else
            ASSERT_TRUE(after && after->value == c.after) << c.t;
    }
}

} // namespace
} // namespace keys_test
