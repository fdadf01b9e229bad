// Property and visibility controllers: evaluation, the disabled and trackless cases, the target's class, records,
// windows after loading and shared tracks.
#include <gtest/gtest.h>

#include <limits>

#include "oxlin/io/factory.h"
#include "oxlin/io/ref_ptr.h"
#include "tests/animation/keys/keys_fixtures.h"

namespace keys_test {
namespace {

using oxlin::g::Controller;

// A track that never had a key reports this as its start time, and the window checks below expect
// it.
constexpr float max_float = std::numeric_limits<float>::max();

// Between 0 and 1 the value equals the time, so a driven value shows directly which local time was
// evaluated.
oxlin::RefPtr<FloatTrack> ramp()
{
    oxlin::RefPtr<FloatTrack> track(new FloatTrack);
    track->add_key({0, 0});
    track->add_key({1, 1});
    return track;
}

// Hands a newly allocated controller to the owner through a shared pointer. The returned pointer
// is only borrowed and stays good as long as the owner keeps the controller.
template <class T>
T* attach(oxlin::g::ControlledObj& owner, T* controller)
{
    owner.add_controller(boost::shared_ptr<Controller>(controller));
    return controller;
}

TEST(PropertyController, EvaluatesTheTrackOrTheDefaultValue)
{
    FloatController made;
    EXPECT_EQ(made.default_value(), 0.0f);
    EXPECT_EQ(made.key_range_start(), 0.0f);
    EXPECT_EQ(made.key_range_end(), 1.0f);

    Target owner;
    FloatController* c = attach(owner, new FloatController);
    c->set_interpolator(ramp());
    owner.update(0.5f);
    EXPECT_EQ(owner.value, 0.5f);

    // An empty holder takes the track away, after which the default value answers whatever the
    // time.
    c->set_interpolator(oxlin::RefPtr<FloatTrack>());
    c->set_default_value(7);
    owner.update(0.25f);
    EXPECT_EQ(owner.value, 7.0f);
    owner.update(0.75f);
    // One update used the track and two used the default; the setter runs on the last one too,
    // although the value is still 7.
    EXPECT_EQ(owner.sets, 3);

    // The colour controller hands on all four components.
    ColourController* colour = attach(owner, new ColourController);
    colour->set_default_value({0.1f, 0.2f, 0.3f, 0.4f});
    owner.update(0);
    EXPECT_EQ(owner.colour, (RgbaF{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(PropertyController, DisabledChangesNothing)
{
    Target owner;
    FloatController* c = attach(owner, new FloatController);
    c->set_interpolator(ramp());
    c->set_enabled(false);
    owner.update(0.5f);
    EXPECT_EQ(owner.sets, 0);
    // A disabled controller stops before its local time moves, so the time stays 0 although the
    // update passed 0.5.
    EXPECT_EQ(c->local_time(), 0.0f);
}

TEST(PropertyController, TargetOfAnotherClassIsLeftAlone)
{
    Stranger stranger;
    // With no track the controller would set 3. Stranger has a member named value too, so its
    // untouched -1 shows that the target's class decides, not its members.
    attach(stranger, new FloatController)->set_default_value(3);
    stranger.update(1);
    EXPECT_EQ(stranger.value, -1.0f);

    // No target at all: nothing to call.
    FloatController loose;
    loose.set_default_value(3);
    loose.update(1);
    // The local time moves even when there is no object to drive.
    EXPECT_EQ(loose.local_time(), 1.0f);
}

TEST(PropertyController, RecordRoundTripAndTheWindowFromTheTrack)
{
    FloatController c;
    c.set_interpolator(ramp());
    c.set_default_value(2.5f);
    c.set_speed(3);
    Output out;
    c.save(out.stream);

    FloatController loaded;
    Input in(out.bytes());
    loaded.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(out.bytes().size()));
    ASSERT_TRUE(loaded.interpolator());
    EXPECT_EQ(loaded.interpolator()->key_count(), 2u);
    EXPECT_EQ(loaded.default_value(), 2.5f);
    EXPECT_EQ(loaded.speed(), 3.0f);
    EXPECT_EQ(loaded.start_time(), 0.0f);
    EXPECT_EQ(loaded.end_time(), 1.0f);

    struct Case {
        oxlin::RefPtr<FloatTrack> track;
        float start, end;
    };
    const Case cases[] = {
        // Without a track the window is (3.4028235e38, 0), whatever the controller record said.
        {oxlin::RefPtr<FloatTrack>(), max_float, 0},
        // A track that still holds its construction values keeps them.
        {oxlin::RefPtr<FloatTrack>(new FloatTrack), max_float, std::numeric_limits<float>::min()},
    };
    for (const Case& k : cases) {
        FloatController source;
        source.set_interpolator(k.track);
        // The window from 5 to 6 goes into the record and must be overruled by the load, which
        // takes the window from the track.
        source.set_start_time(5);
        source.set_end_time(6);
        Output o;
        source.save(o.stream);
        FloatController read;
        Input i(o.bytes());
        read.load(i.stream);
        EXPECT_EQ(read.start_time(), k.start);
        // For the keyless track this is the smallest positive normal float, which is what min()
        // means for floating-point types, and not a negative limit.
        EXPECT_EQ(read.end_time(), k.end);
        EXPECT_EQ(read.key_range_start(), k.start);
    }

    ColourController colour;
    colour.set_default_value({1, 2, 3, 4});
    Output co;
    colour.save(co.stream);
    // The colour default is 16 bytes at the end of the record.
    EXPECT_EQ(co.bytes().substr(co.bytes().size() - 16), f32(1) + f32(2) + f32(3) + f32(4));
    ColourController colour_read;
    Input ci(co.bytes());
    colour_read.load(ci.stream);
    EXPECT_EQ(colour_read.default_value(), (RgbaF{1, 2, 3, 4}));
}

TEST(PropertyController, CopiesShareOneTrack)
{
    FloatController c;
    c.set_interpolator(ramp());
    c.set_default_value(1);
    const FloatController copy(c);
    std::unique_ptr<FloatController> cloned(oxlin::clone(&c));
    EXPECT_EQ(copy.interpolator().get(), c.interpolator().get());
    EXPECT_EQ(cloned->interpolator().get(), c.interpolator().get());
    // The three holders are c, copy and cloned; the one returned by ramp is gone by the end of the
    // statement that passed it on.
    EXPECT_EQ(c.interpolator().use_count(), 3);
    EXPECT_EQ(cloned->default_value(), 1.0f);
}

// The same keys as in ramp, but visibility controllers hold their track by boost::shared_ptr
// instead of RefPtr.
boost::shared_ptr<VisibilityTrack> visibility_ramp()
{
    boost::shared_ptr<VisibilityTrack> track(new VisibilityTrack);
    track->add_key({0, 0});
    track->add_key({1, 1});
    return track;
}

TEST(VisibilityController, LinearBlendsAndDiscreteSteps)
{
    Target owner;
    attach(owner, new Visibility)->set_track(visibility_ramp());
    owner.update(0.5f);
    EXPECT_EQ(owner.visibility, 0.5f);

    Target stepped;
    auto track = boost::shared_ptr<DiscreteVisibilityTrack>(new DiscreteVisibilityTrack);
    track->add_key({0, 0});
    track->add_key({1, 1});
    attach(stepped, new DiscreteVisibility)->set_track(track);
    stepped.update(0.5f);
    // At 0.5 the discrete track still holds the 0 of its first key, where the linear one gave 0.5;
    // it steps to 1 at time 1.
    EXPECT_EQ(stepped.visibility, 0.0f);
    stepped.update(1);
    EXPECT_EQ(stepped.visibility, 1.0f);

    // A class with a setter gets the value through it.
    Shy shy;
    attach(shy, new ShyVisibility)->set_track(visibility_ramp());
    shy.update(0.25f);
    EXPECT_EQ(shy.seen, 0.25f);
}

TEST(VisibilityController, DisabledTracklessEmptyAndStrangers)
{
    Target owner;
    Visibility* disabled = attach(owner, new Visibility);
    disabled->set_track(visibility_ramp());
    disabled->set_enabled(false);
    owner.update(0.5f);
    EXPECT_EQ(owner.visibility, -1.0f);
    EXPECT_EQ(disabled->local_time(), 0.0f);

    // Without a track, or with one that holds no key, the visibility stays; the local time still moves.
    Target trackless;
    Visibility* none = attach(trackless, new Visibility);
    // Both controllers drive the same target, so one check of its visibility covers the missing
    // track and the empty one.
    attach(trackless, new Visibility)->set_track(boost::shared_ptr<VisibilityTrack>(new VisibilityTrack));
    trackless.update(0.5f);
    EXPECT_EQ(trackless.visibility, -1.0f);
    EXPECT_EQ(none->local_time(), 0.5f);

    Stranger stranger;
    attach(stranger, new Visibility)->set_track(visibility_ramp());
    stranger.update(0.5f);
    EXPECT_EQ(stranger.visibility, -1.0f);
}

TEST(VisibilityController, RecordWindowAndSharedTracks)
{
    // Two controllers sharing one track in one stream share it after reading.
    Visibility first;
    Visibility second;
    auto track = visibility_ramp();
    // This key has the value 0.5 at time 4. It stretches the track's range from 1 to 4, and the
    // loaded window has to end there too.
    track->add_key({0.5f, 4});
    first.set_track(track);
    second.set_track(track);
    Visibility bare;
    Output out;
    first.save(out.stream);
    second.save(out.stream);
    bare.save(out.stream);

    Visibility a, b, c;
    Input in(out.bytes());
    a.load(in.stream);
    b.load(in.stream);
    c.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    ASSERT_TRUE(a.track());
    EXPECT_EQ(a.track(), b.track());
    EXPECT_EQ(a.track()->key_count(), 3u);
    EXPECT_EQ(a.start_time(), 0.0f);
    EXPECT_EQ(a.end_time(), 4.0f);
    EXPECT_EQ(a.range_end(), 4.0f);
    // Without a track the window runs from 100000 to 0.
    EXPECT_FALSE(c.track());
    EXPECT_EQ(c.start_time(), 100000.0f);
    EXPECT_EQ(c.end_time(), 0.0f);
    EXPECT_EQ(c.range_start(), 100000.0f);

    // The version word sits after the controller record.
    EXPECT_EQ(out.bytes().substr(36, 4), u32(0));

    const Visibility copy(a);
    // The copy points at the same track object, so a key added through one controller's track
    // would show in the other.
    EXPECT_EQ(copy.track(), a.track());
    EXPECT_EQ(copy.range_end(), 4.0f);
}

} // namespace
} // namespace keys_test
