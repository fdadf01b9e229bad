#pragma once
// The maker's stopwatch: ticks of the performance counter (or GetTickCount milliseconds, with a frequency of
// 1000, where the counter is missing), with a frozen count while paused. Both sources read the platform's
// replaceable clock, so code timed with it runs exactly under a test's manual clock.
#include <cstdint>

namespace oxlin {

class Stopwatch {
public:
    // Running from now.
    Stopwatch();

    // Ticks per second of the counter, read once per process; 1000 when the counter is missing.
    static std::uint64_t frequency();

    // start := now - initial (0 when initial exceeds now), frozen := initial; a paused watch stays paused at that
    // count.
    void restart(std::uint64_t initial);
    void start() { restart(0); }
    void pause();
    void resume();
    bool paused() const { return paused_; }

    // The frozen ticks while paused, now - start otherwise.
    std::uint64_t elapsed_ticks() const;
    // elapsed_ticks x 1000 / frequency.
    std::uint64_t elapsed_ms() const;

private:
    static std::uint64_t now();

    std::uint64_t start_ = 0;
    std::uint64_t frozen_ = 0;
    bool paused_ = false;
};

} // namespace oxlin
