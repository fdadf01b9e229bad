// Animation files in every version: what each version carries, the defaults of what it lacks, and the old sprites.
#include "animation/file/animation_file.h"
#include "animation/scene/texture_controllers.h"
#include "tests/animation/file/file_fixtures.h"

namespace file_test {
namespace {

using DiscreteVectorTrack = g::DiscreteInterpolator<g::DiscreteKey<Vec3>>;

// Everything a file can carry: two objects, a named track, a camera with a camera track, fog and file values.
a3d::Animation full_scene()
{
    a3d::Animation animation;
    animation.objects.push_back(quad("a"));
    animation.objects.push_back(quad("b"));
    animation.transformations["hand"].set_position_interpolator(position_track({{0, Vec3()}, {2, Vec3(4, 0, 0)}}));
    auto camera = boost::make_shared<a3d::Camera>();
    camera->set_fov(0.75f);
    animation.cameras["main"] = camera;
    animation.camera_names = boost::make_shared<a3d::Animation::CameraTrack>();
    animation.camera_names->add_key({"main", 0});
    // The values set here differ from what a reader leaves in a field the file lacks (false here,
    // -1 for the two file values), so the tests can tell a field that was carried from one that
    // was not.
    animation.is_3d = true;
    animation.file_value_1 = 11;
    animation.file_value_2 = 22;
    animation.fog.set_enabled(true);
    animation.fog.set_density(0.25f);
    return animation;
}

// Sets the file version alone; the objects and their inner records keep the versions the write
// options start with.
std::unique_ptr<a3d::Animation> at_version(const a3d::Animation& animation, std::int32_t version)
{
    a3d::A3dWriteOptions options;
    options.versions.file = version;
    return round_trip(animation, options);
}

TEST(AnimationFile, VersionZeroHoldsObjectsOnly)
{
    // The scene is full, so whatever is missing below was dropped by the version and not absent
    // from the start.
    const auto read = at_version(full_scene(), 0);
    ASSERT_EQ(read->objects.size(), 2u);
    EXPECT_EQ(read->objects[1]->name(), "b");
    EXPECT_TRUE(read->transformations.empty());
    EXPECT_TRUE(read->cameras.empty());
    EXPECT_FALSE(read->camera_names);
    EXPECT_FALSE(read->fog.is_enabled());
    EXPECT_EQ(read->file_value_1, -1);
    EXPECT_EQ(read->file_value_2, -1);
    EXPECT_FALSE(read->is_3d);
    EXPECT_EQ(read->chunk_time, -1.0f);
}

// The fields pile up: tracks are there from version 1, named cameras from 3, the 3D flag from 4,
// the two file values from 6 and fog from 7. Version 5 shows nothing here that 4 doesn't.
TEST(AnimationFile, EachVersionAddsItsFields)
{
    const a3d::Animation scene = full_scene();
    for (std::int32_t version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        const auto read = at_version(scene, version);
        EXPECT_EQ(read->objects.size(), 2u);
        ASSERT_EQ(read->transformations.size(), 1u);
        EXPECT_EQ(read->transformations.at("hand").position_interpolator()->key_count(), 2u);
        EXPECT_EQ(read->is_3d, version >= 4);
        EXPECT_EQ(read->file_value_1, version >= 6 ? 11 : -1);
        EXPECT_EQ(read->file_value_2, version >= 6 ? 22 : -1);
        EXPECT_EQ(read->fog.is_enabled(), version >= 7);
        if (version >= 7) {
            EXPECT_EQ(read->fog.density(), 0.25f);
        }
        if (version >= 3) {
            ASSERT_EQ(read->cameras.count("main"), 1u);
            EXPECT_EQ(read->cameras.at("main")->fov(), 0.75f);
            ASSERT_TRUE(read->camera_names);
            // The one key stands at time 0, so its value holds at 5 too.
            EXPECT_EQ(read->camera_names->get_value(5), "main");
        } else if (version == 1) {
            // Version 2 falls through both branches: it does carry a camera, but not under the
            // name main. The next test covers it.
            EXPECT_TRUE(read->cameras.empty());
        }
    }
}

// The camera goes in as main and comes back as camera_1, with a name track of a single key at time
// 0 made to select it. The field of view, 0.75, shows that it is still the same camera.
TEST(AnimationFile, VersionTwoCarriesAtMostOneCameraNamedCamera1)
{
    const auto with = at_version(full_scene(), 2);
    ASSERT_EQ(with->cameras.size(), 1u);
    ASSERT_TRUE(with->cameras.at("camera_1"));
    EXPECT_EQ(with->cameras.at("camera_1")->fov(), 0.75f);
    ASSERT_TRUE(with->camera_names);
    ASSERT_EQ(with->camera_names->key_count(), 1u);
    EXPECT_EQ(with->camera_names->key_at(0).value, "camera_1");
    EXPECT_EQ(with->camera_names->key_at(0).time, 0.0f);
    // Setting the time is what turns the name in the track into the camera pointer.
    with->set_time(3);
    EXPECT_EQ(with->current_camera, with->cameras.at("camera_1").get());

    // The name track stays in this scene, yet none is read back: without a camera, version 2
    // yields no track either.
    a3d::Animation without = full_scene();
    without.cameras.clear();
    const auto read = at_version(without, 2);
    EXPECT_TRUE(read->cameras.empty());
    EXPECT_FALSE(read->camera_names);
}

TEST(AnimationFile, VersionThreeKeepsANullCameraAndTheNameTrack)
{
    a3d::Animation scene = full_scene();
    scene.cameras["empty"] = nullptr;
    const auto read = at_version(scene, 3);
    ASSERT_EQ(read->cameras.size(), 2u);
    // at() throws for a missing name, so this tells an entry that holds null from an entry that
    // was lost.
    EXPECT_FALSE(read->cameras.at("empty"));
    EXPECT_TRUE(read->cameras.at("main"));
    ASSERT_TRUE(read->camera_names);
    EXPECT_EQ(read->camera_names->key_count(), 1u);
}

// Track b is written with its enabled flag alone. Its speed, offset and loop mode were never set
// in the scene, so the 2, 0.5 and 0 read back can come only from a, the entry before it. The flag
// itself is b's own and doesn't reach back to a.
TEST(AnimationFile, AnOlderTrackEntryTakesTheMissingFieldsFromThePreviousOne)
{
    a3d::Animation scene;
    g::TransformationController& first = scene.transformations["a"];
    first.set_speed(2);
    first.set_time_offset(0.5f);
    first.set_loop_mode(0);
    scene.transformations["b"].set_enabled(false);
    a3d::A3dWriteOptions options;
    options.track_forms["b"] = a3d::ControllerForm::enabled_only;
    const auto read = round_trip(scene, options);
    const g::TransformationController& b = read->transformations.at("b");
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.speed(), 2.0f);
    EXPECT_EQ(b.time_offset(), 0.5f);
    EXPECT_EQ(b.loop_mode(), 0);
    EXPECT_TRUE(read->transformations.at("a").enabled());
}

// Controllers come back from object version 2, the depth fields from 3, the name from 4, the
// render type from 5 and the visibility from 6. Below those versions the defaults stand: 0, an
// empty string and full visibility.
TEST(AnimationFile, ObjectVersionsCarryTheirFields)
{
    a3d::Animation scene;
    auto object = quad("named");
    object->set_depth_offset(3);
    object->set_depth_pivot("pivot");
    object->set_render_type(1);
    object->set_visibility(0.5f);
    object->add_controller(boost::make_shared<a3d::VisibilityController>());
    scene.objects.push_back(object);
    a3d::LegacyObject legacy;
    auto* track = new DiscreteVectorTrack();
    track->add_key({Vec3(1, 2, 3), 0.5f});
    legacy.track.set_position_interpolator(oxlin::RefPtr<DiscreteVectorTrack>(track));

    for (std::int32_t version = 0; version <= 7; ++version) {
        SCOPED_TRACE(version);
        a3d::A3dWriteOptions options;
        options.versions.object = version;
        // The legacy data is looked up by the object's address, so the key must be the very object
        // that the scene holds.
        options.legacy[object.get()] = legacy;
        const auto read = round_trip(scene, options);
        ASSERT_EQ(read->objects.size(), 1u);
        const a3d::Object& o = *read->objects[0];
        EXPECT_EQ(o.mesh().indices().size(), 6u);
        EXPECT_EQ(o.depth_offset(), version >= 3 ? 3 : 0);
        EXPECT_EQ(o.depth_pivot(), version >= 3 ? "pivot" : "");
        EXPECT_EQ(o.name(), version >= 4 ? "named" : "");
        // Below version 5 the type is worked out from the geometry; this object has mesh indices,
        // which gives 0 and not the 1 that was set.
        EXPECT_EQ(o.render_type(), version >= 5 ? 1 : 0);
        EXPECT_EQ(o.visibility(), version >= 6 ? 0.5f : 1.0f);
        // The old position track adds no controller of its own to this count.
        const std::size_t controllers = version >= 2 ? 1 : 0;
        ASSERT_EQ(o.controllers().size(), controllers);
        if (controllers) {
            EXPECT_TRUE(dynamic_cast<a3d::VisibilityController*>(o.controllers().front().get()));
        }
    }
}

// All three objects start with render type 0, so the 1 and the 3 can come only from the reader's
// choice. Mesh indices give 0, morph data without mesh indices gives 1, and neither gives 3.
TEST(AnimationFile, BeforeVersionFiveTheRenderTypeFollowsTheGeometry)
{
    a3d::Animation scene;
    scene.objects.push_back(quad("mesh"));
    auto morph = quad("morph");
    morph->mesh().set_indices({});
    morph->morph().set_frames({morph->mesh().vertices()});
    morph->morph().set_indices({0, 1, 2});
    scene.objects.push_back(morph);
    auto none = quad("none");
    // The vertices stay in the mesh; emptying the index list is enough for it no longer to count
    // as mesh geometry.
    none->mesh().set_indices({});
    scene.objects.push_back(none);
    a3d::A3dWriteOptions options;
    options.versions.object = 4;
    const auto read = round_trip(scene, options);
    ASSERT_EQ(read->objects.size(), 3u);
    EXPECT_EQ(read->objects[0]->render_type(), 0);
    EXPECT_EQ(read->objects[1]->render_type(), 1);
    EXPECT_EQ(read->objects[2]->render_type(), 3);
}

// An old sprite lying left of and below the origin, with a mirrored y scale.
struct OldSprite {
    OldSprite(bool with_frame_coordinates)
    {
        // The corner is at (-20, -10) and the size 16 by 8; the frame sizes expected later start
        // from that size.
        object = quad("sprite", -20, -10, 16, 8);
        object->transformation().set_scale(Vec3(2, -3, 1));
        oxlin::math::Matrix4 base;
        base.translate(5, 7, 0);
        object->transformation().set_base_matrix(base);
        a3d::Map& map = object->material().map();
        map.add_frame_record("f0");
        map.add_frame_record("f1");
        auto switcher = boost::make_shared<a3d::TextureSwitcher>();
        // This add_key takes the time first, then the frame. The keys show frame 1 and then frame
        // 0, the reverse of the record order, so a conversion that ignored the keys would give the
        // wrong names.
        switcher->add_key(0, 1);
        switcher->add_key(0.5f, 0);
        switcher->set_frame_count(2);
        auto texture = boost::make_shared<a3d::TextureAnimationController>();
        texture->set_animation(switcher);
        map.add_controller(texture);
        // This controller is the one difference between the two sprite tests: with it the sprite
        // is converted, without it the object stays as it was read.
        if (with_frame_coordinates)
            map.add_controller(boost::make_shared<a3d::DiscreteTextureTransformationController>());
        scene.objects.push_back(object);

        // Both old tracks have their keys at 0 and 0.5, the times of the switcher's keys, so each
        // time yields one complete frame.
        auto* positions = new DiscreteVectorTrack();
        positions->add_key({Vec3(1, 2, 0), 0});
        positions->add_key({Vec3(3, 4, 0), 0.5f});
        auto* scales = new DiscreteVectorTrack();
        scales->add_key({Vec3(1, 1, 1), 0});
        scales->add_key({Vec3(0.5f, 0.5f, 1), 0.5f});
        legacy.track.set_position_interpolator(oxlin::RefPtr<DiscreteVectorTrack>(positions));
        legacy.track.set_scale_interpolator(oxlin::RefPtr<DiscreteVectorTrack>(scales));
        legacy.track.set_loop_mode(0);
        legacy.sprite = true;
    }
    // Object version 6 already carries a render type, so the file says 0, and a 2 after reading is
    // the work of the conversion. The result is a separate animation and may outlive the temporary
    // sprite it came from.
    std::unique_ptr<a3d::Animation> read() const
    {
        a3d::A3dWriteOptions options;
        options.versions.object = 6;
        options.legacy[object.get()] = legacy;
        return round_trip(scene, options);
    }
    a3d::Animation scene;
    // Shared with the scene, and kept here because its address is the key of the legacy data.
    boost::shared_ptr<a3d::Object> object;
    a3d::LegacyObject legacy;
};

// Each old key becomes a frame record of its own, in key order, and a new switcher steps through
// those records. The old position and scale tracks are worked into the records' offsets and sizes.
TEST(AnimationFile, AnOldSpriteBecomesFrameRecordsDrivenByASwitcher)
{
    const auto read = OldSprite(true).read();
    const a3d::Object& o = *read->objects.at(0);
    EXPECT_EQ(o.render_type(), 2);
    const a3d::Map& map = o.material().map();
    ASSERT_EQ(map.frame_records().size(), 2u);
    const a3d::MapFrame& f0 = map.frame_records()[0];
    const a3d::MapFrame& f1 = map.frame_records()[1];
    EXPECT_EQ(f0.name, "f1"); // the switcher showed frame 1 at the first key's time
    EXPECT_EQ(f1.name, "f0");
    // The quad's 16 by 8 times the scale key at each time: 1 leaves 16 by 8, and 0.5 gives 8 by 4.
    EXPECT_EQ(f0.size[0], 16);
    EXPECT_EQ(f0.size[1], 8);
    EXPECT_EQ(f1.size[0], 8);
    EXPECT_EQ(f1.size[1], 4);
    EXPECT_EQ(f0.offset[0], -16);
    EXPECT_EQ(f0.offset[1], -10); // the y term negated for the negative y scale
    EXPECT_EQ(f1.offset[0], -18);
    EXPECT_EQ(f1.offset[1], -10);
    // The four values run from 0 to 1 in both directions, so the frame covers its whole texture.
    EXPECT_EQ(f0.uv[0], 0.0f);
    EXPECT_EQ(f0.uv[1], 0.0f);
    EXPECT_EQ(f0.uv[2], 1.0f);
    EXPECT_EQ(f0.uv[3], 1.0f);

    ASSERT_EQ(map.controllers().size(), 1u); // the frame-coordinate controller is gone
    auto* texture = dynamic_cast<a3d::TextureAnimationController*>(map.controllers().front().get());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->start_time(), 0.0f);
    EXPECT_EQ(texture->end_time(), 0.5f);
    // The sprite sets a loop mode nowhere but on its old track, with the same value 0.
    EXPECT_EQ(texture->loop_mode(), 0);
    auto* switcher = dynamic_cast<a3d::TextureSwitcher*>(texture->animation().get());
    ASSERT_TRUE(switcher);
    EXPECT_EQ(switcher->frame_count(), 2);
    ASSERT_EQ(switcher->frame_keys().key_count(), 2u);
    // The records already stand in key order, so the new keys count 0, 1 where the old ones said
    // 1, 0. The pictures still appear as before: f1 first, then f0 at 0.5.
    EXPECT_EQ(switcher->frame_keys().key_at(0).value, 0);
    EXPECT_EQ(switcher->frame_keys().key_at(1).value, 1);
    EXPECT_EQ(switcher->frame_keys().key_at(1).time, 0.5f);

