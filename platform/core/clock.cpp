/*
 * Serves the Windows time functions from one replaceable clock. The tick counts, the performance
 * counter and Sleep all go through clock(), so installing another clock moves them together and
 * they stay consistent with each other.
 */
#include "platform/core/clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

#include "platform/win32/time.h"

namespace platform {

namespace {
RealClock g_real_clock;
// Atomic, so that a thread may read the clock while another installs one.
std::atomic<Clock*> g_clock{&g_real_clock};
} // namespace

std::uint64_t RealClock::now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

void RealClock::sleep(std::uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // When a signal interrupts the sleep, nanosleep leaves the remaining time in ts, so the loop
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void set_clock(Clock* c) { g_clock.store(c ? c : &g_real_clock); }

Clock& clock() { return *g_clock.load(); }

} // namespace platform

namespace {

std::uint64_t now_ms() { return platform::clock().now_ns() / 1000000u; }

} // namespace

// The cast keeps the low 32 bits: the count wraps to 0 after about 49.7 days.
DWORD timeGetTime() { return static_cast<DWORD>(now_ms()); }
DWORD GetTickCount() { return static_cast<DWORD>(now_ms()); }
ULONGLONG GetTickCount64() { return now_ms(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One count is 100 ns, which must match the 10000000 per second reported below.
    count->QuadPart = static_cast<LONGLONG>(platform::clock().now_ns() / 100u);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 10000000;
    return TRUE;
}

MMRESULT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

void Sleep(DWORD ms)
{
    if (ms == INFINITE) {
        // An infinite sleep does not return; it is made of finite ones.
        for (;;)
            platform::clock().sleep(1000000u);
    }
    platform::clock().sleep(ms);
}
