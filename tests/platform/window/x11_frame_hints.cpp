/*
 * Asks the X server for the frame properties set on an SDL window and hands them back as plain
 * values. A window that SDL cannot describe, or that is not on X11, gives the defaults, with read
 * false.
 */
#include "tests/platform/window/x11_frame_hints.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ox_test {

FrameHints frame_hints(SDL_Window* window)
{
    FrameHints hints;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return hints;
    Display* display = info.info.x11.display;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, info.info.x11.window, motif, 0, 5, False, motif, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count >= 3) {
        // Xlib returns items of format 32 as C longs, 8 bytes each on 64-bit Linux, whatever the
        // format number suggests. The count of at least 3 covers values[2].
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        hints.read = true;
        hints.functions = values[1];
        hints.decorations = values[2];
    }
    if (data != nullptr)
        XFree(data);
    XSizeHints size{};
    long supplied = 0;
    if (XGetWMNormalHints(display, info.info.x11.window, &size, &supplied))
        hints.fixed_size = (size.flags & PMinSize) && (size.flags & PMaxSize) && size.min_width == size.max_width &&
                           size.min_height == size.max_height;
    return hints;
}

} // namespace ox_test
