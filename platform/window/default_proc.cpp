// The default window procedure: what a window does with the messages its own procedure passes on.
#include "platform/window/window_core.h"

using namespace platform::windows;

// Answers messages with one switch, often by turning one into the next: Alt+F4 becomes
// WM_SYSCOMMAND, SC_CLOSE becomes WM_CLOSE, and that ends in DestroyWindow. The steps in between
// are sent to the window, so its own procedure can stop the chain at each of them. The title and
// cursor cases work on the window record under its lock. A message without a case gets 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wparam belong to the system, so they are masked off: 0xF063 still
        // matches SC_CLOSE, 0xF060.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close.
        if (wparam == VK_F4 && (lparam & (1L << 29)))
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR: {
        HWND parent = GetParent(hwnd);
        // The parent is asked first and a nonzero answer ends the matter here. GetParent also
        // returns the owner of a popup, hence the test for WS_CHILD.
        if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) && SendMessageW(parent, message, wparam, lparam))
            return TRUE;
        if (LOWORD(lparam) != HTCLIENT)
            return FALSE;
        HCURSOR cursor;
        {
            // The lock lasts for this block only; the handle is carried out and SetCursor runs
            // after the release.
            core::LockedWindow w(hwnd, core::LockedWindow::quiet);
            cursor = w ? w->class_cursor : nullptr;
        }
        if (!cursor)
            return FALSE;
        SetCursor(cursor);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the window as painted; without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, and then it takes no focus.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETTEXT: {
        core::LockedWindow w(hwnd, core::LockedWindow::quiet);
        if (!w)
            return FALSE;
        LPCWSTR text = reinterpret_cast<LPCWSTR>(lparam);
        w->title = text ? text : L"";
        core::sync(hwnd);
        return TRUE;
    }
    case WM_GETTEXT:
        return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(hwnd);
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // Unhandled wheel messages go up to the parent.
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
            return SendMessageW(parent, message, wparam, lparam);
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
