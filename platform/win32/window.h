/*
 * Gives code written for Windows the declarations it needs to own a window: constants with the
 * Windows values, the structures passed by pointer, and the functions. Control starts with
 * registering a class that names a WNDPROC, then creating a window of that class, then a loop that
 * gets a MSG, translates it and dispatches it to that procedure. The procedure answers what it
 * handles and passes the rest to DefWindowProc. Functions taking text come as an A form for narrow
 * and a W form for wide characters, and the suffix-free inline functions at the end forward to W.
 */
#pragma once
// Window classes, windows, window procedures and the message loop, under the Windows names and values.
//
// Messages travel as on Windows: input and PostMessage go through the queue that PeekMessage and GetMessage
// read, state changes (activation, size, position, focus, close requests) are sent straight to the window
// procedure, WM_PAINT and WM_TIMER are made when the queue has nothing else. All windows share one queue, read
// by the thread that runs the windows (the main thread); PostMessage may be called from any thread.
//
// Text messages (WM_SETTEXT) carry wide text whichever window procedure receives them.
#include "platform/win32/geometry.h"
#include "platform/win32/types.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

// The handle structs are declared but not defined here, so each handle is a distinct pointer type
// and passing an HDC where an HMENU is expected fails to compile. HCURSOR is the same type as
// HICON, so those two do mix.
struct HDC__;
using HDC = HDC__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#ifndef MAKEINTRESOURCEW
// Carries a 16-bit id inside a pointer: 101 becomes the address 0x65. The result is not text and
// must not be read through; test with IS_INTRESOURCE first.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True when nothing is set above the low 16 bits. A null pointer passes too, so it needs its own
// test where null means "none".
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#endif

// MAKELONG yields a signed LONG, so the DWORD cast comes before the widening. A high word of
// 0x8000 then gives 0x80000000; without the cast a 64-bit build would sign-extend it to
// 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h)))
#define MAKELPARAM(l, h) static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h)))
#define MAKELRESULT(l, h) static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h)))
// The cast to short restores the sign that LOWORD drops. Coordinates can be negative, for instance
// left of the primary monitor: -5 travels as 0xFFFB and comes back as -5, where plain LOWORD would
// give 65531.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
// Signed for the same reason: a high word of 0xFF88 is -120, one notch towards the user.
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<short>(HIWORD(wp)))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define GET_XBUTTON_WPARAM(wp) (HIWORD(wp))
// The delta of one wheel notch. Finer wheels may report less, so add up deltas and act per 120;
// dividing each one separately would round 40 + 40 + 40 down to nothing.
#define WHEEL_DELTA 120

// Error codes of the window functions.
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_TIMEOUT 1460L

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
// The FIRST and LAST names are bounds for the filter arguments of PeekMessage and GetMessage, and
// share their values with real messages. They must keep enclosing the whole group, here 0x0100 to
// 0x0109.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
// Bounds of the mouse group. WM_NCMOUSEMOVE, WM_MOUSEHOVER and WM_MOUSELEAVE lie outside it, so a
// filter on this range does not select them.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_CAPTURECHANGED 0x0215
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
// By Windows convention, messages private to a window class run from here to 0x7FFF and those of
// the application from WM_APP to 0xBFFF. Ids from RegisterWindowMessage start above both.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE
#define SIZE_RESTORED 0
// On Windows the client size sent with this is 0 by 0, so code that divides by the height or
// resizes buffers has to check for it.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE
#define WA_INACTIVE 0
// Sits in the low word of wParam; the high word tells whether the window is minimised, so compare
// LOWORD(wParam) and not the whole value.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// Windows uses the low four bits of wParam itself, so mask before comparing: 0xF012 & 0xFFF0 gives
// SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170
// WM_NCHITTEST, WM_SETCURSOR
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Equals WS_BORDER | WS_DLGFRAME. Testing for a caption needs (style & WS_CAPTION) == WS_CAPTION,
// because a plain border alone already makes the masked value nonzero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// The same bit as WS_MAXIMIZEBOX; which meaning holds depends on whether the window is a control
// or a top-level window.
#define WS_TABSTOP 0x00010000L
// Comes to 0x00CF0000. WS_OVERLAPPED adds no bit, so it cannot be tested with a mask.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// On Windows, a class without this style gets a second WM_LBUTTONDOWN in place of
// WM_LBUTTONDBLCLK.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800

