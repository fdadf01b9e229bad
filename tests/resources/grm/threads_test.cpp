/*
 * Checks how work reaches the loader threads and how memory is trimmed. Requested groups give
 * normal jobs, and waited groups give urgent ones through start_waiting; loader threads take both
 * kinds and fill the cache. Some tests start real threads and wait for an outcome with a time
 * limit. Others never call start and run a ruler pass or start_waiting directly, so the queues
 * stay put and can be counted. Where a thread has to be caught in the middle of a load, a Latch
 * called from the loader hook holds it there.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/win32/threads.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/resources/grm/grm_fixture.h"

namespace ox_test {
namespace {

using ThreadsTest = GrmTest;

// 50 * 1024 * 1024 bytes.
constexpr std::uint32_t mb50 = 52428800;

// Holds a loader until the test opens it; never longer than a few seconds.
class Latch {
public:
    // Called on the loader thread. It publishes its thread id before waking the test, then blocks
    // until open or for 5 seconds, so a failing test can't hang the loader forever.
    void enter()
    {
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        thread_ = GetCurrentThreadId();
        changed_.notify_all();
        if (!changed_.wait_for(guard, std::chrono::seconds(5), [this] { return open_; }))
            timed_out_ = true;
    }
    // Returns false if no loader arrives within 5 seconds. The predicate also covers a loader that
    // entered before this call, whose notification has already gone by.
    bool wait_entered()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [this] { return entered_; });
    }
    // Setting the flag under the lock means that a loader entering later passes straight through.
    void open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    DWORD thread()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return thread_;
    }
    // Lets a test tell a loader it released from one that went on because the limit ran out.
    bool timed_out()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return timed_out_;
    }

private:
    std::mutex lock_;
    // Serves both directions, entered and opened, which is why each wait has its own predicate and
    // the wake-ups use notify_all.
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    bool timed_out_ = false;
    // Stays 0 until a loader has entered, so read it after wait_entered has returned true.
    DWORD thread_ = 0;
};

TEST_F(ThreadsTest, RequestedGroupLoadsWithoutAnyLoadCall)
{
    loader->add_file("data/a.png", 1);
    loader->add_file("data/b.png", 1);
    manager.set_thread_count(2);
    // The threads start with nothing to do; the requests made further down have to reach them
    // while they are running.
    manager.start("", "", 0);
    const auto play = manager.get_group("play");
    play->add("kite::image", "data/a.png", "");
    play->add("kite::image", "data/b.png", "");
    manager.get_group("idle")->add("kite::image", "data/idle.png", "");
    // Level 0 asks for no loading ahead, so idle.png must not reach the loader even with a thread
    // free.
    manager.request_group("idle", 0);
    manager.request_group("play", 3);
    ASSERT_TRUE(wait_for(
        [&] { return manager.is_loaded(image_key("data/a.png")) && manager.is_loaded(image_key("data/b.png")); }));
    EXPECT_EQ(1, loader->call_count("data/a.png"));
    EXPECT_EQ(1, loader->call_count("data/b.png"));
    EXPECT_EQ(0, loader->call_count("data/idle.png"));
    // Loaded ahead, the resources belong to no group but their own.
    EXPECT_EQ(0u, manager.get_group("#not_load#")->size());
}

TEST_F(ThreadsTest, RulerQueuesEachKeyOnceAndNothingAtLevelZero)
{
    manager.load("kite::image", "data/cached.png");
    struct Case {
        int level;
        std::size_t jobs;
    };
    // The five entries hold four distinct keys, and cached.png needs no job, which leaves 1,
    // shared and 2: three jobs. The groups and the manager live on between rounds, so a count
    // still at 3 after several passes also shows that jobs do not pile up.
    for (const Case c : {Case{0, 0}, Case{1, 3}, Case{2, 3}, Case{3, 3}}) {
        SCOPED_TRACE(c.level);
        manager.get_group("a")->add("kite::image", "data/1.png", "");
        manager.get_group("a")->add("kite::image", "data/shared.png", "");
        manager.get_group("a")->add("kite::image", "data/cached.png", "");
        manager.get_group("b")->add("kite::image", "data/shared.png", "");
        manager.get_group("b")->add("kite::image", "data/2.png", "");
        manager.request_group("a", c.level);
        manager.request_group("b", c.level);
        Access::ruler_pass(manager);
        // The new level raised the flag; the pass must take it down again, or the same work would
        // look new next time.
        EXPECT_FALSE(Access::jobs_changed(manager));
        EXPECT_EQ(c.jobs, Access::normal_job_count(manager));
    }
    // No loader thread was started, so the jobs were queued but never run.
    EXPECT_EQ(0, loader->call_count("data/1.png"));
}

TEST_F(ThreadsTest, StartWaitingQueuesDistinctKeysNotCached)
{
    // With nothing waited for, progress reads as complete, so a caller need not treat that as a
    // special case.
    EXPECT_FLOAT_EQ(1.0f, manager.load_progress());
    manager.set_thread_count(4);
    manager.load("kite::image", "data/cached.png");
    Access::set_catalogue_time(manager, image_key("data/1.png"), 40);
    Access::set_catalogue_time(manager, image_key("data/3.png"), 100);
    Access::set_catalogue_time(manager, image_key("data/cached.png"), 500);
    const auto a = manager.get_group("a");
    a->add("kite::image", "data/1.png", "");
    a->add("kite::image", "data/2.png", "");
    a->add("kite::image", "data/cached.png", "");
    const auto b = manager.get_group("b");
    b->add("kite::image", "data/2.png", "");
    b->add("kite::image", "data/3.png", "");
    manager.wait_group("a");
    manager.wait_group("b");
    // Naming the groups is enough to make the wait unfinished, even before start_waiting has
    // queued a job.
    EXPECT_FALSE(manager.is_waiting_done());

    const auto result = manager.start_waiting();
    EXPECT_TRUE(result.queued);
    // 1.png costs 40, 2.png has no known time and counts as 1, and 3.png costs 100; the sum of 141
    // over 4 threads gives 35 in whole numbers. The 500 of cached.png is left out, and 2.png is
    // counted once though both groups list it.
    EXPECT_EQ((40u + 1 + 100) / 4, result.estimate);
    EXPECT_EQ(3, result.count);
    EXPECT_EQ(3u, Access::urgent_job_count(manager));
    // Each waited group has also become a requested group.
    EXPECT_EQ(2u, Access::request_count(manager));
    EXPECT_FLOAT_EQ(0.0f, manager.load_progress());
    EXPECT_FALSE(manager.is_waiting_done());
    // The absent key was entered with 0 when its cost was asked.
    EXPECT_EQ(0u, Access::catalogue_times(manager).at(image_key("data/2.png")));
}

TEST_F(ThreadsTest, StartWaitingWithEverythingCachedIsDoneAtOnce)
{
    manager.get_group("a")->add("kite::image", "data/cached.png", "");
    manager.load("kite::image", "data/cached.png");
    manager.wait_group("a");
    const auto result = manager.start_waiting();
    // No job is queued, so the wait has to end here: no loader would ever come along to finish it.
    EXPECT_FALSE(result.queued);
    EXPECT_EQ(0u, result.estimate);
    EXPECT_EQ(0, result.count);
    EXPECT_TRUE(manager.is_waiting_done());
    EXPECT_FLOAT_EQ(1.0f, manager.load_progress());
}

TEST_F(ThreadsTest, UrgentJobForAKeyBeingLoadedWaitsForItsLoader)
{
    Latch latch;
    loader->add_file("data/slow.png", 1);
    loader->add_file("data/quick.png", 1);
    loader->set_hook([&](const std::string& path, const std::string&) {
        if (path == "data/slow.png")
            latch.enter();
    });
    manager.set_thread_count(2);
    manager.start("", "", 0);
    manager.get_group("ahead")->add("kite::image", "data/slow.png", "");
    manager.request_group("ahead", 1);
    // From here on one of the two threads is certainly stuck inside slow.png, which leaves exactly
    // one free for the urgent jobs.
    ASSERT_TRUE(latch.wait_entered());
    const DWORD slow_loader = latch.thread();

    const auto screen = manager.get_group("screen");
    screen->add("kite::image", "data/slow.png", "");
    screen->add("kite::image", "data/quick.png", "");
    manager.wait_group("screen");
    const auto result = manager.start_waiting();
    EXPECT_TRUE(result.queued);
    // slow.png still counts: it is being loaded but is not in the cache yet.
    EXPECT_EQ(2, result.count);

    // The free loader takes both urgent jobs; the one for the held key marks the holder urgent.
    ASSERT_TRUE(wait_for([&] { return Access::is_thread_urgent(manager, slow_loader); }));
    ASSERT_TRUE(wait_for([&] { return manager.is_loaded(image_key("data/quick.png")); }));
    // Progress follows the jobs taken from the queue, not the loads finished, so it reaches 1
    // while slow.png is still held. Use is_waiting_done to learn that the resources are there.
    EXPECT_FLOAT_EQ(1.0f, manager.load_progress());
    EXPECT_FALSE(manager.is_waiting_done());
    EXPECT_FALSE(manager.is_loaded(image_key("data/slow.png")));

    latch.open();
    ASSERT_TRUE(wait_for([&] { return manager.is_waiting_done(); }));
    EXPECT_TRUE(manager.is_loaded(image_key("data/slow.png")));
    // Shows that the loader went on because the test opened the latch; after a timeout the checks
    // made while it was held would prove little.
    EXPECT_FALSE(latch.timed_out());
}

TEST_F(ThreadsTest, LoaderExceptionLeavesTheKeyUncached)
{
    loader->add_file("data/good.png", 1);
    loader->set_hook([](const std::string& path, const std::string&) {
        if (path == "data/broken.a3d")
            throw std::runtime_error("broken video");
    });
    DefaultLogTail log;
    // A single thread has to deal with both keys, so it must survive the exception to be of use
    // for the other one.
    manager.set_thread_count(1);
    manager.start("", "", 0);
    const auto play = manager.get_group("play");
    play->add("kite::image", "data/broken.a3d", "");
    play->add("kite::image", "data/good.png", "");
    manager.request_group("play", 3);
    ASSERT_TRUE(wait_for([&] { return manager.is_loaded(image_key("data/good.png")); }));
    // A separate wait, because good.png may be cached before the failing load has been logged.
    ASSERT_TRUE(wait_for([&] { return log.text().find("broken video") != std::string::npos; }));
    EXPECT_FALSE(manager.is_loaded(image_key("data/broken.a3d")));
    EXPECT_FALSE(manager.is_loading(image_key("data/broken.a3d")));
    EXPECT_NE(std::string::npos, log.text().find(image_key("data/broken.a3d")));
}

TEST_F(ThreadsTest, StopReturnsAtOnceWhileThreadsSleep)
{
    manager.set_thread_count(4);
    manager.start("", "", 0);
    // Gives the threads time to run out of work and go to sleep, so that stop has to wake them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto begin = std::chrono::steady_clock::now();
    manager.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    // A second stop (the destructor's) finds nothing to do.
    manager.stop();
}

TEST_F(ThreadsTest, MemoryIsCleanedFromTheLowestLevelUp)
{
    struct Case {
        const char* name;
        int held;     // level 0, held by the test
        int no_group; // cached, in no requested group
        int level3;   // in a group requested at level 3
        int level0;   // only in "#not_load#"
        int level3_dropped;
        int level0_dropped;
    };
    // Each case caches 13 resources of 50 MB, 100 MB of them held.
    const Case cases[] = {
        {"level 0 until below 200 MB", 2, 0, 0, 11, 0, 10},
        {"level 0 until the list ends", 2, 1, 4, 6, 0, 6},
        {"level 3 only above 600 MB", 2, 1, 10, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps the cache of one from counting in the next; the loader
        // is shared.
        GroupResourceManager grm;
        grm.register_loader("kite::image", loader);
        std::vector<boost::shared_ptr<oxlin::resources::Resource>> held;
        auto path = [](const char* kind, int i) { return std::string("data/") + kind + std::to_string(i) + ".png"; };
        auto add = [&](const char* kind, int count) {
            for (int i = 0; i < count; ++i)
                loader->add_file(path(kind, i), mb50);
        };
        add("h", c.held);
        add("n", c.no_group);
        add("p", c.level3);
        add("z", c.level0);
        for (int i = 0; i < c.held; ++i)
            held.push_back(grm.load("kite::image", path("h", i)));
        // load_desc caches the resource without entering it in a group, so the cleaning, which
        // goes by requested groups, does not reach it.
        for (int i = 0; i < c.no_group; ++i)
            grm.load_desc(GroupResourceDesc("kite::image", path("n", i), ""));
        grm.push_group("play");
        for (int i = 0; i < c.level3; ++i)
            grm.load("kite::image", path("p", i));
        grm.pop_group();
        for (int i = 0; i < c.level0; ++i)
            grm.load("kite::image", path("z", i));
        // The "p" resources are in "#not_load#" as well, because plain loads are recorded there
        // too. Their place in "play" at level 3 must protect them from the level 0 cleaning.
        grm.request_group("#not_load#", 0);
        grm.request_group("play", 3);
        ASSERT_EQ(13u * mb50, grm.memory_usage().total);
        ASSERT_EQ(2u * mb50, grm.memory_usage().in_use);

        Access::ruler_pass(grm);

        auto cached = [&](const char* kind, int count) {
            int n = 0;
            for (int i = 0; i < count; ++i)
                n += grm.is_loaded(image_key(path(kind, i))) ? 1 : 0;
            return n;
        };
        // The held resources are in the level 0 group too, but the test's references keep them
        // from being dropped.
        EXPECT_EQ(c.held, cached("h", c.held));
        EXPECT_EQ(c.no_group, cached("n", c.no_group));
        EXPECT_EQ(c.level3 - c.level3_dropped, cached("p", c.level3));
        EXPECT_EQ(c.level0 - c.level0_dropped, cached("z", c.level0));
        // The lowest keys go first.
        if (c.level0_dropped > 0) {
            EXPECT_FALSE(grm.is_loaded(image_key(path("z", 0))));
        }
        if (c.level3_dropped > 0) {
            EXPECT_FALSE(grm.is_loaded(image_key(path("p", 0))));
        }
        // Nothing changed in the cache: a second pass drops nothing more.
        const auto before = grm.memory_usage().total;
        Access::ruler_pass(grm);
        EXPECT_EQ(before, grm.memory_usage().total);
    }
}

} // namespace
} // namespace ox_test
