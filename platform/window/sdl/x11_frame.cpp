/*
 * Writes the Motif hints property straight onto the X window behind an SDL window, replacing what
 * was there.
 */
#include "platform/window/sdl/x11_frame.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::windows {

void offer_frame_functions(SDL_Window* window, bool maximizable)
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // The Motif hints' layout: flags, functions, decorations, input mode, status.
    enum : unsigned long { hint_functions = 1, hint_decorations = 2 };
    enum : unsigned long {
        function_resize = 2,
        function_move = 4,
        function_minimize = 8,
        function_maximize = 16,
        function_close = 32
    };
    enum : unsigned long {
        decoration_border = 2,
        decoration_title = 8,
        decoration_menu = 16,
        decoration_minimize = 32,
        decoration_maximize = 64
    };
    unsigned long hints[5] = {hint_functions | hint_decorations, function_move | function_minimize | function_close,
                              decoration_border | decoration_title | decoration_menu | decoration_minimize, 0, 0};
    // Without a maximize box the functions are 4 + 8 + 32 = 44; with one, 16 and 2 are added,
    // giving 62.
    if (maximizable) {
        hints[1] |= function_maximize | function_resize;
        hints[2] |= decoration_maximize;
    }
    Display* display = info.info.x11.display;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Xlib takes items of format 32 as C longs, even where a long has 64 bits, hence the array's
    // type.
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    // Xlib buffers requests; this sends them now.
    XFlush(display);
}

} // namespace platform::windows
