#pragma once
// A stopwatch over the performance counter, in milliseconds: the framework's way of timing a stretch of work
// (loading, a frame) without the profiler's named scopes.
#include <cstdint>

namespace Kite {

class PerformanceTimer {
public:
    void Start();
    // Keeps the time from the start when running.
    void Stop();
    // The time so far (updated while running, without stopping).
    double ElapsedMs();
    bool IsRunning() const { return m_running; }

private:
    std::int64_t m_start = 0;
    double m_duration = 0;
    bool m_running = false;
};

} // namespace Kite
