// Controllers: the time mapping, the controller record's forms, and controller lists (updates, streams, copies).
#include <gtest/gtest.h>

#include <limits>

#include "oxlin/io/factory.h"
#include "tests/animation/keys/keys_fixtures.h"

namespace keys_test {
namespace {

using oxlin::g::Controller;

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(LocalTime, MapsAnimationTimeOntoTheWindow)
{
    struct Case {
        int mode;
        float start, end, speed, offset, t, expected;
    };
    const Case cases[] = {
        // The default window [0, +inf) only clamps at its start, whatever the mode.
        {1, 0, inf, 1, 0, -3, 0},
        {1, 0, inf, 1, 0, 5, 5},
        {2, 0, inf, 1, 0, 1e30f, 1e30f},
        // Loop over [0, 2): the end maps to the start, and before the start it wraps around.
        {1, 0, 2, 1, 0, 2.5f, 0.5f},
        {1, 0, 2, 1, 0, 2, 0},
        {1, 0, 2, 1, 0, -0.5f, 1.5f},
        // Ping-pong: backward on odd cycles; cycle -1 is odd.
        {2, 0, 2, 1, 0, 2.5f, 1.5f},
        {2, 0, 2, 1, 0, 4.5f, 0.5f},
        {2, 0, 2, 1, 0, -0.5f, 0.5f},
        {5, 0, 2, 1, 0, 2.5f, 1.5f},
        // Clamp, also for a window whose start lies after its end.
        {0, 1, 3, 1, 0, 0, 1},
        {0, 1, 3, 1, 0, 5, 3},
        {0, 3, 1, 1, 0, 2, 1},
        // An empty window always gives its start.
        {1, 2, 2, 1, 0, 7, 2},
        {2, 2, 2, 1, 0, -1, 2},
        // Speed and offset come first; speed 0 holds the offset.
        {1, 0, 2, 0, 0.5f, 100, 0.5f},
        {1, 0, 2, 2, 0.5f, 1, 0.5f},
        // Cycles beyond the 32-bit range count as even: no out-of-range conversion.
        {2, 0, 2, 1, 0, 1e30f, 0},
        {2, 0, 2, 1, 0, -6e9f, 0},
        {1, 0, 2, 1, 0, 1e30f, 0},
    };
    for (const Case& c : cases) {
        Probe p;
        p.set_loop_mode(c.mode);
        p.set_start_time(c.start);
        p.set_end_time(c.end);
        p.set_speed(c.speed);
        p.set_time_offset(c.offset);
        EXPECT_EQ(p.get_local_time(c.t), c.expected)
            << "mode " << c.mode << " [" << c.start << ", " << c.end << "] t " << c.t;
        EXPECT_EQ(p.local_time(), c.expected);
    }
}

TEST(LocalTime, DisabledControllerKeepsItsLastLocalTime)
{
    Probe never;
    never.set_enabled(false);
    EXPECT_EQ(never.get_local_time(3), 0.0f);

    Probe p;
    p.set_loop_mode(1);
    p.set_end_time(2);
    EXPECT_EQ(p.get_local_time(2.5f), 0.5f);
    p.set_enabled(false);
    EXPECT_EQ(p.get_local_time(7.25f), 0.5f);
    EXPECT_EQ(p.local_time(), 0.5f);
}

TEST(ControllerRecord, WritesTheCurrentForm)
{
    Probe p;
    p.set_finished(true);
    p.set_loop_mode(2);
    p.set_start_time(1);
    p.set_end_time(4);
    p.set_time_offset(0.5f);
    p.set_speed(2);
    Output out;
    p.save(out.stream);
    EXPECT_EQ(out.bytes(), controller_record(true, true, 2, 1, 4, 0.5f, 2));
}

TEST(ControllerRecord, ReadsEveryForm)
{
    const std::string tail = u32(0) + f32(1) + f32(4) + f32(0.5f) + f32(2);

    Probe current;
    Input a(controller_record(false, true, 0, 1, 4, 0.5f, 2));
    current.load(a.stream);
    EXPECT_FALSE(current.enabled());
    EXPECT_TRUE(current.finished());
    EXPECT_EQ(current.loop_mode(), 0);
    EXPECT_EQ(current.start_time(), 1.0f);
    EXPECT_EQ(current.end_time(), 4.0f);
    EXPECT_EQ(current.time_offset(), 0.5f);
    EXPECT_EQ(current.speed(), 2.0f);
    EXPECT_TRUE(a.stream.good());

    // 0xFF01 has no finished flag: it reads as false.
    Probe enabled_only;
    enabled_only.set_finished(true);
    Input b(u16(0xFF01) + u8(1) + null_record() + tail);
    enabled_only.load(b.stream);
    EXPECT_FALSE(enabled_only.finished());
    EXPECT_TRUE(enabled_only.enabled());
    EXPECT_EQ(enabled_only.end_time(), 4.0f);
    EXPECT_EQ(b.position(), static_cast<std::int64_t>(b.buffer.str().size()));

    // 0xFF00: a 32-bit enabled flag and the reference; everything else keeps its value.
    Probe old;
    old.set_loop_mode(2);
    old.set_finished(true);
    Input c(u16(0xFF00) + u32(0) + null_record() + "next");
    old.load(c.stream);
    EXPECT_FALSE(old.enabled());
    EXPECT_TRUE(old.finished());
    EXPECT_EQ(old.loop_mode(), 2);
    EXPECT_EQ(c.position(), 18);

    // Below 0xFF00 the two bytes are the start of an old 32-bit enabled flag.
    Probe oldest;
    oldest.set_enabled(false);
    Input d(u32(1) + null_record() + "next");
    oldest.load(d.stream);
    EXPECT_TRUE(oldest.enabled());
    EXPECT_EQ(oldest.loop_mode(), 1);
    EXPECT_EQ(oldest.start_time(), 0.0f);
    EXPECT_EQ(oldest.end_time(), inf);
    EXPECT_EQ(d.position(), 16);
}

TEST(ControllerRecord, AnObjectInTheUnusedReferenceFailsTheStream)
{
    // The reference has no owner: the object it brings goes at once (the leak checker would see it otherwise).
    FloatTrack track;
    track.add_key({1, 1});
    Output out;
    out.stream.write_pod(std::uint16_t{0xFF02});
    out.stream.write_pod(std::uint8_t{1}).write_pod(std::uint8_t{0});
    out.stream.save_object(&track, oxlin::factory_name<FloatTrack>());
    Probe p;
    Input in(out.bytes() + u32(1) + f32(0) + f32(1) + f32(0) + f32(1));
    p.load(in.stream);
    EXPECT_TRUE(in.stream.failed());
}

TEST(ControllerList, UpdateSkipsNullEntriesAndDropsFinishedControllers)
{
    Target owner;
    auto first = boost::shared_ptr<Probe>(new Probe);
    auto finished = boost::shared_ptr<Probe>(new Probe);
    auto last = boost::shared_ptr<Probe>(new Probe);
    finished->set_finished(true);
    EXPECT_EQ(owner.add_controller(first), 0u);
    EXPECT_EQ(owner.add_controller(boost::shared_ptr<Controller>()), 1u);
    EXPECT_EQ(owner.add_controller(finished), 2u);
    EXPECT_EQ(owner.add_controller(last), 3u);
    EXPECT_EQ(first->target(), &owner);
    first->set_target(nullptr);

    owner.update(1.5f);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(first->last_target, &owner);
    EXPECT_EQ(first->last_time, 1.5f);
    EXPECT_EQ(finished->updates, 0);
    EXPECT_EQ(last->updates, 1);
    ASSERT_EQ(owner.controllers().size(), 3u);
    EXPECT_EQ(owner.controllers().back(), last);
    EXPECT_EQ(finished.use_count(), 1);

    owner.remove_controller(first.get());
    owner.remove_controller(finished.get());
    EXPECT_EQ(owner.controllers().size(), 2u);
    EXPECT_EQ(owner.controllers().front(), nullptr);
}

TEST(ControllerList, StreamsEntriesByTheirClassesAndAppendsThem)
{
    Target owner;
    auto probe = boost::shared_ptr<Probe>(new Probe);
    probe->set_finished(true);
    owner.add_controller(probe);
    owner.add_controller(boost::shared_ptr<Controller>());
    auto property = boost::shared_ptr<FloatController>(new FloatController);
    property->set_default_value(4);
    owner.add_controller(property);
    Output out;
    owner.save(out.stream);

    Target loaded;
    loaded.add_controller(boost::shared_ptr<Probe>(new Probe));
    Input in(out.bytes());
    loaded.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    ASSERT_EQ(loaded.controllers().size(), 4u);
    auto it = std::next(loaded.controllers().begin());
    const Probe* read_probe = dynamic_cast<const Probe*>(it->get());
    ASSERT_NE(read_probe, nullptr);
    EXPECT_EQ(read_probe->target(), nullptr);
    EXPECT_EQ(*++it, nullptr);
    const FloatController* read_property = dynamic_cast<const FloatController*>((++it)->get());
    ASSERT_NE(read_property, nullptr);
    EXPECT_EQ(read_property->default_value(), 4.0f);

    // The finished controller read from the stream goes at the first update, without being updated.
    loaded.update(0.5f);
    EXPECT_EQ(loaded.controllers().size(), 3u);
    EXPECT_EQ(loaded.value, 4.0f);
}

TEST(ControllerList, EveryReadObjectGetsExactlyOneOwner)
{
    // The same controller twice: the back-reference is dropped rather than owned a second time.
    Probe probe;
    Output twice;
    twice.stream.write_pod(std::uint32_t{2});
    twice.stream.save_object(&probe, oxlin::factory_name<Probe>());
    twice.stream.save_object(&probe, oxlin::factory_name<Probe>());
    Target a;
    Input in(twice.bytes());
    a.load(in.stream);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(a.controllers().size(), 1u);

    // An object that is no controller fails the stream and is disposed.
    FloatTrack track;
    Output stranger;
    stranger.stream.write_pod(std::uint32_t{2});
    stranger.stream.save_object(&track, oxlin::factory_name<FloatTrack>());
    stranger.stream.save_object(&probe, oxlin::factory_name<Probe>());
    Target b;
    Input bad(stranger.bytes());
    b.load(bad.stream);
    EXPECT_TRUE(bad.stream.failed());
    EXPECT_TRUE(b.controllers().empty());

    // A count far beyond the entries present reads what is there and stops.
    Output one;
    one.stream.write_pod(std::uint32_t{0x7FFFFFFF});
    one.stream.save_object(&probe, oxlin::factory_name<Probe>());
    Target c;
    Input short_list(one.bytes());
    c.load(short_list.stream);
    EXPECT_TRUE(short_list.stream.failed());
    EXPECT_EQ(c.controllers().size(), 1u);
}

TEST(ControllerList, CopiesGetNewControllersTargetingTheCopy)
{
    Target source;
    auto property = boost::shared_ptr<FloatController>(new FloatController);
    oxlin::RefPtr<FloatTrack> track(new FloatTrack);
    track->add_key({2, 0});
    property->set_interpolator(track);
    source.add_controller(property);
    source.add_controller(boost::shared_ptr<Controller>());
    source.add_controller(boost::shared_ptr<Probe>(new Probe));

    Target copy(source);
    ASSERT_EQ(copy.controllers().size(), 3u);
    const auto& copied = copy.controllers().front();
    EXPECT_NE(copied, property);
    EXPECT_EQ(copied->target(), &copy);
    EXPECT_EQ(*std::next(copy.controllers().begin()), nullptr);
    EXPECT_NE(dynamic_cast<Probe*>(copy.controllers().back().get()), nullptr);
    EXPECT_EQ(copy.controllers().back()->target(), &copy);
    // The copy shares the track.
    EXPECT_EQ(dynamic_cast<FloatController&>(*copied).interpolator().get(), track.get());
    EXPECT_EQ(track.use_count(), 3);

    copy.update(0);
    EXPECT_EQ(copy.value, 2.0f);
    EXPECT_EQ(source.value, -1.0f);

    // Assignment replaces the controllers by copies targeting the assigned object.
    Target assigned;
    assigned.add_controller(boost::shared_ptr<Probe>(new Probe));
    assigned = source;
    ASSERT_EQ(assigned.controllers().size(), 3u);
    EXPECT_EQ(assigned.controllers().front()->target(), &assigned);
}

TEST(ControllerList, OneCopyOperationCopiesAControllerOnce)
{
    Target source;
    auto probe = boost::shared_ptr<Probe>(new Probe);
    source.add_controller(probe);
    source.add_controller(probe);
    {
        oxlin::CloneContext operation;
        Target copy(source);
        EXPECT_EQ(copy.controllers().size(), 1u);
    }
    // Without a running operation each entry is copied on its own.
    Target separate(source);
    ASSERT_EQ(separate.controllers().size(), 2u);
    EXPECT_NE(separate.controllers().front(), separate.controllers().back());
}

TEST(ControllerList, ControllerWithoutFactoryCannotBeCopied)
{
    class Unnamed : public Controller {
    public:
        void update(float) override {}
    };
    Target source;
    source.add_controller(boost::shared_ptr<Controller>(new Unnamed));
    EXPECT_THROW(Target copy(source), oxlin::FactoryExc);
}

} // namespace
} // namespace keys_test