// The lowest int, -2147483648, is a marker and no coordinate. Check for it before doing arithmetic
// on a position or size.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// ShowWindow
#define SW_HIDE 0
// The shell header defines this name, SW_HIDE and SW_SHOW as well. Including both compiles only
// while the replacement texts are identical, so change them together.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Has the frame worked out again after a style change. Combined with SWP_NOSIZE, SWP_NOMOVE and
// SWP_NOZORDER (0x27 in all) it leaves size, place and order alone.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
// A null handle, so as insert_after it means "on top" and not "no window". The other HWND_ values
// are markers as well and name no real window.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xFFFF))

// Get/SetWindowLong. Here the value is pointer-sized, so a window procedure or a pointer in the user data
// survives a 64-bit build.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The GWLP_ names have the same values as the GWL_ names, so either set works with either function
// family. Being negative, they stay apart from offsets into a window's extra bytes, which on
// Windows count up from 0.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// SetClassLongPtr, GetClassLongPtr: the class's large and small icons.
#define GCL_HICON (-14)
#define GCL_HICONSM (-34)
#define GCLP_HICON (-14)
#define GCLP_HICONSM (-34)

// PeekMessage
#define PM_NOREMOVE 0x0000
// PM_NOREMOVE is 0, so test for this bit instead. Without it the message stays queued and the next
// call can find it again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
// Another name for SM_CXDLGFRAME, with the same index; a switch over the metrics cannot list both.
// The SIZEFRAME and FRAME pairs are alike.
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
// The client area of a maximised window on the primary monitor, which is less than the SM_CXSCREEN
// width and height of the whole screen.
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME 32
#define SM_CYSIZEFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_MOUSEWHEELPRESENT 75
// The left edge of the rectangle around all monitors. It is negative when a monitor stands left of
// the primary one, so 0 is no lower bound for screen coordinates.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_TABLETPC 86

// SystemParametersInfo
#define SPI_GETWORKAREA 0x0030
#define SPI_SETSCREENSAVERRUNNING 0x0061
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068

// One queued message on its way from GetMessage or PeekMessage to DispatchMessage. For WM_QUIT,
// hwnd is null and wParam holds the exit code.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    // Cursor position in screen coordinates, whereas the lParam of WM_MOUSEMOVE and the button
    // messages is relative to the client area.
    POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