    // The z scale went in as 1 and comes out as 3, the size of the y scale without its sign; x and
    // y are unchanged.
    const Vec3 scale = o.transformation().scale();
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, -3.0f);
    EXPECT_EQ(scale.z, 3.0f);
    // A quarter turn about the x axis: 0.7071 is both the sine and the cosine of half that angle.
    const Quat r = o.transformation().rotation();
    EXPECT_EQ(r.x, 0.70710677f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(r.w, 0.70710677f);
}

// The sprite mark alone doesn't start the conversion. Without the frame-coordinate controller the
// records keep their own order and a size of 0, and the render type and the z scale keep the
// values written.
TEST(AnimationFile, AnIncompleteOldSpriteStaysAsRead)
{
    const auto read = OldSprite(false).read();
    const a3d::Object& o = *read->objects.at(0);
    EXPECT_EQ(o.render_type(), 0);
    const a3d::Map& map = o.material().map();
    ASSERT_EQ(map.frame_records().size(), 2u);
    EXPECT_EQ(map.frame_records()[0].name, "f0");
    EXPECT_EQ(map.frame_records()[0].size[0], 0);
    EXPECT_EQ(o.transformation().scale().z, 1.0f);
    // The one controller here is the texture controller as it was read, not one rebuilt from the
    // old tracks.
    EXPECT_EQ(map.controllers().size(), 1u);
}

} // namespace
} // namespace file_test

