/*
 * Covers three small helpers: the code and name of the direction between two points, a float that
 * moves to a target over time, and a stopwatch on a replaceable clock. The tests pass in their own
 * points, steps and clock, so no result depends on real time.
 */
#include <gtest/gtest.h>

#include "game/vira/direction.h"
#include "game/vira/linear_tween.h"
#include "oxlin/core/stopwatch.h"
#include "platform/core/clock.h"

namespace {

using oxlin::brackenfold::direction_name;
using oxlin::brackenfold::direction_to;
using oxlin::brackenfold::LinearTween;
using Pt = oxlin::math::Point2<int>;

TEST(Direction, CodesFromAPoint)
{
    // y grows downwards. The sign of each difference decides, not its size: (-50, 12) is left and
    // below, so 6. The same point gives 8, which has no name.
    const struct {
        Pt to;
        int code;
    } cases[] = {{{10, 10}, 8}, {{9, 10}, 0}, {{11, 10}, 1}, {{10, 9}, 2},  {{10, 11}, 3},
                 {{9, 9}, 4},   {{11, 9}, 5}, {{9, 11}, 6},  {{11, 11}, 7}, {{-50, 12}, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(direction_to(Pt(10, 10), c.to), c.code) << c.to.x << "," << c.to.y;
}

TEST(Direction, NamesOfTheEightCodes)
{
    const char* const names[] = {"left", "right", "up", "down", "left_up", "right_up", "left_down", "right_down"};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(direction_name(code), names[code]);
    EXPECT_EQ(direction_name(8), "");
    EXPECT_EQ(direction_name(-1), "");
}

TEST(LinearTween, MovesToItsTargetAndStops)
{
    LinearTween tween;
    tween.reset(2.0f);
    // A duration of 0 starts nothing, and the value stays at 2.
    tween.start(10.0f, 0.0f);
    EXPECT_FALSE(tween.active());
    EXPECT_FALSE(tween.update(1.0f));
    EXPECT_EQ(tween.value(), 2.0f);

    tween.start(10.0f, 2.0f);
    EXPECT_TRUE(tween.update(0.5f));
    EXPECT_FLOAT_EQ(tween.value(), 4.0f);
    // An overshooting step lands on the target and answers true once.
    EXPECT_TRUE(tween.update(5.0f));
    EXPECT_EQ(tween.value(), 10.0f);
    EXPECT_FALSE(tween.update(0.1f));

    tween.start(0.0f, 1.0f);
    tween.finish();
    EXPECT_EQ(tween.value(), 0.0f);
    EXPECT_FALSE(tween.active());
}

TEST(LinearTween, SetDuringAMovementGoesOnFromItsOwnStart)
{
    LinearTween tween;
    tween.reset(0.0f);
    tween.start(100.0f, 4.0f);
    tween.update(1.0f);
    tween.set(-7.0f);
    EXPECT_EQ(tween.value(), -7.0f);
    tween.update(1.0f);
    // Two of 4 s from the start at 0 give 50; the -7 set in between has no part in it.
    EXPECT_FLOAT_EQ(tween.value(), 50.0f);
}

TEST(Stopwatch, CountsTheManualClock)
{
    platform::ManualClock clock(5'000'000'000ull);
    platform::set_clock(&clock);
    oxlin::Stopwatch watch;
    clock.advance(250);
    EXPECT_EQ(watch.elapsed_ms(), 250u);
    // More initial ticks than the counter holds start the watch at 0 instead of wrapping round.
    watch.restart(~0ull / 2);
    // The 5,000,000,000 ticks on the clock count as 5000 ms, plus the 250 advanced.
    EXPECT_EQ(watch.elapsed_ms(), 5250u);
    watch.restart(oxlin::Stopwatch::frequency()); // one second ahead
    clock.advance(500);
    EXPECT_EQ(watch.elapsed_ms(), 1500u);
    // The clock is a local, so it is unhooked before it is destroyed.
    platform::set_clock(nullptr);
}

} // namespace
