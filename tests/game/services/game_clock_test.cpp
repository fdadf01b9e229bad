// The game's time runs with the application's updates, at the frame time each, and stands still while a demo
// is suspended, so that a recording and its replay, which run other updates there, time the game alike.
#include <gtest/gtest.h>

#include "game/services/game_clock.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using game_app_test::GameApp;
using game_app_test::GameAppTest;
using oxlin::brackenfold::GameStopwatch;

TEST_F(GameAppTest, GameTimeCountsUpdatesNotTheClockAndStandsStillWhileTheDemoIsSuspended)
{
    GameApp app;
    start(app);
    const std::uint64_t frame = static_cast<std::uint64_t>(app.frame_time_ms());
    ASSERT_GT(frame, 0u);
    GameStopwatch watch;
    // The machine's clock alone moves nothing.
    clock.advance(5000);
    EXPECT_EQ(watch.elapsed_ms(), 0u);
    app.mUpdateCount += 10;
    EXPECT_EQ(watch.elapsed_ms(), 10 * frame);

    // A suspended stretch of another length in each run: none of it counts, nor does the count the end sets.
    app.SetDemoSuspended(true);
    app.mUpdateCount += 50;
    EXPECT_EQ(watch.elapsed_ms(), 10 * frame);
    app.SetDemoSuspended(false);
    EXPECT_EQ(watch.elapsed_ms(), 10 * frame);
    app.mUpdateCount += 3;
    EXPECT_EQ(watch.elapsed_ms(), 13 * frame);
}

} // namespace
