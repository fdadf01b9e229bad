// The Theora manager's choice of work, the worker thread, and the Theora video image over them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/video/video_test_support.h"
#include "video/theora/theora_video_clip_testing.h"
#include "video/theora/theora_video_image.h"

using namespace video_test;
using Kite::testing::queue_ready_frame;

namespace {

// Most tests here drive a manager that has no threads, so each step happens when the test asks for
// it. Frames reach a clip either directly through ready() or through turns of the fixture's own
// worker. assign_work() marks the chosen clip by storing the worker in its worker field, and such
// a clip is passed over until the field is null again, so tests that call it directly must clear
// the field themselves. The image tests reuse that manager and move the clock with set_time(),
// while the last test starts one real worker thread.
class ManagerTest : public TheoraFixture {
protected:
    static void ready(TheoraVideoClip* clip, int n)
    {
        for (int i = 0; i < n; ++i)
            queue_ready_frame(*clip, 100.0f + static_cast<float>(i));
    }
    // Waits, at most 5 s, for the condition.
    template <typename F>
    static bool eventually(F condition)
    {
        // A steady clock keeps the limit at five seconds even if the system time is changed
        // meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the deadline, so one that already holds returns at once
        // without a sleep.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(ManagerTest, TheNeediestClipIsServedFirst)
{
    EXPECT_EQ(LogCapture::count("Initializing Theora Playback Library (1.0 RC2)"), 1);
    EXPECT_EQ(TheoraVideoManager::instance(), manager_.get());
    TheoraVideoClip* ten = make_clip("a.ogv", 5);
    TheoraVideoClip* three = make_clip("b.ogv", 5);
    ready(ten, 10);
    ready(three, 3);
    EXPECT_EQ(manager_->assign_work(&worker_), three);
    EXPECT_EQ(three->worker.load(), &worker_);
    // A clip being decoded is busy: the other one comes next.
    EXPECT_EQ(manager_->assign_work(&worker_), ten);
    // Both clips still carry a worker, so nothing is left to hand out.
    EXPECT_EQ(manager_->assign_work(&worker_), nullptr);
    // No decoding follows assign_work() here, so the marks must be taken off by hand before the
    // next choice.
    three->worker.store(nullptr);
    ten->worker.store(nullptr);

    // Held, three ready of sixteen count 3 + 8 = 11, needier than nothing but less than ten.
    three->hold();
    EXPECT_FLOAT_EQ(three->need_score(), 11.0f);
    EXPECT_EQ(manager_->assign_work(&worker_), ten);
    ten->worker.store(nullptr);
}

TEST_F(ManagerTest, TiesGoToTheFirstClip)
{
    TheoraVideoClip* first = make_clip("a.ogv", 5);
    make_clip("b.ogv", 5);
    // Both queues are empty and score alike, so the order of creation decides.
    EXPECT_EQ(manager_->assign_work(&worker_), first);
    first->worker.store(nullptr);
}

TEST_F(ManagerTest, AClipChangingItsOutputModeIsNeverAssigned)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 5);
    // Holding the work lock keeps the change waiting after it made the clip busy.
    manager_->work_lock().lock();
    // The change needs a thread of its own because it blocks on the work lock that this thread
    // holds.
    std::thread change([clip] { clip->change_output_mode(3); });
    // The result is kept and checked without ASSERT: leaving the test early would destroy a
    // joinable std::thread, which ends the whole program.
    const bool busy = eventually([clip] { return clip->is_busy(); });
    EXPECT_TRUE(busy);
    // The work lock is still held by this thread, so this relies on assign_work() not blocking on
    // it.
    EXPECT_EQ(manager_->assign_work(&worker_), nullptr);
    // The lock must be released before the join, or the two threads would wait for each other.
    manager_->work_lock().unlock();
    change.join();
    EXPECT_EQ(clip->get_output_mode(), 3);
    EXPECT_FALSE(clip->is_busy());
    EXPECT_EQ(manager_->assign_work(&worker_), clip);
    clip->worker.store(nullptr);
}

TEST_F(ManagerTest, DestroyingAClipBeingDecodedWaitsForTheWorker)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 5);
    // A copy of the name is taken now, because the clip no longer exists when the log is compared.
    const std::string name = clip->name();
    ASSERT_EQ(manager_->assign_work(&worker_), clip);
    // destroy_clip() does not return while the clip has a worker, so it runs beside the test.
    std::thread destroy([this, clip] { manager_->destroy_clip(clip); });
    const std::string waiting = "Waiting for WorkerThread to finish decoding in order to destroy";
    EXPECT_TRUE(eventually([&] { return LogCapture::count(waiting) == 1; }));
    // The clip stays in the manager's list as long as the wait lasts.
    EXPECT_EQ(manager_->clips().size(), 1u);
    // This lets the destruction go on; the clip pointer must not be used after it.
    clip->worker.store(nullptr);
    destroy.join();
    // The message is written once for the whole wait, not once per check of the worker.
    EXPECT_EQ(LogCapture::count(waiting), 1);
    const auto lines = LogCapture::lines();
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Destroying video clip: " + name, waiting,
                                              "WorkerThread done, destroying..", "Destroyed video."}));
    EXPECT_TRUE(manager_->clips().empty());
}

