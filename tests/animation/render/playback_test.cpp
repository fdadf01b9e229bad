// The playing instance: its clock and the sound cues the clock starts and stops, seeking, its matrix with the
// parent chain, drawing with texture overrides, and hit tests.
#include <cmath>
#include <cstdlib>

#include "animation/render/animation_render.h"
#include "oxlin/utils/random.h"
#include "tests/animation/render/render_fixtures.h"

namespace render_test {
namespace {

using Log = std::vector<std::string>;

// Runs an AnimationRender against a two-second animation with a recording sound service in place.
// The cases add cues to the animation the render already holds, move the clock with advance,
// update or set_time, and compare the log of service calls.
class Playback : public ::testing::Test {
protected:
    RecordingSounds sounds;
    // A play time of 2 seconds.
    boost::shared_ptr<a3d::Animation> animation = scene({keyed_until(2.0f)});
    // Declared last, so destroyed first: its destructor may still fade out what is playing, and
    // those calls need the recorder in sounds to be alive.
    a3d::AnimationRender render;

    Playback() { render.set_animation(animation); }
    void add(boost::shared_ptr<a3d::Animation::SoundInfo> info) { animation->sounds.push_back(std::move(info)); }
    // Puts the clock at from with a seek, drops whatever the seek logged, then moves on by one
    // update, so that the log holds the calls of that one window.
    void advance(float from, float to)
    {
        render.set_time(from);
        sounds.log.clear();
        render.update(to - from);
    }
};

TEST_F(Playback, CuesStartInHalfOpenWindows)
{
    add(cue("at a", 0.5f, {1}));
    add(cue("inside", 0.75f, {2}));
    add(cue("at b", 1.0f, {3}));
    // Ten seconds outlast the test, so the three records are still there for the count at the end.
    sounds.lengths = {{1, 10.0f}, {2, 10.0f}, {3, 10.0f}};
    // Keeps the seek inside advance from starting cues itself.
    render.resume_sounds_on_seek = false;
    advance(0.5f, 1.0f);
    EXPECT_EQ(sounds.log, (Log{"play 1", "play 2"}));
    sounds.log.clear();
    render.update(0.25f);
    EXPECT_EQ(sounds.log, (Log{"play 3"}));
    EXPECT_EQ(render.playing_sounds().size(), 3u);
}

// With a play time of 2, the step from 1.9 to 2.1 covers 1.9 to 2.0 and then 0 to 0.1 of the next
// pass: 1.95 and 0.05 lie inside, 1.85 and 0.15 outside.
TEST_F(Playback, LoopingWrapsTheWindowsAtThePlayTime)
{
    animation->looping = true;
    render.resume_sounds_on_seek = false;
    add(cue("end of the pass", 1.95f, {1}));
    add(cue("start of the next", 0.05f, {2}));
    add(cue("too early", 1.85f, {3}));
    add(cue("too late", 0.15f, {4}));
    advance(1.9f, 2.1f);
    EXPECT_EQ(sounds.log, (Log{"play 1", "play 2"}));
    EXPECT_FLOAT_EQ(render.get_time(), 2.1f); // the clock itself is not wrapped

    // Without a play time there is nothing to wrap at: the plain window.
    animation->objects.clear();
    advance(0.0f, 0.1f);
    EXPECT_EQ(sounds.log, (Log{"play 2"}));
}

// Twenty steps of 0.1 make one play time of 2 seconds, so a pass crosses the start once. The
// one-shot cue plays again there, while the looping cue, which still has a record, is left
// running.
TEST_F(Playback, ALoopCueIsNotStartedTwice)
{
    animation->looping = true;
    render.resume_sounds_on_seek = false;
    add(cue("music", 0.0f, {1}, true));
    add(cue("tick", 0.0f, {2}));
    sounds.lengths[2] = 0.5f;
    // Begins below zero so that the cues at 0 lie well inside the first window.
    advance(-0.1f, 0.1f);
    EXPECT_EQ(sounds.log, (Log{"play 1 loop", "play 2"}));
    for (int pass = 0; pass < 3; ++pass) {
        sounds.log.clear();
        for (int step = 0; step < 20; ++step)
            render.update(0.1f);
        EXPECT_EQ(sounds.log, (Log{"play 2"})) << pass;
    }
    // The last tick began near 6.0 and is 0.5 long; this step takes the clock from about 6.1 to
    // 6.7, past its end. The loop has no length in the table and is kept all the same.
    render.update(0.6f);
    // The one-shot sound's records go once its length has passed; the loop's stays.
    ASSERT_EQ(render.playing_sounds().size(), 1u);
    EXPECT_EQ(render.playing_sounds()[0].cue.lock()->name, "music");
}

// A stop time of 0 means no stop. Instances count from 100, so the second cue is 101; the step
// from 0.2 to 0.4 leaves it alone, and the one from 0.4 to 0.6 contains 0.5 and stops it.
TEST_F(Playback, StopTimes)
{
    render.resume_sounds_on_seek = false;
    add(cue("never stopped", 0.1f, {1}, true, 0.0f));
    add(cue("stopped", 0.1f, {2}, true, 0.5f));
    advance(0.0f, 0.2f);
    EXPECT_EQ(sounds.log, (Log{"play 1 loop", "play 2 loop"}));
    sounds.log.clear();
    render.update(0.2f);
    EXPECT_TRUE(sounds.log.empty());
    render.update(0.2f);
    EXPECT_EQ(sounds.log, (Log{"stop 101"}));
    EXPECT_EQ(render.playing_sounds().size(), 2u); // the record stays
}

// A seek first stops the recorded instances, then starts the cues that would be sounding at the
// new time, placed at the time since their start: 1.5 - 1.0 = 0.5 and 1.5 - 0.2 = 1.3. The looping
// cue's position is not reduced by its length of 0.1. The restarts fade in although the cues do
// not ask for it.
TEST_F(Playback, SeekingRestartsRunningCues)
{
    add(cue("running", 1.0f, {1}));
    add(cue("at the seek", 1.5f, {2}));
    add(cue("over", 0.2f, {3}));
    add(cue("looping", 0.2f, {4}, true));
    sounds.lengths = {{1, 2.0f}, {2, 2.0f}, {3, 1.0f}, {4, 0.1f}};
    render.update(1.0f); // starts "over" and "looping" on the way
    sounds.log.clear();
    render.set_time(1.5f);
    // "over" has ended by 1.5, "at the seek" is not running yet.
    EXPECT_EQ(sounds.log, (Log{"stop 100", "stop 101", "play 1", "position 102 0.500000", "fade in 102 0.008000",
                               "play 4 loop", "position 103 1.300000", "fade in 103 0.008000"}));
    ASSERT_EQ(render.playing_sounds().size(), 2u);

    sounds.log.clear();
    // With resuming off the seek still stops what plays, but starts nothing.
    render.resume_sounds_on_seek = false;
    render.set_time(1.5f);
    EXPECT_EQ(sounds.log, (Log{"stop 102", "stop 103"}));
}

TEST_F(Playback, VariantsAreChosenByTheSeededGenerators)
{
    add(cue("step", 0.5f, {10, 20, 30}));
    // update draws from the application's generator, set_time from the C library's.
    Kite::SeedAppRandom(7);
    Kite::NestSeededRandom(false);
    const int first = Kite::AppRandom();
    // The same seed again replays the sequence, so the draw made by update equals first. The
    // variant is the draw modulo 3: a remainder of 1 picks the second, id 20.
    Kite::SeedAppRandom(7);
    render.resume_sounds_on_seek = false;
    advance(0.4f, 0.6f);
    Kite::NestSeededRandom(true);
    EXPECT_EQ(sounds.log, (Log{"play " + std::to_string(10 * (first % 3 + 1))}));

    // A length makes the cue at 0.5 count as running at the seek to 1.0; with the default of 0
    // there would be nothing to resume.
    sounds.lengths = {{10, 5.0f}, {20, 5.0f}, {30, 5.0f}};
    render.resume_sounds_on_seek = true;
    std::srand(11);
    const int drawn = std::rand();
    std::srand(11);
    sounds.log.clear();
    render.set_time(1.0f);
    ASSERT_FALSE(sounds.log.empty());
    EXPECT_EQ(sounds.log.front(), "play " + std::to_string(10 * (drawn % 3 + 1)));
}

TEST_F(Playback, StoppingSounds)
{
    render.resume_sounds_on_seek = false;
    add(cue("a", 0.1f, {1}, true));
    add(cue("b", 0.1f, {2}, true, 0, true));
    advance(0.0f, 0.2f);
    EXPECT_EQ(sounds.log, (Log{"play 1 loop", "play 2 loop", "fade in 101 0.008000"}));
    sounds.log.clear();
    // A speed above 0 fades out and stops at that speed, while 0 stops at once. The records go
    // too, so the second advance can start the looping cues again, as 102 and 103.
    render.stop_sounds(0.05);
    EXPECT_EQ(sounds.log, (Log{"fade out 100 stop 0.050000", "fade out 101 stop 0.050000"}));
    EXPECT_TRUE(render.playing_sounds().empty());

    advance(0.0f, 0.2f);
    sounds.log.clear();
    render.stop_sounds(0);
    EXPECT_EQ(sounds.log, (Log{"stop 102", "stop 103"}));

    {
        // The log is cleared just before the block ends, so what it holds afterwards comes from
        // the destructor, which fades out the two loops instead of cutting them off.
        a3d::AnimationRender local;
        local.set_animation(animation);
        local.resume_sounds_on_seek = false;
        local.update(0.2f);
        sounds.log.clear();
    }
    EXPECT_EQ(sounds.log, (Log{"fade out 104 stop 0.008000", "fade out 105 stop 0.008000"}));
}

TEST_F(Playback, FinishingAndNoAnimation)
{
    // Finished means past the play time, not at it.
    render.set_time(2.0f);
    EXPECT_FALSE(render.is_finished());
    render.update(0.001f);
    EXPECT_TRUE(render.is_finished());
    EXPECT_FLOAT_EQ(render.play_time(), 2.0f);

    // Without an animation the clock still runs and the instance counts as finished.
    a3d::AnimationRender empty;
    empty.update(1.0f);
    EXPECT_FLOAT_EQ(empty.get_time(), 1.0f);
    EXPECT_TRUE(empty.is_finished());
    EXPECT_EQ(empty.play_time(), 0.0f);
    EXPECT_EQ(empty.get_pixel(oxlin::math::Point2<int>(0, 0)), 0u);
    Recorder dest;
    Kite::Graphics g(&dest);
    empty.draw(&g);
    EXPECT_TRUE(dest.calls.empty());
}

// Both coat keys match the texture name, with and without its extension, and are applied in key
// order, so the image of the later one is drawn; "other" matches nothing here.
TEST(PlaybackDraw, TextureOverridesOnEveryDraw)
{
    auto object = quad(texture(4, 4), 0, -4, 4, 4);
    object->material().map().set_texture_name("coat.png");
    auto own = object->material().map().image();
    auto first = texture(8, 8);
    auto second = texture(16, 16);
    auto animation = scene({object});
    a3d::AnimationRender render;
    render.set_animation(animation);
    render.texture_overrides["coat.png"] = second; // after "coat" in key order: the one that stays
    render.texture_overrides["coat"] = first;
    render.texture_overrides["other"] = texture(2, 2);
    render.set_color(255, 255, 255, 200);
    render.draw_mode = 1;

    Recorder dest;
    Kite::Graphics g(&dest);
    render.draw(&g);
    // Puts the object's own image back, so that the override can show up in the next call only if
    // draw applies it anew.
    object->material().map().set_image(own);
    render.draw(&g);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].texture, second.get());
    EXPECT_EQ(dest.calls[1].texture, second.get());
    EXPECT_EQ(dest.calls[1].color.alpha, 200);
    EXPECT_EQ(dest.calls[1].draw_mode, 1);
}

