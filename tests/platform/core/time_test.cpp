/*
 * Checks that the Win32 time functions all follow the installed clock. With a manual clock the
 * expected values are exact and Sleep returns at once; the last test uses the real clock and can
 * only check lower bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/win32.h"

namespace {

// Installs a manual clock for the test and restores the real one afterwards.
class ManualTime : public ::testing::Test {
protected:
    void SetUp() override { platform::set_clock(&clock_); }
    // The clock is uninstalled before the fixture destroys clock_, so no pointer to a dead object
    // stays behind.
    void TearDown() override { platform::set_clock(nullptr); }
    platform::ManualClock clock_{5'000'000'000ull}; // starts at 5 s
};

TEST_F(ManualTime, SleepAdvancesEveryClockInstantly)
{
    const DWORD tick = GetTickCount();
    const DWORD time = timeGetTime();
    LARGE_INTEGER before{}, after{}, frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // One count is 100 ns, so the starting 5 s read as 50,000,000.
    EXPECT_EQ(frequency.QuadPart, 10'000'000);
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    EXPECT_EQ(tick, 5000u);
    EXPECT_EQ(before.QuadPart, 50'000'000);

    Sleep(250);
    clock_.advance(5);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(GetTickCount() - tick, 255u);
    EXPECT_EQ(timeGetTime() - time, 255u);
    EXPECT_EQ(GetTickCount64(), 5255u);
    EXPECT_EQ(after.QuadPart - before.QuadPart, 2'550'000);

    // Sub-millisecond steps show only in the performance counter.
    clock_.advance_ns(300);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // 300 ns add three counts to 52,550,000.
    EXPECT_EQ(after.QuadPart, 52'550'003);
    EXPECT_EQ(GetTickCount64(), 5255u);
}

TEST_F(ManualTime, TickCountWrapsAfterFortyNineDays)
{
    // This is ten milliseconds before the 32-bit count wraps, so advancing by 20 leaves 10.
    clock_.set_ns((0xFFFFFFFFull - 9) * 1'000'000ull);
    const DWORD before = GetTickCount();
    clock_.advance(20);
    const DWORD after = GetTickCount();
    EXPECT_EQ(after, 10u);
    EXPECT_EQ(after - before, 20u); // unsigned differences stay right across the wrap
    EXPECT_EQ(GetTickCount64(), 0x100000000ull + 10);
}

TEST(RealTime, SleepWaitsAndClocksMoveForward)
{
    platform::set_clock(nullptr);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    LARGE_INTEGER a{}, b{};
    QueryPerformanceCounter(&a);
    const ULONGLONG start = GetTickCount64();
    Sleep(30);
    QueryPerformanceCounter(&b);
    EXPECT_GE(GetTickCount64() - start, 29u);
    // 300,000 counts of 100 ns are the 30 ms slept.
    EXPECT_GE(b.QuadPart - a.QuadPart, 300'000);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

} // namespace
