// Frame sources, the texture animation and texture transformation controllers: frames, matrices, records and the
// windows they derive after loading.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <limits>

#include "animation/scene/map.h"
#include "animation/scene/texture_controllers.h"
#include "oxlin/utils/math.h"
#include "tests/animation/scene/scene_fixtures.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;
namespace g = oxlin::g;

TEST(TextureSequence, FrameAt)
{
    a3d::TextureSequence sequence;
    EXPECT_EQ(sequence.frame_count(), 0);
    sequence.set_frame_count(10);
    sequence.set_frame_time(0.1f);
    sequence.set_start_time(1);
    // With start 1 and frame time 0.1, time 1.25 is 2.5 frames in and gives frame 2. Time 0.75
    // lies 2.5 frames before the start and gives 2 as well, because the sign is dropped. Time 5
    // would be frame 40 and stops at the last, 9. The huge negative time, whose quotient no int
    // can hold, gives 0.
    const std::pair<float, int> cases[] = {{1.25f, 2}, {0.75f, 2}, {5, 9}, {1.0999f, 0}, {1, 0}, {-1e30f, 0}};
    for (const auto& [t, frame] : cases)
        EXPECT_EQ(sequence.frame_at(t), frame) << "at " << t;
    // Start plus frame count times frame time: 1 + 10 * 0.1.
    EXPECT_FLOAT_EQ(sequence.end_time(), 2.0f);

    // No frame time: quotients that are not finite give frame 0.
    sequence.set_frame_time(0);
    // Dividing by 0 gives minus infinity at 0.5, not-a-number at 1, where the distance is 0 too,
    // and infinity at 3.
    for (float t : {0.5f, 1.0f, 3.0f})
        EXPECT_EQ(sequence.frame_at(t), 0) << "at " << t;
    // One frame: always 0.
    sequence.set_frame_time(0.1f);
    sequence.set_frame_count(1);
    EXPECT_EQ(sequence.frame_at(7), 0);
    EXPECT_FLOAT_EQ(sequence.end_time(), 1.1f);
}

TEST(TextureSwitcher, FrameAtClampsToTheFrames)
{
    a3d::TextureSwitcher switcher;
    // Without keys and frames the answer is frame 0.
    EXPECT_EQ(switcher.frame_at(3), 0);
    switcher.add_key(0.5f, 2);
    switcher.add_key(1.0f, 4);
    switcher.set_frame_count(4);
    // Time 0.2 comes before the first key and takes that key's value. At 0.7 the value 2 still
    // holds, as the keys step and do not blend. The key at 1.0 asks for frame 4, but with 4 frames
    // the last index is 3.
    const std::pair<float, int> cases[] = {{0.2f, 2}, {0.7f, 2}, {1.0f, 3}, {9, 3}};
    for (const auto& [t, frame] : cases)
        EXPECT_EQ(switcher.frame_at(t), frame) << "at " << t;
    switcher.add_key(2.0f, -3);
    // A negative key value is raised to 0, so the result can serve as an index whenever there are
    // frames.
    EXPECT_EQ(switcher.frame_at(2), 0);

    switcher.clear();
    EXPECT_EQ(switcher.frame_count(), 0);
    EXPECT_EQ(switcher.frame_keys().key_count(), 0u);
    EXPECT_EQ(switcher.frame_keys().end_time(), 0.0f);
}

TEST(TextureSwitcher, Records)
{
    // Version 0 ends after the frame count and starts at 0.
    Bytes v0;
    // The leading 8 becomes the end time and the 3 the frame count. The single key between them
    // holds frame 1 from time 0. The final 99 is no part of the record: its 4 bytes must remain
    // unread.
    v0.u8(0).f32(8).u32(1).str("one").u8(0).f32(0).f32(1).u32(1).i32(1).f32(0).i32(3).f32(99);
    Input in(v0);
    a3d::TextureSwitcher old;
    old.load(in.stream);
    EXPECT_EQ(in.left(), 4);
    EXPECT_EQ(old.start_time(), 0.0f);
    EXPECT_EQ(old.end_time(), 8.0f);
    EXPECT_EQ(old.frame_count(), 3);
    EXPECT_EQ(old.frame_names(), std::vector<std::string>{"one"});
    EXPECT_EQ(old.frame_at(5), 1);

    a3d::TextureSwitcher switcher;
    switcher.add_key(0.5f, 1);
    switcher.set_frame_count(2);
    Output out;
    switcher.save(out.stream);
    Input back(out.bytes());
    a3d::TextureSwitcher loaded;
    loaded.load(back.stream);
    EXPECT_EQ(back.left(), 0);
    // No end time was set before saving, so this is the value a new switcher starts with, carried
    // through the record.
    EXPECT_EQ(loaded.end_time(), 1.0e12f);
    EXPECT_EQ(loaded.frame_at(1), 1);
}

