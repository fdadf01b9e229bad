// Text, showing and hiding, minimising and maximising, enabling, activation and the focus.
#include <algorithm>

#include "platform/window/window_core.h"

namespace platform::windows::core {

namespace {

// State changes under the lock and WM_SIZE goes out after it is released, a pattern the functions
// here share: a window procedure may call back into them or destroy the window.
void minimize(HWND hwnd)
{
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w || w->minimized)
            return;
        // A maximized window's client is the maximized rectangle, and maximize has already saved
        // the normal one. Saving again would lose the place that restore returns to.
        if (!w->maximized)
            w->normal_client = w->client;
        w->minimized = true;
        w->maximized = false;
        set_style_bit(*w, WS_MINIMIZE, true);
        set_style_bit(*w, WS_MAXIMIZE, false);
        sync(hwnd);
    }
    send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

void maximize(HWND hwnd)
{
    RECT client;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w || w->maximized)
            return;
        // A minimized window has its normal rectangle saved already, by minimize or by an earlier
        // maximize.
        if (!w->minimized)
            w->normal_client = w->client;
        w->minimized = false;
        w->maximized = true;
        set_style_bit(*w, WS_MINIMIZE, false);
        set_style_bit(*w, WS_MAXIMIZE, true);
        // A top-level window fills the work area, a child its parent's client rectangle.
        client = backend().work_area();
        if (!is_top_level(*w))
            if (Window* p = find(w->parent))
                client = p->client;
    }
    place(hwnd, client, true);
    send(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width_of(client), height_of(client)));
}

// Back from minimised or maximised; true when something changed.
bool restore(HWND hwnd)
{
    RECT client;
    bool was_minimized;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w || (!w->minimized && !w->maximized))
            return false;
        // Read before the flags are cleared, as it chooses the path below. A window maximized and
        // then minimized comes back to its normal rectangle, not to the maximized one, because
        // minimize cleared that flag.
        was_minimized = w->minimized;
        w->minimized = false;
        w->maximized = false;
        set_style_bit(*w, WS_MINIMIZE, false);
        set_style_bit(*w, WS_MAXIMIZE, false);
        client = w->normal_client;
        sync(hwnd);
    }
    if (was_minimized) {
        {
            LockedWindow w(hwnd, LockedWindow::quiet);
            if (w)
                w->client = client;
        }
        send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(client), height_of(client)));
    } else {
        place(hwnd, client, true);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// Without a change of visibility nothing is sent or repainted, so ShowWindow can call this ahead
// of each showing command.
void set_visible(HWND hwnd, bool visible)
{
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w || w->visible == visible)
            return;
    }
    send(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    // The window is looked up again because its WM_SHOWWINDOW handler may have destroyed it.
    LockedWindow w(hwnd, LockedWindow::quiet);
    if (!w)
        return;
    w->visible = visible;
    set_style_bit(*w, WS_VISIBLE, visible);
    if (visible) {
        w->update_pending = true;
        w->erase_pending = true;
        // In client coordinates, so the corner is 0,0: a client from 100,100 to 740,580 gives
        // 0,0,640,480. The whole area is due for painting and erasing.
        w->update = RECT{0, 0, width_of(w->client), height_of(w->client)};
    }
    sync(hwnd);
}

} // namespace

bool can_activate(HWND hwnd)
{
    LockedWindow w(hwnd, LockedWindow::quiet);
    return w && is_top_level(*w) && !(w->ex_style & WS_EX_NOACTIVATE);
}

// Gives the window itself when it is top-level, and null when the handle is unknown or the chain
// of parents breaks off.
HWND top_level_of(HWND hwnd)
{
    Lock lock(state().mutex);
    Window* w = find(hwnd);
    while (w && !is_top_level(*w))
        w = find(w->parent);
    return w ? w->hwnd : nullptr;
}

