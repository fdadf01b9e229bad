#pragma once
// The clock behind timeGetTime, GetTickCount, the performance counter and Sleep. Tests replace it with a
// ManualClock so that time-dependent code runs instantly and repeatably.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in nanoseconds; the origin is arbitrary but fixed for the clock's life.
    virtual std::uint64_t now_ns() = 0;
    // Blocks the calling thread for about ms milliseconds (0 only yields).
    virtual void sleep(std::uint32_t ms) = 0;
};

// The steady clock of the machine (CLOCK_MONOTONIC).
class RealClock final : public Clock {
public:
    std::uint64_t now_ns() override;
    void sleep(std::uint32_t ms) override;
};

// A clock that moves only when told to. Its sleep advances it by the time asked instead of blocking, so a
// loop that sleeps out its frames runs at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t start_ns = 0) : now_(start_ns) {}
    std::uint64_t now_ns() override { return now_.load(); }
    void sleep(std::uint32_t ms) override { advance(ms); }
    void advance(std::uint64_t ms) { now_.fetch_add(ms * 1000000u); }
    void advance_ns(std::uint64_t ns) { now_.fetch_add(ns); }
    void set_ns(std::uint64_t ns) { now_.store(ns); }

private:
    std::atomic<std::uint64_t> now_;
};

// Installs the clock that every clock function reads; null restores the real one. The caller keeps the clock
// alive while it is installed.
void set_clock(Clock* clock);
Clock& clock();

} // namespace platform
