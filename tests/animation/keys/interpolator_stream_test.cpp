// Keyframe tracks in streams: the linear forms (replacing, appending, unmarked), the discrete form, string keys,
// truncated key lists and round trips of every value type.
#include <gtest/gtest.h>

#include <limits>

#include "oxlin/io/ref_ptr.h"
#include "tests/animation/keys/keys_fixtures.h"

namespace keys_test {
namespace {

using oxlin::g::DiscreteInterpolator;
using oxlin::g::DiscreteKey;
using oxlin::g::LinearInterpolator;
using oxlin::g::LinearKey;

using StringTrack = DiscreteInterpolator<DiscreteKey<std::string>>;
using IntTrack = LinearInterpolator<LinearKey<int>>;

// The value comes before the time, 8 bytes in all; linear and discrete float keys share this
// layout.
std::string float_key(float value, float time) { return f32(value) + f32(time); }

// The one key, 50 at time 5, lies outside the streamed times 1 and 2, so its presence after a load
// tells appending from replacing.
FloatTrack held_track()
{
    FloatTrack track;
    track.add_key({50, 5});
    return track;
}

std::vector<float> times_of(const FloatTrack& track)
{
    std::vector<float> times;
    for (const auto& key : track.keys())
        times.push_back(key.time);
    return times;
}

TEST(InterpolatorStreams, LinearRecordWritesMarkerRangeCountAndKeys)
{
    FloatTrack track;
    track.add_key({3, 1});
    track.add_key({4, 2});
    Output out;
    track.save(out.stream);
    EXPECT_EQ(out.bytes(), u32(0xFFFFFF01u) + f32(1) + f32(2) + u32(2) + float_key(3, 1) + float_key(4, 2));

    DiscreteVisibilityTrack discrete;
    // The discrete form opens with a single byte instead of a 4-byte marker; with one key at 0.5,
    // both ends of the range are 0.5.
    discrete.add_key({1, 0.5f});
    Output d;
    discrete.save(d.stream);
    EXPECT_EQ(d.bytes(), u8(0) + f32(0.5f) + f32(0.5f) + u32(1) + float_key(1, 0.5f));
}

TEST(InterpolatorStreams, MarkersReplaceOrAppend)
{
    // The three cases share these 28 bytes, so the leading word alone decides what happens to the
    // held key.
    const std::string body = f32(1) + f32(2) + u32(2) + float_key(10, 1) + float_key(20, 2);

    FloatTrack replaced = held_track();
    Input r(u32(0xFFFFFF01u) + body);
    replaced.load(r.stream);
    EXPECT_EQ(times_of(replaced), (std::vector<float>{1, 2}));
    EXPECT_EQ(replaced.start_time(), 1.0f);
    EXPECT_EQ(replaced.end_time(), 2.0f);

    FloatTrack appended = held_track();
    Input a(u32(0xFFFFFF00u) + body);
    appended.load(a.stream);
    EXPECT_EQ(times_of(appended), (std::vector<float>{1, 2, 5}));
    // The key at 5 is still held but the end is 2, so the range is not widened to cover keys kept
    // from before.
    EXPECT_EQ(appended.end_time(), 2.0f);

    // No marker: the first word is start_time (1.0 is 0x3F800000), read again from that position.
    FloatTrack unmarked = held_track();
    // The extra bytes keep the stream from ending with the record. A load that lost the first word
    // after testing it for a marker, or read too far, would miss the expected position of 28.
    Input u(body + "tail");
    unmarked.load(u.stream);
    EXPECT_EQ(times_of(unmarked), (std::vector<float>{1, 2, 5}));
    EXPECT_EQ(unmarked.start_time(), 1.0f);
    EXPECT_TRUE(u.stream.good());
    EXPECT_EQ(u.position(), static_cast<std::int64_t>(body.size()));
}

TEST(InterpolatorStreams, DuplicateTimesKeepTheFirstKey)
{
    // Two of the three streamed keys sit at time 0. The second, with value 2, is dropped, so the
    // count is 2 and time 0 still answers 1.
    FloatTrack track;
    Input in(u32(0xFFFFFF01u) + f32(0) + f32(1) + u32(3) + float_key(1, 0) + float_key(2, 0) + float_key(3, 1));
    track.load(in.stream);
    ASSERT_EQ(track.key_count(), 2u);
    EXPECT_EQ(track.get_value(0), 1.0f);
}

TEST(InterpolatorStreams, TruncatedKeyListKeepsTheKeysBeforeTheCut)
{
    // Linear and discrete: the count promises more keys (and a count near 2^32 reserves nothing).
    for (std::uint32_t count : {3u, 0xFFFFFFF0u}) {
        FloatTrack linear;
        // Two whole keys are followed by the value 30 without its time; that half key must not
        // reach the track.
        const std::string cut = float_key(10, 1) + float_key(20, 2) + f32(30);
        // At 8 bytes a key, 0xFFFFFFF0 keys would take about 32 GiB, so memory has to follow the
        // keys read and not the count.
        Input in(u32(0xFFFFFF01u) + f32(1) + f32(3) + u32(count) + cut);
        linear.load(in.stream);
        EXPECT_EQ(times_of(linear), (std::vector<float>{1, 2}));
        EXPECT_TRUE(in.stream.failed());

        DiscreteVisibilityTrack discrete;
        Input d(u8(0) + f32(1) + f32(3) + u32(count) + cut);
        discrete.load(d.stream);
        EXPECT_EQ(discrete.key_count(), 2u);
        EXPECT_TRUE(d.stream.failed());
    }
}

TEST(InterpolatorStreams, DiscreteRecordIgnoresItsVersionAndReplacesKeys)
{
    DiscreteVisibilityTrack track;
    track.add_key({9, 9});
    // The version byte is 7 where save writes 0. The key added above at time 9 must be gone, or
    // the count would be 3.
    Input in(u8(7) + f32(0.5f) + f32(2) + u32(2) + float_key(1, 0.5f) + float_key(0, 2));
    track.load(in.stream);
    EXPECT_EQ(track.key_count(), 2u);
    EXPECT_EQ(track.start_time(), 0.5f);
    EXPECT_EQ(track.end_time(), 2.0f);
    EXPECT_EQ(track.get_value(1), 1.0f);
    EXPECT_EQ(track.get_value(2), 0.0f);
    EXPECT_TRUE(in.stream.good());
}

TEST(InterpolatorStreams, StringKeysAreCountedStrings)
{
    StringTrack track;
    // A length of 0xFFFFFFFF is an empty string; the time follows as usual.
    Input in(u8(0) + f32(0) + f32(1) + u32(2) + u32(0xFFFFFFFFu) + f32(0) + u32(2) + "ab" + f32(1));
    track.load(in.stream);
    ASSERT_EQ(track.key_count(), 2u);
    EXPECT_EQ(track.get_value(0.5f), "");
    EXPECT_EQ(track.get_value(1), "ab");
    EXPECT_TRUE(in.stream.good());

    Output out;
    track.save(out.stream);
    // The empty string goes out with length 0, not the 0xFFFFFFFF it was read with, so a load and
    // save need not give back the same bytes.
    EXPECT_EQ(out.bytes(), u8(0) + f32(0) + f32(1) + u32(2) + u32(0) + f32(0) + u32(2) + "ab" + f32(1));
}

// Saves a track built from the keys, loads the bytes into a fresh one and compares the two. The
// key times must differ, since a repeated time is dropped and the count check would then fail.
template <class Track>
void expect_round_trip(const std::vector<typename Track::Key>& keys)
{
    Track track;
    for (const auto& key : keys)
        track.add_key(key);
    Output out;
    track.save(out.stream);
    Track loaded;
    Input in(out.bytes());
    loaded.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    // The load must consume exactly what save wrote, or whatever followed in a longer stream would
    // be read from the wrong place.
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(out.bytes().size()));
    EXPECT_EQ(loaded.start_time(), track.start_time());
    EXPECT_EQ(loaded.end_time(), track.end_time());
    ASSERT_EQ(loaded.key_count(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(loaded.key_at(i).value == track.key_at(i).value) << i;
        EXPECT_EQ(loaded.key_at(i).time, track.key_at(i).time) << i;
    }
}

TEST(InterpolatorStreams, EveryValueTypeRoundTrips)
{
    expect_round_trip<FloatTrack>({{1.5f, 0}, {-2, 1}});
    expect_round_trip<IntTrack>({{7, 0}, {std::numeric_limits<int>::min(), 3}});
    expect_round_trip<VectorTrack>({{{1, 2, 3}, 0}, {{4, 5, 6}, 2}});
    expect_round_trip<RotationTrack>({{{0.1f, 0.2f, 0.3f, 0.9f}, 0}, {{0, 0, 0, 1}, 1}});
    expect_round_trip<ColourTrack>({{{0.25f, 0.5f, 0.75f, 1}, 1}});
    expect_round_trip<DiscreteRotationTrack>({{{1, 0, 0, 0}, 0}, {{0, 1, 0, 0}, 0.5f}});
    expect_round_trip<StringTrack>({{"camera01", 0}, {"", 1}, {"camera02", 2}});
}

TEST(InterpolatorStreams, TracksTravelByTheirNamesInCountedHolders)
{
    // Two holders of one track share one object after reading.
    oxlin::RefPtr<VectorTrack> track(new VectorTrack);
    track->add_key({{1, 2, 3}, 0.5f});
    oxlin::RefPtr<VectorTrack> other = track;
    Output out;
    track.save(out.stream);
    other.save(out.stream);
    // The class name is part of the data, so its spelling counts, down to the class and struct
    // keywords and the space between the closing brackets.
    EXPECT_NE(out.bytes().find("class oxlin::g::LinearInterpolator<struct oxlin::g::LinearKey<class "
                               "oxlin::math::Vector3<float> > >"),
              std::string::npos);

    Input in(out.bytes());
    oxlin::RefPtr<VectorTrack> first;
    oxlin::RefPtr<VectorTrack> second;
    first.load(in.stream);
    second.load(in.stream);
    // Checked first because two null holders would also compare equal, and the pointer is
    // dereferenced below.
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->get_value(0), Vec3(1, 2, 3));
    EXPECT_TRUE(in.stream.good());
}

} // namespace
} // namespace keys_test
