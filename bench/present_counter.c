/* Counts a program's presents from outside it: preloaded (LD_PRELOAD) into the game by the idle benchmark, it
 * stands in front of SDL's SDL_GL_SwapWindow, passes each call on and writes the running count at the start of the
 * file that OX_PRESENT_COUNT_FILE names (a fixed-width number, rewritten in place), so that the benchmark reads the
 * rate while the program runs. Without the variable it only passes the calls on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapWindow)(void*);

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
        char text[32];
        const int n = snprintf(text, sizeof text, "%20llu\n", (unsigned long long)count);
        if (n > 0 && pwrite(fd, text, (size_t)n, 0) < 0) {
            close(fd);
            fd = -1;
        }
    }
}
