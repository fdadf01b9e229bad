// The start-up benchmark's peer: the least a program of this kind must do before its first frame. It opens an
// 800 x 600 window with an OpenGL 3.3 core context through SDL2, clears it, presents once, waits until the GPU has
// finished, says "presented" on its standard output and ends. The game benchmark spawns it exactly as it spawns
// the game, so the two start-up times share everything outside the programs themselves.
//
// GL entry points are looked up through SDL, so the program needs no GL library of its own at link time.
#include <SDL.h>

#include <cstdio>

namespace {

using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned int);
using Finish = void (*)();
constexpr unsigned int colour_buffer_bit = 0x00004000;

int fail(const char* what)
{
    std::fprintf(stderr, "start_peer: %s: %s\n", what, SDL_GetError());
    return 1;
}

} // namespace

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail("SDL_Init");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("start_peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr)
        return fail("SDL_CreateWindow");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return fail("SDL_GL_CreateContext");
    auto clear_colour = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    if (clear_colour == nullptr || clear == nullptr || finish == nullptr)
        return fail("GL entry points");
    clear_colour(0.2f, 0.4f, 0.1f, 1.0f);
    clear(colour_buffer_bit);
    SDL_GL_SwapWindow(window);
    finish();
    std::fputs("presented\n", stdout);
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
