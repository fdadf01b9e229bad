// Playback under the main loop: updates draw from the seeded generator, fast-forward runs the recording ahead
// muted and drawing at most once a second, and the cursor thread follows the recording's mouse, not the live one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/appframework/app/loop_fixture.h"

using namespace loop_test;
using Kite::KiteAppBase;

namespace {

class DemoPlaybackTest : public LoopTest {
protected:
    // Goes between building an app and its Init. A recording app and the app that replays it both
    // pass through here, so they run with the same fixed step.
    void set_up(KiteAppBase& app)
    {
        configure(app);
        app.mProductName = "PlaybackTest";
        app.mRegKey = "Oxlinworks\\PlaybackTest";
        app.mVariableStep = false;
        app.mFrameTime = 10;
    }
    // Called before the playing app is built; its Init then comes up with IsPlayingDemo() true.
    void play_next()
    {
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold", "-play"});
    }
    // Drops the -play argument, so an app started by a later test in this process does not inherit
    // it.
    void TearDown() override
    {
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold"});
        LoopTest::TearDown();
    }
};

TEST_F(DemoPlaybackTest, UpdatesDrawTheSeededNumbers)
{
    KiteAppBase app;
    set_up(app);
    app.Init(); // recording: seed 1
    GameWidget game(&app);
    // Starts below zero, so the check for a positive nesting also fails if no update ran the
    // callback.
    int nesting = -1;
    game.on_update = [&](int) { nesting = Kite::SeededRandomNesting(); };
    app.mWidgetManager->AddWidget(&game);
    while (app.mUpdateCount < 5)
        app.UpdateAppStep(nullptr);
    // The widget lives on the stack and is destroyed before the app, so the manager must let go of
    // it first.
    app.mWidgetManager->RemoveWidget(&game);
    EXPECT_GT(nesting, 0);
    EXPECT_EQ(Kite::SeededRandomNesting(), 0);
    Kite::MersenneTwister expected;
    expected.Seed(1);
    ASSERT_GE(game.draws.size(), 10u);
    // Five updates leave at least ten entries. Only entries 0, 2, 4 and so on are compared, each
    // with the next number of a separate generator seeded with 1.
    for (std::size_t i = 0; i < game.draws.size(); i += 2)
        EXPECT_EQ(game.draws[i], static_cast<int>(expected.Next())) << i;
}

TEST_F(DemoPlaybackTest, FastForwardRunsMutedDrawsOnceASecondAndUnmutesAtTheEnd)
{
    std::vector<std::string> recorded;
    {
        KiteAppBase app;
        set_up(app);
        app.Init();
        GameWidget game(&app);
        app.mWidgetManager->AddWidget(&game);
        app.mWidgetManager->SetFocus(&game);
        while (app.mUpdateCount < 40)
            app.UpdateAppStep(nullptr);
        PostMessageW(app.mMainWindow, WM_KEYDOWN, 'Q', 0);
        // Records well past update 120, where the fast-forward below stops, so the replay still
        // has updates left for the normal step and the 'N' step.
        while (app.mUpdateCount < 160)
            app.UpdateAppStep(nullptr);
        recorded = game.inputs;
        app.mWidgetManager->RemoveWidget(&game);
    } // the recording is written here
    ASSERT_EQ(recorded.size(), 2u);
    // 'Q' is 81, and the line carries the count that had been reached when the key was posted.
    EXPECT_EQ(recorded[1], "40 key 81 0 0");

    play_next();
    KiteAppBase app;
    set_up(app);
    app.Init();
    ASSERT_TRUE(app.IsPlayingDemo());
    GameWidget game(&app);
    app.mWidgetManager->AddWidget(&game);
    app.mWidgetManager->SetFocus(&game);
    bool always_muted = true;
    std::size_t presents_in_fast_forward = 0;
    // Runs inside each update. One unmuted update turns always_muted false for good, and the count
    // of presents is last taken at update 119, so later frames stay out of the spacing check.
    game.on_update = [&](int count) {
        if (count < 120) {
            always_muted = always_muted && app.IsSoundMuted() && app.mAutoMuteCount == 1;
            presents_in_fast_forward = d3d->presents.size();
        }
        clock.advance(100); // heavy updates: the clock moves a second every ten
    };
    app.mFastForwardTarget = 120;
    // The bound turns a stalled replay into a failed assertion instead of a hang; the check for
    // exactly 120 also catches an overshoot.
    for (int i = 0; i < 10000 && app.mUpdateCount < 120; ++i)
        app.UpdateAppStep(nullptr);
    ASSERT_EQ(app.mUpdateCount, 120);
    EXPECT_TRUE(always_muted);
    // Two presents are needed for the loop below to have at least one gap to measure.
    ASSERT_GE(presents_in_fast_forward, 2u);
    for (std::size_t i = 1; i < presents_in_fast_forward; ++i)
        EXPECT_GE(d3d->presents[i] - d3d->presents[i - 1], 1000u) << i;
    EXPECT_EQ(game.inputs, recorded); // the key came at its update on the way

    // The next step is a normal one again, with the sound back.
    const int before = app.mUpdateCount;
    for (int i = 0; i < 100 && app.mUpdateCount == before; ++i)
        app.UpdateAppStep(nullptr);
    EXPECT_FALSE(app.mMutedForFastForward);
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(app.mAutoMuteCount, 0);

    // 'N': one update and its frame, not muted.
    const int at = app.mUpdateCount;
    const std::size_t presents = d3d->presents.size();
    ASSERT_TRUE(app.HandleDemoChar(L'N'));
    // Starts true, so the test also fails if the step never reaches an update.
    bool muted_in_step = true;
    game.on_update = [&](int) { muted_in_step = app.IsSoundMuted(); };
    for (int i = 0; i < 100 && app.mUpdateCount == at; ++i)
        app.UpdateAppStep(nullptr);
    EXPECT_EQ(app.mUpdateCount, at + 1);
    EXPECT_FALSE(muted_in_step);
    EXPECT_EQ(d3d->presents.size(), presents + 1);
    EXPECT_FALSE(app.mFastForwardStep);
    app.mWidgetManager->RemoveWidget(&game);
}

TEST_F(DemoPlaybackTest, TheCursorThreadFollowsTheRecordedMouse)
{
    {
        KiteAppBase app;
        set_up(app);
        app.Init();
        while (app.mUpdateCount < 3)
            app.UpdateAppStep(nullptr);
        PostMessageW(app.mMainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(120, 45));
        // The move goes in at update 3 and the close only after update 8, so the replay's look at
        // update 6 falls between them.
        while (app.mUpdateCount < 8)
            app.UpdateAppStep(nullptr);
        PostMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
        for (int i = 0; i < 1000 && !app.mShutdown; ++i)
            app.UpdateAppStep(nullptr);
        ASSERT_TRUE(app.mShutdown);
    }
    play_next();
    KiteAppBase app;
    set_up(app);
    app.Init();
    ASSERT_TRUE(app.IsPlayingDemo());
    // SetCursorPos takes screen coordinates, so the client origin is added. Client position 300,
    // 200 differs from the recorded 120, 45, which shows which mouse was followed.
    POINT origin{0, 0};
    ClientToScreen(app.mMainWindow, &origin);
    SetCursorPos(origin.x + 300, origin.y + 200); // the live mouse, which the replay ignores
    GameWidget game(&app);
    std::vector<POINT> seen;
    game.on_update = [&](int count) {
        if (count == 6) {
            // The cursor calls come from another thread, so the update waits for the first one,
            // then sleeps in real time to let any surplus call show up before copying the list.
            d3d->wait_for_cursor_calls(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(40)); // nothing more while it stays
            seen = d3d->cursor_positions();
        }
    };
    app.mWidgetManager->AddWidget(&game);
    app.Start(); // the recorded close ends it
    app.mWidgetManager->RemoveWidget(&game);
    // A repeat, or a call for the live mouse, would make a second entry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].x, 120);
    EXPECT_EQ(seen[0].y, 45);
    EXPECT_FALSE(app.CursorThreadRunning());
}

} // namespace
