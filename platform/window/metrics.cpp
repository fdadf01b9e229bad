// System metrics and parameters: the virtual frame's sizes, the screen and its work area, mouse settings.
#include "platform/window/window_core.h"

using namespace platform::windows;

// Answers size and setting queries from three sources: the backend for the screen and work area,
// the core constants for the frame, and fixed numbers for the rest. The backend is asked on each
// call, so a changed screen shows at once. An unknown metric gives a plain 0, while a failed
// parameter query also sets the last error.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return backend().screen_size().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYFULLSCREEN:
        return backend().screen_size().cy;
    case SM_CXMAXIMIZED: {
        RECT work = backend().work_area();
        // A maximized window's sizing frame lies outside the work area on both sides. With a 1920
        // wide area and a frame of 8 this would give 1936.
        return work.right - work.left + 2 * core::kSizeFrame;
    }
    case SM_CYMAXIMIZED: {
        RECT work = backend().work_area();
        return work.bottom - work.top + 2 * core::kSizeFrame;
    }
    case SM_CYCAPTION:
        return core::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return core::kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return core::kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return core::kSizeFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return core::kEdge;
    case SM_CYMENU:
        return core::kMenu;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}

// The action decides what param must point to: a RECT for the work area, a UINT for the hover and
// wheel settings. A null pointer there breaks out to the shared failure at the end.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA:
        if (!param)
            break;
        *static_cast<RECT*>(param) = backend().work_area();
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 4;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 3;
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
        return TRUE; // nothing to tell the desktop
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Plain forwarding is enough because none of the handled actions carries text.
BOOL SystemParametersInfoA(UINT action, UINT uint_param, PVOID param, UINT win_ini)
{
    return SystemParametersInfoW(action, uint_param, param, win_ini);
}