TEST(PlaybackTransformation, InstanceMatrix)
{
    auto where = [](const a3d::AnimationRender& r, float x, float y) {
        oxlin::math::Vector4 p(x, y, 0, 1);
        p.transform(r.get_transformation());
        return std::pair<float, float>(p.x, p.y);
    };
    a3d::AnimationRender r;
    r.scale = 2;
    r.mirrored = true;
    Matrix4 mirrored;
    // Mirroring negates the x factor alone.
    mirrored.scale(oxlin::math::Vector4(-2, 2, 2, 1));
    EXPECT_EQ(r.get_transformation(), mirrored);

    // A quarter turn about (10, 20), clockwise on screen: right of the centre goes below it.
    a3d::AnimationRender turned;
    turned.rotation = 1.5707964f;
    turned.rotation_centre_x = 10;
    turned.rotation_centre_y = 20;
    turned.x = 100;
    const auto centre = where(turned, 10, 20);
    EXPECT_NEAR(centre.first, 110, 1e-4);
    EXPECT_NEAR(centre.second, 20, 1e-4);
    const auto right = where(turned, 11, 20);
    EXPECT_NEAR(right.first, 110, 1e-4);
    EXPECT_NEAR(right.second, 21, 1e-4);
}

// The child's own placement is applied first, then the parent's track named by parent_object, then
// the parent's scale and placement, and so on up the chain. The links are addresses of locals, so
// the instances are declared from the top down and outlive those that point to them.
TEST(PlaybackTransformation, ParentChain)
{
    // The grandparent's animation has the track "arm" at (0, 3); the parent's the track "hand" at (5, 0).
    auto with_track = [](const std::string& name, Vec3 at) {
        auto animation = scene({});
        animation->transformations[name].set_position(at);
        return animation;
    };
    a3d::AnimationRender grandparent;
    grandparent.set_animation(with_track("arm", Vec3(0, 3, 0)));
    grandparent.y = 50;
    a3d::AnimationRender parent;
    parent.set_animation(with_track("hand", Vec3(5, 0, 0)));
    parent.scale = 2;
    parent.x = 100;
    parent.mirrored = true; // neither the parents' mirroring
    parent.rotation = 1;    // nor their rotation applies
    parent.parent = &grandparent;
    parent.parent_object = "arm";
    a3d::AnimationRender child;
    child.x = 1;
    child.parent = &parent;
    child.parent_object = "hand";

    oxlin::math::Vector4 p(0, 0, 0, 1);
    p.transform(child.get_transformation());
    // 1, + 5 by the hand, x 2, + 100; then up 3 by the arm (flipped to screen), + 50.
    EXPECT_NEAR(p.x, 112, 1e-4);
    EXPECT_NEAR(p.y, 47, 1e-4);
}

