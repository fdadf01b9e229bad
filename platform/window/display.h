#pragma once
// What the renderer and the message boxes need of the window system beyond the Windows functions: the desktop's
// own window behind a top-level window, and full screen at a display mode of its own.
#include "platform/win32/window.h"

namespace platform::windows {

// True when the window system runs on the null backend (no desktop).
bool running_headless();

// The native window (an SDL_Window*) of a top-level window, made hidden when it is not shown yet; null headless.
void* native_window(HWND hwnd);

// Switches a top-level window to full screen at a display mode of width x height (0 x 0: the desktop's), or
// back to the windowed place it had. The window gets WM_MOVE and WM_SIZE for its new place.
BOOL set_fullscreen(HWND hwnd, bool fullscreen, int width = 0, int height = 0);
bool is_fullscreen(HWND hwnd);

} // namespace platform::windows
