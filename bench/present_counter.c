/* Counts a program's presents and GL draws from outside it: preloaded (LD_PRELOAD) into the game by the idle
 * benchmark, it stands in front of SDL's SDL_GL_SwapWindow and SDL_GL_GetProcAddress (through which the game finds
 * its GL draw functions: it hands out counting wrappers of glDrawArrays and glDrawElementsBaseVertex), passes each
 * call on and, at each present, writes the running counts at the start of the file that OX_PRESENT_COUNT_FILE names
 * (presents, then draws: two fixed-width numbers, rewritten in place), so that the benchmark reads the rates while
 * the program runs. Without the variable it only passes the calls on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef void (*SwapWindow)(void*);
typedef void* (*GetProcAddress)(const char*);
typedef void (*DrawArrays)(unsigned, int, int);
typedef void (*DrawElementsBaseVertex)(unsigned, int, unsigned, const void*, int);

static uint64_t draws = 0;
static DrawArrays next_draw_arrays = NULL;
static DrawElementsBaseVertex next_draw_elements = NULL;

static void counted_draw_arrays(unsigned mode, int first, int count)
{
    ++draws;
    next_draw_arrays(mode, first, count);
}

static void counted_draw_elements(unsigned mode, int count, unsigned type, const void* indices, int base)
{
    ++draws;
    next_draw_elements(mode, count, type, indices, base);
}

void* SDL_GL_GetProcAddress(const char* name)
{
    static GetProcAddress next = NULL;
    if (next == NULL)
        next = (GetProcAddress)dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* found = next != NULL ? next(name) : NULL;
    if (found != NULL && strcmp(name, "glDrawArrays") == 0) {
        next_draw_arrays = (DrawArrays)found;
        return (void*)counted_draw_arrays;
    }
    if (found != NULL && strcmp(name, "glDrawElementsBaseVertex") == 0) {
        next_draw_elements = (DrawElementsBaseVertex)found;
        return (void*)counted_draw_elements;
    }
    return found;
}

void SDL_GL_SwapWindow(void* window)
{
    static SwapWindow next = NULL;
    static int fd = -2;
    static uint64_t count = 0;
    if (next == NULL)
        next = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (fd == -2) {
        const char* file = getenv("OX_PRESENT_COUNT_FILE");
        fd = file != NULL ? open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (next != NULL)
        next(window);
    ++count;
    if (fd >= 0) {
        char text[48];
        const int n =
            snprintf(text, sizeof text, "%20llu %20llu\n", (unsigned long long)count, (unsigned long long)draws);
        if (n > 0 && pwrite(fd, text, (size_t)n, 0) < 0) {
            close(fd);
            fd = -1;
        }
    }
}
