// The input filter of screensaver mode: it sees every message before the window procedure and ends the
// screensaver on the first sign of a user (a key, a button, a deliberate move, a lost activation) by posting
// WM_CLOSE. The system commands that would switch away are swallowed. The first few moves are taken as the
// mouse settling rather than a user. Right after the monitor was powered down or up the system itself sends
// moves and activations; they are left alone for a second.
//
// There is no password check here: the desktop's own locker guards the session.
#include "appframework/app/kite_app_base.h"

namespace Kite {

namespace {

// The cursor position when the first window of the process was made.
bool g_cursor_remembered = false;
POINT g_first_cursor{0, 0};

} // namespace

bool KiteAppBase::ScreenSaverInputFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    *result = 0;
    if (mScreenSaverFilterDone)
        return false;
    // The window's creation message comes before the window knows its application, so the first message the
    // filter sees stands in for it.
    if (!g_cursor_remembered) {
        g_cursor_remembered = true;
        GetCursorPos(&g_first_cursor);
        mScreenSaverCursor = g_first_cursor;
    }
    bool activity = false;
    bool left_alone_after_power = false;
    switch (message) {
    case WM_CREATE:
        return false;
    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_SCREENSAVE:
            return true;
        default:
            return false;
        }
    case WM_MOUSEMOVE: {
        const POINT position{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        if (position.x == mScreenSaverCursor.x && position.y == mScreenSaverCursor.y)
            return false;
        mScreenSaverCursor = position;
        if (++mScreenSaverMoves <= 3)
            return true;
        activity = true;
        left_alone_after_power = true;
        break;
    }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (wparam != 0)
            return false;
        activity = true;
        left_alone_after_power = true;
        break;
    case WM_CLOSE:
        activity = true;
        left_alone_after_power = true;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        activity = true;
        break;
    default:
        return false;
    }
    if (!activity || window != mMainWindow)
        return false;
    if (left_alone_after_power && mMonitorPowerSeen && GetTickCount() - mMonitorPowerTick < 1000)
        return false;
    mScreenSaverFilterDone = true;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return false;
}

} // namespace Kite
