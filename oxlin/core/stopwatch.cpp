#include "oxlin/core/stopwatch.h"

#include "platform/win32.h"

namespace oxlin {

namespace {

// Whether the performance counter is there, and its ticks per second; read once per process.
struct Source {
    bool counter = false;
    std::uint64_t frequency = 1000;
};

const Source& source()
{
    static const Source cached = [] {
        Source s;
        LARGE_INTEGER f;
        if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) {
            s.counter = true;
            s.frequency = static_cast<std::uint64_t>(f.QuadPart);
        }
        return s;
    }();
    return cached;
}

} // namespace

std::uint64_t Stopwatch::frequency() { return source().frequency; }

std::uint64_t Stopwatch::now()
{
    LARGE_INTEGER count;
    if (source().counter && QueryPerformanceCounter(&count))
        return static_cast<std::uint64_t>(count.QuadPart);
    return GetTickCount();
}

Stopwatch::Stopwatch() : start_(now()) {}

void Stopwatch::restart(std::uint64_t initial)
{
    // More initial ticks than the counter has counted would wrap the start round: the start is then 0.
    start_ = now() > initial ? now() - initial : 0;
    frozen_ = initial;
}

void Stopwatch::pause()
{
    if (paused_)
        return;
    frozen_ = now() - start_;
    paused_ = true;
}

void Stopwatch::resume()
{
    if (!paused_)
        return;
    start_ = now() - frozen_;
    paused_ = false;
}

std::uint64_t Stopwatch::elapsed_ticks() const { return paused_ ? frozen_ : now() - start_; }

std::uint64_t Stopwatch::elapsed_ms() const { return elapsed_ticks() * 1000 / frequency(); }

} // namespace oxlin