namespace file_test {
namespace {

// Every version of the records read in place, as the writer writes them and the readers read them back.
TEST(AnimationFile, EveryVersionOfTheInnerRecordsReadsBack)
{
    // Every combination is tried, 3 mesh by 4 morph by 7 material by 3 map versions, 252 in all. A
    // record that read too many or too few bytes would upset whatever follows it, so the later
    // fields also check the earlier ones.
    a3d::Animation scene;
    auto object = quad("inner");
    object->morph().set_frames({object->mesh().vertices(), object->mesh().vertices()});
    object->morph().set_indices({0, 1, 2});
    object->material().set_alpha(0.5f);
    object->material().set_draw_mode(2);
    object->material().map().add_frame_record("frame");
    object->material().map().set_wrap(false, true);
    // The controller has no animation set, so this also covers writing and reading an empty one.
    object->material().map().add_controller(boost::make_shared<a3d::TextureAnimationController>());
    scene.objects.push_back(object);

    for (std::int32_t mesh = 0; mesh <= 2; ++mesh)
        for (std::int32_t morph = 0; morph <= 3; ++morph)
            for (std::int32_t material = 0; material <= 6; ++material)
                for (std::int32_t map = 0; map <= 2; ++map) {
                    // Names the four versions in a failure, in the order mesh, morph, material,
                    // map.
                    SCOPED_TRACE(::testing::Message() << mesh << " " << morph << " " << material << " " << map);
                    a3d::A3dWriteOptions options;
                    options.versions.mesh = mesh;
                    options.versions.morph = morph;
                    options.versions.material = material;
                    options.versions.map = map;
                    const auto read = round_trip(scene, options);
                    ASSERT_EQ(read->objects.size(), 1u);
                    const a3d::Object& o = *read->objects[0];
                    EXPECT_EQ(o.mesh().indices().size(), 6u);
                    EXPECT_EQ(o.mesh().vertices().size(), 4u);
                    // Morph version 0 brings back neither frames nor indices, although the scene
                    // has both.
                    EXPECT_EQ(o.morph().frames().size(), morph >= 1 ? 2u : 0u);
                    EXPECT_EQ(o.morph().indices().size(), morph >= 1 ? 3u : 0u);
                    EXPECT_EQ(o.material().alpha(), 0.5f);
                    EXPECT_EQ(o.material().draw_mode(), material >= 1 ? 2 : 0);
                    const a3d::Map& m = o.material().map();
                    EXPECT_EQ(m.texture_name(), "inner.png");
                    // True for every material version from 2 up; the map version makes no
                    // difference to the frame records.
                    const bool names = (material >= 2 && material <= 5) || material >= 6;
                    EXPECT_EQ(m.frame_records().size(), names ? 1u : 0u);
                    EXPECT_EQ(m.controllers().size(), 1u);
                    // The scene turns u wrapping off, and that survives only with material version
                    // 6 and map version 1 or later. Material 5 with map 2, or material 6 with map
                    // 0, reads back the default, true.
                    EXPECT_EQ(m.wrap_u(), !(material >= 6 && map >= 1));
                }
}

} // namespace
} // namespace file_test