// A copy of the handles, so that callers can send messages without the lock while handlers create,
// destroy or reorder windows.
std::vector<HWND> top_level_windows()
{
    auto& s = state();
    Lock lock(s.mutex);
    std::vector<HWND> out;
    for (HWND h : s.order)
        if (Window* w = find(h); w && is_top_level(*w))
            out.push_back(h);
    return out;
}

// The old window hears of its loss first, then the state changes, then the top-level windows get
// WM_ACTIVATEAPP if the program was inactive, and the new window comes last. During the old
// window's messages GetActiveWindow still gives the old one.
void activate(HWND hwnd)
{
    auto& s = state();
    HWND old;
    bool app_was_active;
    WORD minimized = 0, old_minimized = 0;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || (s.active == hwnd && s.app_active))
            return;
        old = s.active && find(s.active) ? s.active : nullptr;
        if (old == hwnd)
            old = nullptr;
        app_was_active = s.app_active;
        // WM_ACTIVATE carries this in the high word of wParam: activating a minimized window sends
        // 0x00010001.
        minimized = w->minimized ? 1 : 0;
        if (old)
            old_minimized = find(old)->minimized ? 1 : 0;
    }
    if (old) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old_minimized), reinterpret_cast<LPARAM>(hwnd));
    }
    {
        Lock lock(s.mutex);
        s.active = hwnd;
        s.app_active = true;
    }
    if (!app_was_active)
        for (HWND h : top_level_windows())
            send(h, WM_ACTIVATEAPP, TRUE, 0);
    send(hwnd, WM_NCACTIVATE, TRUE, 0);
    send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized), reinterpret_cast<LPARAM>(old));
}

// Does nothing unless hwnd is the active window of an active program, so callers need not check
// first.
void deactivate(HWND hwnd)
{
    auto& s = state();
    WORD minimized = 0;
    HWND focus;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || s.active != hwnd || !s.app_active)
            return;
        minimized = w->minimized ? 1 : 0;
    }
    send(hwnd, WM_NCACTIVATE, FALSE, 0);
    send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), 0);
    {
        Lock lock(s.mutex);
        s.active = nullptr;
        s.app_active = false;
    }
    for (HWND h : top_level_windows())
        send(h, WM_ACTIVATEAPP, FALSE, 0);
    {
        // Read only now, so that a focus change made by the handlers above counts. It is cleared
        // before WM_KILLFOCUS, whose handler then sees GetFocus give null.
        Lock lock(s.mutex);
        focus = s.focus;
        s.focus = nullptr;
    }
    if (focus)
        send(focus, WM_KILLFOCUS, 0, 0);
}

} // namespace platform::windows::core

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

// ---- text ----

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!core::check_window(hwnd))
        return FALSE;
    // The text goes through the window procedure, which may treat WM_SETTEXT in its own way; its
    // answer decides the result.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    std::wstring wide = core::widen(text);
    return SetWindowTextW(hwnd, wide.c_str());
}

