#pragma once
// What the renderer and the message boxes need of the window system beyond the Windows functions: the desktop's
// own window behind a top-level window, and full screen at a display mode of its own.
#include "platform/win32/window.h"

namespace platform::windows {

// True when the window system runs on the null backend (no desktop).
bool running_headless();

// The native window (an SDL_Window*) of a top-level window, made hidden when it is not shown yet; null headless.
void* native_window(HWND hwnd);

// Switches a top-level window to full screen, or back to the windowed place it had. The window gets WM_MOVE and
// WM_SIZE for its new place. Full screen always keeps the display's own mode (a desktop's other programs, and
// a flat panel's sharpness, suffer from a mode change): width x height is the mode the program asked for, and
// the renderer shows its picture at that shape inside the screen (fit_keeping_shape).
BOOL set_fullscreen(HWND hwnd, bool fullscreen, int width = 0, int height = 0);
bool is_fullscreen(HWND hwnd);

// Where a picture of width x height lies in an area of area_width x area_height when it keeps its shape: as
// large as fits, centred, with bars beside or above it where the shapes differ. The whole area for an empty
// picture or area.
RECT fit_keeping_shape(int width, int height, int area_width, int area_height);

} // namespace platform::windows
