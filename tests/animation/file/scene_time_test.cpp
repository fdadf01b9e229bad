// The scene at a time: what set_time updates, the camera track, the play time and the small scene operations.
#include "tests/animation/file/file_fixtures.h"

namespace file_test {
namespace {

// Counts its updates.
class Probe : public g::Controller {
public:
    // Keeps the time exactly as passed in, without mapping it to a local time, so a test sees
    // which calls reached the controller.
    void update(float t) override { times.push_back(t); }
    std::vector<float> times;
};

// A plain quad has no image on its map. The image is set directly, so nothing has to be loaded
// from disk.
boost::shared_ptr<a3d::Object> visible_quad(const std::string& name)
{
    auto object = quad(name);
    object->material().map().set_image(std::make_shared<Kite::MemoryImage>());
    return object;
}

TEST(AnimationScene, SetTimeTwiceAtOneTimeUpdatesOnce)
{
    a3d::Animation animation;
    auto object = visible_quad("q");
    auto probe = boost::make_shared<Probe>();
    object->add_controller(probe);
    animation.objects.push_back(object);
    animation.set_time(1);
    animation.set_time(1);
    animation.set_time(2);
    EXPECT_EQ(probe->times, (std::vector<float>{1, 2}));
    // Clearing the chunks also makes the animation forget that it is already at time 2, so the
    // next call with the same time updates again and the probe counts a third entry.
    animation.clear_render_chunks();
    animation.set_time(2);
    EXPECT_EQ(probe->times.size(), 3u);
}

TEST(AnimationScene, WhatCannotBeSeenKeepsItsPlacementUntilItCanAgain)
{
    a3d::Animation animation;
    auto hidden = visible_quad("hidden");
    auto transparent = visible_quad("transparent");
    for (const auto& object : {hidden, transparent}) {
        // The track runs from x 0 at time 0 to x 10 at time 10, so x equals the time of the last
        // placement update and shows when that was.
        object->transformation().set_position_interpolator(position_track({{0, Vec3(0, 0, 0)}, {10, Vec3(10, 0, 0)}}));
        object->transformation().update_time_range();
        animation.objects.push_back(object);
    }
    // Invisible from 1 to 3.
    auto visibility = boost::make_shared<a3d::VisibilityController>();
    auto track = boost::make_shared<g::LinearInterpolator<g::LinearFloatKey>>();
    // These keys are value first, then time: 1 at time 0, 0 at time 1. The pairs given to
    // alpha_controller below are the other way round, time first.
    track->add_key({1, 0});
    track->add_key({0, 1});
    track->add_key({0, 2.99f});
    track->add_key({1, 3});
    visibility->set_track(track);
    // Mode 0 clamps, so time 4 gives the last key at 3, which is visible. A looping window from 0
    // to 3 would map 4 to 1, where the value is 0, and the object would stay hidden.
    visibility->set_loop_mode(0);
    visibility->set_start_time(0);
    visibility->set_end_time(3);
    hidden->add_controller(visibility);
    // Transparent from 1 to 3.
    transparent->material().add_controller(alpha_controller({{0, 1}, {1, 0}, {2.99f, 0}, {3, 1}}));

    auto x_of = [](const a3d::Object& o) { return o.transformation().matrix()(3, 0); };
    animation.set_time(0.5f);
    EXPECT_EQ(x_of(*hidden), 0.5f);
    EXPECT_EQ(x_of(*transparent), 0.5f);
    animation.set_time(2);
    // Still the placement from time 0.5: the track alone would give 2. At time 4 both objects go
    // straight to 4.
    EXPECT_EQ(x_of(*hidden), 0.5f);
    EXPECT_EQ(x_of(*transparent), 0.5f);
    animation.set_time(4);
    EXPECT_EQ(x_of(*hidden), 4.0f);
    EXPECT_EQ(x_of(*transparent), 4.0f);
}

TEST(AnimationScene, TheCameraTrackSwitchesCameras)
{
    a3d::Animation animation;
    auto first = boost::make_shared<a3d::Camera>();
    auto second = boost::make_shared<a3d::Camera>();
    animation.cameras["first"] = first;
    animation.cameras["second"] = second;
    animation.camera_names = boost::make_shared<a3d::Animation::CameraTrack>();
    animation.camera_names->add_key({"first", 0});
    animation.camera_names->add_key({"second", 1});
    // A name that is not in the cameras map. From time 2 on the name is taken over but the camera
    // pointer becomes null.
    animation.camera_names->add_key({"nobody", 2});
    animation.set_time(0.5f);
    EXPECT_EQ(animation.current_camera, first.get());
    EXPECT_EQ(animation.current_camera_name, "first");
    animation.set_time(1.5f);
    EXPECT_EQ(animation.current_camera, second.get());
    // The same name is not looked up again.
    animation.current_camera = first.get();
    animation.set_time(1.6f);
    EXPECT_EQ(animation.current_camera, first.get());
    animation.set_time(2.5f);
    EXPECT_EQ(animation.current_camera, nullptr);
    EXPECT_EQ(animation.current_camera_name, "nobody");
}

TEST(AnimationScene, PlayTimeIsTheLatestEndOfWhatIsKeyed)
{
    a3d::Animation empty;
    EXPECT_EQ(empty.play_time(), 0.0f);

    a3d::Animation one;
    auto object = quad("q");
    object->transformation().set_start_time(0);
    object->transformation().set_end_time(0); // a window of no length does not count
    object->material().add_controller(alpha_controller({{2, 0}, {5, 1}}));
    one.objects.push_back(object);
    EXPECT_EQ(one.play_time(), 5.0f);

    a3d::Animation negative;
    auto early = quad("q");
    early->transformation().set_start_time(0);
    early->transformation().set_end_time(0);
    // The keys end at -1, before time 0. The play time does not go below 0.
    early->material().add_controller(alpha_controller({{-3, 0}, {-1, 1}}));
    negative.objects.push_back(early);
    EXPECT_EQ(negative.play_time(), 0.0f);

    // Of the cameras only the one the track's last key names counts.
    a3d::Animation cameras;
    auto last = boost::make_shared<a3d::Camera>();
    last->transformation().set_start_time(0);
    last->transformation().set_end_time(7);
    auto other = boost::make_shared<a3d::Camera>();
    other->transformation().set_start_time(0);
    other->transformation().set_end_time(20);
    cameras.cameras["last"] = last;
    cameras.cameras["other"] = other;
    cameras.camera_names = boost::make_shared<a3d::Animation::CameraTrack>();
    cameras.camera_names->add_key({"other", 0});
    cameras.camera_names->add_key({"last", 3});
    // The track's last key names "last", whose window ends at 7. The 20 of "other" is ignored
    // although the track names it first, and so is the key time 3.
    EXPECT_EQ(cameras.play_time(), 7.0f);
}

TEST(AnimationScene, FindObjectsAppendsTheExactNames)
{
    a3d::Animation animation;
    animation.objects = {quad("a"), quad("b"), quad("a"), quad("A")};
    // The vector is not empty at the start, which shows that results are added behind what is
    // there. "A" is not found, as the match minds case.
    std::vector<boost::shared_ptr<a3d::Object>> found{quad("before")};
    animation.find_objects("a", found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->name(), "before");
    EXPECT_EQ(found[1], animation.objects[0]);
    EXPECT_EQ(found[2], animation.objects[2]);
}

TEST(AnimationScene, SetTextureOffersEveryMaterial)
{
    a3d::Animation animation;
    animation.objects = {quad("x"), quad("leaf"), quad("leaf")};
    auto image = std::make_shared<Kite::MemoryImage>();
    // Both quads named "leaf" take the image, so the search does not stop at the first match. The
    // result is true when a match took it and false for an unknown name.
    EXPECT_TRUE(animation.set_texture("leaf", image));
    EXPECT_FALSE(animation.objects[0]->material().map().image());
    EXPECT_EQ(animation.objects[1]->material().map().image(), image);
    EXPECT_EQ(animation.objects[2]->material().map().image(), image);
    EXPECT_FALSE(animation.set_texture("none", image));
    EXPECT_GT(animation.memory_size(), static_cast<int>(sizeof(a3d::Animation)));
}

TEST(AnimationScene, ObjectTransformationWithAndWithoutCamera)
{
    a3d::Animation animation;
    g::TransformationController& hand = animation.transformations["hand"];
    hand.set_position_interpolator(position_track({{0, Vec3(0, 0, 0)}, {2, Vec3(10, 20, 0)}}));
    hand.update_time_range();
    // Clamps to the key times. At time 1, halfway, the position is (5, 10, 0).
    hand.set_loop_mode(0);
    EXPECT_TRUE(animation.object_transformation("nobody", 1).is_identity());

    const oxlin::math::Matrix4 flat = animation.object_transformation("hand", 1);
    EXPECT_EQ(flat(3, 0), 5.0f);
    EXPECT_EQ(flat(3, 1), -10.0f); // scene y up, screen y down
    EXPECT_EQ(flat(1, 1), -1.0f);

    auto camera = boost::make_shared<a3d::Camera>();
    camera->set_viewport(a3d::CameraViewport{0, 0, 800, 600});
    animation.cameras["c"] = camera;
    // A bare pointer that does not keep the camera alive; the cameras map and the local variable
    // do.
    animation.current_camera = camera.get(); // view and projection stay the identity
    const oxlin::math::Matrix4 seen = animation.object_transformation("hand", 1);
    // The viewport adds half its size as scale and offset. x is 5 * 400 + 400 = 2400, and the
    // flipped y is -10 * 300 + 300 = -2700.
    EXPECT_EQ(seen(3, 0), 5.0f * 400 + 400);
    EXPECT_EQ(seen(3, 1), -10.0f * 300 + 300);
}

} // namespace
} // namespace file_test
