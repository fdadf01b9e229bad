// The window state, its lock, and what every window function shares: sending to a window procedure and telling
// the backend about a window.
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/window/window_core.h"
#include "platform/window/window_core_testing.h"

namespace platform::windows {

namespace core {

State& state()
{
    // Never destroyed: windows may be touched by static destructors of other layers after main.
    static State* s = new State;
    return *s;
}

Window* find(HWND hwnd)
{
    auto& s = state();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

std::uint64_t now_ns() { return platform::clock().now_ns(); }
// The cast keeps the low 32 bits, so the value wraps to 0 after 2^32 ms, about 49.7 days; compare
// ticks by unsigned subtraction.
DWORD now_ms() { return static_cast<DWORD>(now_ns() / 1000000u); }

LockedWindow::LockedWindow(HWND hwnd, Miss miss) : lock_(state().mutex), window_(find(hwnd))
{
    if (!window_ && miss == fail)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
}

bool check_window(HWND hwnd) { return static_cast<bool>(LockedWindow(hwnd)); }

WindowView view_of(const Window& w)
{
    WindowView v;
    v.hwnd = w.hwnd;
    v.title = w.title;
    v.client = w.client;
    // Either bit group is enough here: WS_CAPTION covers two bits, so a window with WS_BORDER
    // alone counts as framed. The full-screen test below asks for both caption bits instead.
    v.framed = (w.style & (WS_CAPTION | WS_THICKFRAME)) != 0;
    v.maximizable = (w.style & WS_MAXIMIZEBOX) != 0;
    v.visible = w.visible;
    v.minimized = w.minimized;
    v.maximized = w.maximized;
    v.double_clicks = (w.class_style & CS_DBLCLKS) != 0;
    v.fullscreen = w.fullscreen;
    v.mode_width = w.mode_width;
    v.mode_height = w.mode_height;
    // On a 1920x1080 screen a client area of (0, 0, 1920, 1080) passes and one ending at 1040 does
    // not. A window already marked full screen skips the test and keeps its own flag.
    if (!w.fullscreen && (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION && (w.ex_style & WS_EX_TOPMOST) &&
        state().backend_) {
        // A topmost pop-up over the whole screen is how full screen looks on Windows.
        SIZE screen = state().backend_->screen_size();
        v.fullscreen =
            w.client.left <= 0 && w.client.top <= 0 && w.client.right >= screen.cx && w.client.bottom >= screen.cy;
    }
    return v;
}

void sync(HWND hwnd)
{
    LockedWindow w(hwnd, LockedWindow::quiet);
    // Child windows are left out because create_window announces only top-level ones to the
    // backend. A window being destroyed is left out so that late style or size changes don't reach
    // the backend.
    if (w && is_top_level(*w) && !w->destroying)
        backend().update(view_of(*w));
}

LRESULT send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The procedure is copied under the lock and called after this scope ends, so it may destroy
    // its own window. A handle that names no window yields 0, which create_window reads as a
    // refused WM_NCCREATE.
    WNDPROC proc = nullptr;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (w)
            proc = w->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

} // namespace core

namespace testing {

void reset()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (s.backend_)
        for (auto& [h, w] : s.windows)
            if (!(w->style & WS_CHILD))
                s.backend_->destroyed(h);
    // This must come before the windows are cleared, since the drop target's reference is held by
    // the Window object.
    for (auto& [hwnd, w] : s.windows)
        core::release_drop_target(*w);
    s.windows.clear();
    s.order.clear();
    s.classes.clear();
    {
        std::lock_guard<std::mutex> q(s.queue_mutex);
        s.posted.clear();
        s.quit = false;
        s.quit_code = 0;
    }
    s.input.clear();
    s.registered.clear();
    s.next_registered = 0xC000;
    s.timers.clear();
    s.active = s.focus = s.capture = s.mouse_window = nullptr;
    s.app_active = false;
    s.cursor = POINT{};
    s.rest_since_ns = 0;
    std::fill(std::begin(s.key_state), std::end(s.key_state), 0);
    std::fill(std::begin(s.async_state), std::end(s.async_state), 0);
    s.buttons = 0;
    s.cursors.clear();
    s.system_cursors.clear();
    s.current_cursor = nullptr;
    s.cursor_initialised = false;
    s.cursor_counter = 0;
    core::release_clipboard_blocks();
    s.clipboard_open = false;
    s.clipboard_owner = nullptr;
    s.clipboard_changed = false;
    s.backend_.reset();
}

void push_input(const Input& input)
{
    auto& s = core::state();
    backend(); // the injected input belongs to the backend that runs
    core::Lock lock(s.mutex);
    // The key states and cursor position change before the input is queued, so asynchronous
    // queries see it before any message is read.
    core::arrived(s, input);
    s.input.push_back(input);
}

} // namespace testing

} // namespace platform::windows
