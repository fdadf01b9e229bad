/*
 * Tests the frame rate meter on a clock that moves only when a test moves it, and the loader that
 * finds a folder path function in a named library. Each meter test sets fake_now before it creates
 * its Meter, because the stopwatches note their start on creation; run_frame() then plays one
 * frame of a chosen length. The loader test registers made-up libraries with the platform layer
 * and counts their loads.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "appframework/app/folder_path_proc.h"
#include "appframework/app/frame_rate_meter.h"
#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"

namespace {

// A stopwatch over a clock the test moves by hand: 1000 ticks per second.
std::uint64_t fake_now = 0;

struct FakeWatch {
    std::uint64_t start_ticks = fake_now;
    std::uint64_t elapsed_ticks() const { return fake_now - start_ticks; }
    std::uint64_t elapsed_ms() const { return elapsed_ticks() * 1000 / frequency(); }
    // If initial is larger than fake_now the subtraction wraps round, and elapsed_ticks() wraps
    // back: at time 0, restart(5) still gives 5.
    void restart(std::uint64_t initial) { start_ticks = fake_now - initial; }
    void start() { restart(0); }
    static std::uint64_t frequency() { return 1000; }
};

using Meter = BasicFrameRateMeter<FakeWatch>;

void run_frame(Meter& meter, std::uint64_t ms)
{
    fake_now += ms;
    meter.frame();
    // Started again after frame(), so the next call measures only its own time.
    meter.frame_stopwatch().start();
}

TEST(FrameRateMeter, RateComputedOnceMoreThanHalfASecondHasPassed)
{
    fake_now = 1000;
    Meter meter;
    for (int i = 1; i <= 25; ++i)
        run_frame(meter, 20);
    EXPECT_EQ(meter.fps(), 0.0f); // exactly 500 ms: not yet
    EXPECT_EQ(meter.frame_count(), 25u);
    // Now 520 ms have passed: 26 frames / 0.52 s = 50, and the count starts over.
    run_frame(meter, 20);
    EXPECT_FLOAT_EQ(meter.fps(), 50.0f);
    EXPECT_EQ(meter.frame_count(), 0u);
    for (int i = 27; i <= 30; ++i)
        run_frame(meter, 20);
    EXPECT_FLOAT_EQ(meter.fps(), 50.0f);
    EXPECT_EQ(meter.frame_count(), 4u);
}

TEST(FrameRateMeter, SlowFrameIsKeptUntilTheTwoSecondWindowEnds)
{
    fake_now = 0;
    Meter meter;
    run_frame(meter, 10);
    run_frame(meter, 250);
    run_frame(meter, 10);
    EXPECT_EQ(meter.longest_frame_ticks(), 250u);
    EXPECT_EQ(meter.shortest_frame_ticks(), 10u);
    EXPECT_FLOAT_EQ(meter.worst_frame_seconds(), 0.25f);
    // Stops at exactly 2000 ms, which does not yet end the window.
    while (fake_now + 10 <= 2000)
        run_frame(meter, 10);
    EXPECT_EQ(meter.longest_frame_ticks(), 250u);
    run_frame(meter, 30); // the first update that finds the window older than two seconds
    // The frame that ends the window opens the next one, so it is both the longest and the
    // shortest.
    EXPECT_EQ(meter.longest_frame_ticks(), 30u);
    EXPECT_EQ(meter.shortest_frame_ticks(), 30u);
}

int fake_folder_path(HWND, int, HANDLE, DWORD, char*) { return 0; }
int other_entry() { return 0; }

TEST(LoadFolderPathProc, ResultAndModuleAreSetOrNullTogether)
{
    platform::register_library("h6shell.dll", {{"SHGetFolderPathA", reinterpret_cast<void*>(&fake_folder_path)}});
    platform::register_library("h6other.dll", {{"Other", reinterpret_cast<void*>(&other_entry)}});

    // Not null beforehand, so the check proves that a failed call clears it.
    HMODULE module = reinterpret_cast<HMODULE>(1);
    EXPECT_EQ(Kite::LoadFolderPathProc("h6missing.dll", &module), nullptr);
    EXPECT_EQ(module, nullptr);

    module = reinterpret_cast<HMODULE>(1);
    EXPECT_EQ(Kite::LoadFolderPathProc("h6other.dll", &module), nullptr);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(platform::testing::library_load_count("h6other.dll"), 0); // unloaded again

    FARPROC proc = Kite::LoadFolderPathProc("H6SHELL.DLL", &module);
    EXPECT_EQ(reinterpret_cast<void*>(proc), reinterpret_cast<void*>(&fake_folder_path));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(platform::testing::library_load_count("h6shell.dll"), 1);
    // On success the caller owns the loaded module and has to free it.
    FreeLibrary(module);
    EXPECT_EQ(platform::testing::library_load_count("h6shell.dll"), 0);
}

} // namespace
