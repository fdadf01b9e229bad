// The cursor thread: every 10 ms it hands the mouse position (or, while a demo plays, the demo's) to the drawing
// interface, which draws the software cursor there at its next presentation, so the cursor follows the mouse
// even while the main thread is busy with a long update.
//
// The thread sees the application only through a copy that the main thread refreshes after each step
// (publish_cursor_source), and the drawing interface's cursor under that interface's own lock. It waits on its
// stop signal with a real-time bound rather than sleeping through the application's clock, so a test's manual
// clock never moves under it.
#include <algorithm>
#include <chrono>

#include "appframework/app/kite_app_base.h"
#include "appframework/base/crit_sect_lock.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

namespace {

// WidgetManager::RemapMouse over a copy of its two rectangles (the manager itself belongs to the main thread).
POINT map_into_game(POINT p, const Rect& d, const Rect& s)
{
    if (s.width <= 0 || s.height <= 0 || d.width <= 0 || d.height <= 0)
        return p;
    const long long mx = static_cast<long long>(p.x - s.x) * d.width / s.width + d.x;
    const long long my = static_cast<long long>(p.y - s.y) * d.height / s.height + d.y;
    return POINT{static_cast<LONG>(std::clamp<long long>(mx, d.x, static_cast<long long>(d.x) + d.width - 1)),
                 static_cast<LONG>(std::clamp<long long>(my, d.y, static_cast<long long>(d.y) + d.height - 1))};
}

} // namespace

void KiteAppBase::publish_cursor_source()
{
    std::lock_guard<std::mutex> lock(cursor_mutex_);
    cursor_source_.demo = IsPlayingDemo();
    cursor_source_.demo_x = mLastDemoMouseX;
    cursor_source_.demo_y = mLastDemoMouseY;
    cursor_source_.drawn = mDrawCount > 0;
    cursor_source_.window = mMainWindow;
    cursor_source_.dest = mWidgetManager->mMouseDestRect;
    cursor_source_.source = mWidgetManager->mMouseSourceRect;
}

void KiteAppBase::CursorThreadLoop()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    POINT last{0, 0};
    std::unique_lock<std::mutex> lock(cursor_mutex_);
    while (!cursor_stop_) {
        const CursorSource source = cursor_source_;
        lock.unlock();
        POINT position{source.demo_x, source.demo_y};
        bool known = source.demo;
        if (!source.demo && source.window != nullptr) {
            POINT screen{};
            if (GetCursorPos(&screen) && ScreenToClient(source.window, &screen)) {
                position = map_into_game(screen, source.dest, source.source);
                known = true;
            }
        }
        if (known && mD3DInterface != nullptr) {
            CritSectLock d3d_lock(mD3DInterface->mCritSect);
            POINT held = last;
            if (source.drawn) {
                int x = 0;
                int y = 0;
                mD3DInterface->GetCursorPos(&x, &y);
                held = POINT{x, y};
            }
            if (position.x != held.x || position.y != held.y) {
                mD3DInterface->SetCursorPos(position.x, position.y);
                last = position;
            }
        }
        lock.lock();
        cursor_wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return cursor_stop_; });
    }
    lock.unlock();
    cursor_thread_running_.store(false);
}

void KiteAppBase::stop_cursor_thread()
{
    {
        std::lock_guard<std::mutex> lock(cursor_mutex_);
        cursor_stop_ = true;
    }
    cursor_wake_.notify_all();
    if (cursor_thread_.joinable())
        cursor_thread_.join();
}

} // namespace Kite
