/*
 * Measures a stretch of time as the difference of two performance counter readings, converted to
 * milliseconds.
 */
#include "oxlin/core/performance_timer.h"

#include "platform/win32.h"

namespace Kite {

namespace {

std::int64_t performance_count()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

double elapsed_ms(std::int64_t start)
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;
    return static_cast<double>(performance_count() - start) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

} // namespace

void PerformanceTimer::Start()
{
    m_running = true;
    m_start = performance_count();
}

void PerformanceTimer::Stop()
{
    // A second Stop keeps the duration of the first.
    if (!m_running)
        return;
    m_duration = elapsed_ms(m_start);
    m_running = false;
}

double PerformanceTimer::ElapsedMs()
{
    // m_start stays, so repeated calls each give the whole time since Start.
    if (m_running)
        m_duration = elapsed_ms(m_start);
    return m_duration;
}

} // namespace Kite