int GetWindowTextLengthW(HWND hwnd)
{
    core::LockedWindow w(hwnd);
    return w ? static_cast<int>(w->title.size()) : 0;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity)
{
    core::LockedWindow w(hwnd);
    if (!w || !buffer || capacity <= 0)
        return 0;
    // One place is kept for the terminator: "Notepad" with a capacity of 5 copies min(7, 4) = 4
    // units, "Note", and returns 4.
    int n = std::min<int>(static_cast<int>(w->title.size()), capacity - 1);
    std::copy_n(w->title.begin(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int capacity)
{
    std::string text;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return 0;
        text = platform::wide_to_utf8(w->title);
    }
    if (!buffer || capacity <= 0)
        return 0;
    // Counted in UTF-8 bytes. For "é" (C3 A9) and a capacity of 2, n starts at 1; the byte there,
    // A9, continues a character, so n drops to 0 and the buffer gets an empty string.
    int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    // Never cut a character in two.
    while (n > 0 && n < static_cast<int>(text.size()) && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = '\0';
    return n;
}

// ---- showing, activation and focus ----

BOOL ShowWindow(HWND hwnd, int command)
{
    bool was_visible;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return FALSE;
        // The result tells whether the window was visible before the command, so it is read before
        // anything changes.
        was_visible = w->visible;
    }
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        core::set_visible(hwnd, false);
        if (GetActiveWindow() == hwnd)
            core::deactivate(hwnd);
        break;
    case SW_SHOWMINIMIZED:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        activate = true;
        break;
    case SW_MINIMIZE:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        // The next window of the desktop takes the activation: another application's.
        core::deactivate(hwnd);
        break;
    // Unlike SW_MINIMIZE, this leaves the activation where it is.
    case SW_SHOWMINNOACTIVE:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        break;
    case SW_SHOWMAXIMIZED:
        core::set_visible(hwnd, true);
        core::maximize(hwnd);
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        core::set_visible(hwnd, true);
        core::restore(hwnd);
        break;
    case SW_SHOWNA:
        core::set_visible(hwnd, true);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        core::set_visible(hwnd, true);
        core::restore(hwnd);
        activate = true;
        break;
    case SW_SHOW:
    default:
        core::set_visible(hwnd, true);
        activate = true;
        break;
    }
    // Children and WS_EX_NOACTIVATE windows are shown without activation. Handlers run by activate
    // may destroy the window, hence the check before it is raised.
    if (activate && core::can_activate(hwnd)) {
        core::activate(hwnd);
        if (IsWindow(hwnd))
            backend().raise(hwnd);
    }
    return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return FALSE;
        // WM_PAINT is sent directly and handled before this returns, but only for a visible window
        // with painting due.
        paint = w->visible && w->update_pending;
    }
    if (paint)
        core::send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(state().mutex);
    // A child is visible only if its ancestors are too. The climb ends at the first window without
    // WS_CHILD, so the parent of a popup has no say.
    for (core::Window* w = find(hwnd); w; w = find(w->parent)) {
        if (!w->visible)
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    return w && w->maximized;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool was_disabled;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return FALSE;
        was_disabled = !w->enabled;
        // Already in the wanted state: no WM_ENABLE goes out. A disabled window with enable FALSE
        // compares true with true and returns here.
        if (was_disabled == !enable)
            return was_disabled;
        w->enabled = enable != FALSE;
        core::set_style_bit(*w, WS_DISABLED, !enable);
    }
    core::send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    return w && w->enabled;
}

HWND SetFocus(HWND hwnd)
{
    auto& s = state();
    HWND old;
    {
        Lock lock(s.mutex);
        old = s.focus;
        if (hwnd && !core::check_window(hwnd))
            return nullptr;
    }
    if (hwnd) {
        HWND top = core::top_level_of(hwnd);
        if (top && GetActiveWindow() != top && core::can_activate(top))
            core::activate(top); // its WM_ACTIVATE gives the focus to the top-level window first
        Lock lock(s.mutex);
        // Activation may have moved the focus through its handlers, so the earlier value may be
        // stale.
        old = s.focus;
    }
    if (old == hwnd)
        return old;
    {
        Lock lock(s.mutex);
        // Set before both messages, so GetFocus already gives the new window inside the
        // WM_KILLFOCUS handler. A null hwnd takes the focus away and sends only that message.
        s.focus = hwnd;
    }
    if (old && IsWindow(old))
        core::send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        core::send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    auto& s = state();
    Lock lock(s.mutex);
    return s.focus;
}

HWND GetActiveWindow()
{
    auto& s = state();
    Lock lock(s.mutex);
    return s.app_active ? s.active : nullptr;
}

// Null is also the result when no window was active before; only a refused window sets the last
// error.
HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    if (!core::can_activate(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    core::activate(hwnd);
    return old;
}

// Knows only this program's windows: null while the program is inactive.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd)
{
    // A child brings its top-level window forward.
    HWND top = core::top_level_of(hwnd);
    if (!top || !core::can_activate(top))
        return FALSE;
    core::activate(top);
    if (IsWindow(top))
        backend().raise(top);
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetForegroundWindow(hwnd); }
