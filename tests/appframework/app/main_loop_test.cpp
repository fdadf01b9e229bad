/*
 * Drives the application's main loop under a manual clock and checks when it updates, draws,
 * sleeps and deletes widgets. Most tests start an application with fixed or variable steps, let it
 * settle, clear the logs kept by the fixture and then step it by hand for a stretch of clock time.
 * Others write the loop's timing fields directly to reach one particular state, or run Start until
 * a widget posts WM_CLOSE. The drawing interface behind d3d comes into being through the fixture's
 * factory, so it is touched after the application has been initialised.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/shell/process_testing.h"
#include "tests/appframework/app/loop_fixture.h"

using namespace loop_test;
using Kite::KiteAppBase;

namespace {

// The runs of updates between presentations, in order.
std::vector<int> update_runs(const std::string& events)
{
    // "UUDDU" gives {2, 1}: a second D in a row finds run at 0 and adds nothing, and a last run
    // with no presentation after it still counts.
    std::vector<int> runs;
    int run = 0;
    for (char c : events) {
        if (c == 'U') {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back(run);
    return runs;
}

class MainLoopTest : public LoopTest {
protected:
    // The step settings go in after configure and before Init. The ASSERT leaves this helper
    // alone, not the test that called it.
    void start_fixed(LoopApp& app, int frame_time, double multiplier = 1.0)
    {
        configure(app);
        app.mVariableStep = false;
        app.mFrameTime = frame_time;
        app.mUpdateMultiplier = multiplier;
        app.Init();
        ASSERT_NE(app.mMainWindow, nullptr);
    }
};

TEST_F(MainLoopTest, FixedStepsOfThirtyTwoMillisecondsDrawAfterEachUpdateAndSleepTheRest)
{
    LoopApp app;
    start_fixed(app, 32);
    run_for(app, 64); // settle: the first accumulation and draw
    const std::uint32_t from = timeGetTime();
    // Sleep count and clock are taken as a baseline after settling, so the figures below cover
    // just the 320 ms: 320 / 32 = 10 updates, each with one sleep.
    const int sleeps = app.mSleepCount;
    app.events.clear();
    app.update_times.clear();
    run_for(app, 320);
    ASSERT_EQ(app.update_times.size(), 10u);
    for (std::size_t i = 1; i < app.update_times.size(); ++i)
        EXPECT_EQ(app.update_times[i] - app.update_times[i - 1], 32u);
    EXPECT_EQ(update_runs(app.events), std::vector<int>(10, 1)); // a presentation after each update
    EXPECT_EQ(app.mSleepCount - sleeps, 10);
    EXPECT_EQ(timeGetTime() - from, 320u); // nothing but the sleeps moved the clock
}

TEST_F(MainLoopTest, AFractionalSpanKeepsUpdatingWhenLessThanAMillisecondIsLeft)
{
    // At 1.5 times the speed a span is 6.67 ms, so a reset of the timing can leave the wait under 1 ms; the
    // loop must sleep then, or it spins on a clock that only sleeping moves.
    LoopApp app;
    start_fixed(app, 10, 1.5);
    run_for(app, 100); // settle
    // Sets up the narrow case by hand: a span is 10 / 1.5 = 6.67 ms and 6.2 are already gathered,
    // so 0.47 ms remain.
    app.mUpdateState = KiteAppBase::UPDATESTATE_DONE;
    app.mDrawPending = false;
    app.mTimeAccumulator = 6.2;
    app.mLastAccumulationTime = timeGetTime();
    const int before = app.mUpdateCount;
    // The step limit turns a loop that spins without sleeping into a failed count instead of a
    // hang.
    for (int i = 0; i < 10000 && app.mUpdateCount - before < 30; ++i)
        app.UpdateAppStep(nullptr);
    EXPECT_EQ(app.mUpdateCount - before, 30);
}

// The 5000 ms stall may count for 1000 at most. At 10 ms a span that makes 100 updates; at double
// speed a span is 5 ms, which makes 200.
TEST_F(MainLoopTest, AStallIsCappedAtOneSecondAndWorkedOffInRunsBetweenDraws)
{
    struct Case {
        double multiplier;
        int updates;
        int run;
    };
    for (const Case& c : {Case{1.0, 100, 9}, Case{2.0, 200, 19}}) {
        LoopApp app;
        start_fixed(app, 10, c.multiplier);
        run_for(app, 50);
        clock.advance(5000);
        app.events.clear();
        const int before = app.mUpdateCount;
        // Step until the backlog is gone: the first sleep moves the clock again.
        const std::uint32_t stalled = timeGetTime();
        // Sampled after each step, so the peak shows the accumulator before updates have eaten
        // into it.
        double most = 0;
        // Updates and draws leave the manual clock alone here, so the whole backlog is worked off
        // at one clock reading.
        for (int i = 0; i < 10000 && timeGetTime() == stalled; ++i) {
            app.UpdateAppStep(nullptr);
            most = std::max(most, app.mTimeAccumulator);
        }
        EXPECT_EQ(most, 1000.0); // capped
        EXPECT_EQ(app.mUpdateCount - before, c.updates) << c.multiplier;
        const std::vector<int> runs = update_runs(app.events);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(*std::max_element(runs.begin(), runs.end()), c.run);
        // The last run is left out because it holds the remainder: 100 updates are eleven runs of
        // 9 and one more, 200 are ten runs of 19 and ten more.
        for (std::size_t i = 0; i + 1 < runs.size(); ++i)
            EXPECT_EQ(runs[i], c.run) << c.multiplier << " run " << i;
    }
}

TEST_F(MainLoopTest, MultiplierZeroOnlyPumpsMessages)
{
    LoopApp app;
    start_fixed(app, 10, 0.0);
    // The limit of 50 steps ends this call even if the clock stands still.
    run_for(app, 10, 50);
    app.events.clear();
    // Posted, not sent, so the key counts as down only once a step has taken the message from the
    // queue.
    PostMessageW(app.mMainWindow, WM_KEYDOWN, 'Q', 0);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(app.UpdateAppStep(nullptr));
    EXPECT_TRUE(app.mWidgetManager->IsKeyDown('Q'));
    EXPECT_EQ(app.events, "");
    EXPECT_EQ(app.mUpdateCount, 0);
}

TEST_F(MainLoopTest, WithoutSleepingADueSleepReportsNoUpdate)
{
    LoopApp app;
    start_fixed(app, 10);
    app.mAllowSleep = false;
    run_for(app, 0, 4); // the first draw
    app.mUpdateState = KiteAppBase::UPDATESTATE_PROCESS_1;
    app.mDrawPending = false;
    // With 3 of 10 ms gathered, 7 are still missing, so a sleep is due that mAllowSleep forbids.
    app.mTimeAccumulator = 3.0;
    EXPECT_FALSE(app.Process(false));
    app.mUpdateState = KiteAppBase::UPDATESTATE_PROCESS_1;
    app.mDrawPending = false;
    // Starts as true so that the false below must have been written by the step.
    bool updated = true;
    EXPECT_TRUE(app.UpdateAppStep(&updated));
    EXPECT_FALSE(updated);
}

TEST_F(MainLoopTest, NothingDirtyPresentsOneFrameASecond)
{
    Kite::testing::set_draw_screen_hook([](Kite::WidgetManager&) { return false; });
    LoopApp app;
    start_fixed(app, 32);
    run_for(app, 100);
    d3d->presents.clear();
    run_for(app, 5000);
    // A frame falls on a step of 32 ms, so the first one past a second comes at 32 x 32 = 1024 ms.
    // In 5000 ms that fits four or five times, depending on where the stretch begins.
    ASSERT_GE(d3d->presents.size(), 4u);
    ASSERT_LE(d3d->presents.size(), 5u);
    for (std::size_t i = 1; i < d3d->presents.size(); ++i) {
        EXPECT_GT(d3d->presents[i] - d3d->presents[i - 1], 999u);
        EXPECT_LE(d3d->presents[i] - d3d->presents[i - 1], 1032u);
    }
}

TEST_F(MainLoopTest, VariableStepsWaitForOneRefreshAndKeepTheFraction)
{
    LoopApp app;
    configure(app);
    app.Init();
    ASSERT_TRUE(app.mVariableStep);
    ASSERT_EQ(app.mRefreshRate, 60);
    // One refresh at 60 Hz is 16.67 ms. The first call sleeps 1 ms, which brings 16.5 to 17.5; the
    // second takes the whole 17 as its step and keeps 0.5.
    app.mTimeAccumulator = 16.5;
    app.mLastAccumulationTime = timeGetTime();
    EXPECT_TRUE(app.ProcessUnfixed(true)); // 16.5 < 16.67: one millisecond of sleep
    EXPECT_EQ(app.mUpdateCount, 0);
    EXPECT_TRUE(app.ProcessUnfixed(true));
    EXPECT_EQ(app.mUpdateCount, 1);
    EXPECT_EQ(app.mCurrentStep, 17);
    EXPECT_DOUBLE_EQ(app.mTimeAccumulator, 0.5);
    EXPECT_EQ(app.mUpdateState, KiteAppBase::UPDATESTATE_DONE);
}

// However fast the loop could draw (updates of 10 ms, a display that says 144 Hz), on the machine's clock it never
// presents more than 60 times a second: a frame shown sooner is never seen, only paid for.
TEST_F(MainLoopTest, OnTheMachinesClockPresentsAreHeldToSixtyASecond)
{
    // The destructor switches the pacing off again even when an ASSERT leaves the test early, so
    // later tests are not affected.
    struct Pacing {
        Pacing() { Kite::testing::pace_as_on_machine_clock(true); }
        ~Pacing() { Kite::testing::pace_as_on_machine_clock(false); }
    } pacing;
    struct Case {
        const char* what;
        bool variable;
        int frame_time, refresh;
    };
    const Case cases[] = {{"fixed steps of 10 ms", false, 10, 60}, {"variable steps at 144 Hz", true, 0, 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopApp app;
        if (c.variable) {
            configure(app);
            app.Init();
            ASSERT_TRUE(app.mVariableStep);
            // Set after Init, so that 144 holds whatever rate Init arrived at.
            app.mRefreshRate = c.refresh;
        } else {
            start_fixed(app, c.frame_time);
        }
        run_for(app, 100);
        d3d->presents.clear();
        run_for(app, 1000);
        EXPECT_GE(d3d->presents.size(), 55u);
        EXPECT_LE(d3d->presents.size(), 60u);
        // A sixtieth of a second is 16.67 ms, which whole milliseconds show as at least 16.
        for (std::size_t i = 1; i < d3d->presents.size(); ++i)
            ASSERT_GE(d3d->presents[i] - d3d->presents[i - 1], 16u) << i;
    }
}

// Notes its own deletion.
struct Doomed : Kite::Widget {
    // The flag is written from the destructor, so it has to outlive the widget.
    explicit Doomed(bool* gone) : gone_(gone) {}
    ~Doomed() override { *gone_ = true; }
    bool* gone_;
};

// A queued widget goes once the current depth has come back down to the depth it was queued at.
// Queued at 1 and 2, both survive a pass at depth 3, the inner one goes at 2 and the outer one at
// 1.
TEST_F(MainLoopTest, SafeDeleteWaitsForTheDepthItWasQueuedAt)
{
    LoopApp app;
    start_fixed(app, 10);
    GameWidget game(&app);
    bool gone_in_update = false;
    game.on_update = [&](int count) {
        if (count == 1)
            app.DeleteWidgetLater(new Doomed(&gone_in_update));
    };
    app.mWidgetManager->AddWidget(&game);
    while (app.mUpdateCount < 1)
        app.UpdateAppStep(nullptr);
    EXPECT_TRUE(gone_in_update); // deleted at the end of the update's own processing
    EXPECT_TRUE(app.mSafeDeleteList.empty());

    bool inner = false, outer = false;
    app.mUpdateAppDepth = 1;
    app.DeleteWidgetLater(new Doomed(&outer));
    app.mUpdateAppDepth = 2; // a modal loop inside an update
    app.DeleteWidgetLater(new Doomed(&inner));
    app.mUpdateAppDepth = 3;
    app.ProcessSafeDeleteList();
    EXPECT_FALSE(inner);
    EXPECT_FALSE(outer);
    app.mUpdateAppDepth = 2;
    app.ProcessSafeDeleteList();
    EXPECT_TRUE(inner);
    EXPECT_FALSE(outer);
    app.mUpdateAppDepth = 1;
    app.ProcessSafeDeleteList();
    EXPECT_TRUE(outer);
    app.mUpdateAppDepth = 0;
    // The widget lives on the stack, so it is taken out of the manager before it is destroyed.
    app.mWidgetManager->RemoveWidget(&game);
}

TEST_F(MainLoopTest, F10StepsOnceThenHoldsShiftF10RunsCtrlF10TogglesTheSpeed)
{
    LoopApp app;
    start_fixed(app, 10);
    app.mDebugKeysEnabled = true;
    run_for(app, 100);
    send(app, WM_KEYDOWN, VK_F10);
    // Steps until the key has been handled, so that the log cleared next starts right before the
    // single step.
    while (app.mStepMode != KiteAppBase::STEPMODE_ONE_STEP)
        app.UpdateAppStep(nullptr);
    app.events.clear();
    // At 10 ms a span, 500 ms would have room for 50 updates; holding shows as a single one with
    // its draw.
    run_for(app, 500);
    EXPECT_EQ(app.events, "UD");
    EXPECT_EQ(app.mStepMode, KiteAppBase::STEPMODE_HOLD);

    send(app, WM_KEYDOWN, VK_SHIFT);
    send(app, WM_KEYDOWN, VK_F10);
    send(app, WM_KEYUP, VK_SHIFT);
    run_for(app, 100);
    EXPECT_EQ(app.mStepMode, KiteAppBase::STEPMODE_RUN);
    // 100 ms hold about ten updates, and the U of the single step is still in the log.
    EXPECT_GE(std::count(app.events.begin(), app.events.end(), 'U'), 9);

    send(app, WM_KEYDOWN, VK_CONTROL);
    send(app, WM_KEYDOWN, VK_F10);
    run_for(app, 20);
    EXPECT_EQ(app.mUpdateMultiplier, 0.25);
    // Control has not been released, so this F10 toggles the speed back.
    send(app, WM_KEYDOWN, VK_F10);
    run_for(app, 20);
    EXPECT_EQ(app.mUpdateMultiplier, 1.0);
}

TEST_F(MainLoopTest, RunStatisticsGoToTheDebugger)
{
    for (int present_ms : {0, 2}) {
        std::vector<std::string> lines;
        platform::testing::set_debugger_output([&](const std::string& text) { lines.push_back(text); });
        {
            LoopApp app;
            start_fixed(app, 10);
            // Each presentation now moves the clock by this much, which gives the statistics a
            // time to measure.
            d3d->present_ms = present_ms;
            GameWidget game(&app);
            game.on_update = [&](int count) {
                if (count == 20)
                    PostMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
            };
            app.mWidgetManager->AddWidget(&game);
            app.Start();
            app.mWidgetManager->RemoveWidget(&game);
            // Unhooked while the application still exists, so nothing its destruction prints gets
            // into lines.
            platform::testing::set_debugger_output(nullptr);
            EXPECT_EQ(app.mUpdateCount, 20);
        }
        std::vector<std::string> stats;
        for (const std::string& line : lines)
            if (line.find(" = ") != std::string::npos)
                stats.push_back(line);
        ASSERT_GE(stats.size(), 6u);
        EXPECT_EQ(stats[0].rfind("Seconds       = ", 0), 0u);
        EXPECT_EQ(stats[1].rfind("Sleep Count   = ", 0), 0u);
        EXPECT_EQ(stats[2], "Update Count  = 20\r\n");
        EXPECT_EQ(stats[3].rfind("Draw Count    = ", 0), 0u);
        EXPECT_EQ(stats[4], "Draw Time     = 0\r\n");
        EXPECT_EQ(stats[5], present_ms == 0 ? "Screen Blt    = 0\r\n" : "Screen Blt    = 2\r\n");
        if (present_ms == 0) {
            EXPECT_EQ(stats.size(), 6u); // nothing measured: no average
        } else {
            ASSERT_EQ(stats.size(), 7u);
            // The label is 16 characters long, so substr(16) starts at the number. The average is
            // a whole-number division: 20 draws at 2 ms would read 10000.
            EXPECT_EQ(stats[6],
                      "Avg FPS       = " + std::to_string(std::stoi(stats[3].substr(16)) * 1000 / 2) + "\r\n");
        }
    }
}

TEST_F(MainLoopTest, TheCursorThreadHandsOnTheMappedPositionOnlyWhenItChanges)
{
    LoopApp app;
    start_fixed(app, 10);
    GameWidget game(&app);
    std::vector<POINT> seen;
    // SetCursorPos takes screen coordinates; adding the client area's origin makes the expected
    // positions relative to the window.
    POINT origin{0, 0};
    ClientToScreen(app.mMainWindow, &origin);
    game.on_update = [&](int count) {
        if (count == 2) {
            SetCursorPos(origin.x + 120, origin.y + 45);
            // This blocks the loop's own thread in the middle of an update, so the position has to
            // arrive from the cursor thread. The result goes unchecked because the sizes asserted
            // below show a timeout.
            d3d->wait_for_cursor_calls(1);
            // Unchanged for a while: nothing more is handed on.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Copied before the second move, so it must hold exactly one position even after the
            // 50 ms pause.
            seen = d3d->cursor_positions();
            SetCursorPos(origin.x + 300, origin.y + 200);
            d3d->wait_for_cursor_calls(2);
        }
        if (count == 3)
            PostMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
    };
    app.mWidgetManager->AddWidget(&game);
    app.Start();
    app.mWidgetManager->RemoveWidget(&game);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 120);
    EXPECT_EQ(seen[0].y, 45);
    const std::vector<POINT> all = d3d->cursor_positions();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].x, 300);
    EXPECT_EQ(all[1].y, 200);
    // Start has returned by now, and the cursor thread must have ended with it.
    EXPECT_FALSE(app.CursorThreadRunning());
}

} // namespace