class TheoraImageTest : public ManagerTest {
protected:
    std::string write_video(const std::string& name, int frames, int fps, ox_test::YuvColour colour = {},
                            int width = 16, int height = 16)
    {
        ox_test::TheoraOptions options;
        options.fps_numerator = fps;
        options.width = width;
        options.height = height;
        return write_theora(name, options, ox_test::flat_frames(frames, colour));
    }
};

TEST_F(TheoraImageTest, NothingShowsUntilHalfTheQueueIsReady)
{
    Kite::TheoraVideoImage image;
    image.OpenVideo(write_video("a.ogv", 50, 25, ox_test::YuvColour{235, 128, 128}));
    // Since the image uses the fixture's manager, work() can decode the image's clip by hand.
    ASSERT_EQ(image.manager(), manager_.get());
    TheoraVideoClip* clip = image.clip();
    // The queue holds 16 frames, so half is 8: after 7 turns set_time() leaves even the clip's
    // timer at zero, and the eighth turn starts it.
    work(7);
    image.set_time(0.1f);
    EXPECT_FALSE(image.is_ready());
    EXPECT_EQ(clip->timer()->CurrentTime(), 0.0f);
    work(1);
    image.set_time(0.1f);
    EXPECT_TRUE(image.is_ready());
    EXPECT_FLOAT_EQ(clip->timer()->CurrentTime(), 0.1f);
    // The frame due at 0.1 s (frames 0 and 1 are 0.04 s and 0.08 s, within the 0.1 s allowed) is shown.
    EXPECT_GE(image.GetBits()[0] & 0xFF, 250u);
    EXPECT_EQ(image.GetBits()[0] >> 24, 255u);
    // 50 frames at 25 a second last 2 s.
    EXPECT_FLOAT_EQ(image.GetDuration(), 2.0f);
}

TEST_F(TheoraImageTest, ALongStepSeeksAndAShortOneAdvances)
{
    Kite::TheoraVideoImage image;
    image.OpenVideo(write_video("a.ogv", 90, 30));
    TheoraVideoClip* clip = image.clip();
    work(8);
    image.set_time(0.4f);
    // A target of -1 means that no seek is wanted; the step of 0.4 s is below the limit worked out
    // below.
    EXPECT_EQ(clip->seek_target(), -1.0f);
    EXPECT_FLOAT_EQ(clip->timer()->CurrentTime(), 0.4f);
    // 30 frames a second x 16 frames / 1000 = 0.48 s.
    image.set_time(0.9f);
    // The step from 0.4 s to 0.9 s is 0.5 s, just over the limit.
    EXPECT_FLOAT_EQ(clip->seek_target(), 0.9f);
}