// A map with three frame images.
struct FramedMap {
    FramedMap()
    {
        for (const char* name : {"f0", "f1", "f2"})
            map.add_frame_record(name);
        // The maps load through the shared cache, so it is emptied first. Otherwise images of the
        // same names from an earlier FramedMap that are still alive could be used instead of this
        // loader's.
        a3d::TextureCache::instance().clear();
        map.load_texture(&loader, "", 2);
    }
    // Declared before the map, so it is destroyed after it and the pointer given to load_texture
    // stays valid for the map's lifetime.
    RecordingLoader loader;
    a3d::Map map;
};

TEST(TextureAnimationController, SetsTheMapFrame)
{
    FramedMap framed;
    auto sequence = boost::make_shared<a3d::TextureSequence>();
    sequence->set_frame_count(3);
    sequence->set_frame_time(1);
    // The map owns this controller once it is added below. The raw pointer is kept to change
    // settings between updates.
    auto* c = new a3d::TextureAnimationController;
    c->set_animation(sequence);
    c->set_loop_mode(0);
    framed.map.add_controller(boost::shared_ptr<g::Controller>(c));
    framed.map.update(1.5f);
    // At one second per frame, time 1.5 falls into frame 1, and the map's current image must
    // follow the index.
    EXPECT_EQ(framed.map.frame_index(), 1);
    EXPECT_EQ(framed.map.image(), framed.map.frames()[1]);

    // Disabled: nothing, not even the local time.
    c->set_enabled(false);
    framed.map.update(2.5f);
    EXPECT_EQ(framed.map.frame_index(), 1);
    // The local time still belongs to the update at 1.5, so the disabled controller returned
    // before computing a new one.
    EXPECT_EQ(c->local_time(), 1.5f);

    // A copy shares the frame source.
    a3d::TextureAnimationController copy(*c);
    // Copying is shallow for the frame source: a change made to the sequence through one
    // controller is seen by the other.
    EXPECT_EQ(copy.animation(), c->animation());
}

TEST(TextureAnimationController, RecordsAndWindows)
{
    a3d::TextureAnimationController c;
    auto sequence = boost::make_shared<a3d::TextureSequence>();
    sequence->set_frame_count(4);
    sequence->set_frame_time(0.5f);
    sequence->set_start_time(1);
    c.set_animation(sequence);
    Output out;
    c.save(out.stream);
    Input in(out.bytes());
    a3d::TextureAnimationController loaded;
    loaded.load(in.stream);
    EXPECT_EQ(in.left(), 0);
    // The record has to bring back the concrete kind of frame source, not just some source, before
    // its frame count can be checked.
    auto* read = dynamic_cast<a3d::TextureSequence*>(loaded.animation().get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->frame_count(), 4);
    // The test never sets a window on the saved controller, so these values come from the
    // sequence: start 1, end 1 + 4 * 0.5 = 3.
    EXPECT_EQ(loaded.start_time(), 1.0f);
    EXPECT_EQ(loaded.end_time(), 3.0f);

    // Without a frame source: the window [0, 0], and an update sets no frame.
    a3d::TextureAnimationController empty;
    Output none;
    empty.save(none.stream);
    Input again(none.bytes());
    a3d::TextureAnimationController bare;
    // A start other than 0 is set first, so that the 0 below shows that loading overwrote it.
    bare.set_start_time(5);
    bare.load(again.stream);
    EXPECT_EQ(bare.start_time(), 0.0f);
    EXPECT_EQ(bare.end_time(), 0.0f);
    FramedMap framed;
    // Frame 2 is chosen by hand, so an update that wrongly set a frame would be noticed.
    framed.map.set_frame(2);
    // Only the target is set and the controller is not added to the map, which would take
    // ownership of an object on the stack.
    bare.set_target(&framed.map);
    bare.update(0.3f);
    EXPECT_EQ(framed.map.frame_index(), 2);
}

// Sends a texture coordinate through the matrix as a point: w is 1, so the translation in row 3
// takes part.
oxlin::math::Vector4 moved(const oxlin::math::Matrix4& m, float s, float t)
{
    oxlin::math::Vector4 v(s, t, 0, 1);
    v.transform(m);
    return v;
}