// Filled by the caller for RegisterClassW. Zero the whole structure first, since unset fields
// would be taken as handles, sizes and pointers.
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
// WNDCLASSW with a size in front and a small icon at the end. The leading cbSize shifts the
// fields, so a pointer to one must not be cast to the other.
struct WNDCLASSEXW {
    // Set to sizeof(WNDCLASSEXW) before registering; Windows rejects another size.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// What lParam points to in WM_NCCREATE and WM_CREATE. The fields run in the reverse order of the
// CreateWindowEx parameters, so height comes before width and y before x; take care with
// positional initialisers.
struct CREATESTRUCTW {
    // The last argument of CreateWindowEx, unchanged. Commonly an object's address, which the
    // procedure stores under GWLP_USERDATA in WM_NCCREATE so that later messages can find the
    // object.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, so a WS_POPUP style reads as negative here. Test its bits, and cast to DWORD before
    // widening it.
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// Filled by BeginPaint and handed back unchanged to EndPaint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Holds the minimised, maximised and restored places together. rcNormalPosition keeps the restored
// rectangle even while the window is maximised, which makes it the one to save between runs.
struct WINDOWPLACEMENT {
    // Set to sizeof(WINDOWPLACEMENT) before either placement call, as Windows requires.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Classes. The atom is returned on success, 0 with ERROR_CLASS_ALREADY_EXISTS for a name already registered.
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
// On Windows this fails with ERROR_CLASS_HAS_WINDOWS while a window of the class exists, so
// destroy the windows first.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);

// Windows. x, y, width and height are those of the outer window; the frame follows the style (AdjustWindowRect).
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// On Windows the procedure receives WM_NCCREATE and WM_CREATE before this returns, so it must use
// its own window argument; a variable assigned from the result is not set yet.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExW(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}
inline HWND CreateWindowA(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}
// On Windows the procedure gets WM_DESTROY and then WM_NCDESTROY during the call. The latter is
// the place to release data tied to the window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The fallback for messages a procedure does not handle. On Windows its answer to WM_CLOSE is to
// destroy the window, so a procedure that wants to ask first must not pass that message on.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// For a procedure that has replaced another: pass the previous one, as returned when setting
// GWLP_WNDPROC, to keep its behaviour.
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Returns the previous value, and 0 may be a real previous value. To tell failure apart on
// Windows, call SetLastError(0) before and GetLastError after.
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongW(HWND window, int index);
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Of the class of a window only the icons (GCL_HICON, GCL_HICONSM) can be changed; the windows of the class
// show the new large icon at once. Answers the previous value; another index answers 0 with
// ERROR_INVALID_INDEX.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);
ULONG_PTR GetClassLongPtrW(HWND window, int index);
ULONG_PTR GetClassLongPtrA(HWND window, int index);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL SetWindowTextA(HWND window, LPCSTR text);
// The capacity counts the terminating zero, while GetWindowTextLengthW leaves it out: a title of 5
// characters needs a buffer of 6.
int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
int GetWindowTextA(HWND window, LPSTR buffer, int capacity);
int GetWindowTextLengthW(HWND window);

// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command);
// On Windows, sends WM_PAINT directly when something needs painting instead of waiting for the
// queue to empty.
BOOL UpdateWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND GetParent(HWND window);
HWND GetDesktopWindow();

HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL BringWindowToTop(HWND window);

// Left and top are 0, so right and bottom are the width and height. GetWindowRect answers in
// screen coordinates and includes the frame.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
// The window and client rectangles on the screen, the styles and the frame widths; cbSize must be set.
struct WINDOWINFO {
    DWORD cbSize;
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle;
    DWORD dwExStyle;
    DWORD dwWindowStatus; // WS_ACTIVECAPTION (1) while the window is active
    UINT cxWindowBorders;
    UINT cyWindowBorders;
    ATOM atomWindowType;
    WORD wCreatorVersion;
};
using PWINDOWINFO = WINDOWINFO*;
BOOL GetWindowInfo(HWND window, PWINDOWINFO info);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// Grows a wanted client rectangle in place to the outer window. With 4-pixel edges and a 23-pixel
// caption, (0, 0, 800, 600) becomes (-4, -27, 804, 604), so the size to create is the difference,
// 808 by 631.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
// A null window stands for the screen. A RECT can be converted as two points.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);

int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT uint_param, PVOID param, UINT win_ini);
BOOL SystemParametersInfoA(UINT action, UINT uint_param, PVOID param, UINT win_ini);

// Painting: the update region is kept as one rectangle. There is no drawing here; the device context is a
// token that BeginPaint hands out.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A null rect means the whole client area. With a single update rectangle, (0, 0, 10, 10) and (90,
// 90, 100, 100) together need (0, 0, 100, 100), so a repaint may cover more than was asked for.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// A WM_PAINT handler that calls neither this nor BeginPaint leaves the area marked, and on Windows
// WM_PAINT then keeps coming.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);

// The message loop.
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
// Returns at once, FALSE when nothing matches. WM_QUIT comes back with TRUE like other messages,
// so the loop must check msg->message itself. Both filters 0 means no filtering.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
// Waits for a message. On Windows it answers 0 for WM_QUIT and -1 on an error, so a loop should
// test for > 0, as -1 counts as true.
BOOL GetMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max);
BOOL GetMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max);
// Turns key presses into WM_CHAR messages on the queue, leaving msg as it is. Call it before
// DispatchMessage; without it no typed characters arrive.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Returns before the message is handled, so anything a parameter points to must outlive the call.
// SendMessage waits and returns the procedure's result.
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Does not end the process: it makes the loop receive WM_QUIT with this code in wParam.
void PostQuitMessage(int exit_code);
BOOL WaitMessage();
DWORD GetMessageTime();
// Packs x in the low and y in the high word; read them with GET_X_LPARAM and GET_Y_LPARAM to keep
// negative values.
DWORD GetMessagePos();
// Names are compared without regard to case; the same name gives the same id (0xC000 to 0xFFFF).
UINT RegisterWindowMessageW(LPCWSTR name);
// The id is known only at run time, so compare it with if; it cannot be a case label.
UINT RegisterWindowMessageA(LPCSTR name);

// Timers: WM_TIMER with the id in wParam (and the procedure in lParam) once the period has passed; they do not
// pile up. Periods below 10 ms are raised to 10 ms, as on Windows.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// The generic names, as a Unicode build of the code calls them.
inline BOOL PeekMessage(LPMSG m, HWND w, UINT lo, UINT hi, UINT remove) { return PeekMessageW(m, w, lo, hi, remove); }
// These are functions where Windows has macros, so a class method with the same name is not
// renamed.
inline BOOL GetMessage(LPMSG m, HWND w, UINT lo, UINT hi) { return GetMessageW(m, w, lo, hi); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageW(m); }
inline BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessageW(w, m, wp, lp); }
inline LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessageW(w, m, wp, lp); }
inline LRESULT DefWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
inline LRESULT CallWindowProc(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(p, w, m, wp, lp);
}
