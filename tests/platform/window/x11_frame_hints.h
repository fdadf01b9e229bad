#pragma once
// What a window tells an X window manager about its frame, read back from the X server: the Motif hints'
// functions and decorations, and whether its size hints pin it to one size. Apart from the tests so that
// Xlib's macros meet no Windows names.
#include <SDL.h>

namespace ox_test {

struct FrameHints {
    bool read = false; // the window has Motif hints
    unsigned long functions = 0, decorations = 0;
    bool fixed_size = false;
};

FrameHints frame_hints(SDL_Window* window);

} // namespace ox_test