TEST(TextureTransformation, Matrix)
{
    a3d::TextureTransformationController c;
    c.set_u_offset(0.25f);
    for (float s : {0.0f, 0.5f, 1.0f}) {
        // The offset is subtracted: a coordinate of 0.5 becomes 0.25, and the other axis stays as
        // it is.
        EXPECT_FLOAT_EQ(moved(c.matrix_at(0), s, 0.3f).x, s - 0.25f);
        EXPECT_FLOAT_EQ(moved(c.matrix_at(0), s, 0.3f).y, 0.3f);
    }

    a3d::TextureTransformationController scaled;
    scaled.set_u_scale(2);
    scaled.set_v_scale(2);
    // Scaling works around the middle, 0.5, which therefore stays put. The edge at 1 goes to (1 -
    // 0.5) * 2 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(moved(scaled.matrix_at(0), 0.5f, 0.5f).x, 0.5f);
    EXPECT_FLOAT_EQ(moved(scaled.matrix_at(0), 1, 0.5f).x, 1.5f);

    // A quarter turn around the middle of the texture; the angle track's value wins over the stored one.
    a3d::DiscreteTextureTransformationController turned;
    turned.set_angle(5);
    turned.angle_track().add_key({1.5707964f, 0});
    const auto p = moved(turned.matrix_at(3), 1, 0.5f);
    // Seen from the middle, the point (1, 0.5) is (0.5, 0). The quarter turn makes that (0, -0.5),
    // and moving back gives (0.5, 0).
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
}

TEST(TextureTransformation, UpdateDrivesMapsOnly)
{
    a3d::Map map;
    auto* c = new a3d::TextureTransformationController;
    c->set_v_offset(0.5f);
    map.add_controller(boost::shared_ptr<g::Controller>(c));
    map.update(0.2f);
    // The v offset appears with its sign turned in the translation row, and the controller keeps
    // the same matrix that it gave the map.
    EXPECT_FLOAT_EQ(map.texture_matrix()(3, 1), -0.5f);
    EXPECT_EQ(c->matrix(), map.texture_matrix());

    g::ControlledObj stranger;
    auto* loose = new a3d::TextureTransformationController;
    stranger.add_controller(boost::shared_ptr<g::Controller>(loose));
    stranger.update(0.2f); // nothing to set, nothing broken
    EXPECT_FLOAT_EQ(loose->matrix()(3, 1), 0.0f);
}

// Saves an object, loads the bytes into a new one and checks that loading consumed the whole
// record. The type needs a default constructor, a save that works on a const object, and a load.
template <class C>
C reloaded(const C& source)
{
    Output out;
    source.save(out.stream);
    Input in(out.bytes());
    C loaded;
    loaded.load(in.stream);
    EXPECT_EQ(in.left(), 0);
    return loaded;
}

TEST(TextureTransformation, WindowsAfterLoading)
{
    a3d::TextureTransformationController angle_only;
    // A key is written as value, then time. These two lie at times 2 and 4, which become the
    // window after loading.
    angle_only.angle_track().add_key({0, 2});
    angle_only.angle_track().add_key({1, 4});
    angle_only.set_u_scale(3);
    const auto loaded = reloaded(angle_only);
    EXPECT_EQ(loaded.start_time(), 2.0f);
    EXPECT_EQ(loaded.end_time(), 4.0f);
    EXPECT_EQ(loaded.range_start(), 2.0f);
    // Time 0 is before the first key, where the angle is 0, so only the scale acts: (1 - 0.5) * 3
    // + 0.5 = 2. The scale has thus survived the record without a track.
    EXPECT_FLOAT_EQ(moved(loaded.matrix_at(0), 1, 0).x, 2.0f);

    const auto none = reloaded(a3d::TextureTransformationController());
    // With no keys at all the window is inverted, its start far beyond its end, so code that uses
    // it must not assume that start <= end.
    EXPECT_EQ(none.start_time(), 100000.0f);
    EXPECT_EQ(none.end_time(), 0.0f);

    // Every stepped track counts, keyed or not: the construction values show through.
    const auto discrete = reloaded(a3d::DiscreteTextureTransformationController());
    EXPECT_EQ(discrete.start_time(), 100000.0f);
    // For floats, min() is the smallest positive normal number and not the most negative one, so
    // this end lies just above 0. The literal in the next line is the same number.
    EXPECT_EQ(discrete.end_time(), std::numeric_limits<float>::min());
    EXPECT_EQ(discrete.range_end(), 1.1754944e-38f);
}

} // namespace
} // namespace scene_test