// The quad covers x -8 to 0 and, with y flipped, about 0 to 8 down the screen; blue fills x -4 to
// 0. The point (2, 2) misses it until mirroring negates x and (-2, 2) is tested.
TEST(PlaybackHitTest, MirroredInstancesTestTheMirroredPoint)
{
    auto image = texture(8, 8);
    for (int i = 0; i < 64; ++i)
        image->GetBits()[i] = i % 8 < 4 ? 0xFFFF0000u : 0xFF0000FFu; // left and right half
    image->BitsChanged();
    auto animation = scene({quad(image, -8, -8, 8, 8)});
    a3d::AnimationRender render;
    render.set_animation(animation);
    render.x = 300; // the instance's placement plays no part
    render.scale = 3;
    EXPECT_EQ(render.get_pixel(oxlin::math::Point2<int>(2, 2)), 0u);
    EXPECT_EQ(render.get_pixel(oxlin::math::Point2<int>(-2, 2)), animation->get_pixel(-2, 2, 0, true, 1));
    render.mirrored = true;
    EXPECT_EQ(render.get_pixel(oxlin::math::Point2<int>(2, 2)), animation->get_pixel(-2, 2, 0, true, 1));
    EXPECT_TRUE(near_color(render.get_pixel(oxlin::math::Point2<int>(2, 2)), 0xFF0000FFu)); // the right half
}

} // namespace
} // namespace render_test