TEST_F(TheoraImageTest, GoingBackToTheStartReopensAndElsewhereSeeks)
{
    Kite::TheoraVideoImage image;
    const std::string path = write_video("a.ogv", 50, 25);
    image.OpenVideo(path);
    work(8);
    image.set_time(1.0f);
    // Clearing drops the lines of the first opening, so the counts below cover only the two steps
    // back.
    LogCapture::clear();
    image.set_time(0.5f);
    EXPECT_EQ(LogCapture::count("Destroying video clip: " + path), 0);
    // The clip is asked for afresh because reopening replaces it, and a pointer kept from before
    // would dangle.
    EXPECT_FLOAT_EQ(image.clip()->seek_target(), 0.5f);
    image.set_time(0.01f);
    EXPECT_EQ(LogCapture::count("Destroying video clip: " + path), 1);
    EXPECT_EQ(LogCapture::count("Creating video from data source: " + path), 1);
    EXPECT_EQ(manager_->clips().size(), 1u);
    EXPECT_FALSE(image.is_ready());
}

TEST_F(TheoraImageTest, ThePictureSizeIsTheImageSize)
{
    Kite::TheoraVideoImage image;
    image.OpenVideo(write_video("odd.ogv", 20, 25, ox_test::YuvColour{235, 128, 128}, 17, 9));
    EXPECT_EQ(image.GetWidth(), 17);
    EXPECT_EQ(image.GetHeight(), 9);
    // Theora codes whole blocks of 16 pixels, so a width of 17 takes 32 in the clip.
    EXPECT_EQ(image.clip()->get_width(), 32);
    work(8);
    image.set_time(0.05f);
    for (int i = 0; i < 17 * 9; ++i)
        ASSERT_GE(image.GetBits()[i] & 0xFF, 250u) << i;
}

TEST_F(TheoraImageTest, PlaybackStatesReachTheClip)
{
    Kite::TheoraVideoImage image;
    image.OpenVideo(write_video("a.ogv", 10, 25));
    TheoraVideoClip* clip = image.clip();
    // State 3 loops, 2 holds the timer, 1 plays once and releases it, and 0 holds it and asks for
    // a seek to the start.
    image.SetPlaybackState(3);
    EXPECT_TRUE(clip->is_looping());
    image.SetPlaybackState(2);
    EXPECT_TRUE(clip->timer()->IsHeld());
    image.SetPlaybackState(1);
    EXPECT_FALSE(clip->is_looping());
    EXPECT_FALSE(clip->timer()->IsHeld());
    image.SetPlaybackState(0);
    EXPECT_TRUE(clip->timer()->IsHeld());
    EXPECT_EQ(clip->seek_target(), 0.0f);
    EXPECT_EQ(image.get_play_mode(), Kite::VideoImage::PlayOnce);
}

// The real worker thread, under a deadline: it decodes ahead on its own until the image shows the video.
TEST(TheoraWorker, DecodesOnItsOwnThread)
{
    // Declared first and so destroyed last, the capture outlives the manager and its thread.
    LogCapture log;
    ox_test::TempDir dir;
    ox_test::TheoraOptions options;
    const std::string path =
        dir.write("w.ogv", ox_test::encode_ogg_theora(options, ox_test::flat_frames(50, {235, 128, 128})));
    auto manager = std::make_unique<TheoraVideoManager>(1);
    EXPECT_EQ(manager->worker_count(), 1u);
    {
        Kite::TheoraVideoImage image;
        // The mode is set before opening, and the clip made by OpenVideo() takes it over, as the
        // looping check below shows.
        image.set_play_mode(Kite::VideoImage::Loop);
        image.OpenVideo(path);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        float t = 0.0f;
        while ((image.GetBits()[0] & 0xFF) < 250 && std::chrono::steady_clock::now() < end) {
            // Each turn moves the clock 0.04 s but sleeps about 0.005 s, so the video runs at up
            // to eight times its speed.
            t += 0.04f;
            image.set_time(t);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(image.GetBits()[0] & 0xFF, 250u);
        EXPECT_TRUE(image.clip()->is_looping());
    }
    manager.reset();
    EXPECT_EQ(TheoraVideoManager::instance(), nullptr);
}

} // namespace
