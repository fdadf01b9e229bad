// Keys and the mouse as the program asks after them: key states, mouse tracking, the capture and the cursor's
// place.
#include <algorithm>

#include "platform/window/window_core.h"

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

// Serves key, mouse and capture queries from one shared state, whose mutex guards the reads and
// writes. Key bytes hold "down" in bit 0x80 and a second flag in bit 0x01; GetKeyState widens
// them, so 0x81 comes back as 0x8001. Capture changes are stored under the lock, but
// WM_CAPTURECHANGED is sent after its block ends, because the receiving procedure may call back
// into these functions.
SHORT GetKeyState(int vk)
{
    auto& s = state();
    Lock lock(s.mutex);
    BYTE b = s.key_state[vk & 0xFF];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    auto& s = state();
    Lock lock(s.mutex);
    BYTE& b = s.async_state[vk & 0xFF];
    SHORT r = static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
    // Reading uses up the low bit: a stored 0x81 returns 0x8001 and leaves 0x80, so the next call
    // returns 0x8000 if nothing changed in between.
    b &= static_cast<BYTE>(~0x01);
    return r;
}

BOOL GetKeyboardState(BYTE* table)
{
    if (!table)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    std::copy_n(s.key_state, 256, table);
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& s = state();
    Lock lock(s.mutex);
    if (track->dwFlags & TME_QUERY) {
        // A query reports on the window the mouse is over and ignores the hwndTrack passed in.
        core::Window* w = find(s.mouse_window);
        track->dwFlags = w ? w->track : 0;
        track->hwndTrack = w && w->track ? w->hwnd : nullptr;
        track->dwHoverTime = w ? w->hover_time : 0;
        return TRUE;
    }
    core::LockedWindow w(track->hwndTrack);
    if (!w)
        return FALSE;
    DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
    // Cancelling drops just the kinds named in the request, so a leave can stay tracked when the
    // hover is cancelled.
    if (track->dwFlags & TME_CANCEL) {
        w->track &= ~kinds;
        return TRUE;
    }
    if (kinds & TME_HOVER) {
        w->track |= TME_HOVER;
        // The 400 matches what SystemParametersInfoW reports for SPI_GETMOUSEHOVERTIME; change
        // both together.
        w->hover_time = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
        // The hover is timed from this request and from the cursor's present place, not from an
        // earlier rest.
        s.rest_since_ns = core::now_ns();
        s.hover_origin = s.cursor;
    }
    if (kinds & TME_LEAVE) {
        if (s.mouse_window == w->hwnd) {
            w->track |= TME_LEAVE;
        } else {
            // Not over the window: the leave is already true.
            w->track = 0;
            core::post_locked(s, w->hwnd, WM_MOUSELEAVE, 0, 0);
        }
    }
    return TRUE;
}

BOOL GetLastInputInfo(PLASTINPUTINFO info)
{
    if (!info)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    info->dwTime = s.last_input_tick;
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

HWND SetCapture(HWND window)
{
    auto& s = state();
    HWND old;
    {
        core::LockedWindow w(window);
        if (!w)
            return nullptr;
        // A null result can mean either a bad window or that nothing held the capture before.
        old = s.capture;
        s.capture = window;
        backend().capture_mouse(true);
    }
    // Taking the capture again for the same window sends nothing, and an old holder that no longer
    // exists is skipped.
    if (old && old != window && IsWindow(old))
        core::send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture()
{
    auto& s = state();
    HWND old;
    {
        Lock lock(s.mutex);
        old = s.capture;
        // Cleared before the message goes out, so the old holder no longer finds itself as the
        // capture when it is told.
        s.capture = nullptr;
        if (!old)
            return TRUE;
        backend().capture_mouse(false);
    }
    if (IsWindow(old))
        core::send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto& s = state();
    Lock lock(s.mutex);
    return s.capture;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    *point = s.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    auto& s = state();
    Backend& b = backend();
    Lock lock(s.mutex);
    s.cursor = POINT{x, y};
    b.warp_cursor(x, y);
    if (b.headless()) {
        // The desktop would report the move; the headless one does it here.
        HWND under = WindowFromPoint(POINT{x, y});
        if (core::Window* w = find(under)) {
            Input in;
            in.hwnd = under;
            in.message = WM_MOUSEMOVE;
            in.wparam = s.buttons;
            // Screen coordinates become client ones, cut to 16 bits each: with client.left at 100,
            // x = 150 gives 50 and x = 90 gives 0xFFF6, which is -10 when read as signed.
            in.lparam = MAKELPARAM(static_cast<WORD>(x - w->client.left), static_cast<WORD>(y - w->client.top));
            s.input.push_back(in);
        }
    }
    return TRUE;
}
