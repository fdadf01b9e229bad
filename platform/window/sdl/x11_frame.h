#pragma once
// What SDL does not say to an X window manager about a window's frame. Our windows never resize by the frame,
// and SDL says so only through the size hints, which not every window manager reads as "no maximize": the
// frame's functions and buttons are named outright, in the Motif hints that X window managers read, with
// maximize (and resize) only for a window that has a maximize box. Apart from the SDL backend so that Xlib's
// macros meet no Windows names.
#include <SDL.h>

namespace platform::windows {

// Does nothing off X11. SDL's own frame hints (SDL_SetWindowBordered) replace these: call it again after them.
void offer_frame_functions(SDL_Window* window, bool maximizable);

} // namespace platform::windows
