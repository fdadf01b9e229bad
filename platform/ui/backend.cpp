// The one place where the message box backend is chosen.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/files/paths.h"
#include "platform/ui/backend.h"

namespace platform::ui {

Backend& backend()
{
    // Read for every box, as platform::headless() is: a box is rare, and tests switch the desktop off and on.
    if (const char* value = std::getenv("BRACKENFOLD_UI"); value && *value) {
        const std::string_view name = value;
        if (name == "null")
            return null_backend();
        if (name == "sdl")
            return sdl_backend();
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            std::fprintf(stderr,
                         "message box: BRACKENFOLD_UI=%s names no backend (null, sdl); choosing by the "
                         "desktop\n",
                         value);
    }
    return platform::headless() ? null_backend() : sdl_backend();
}

} // namespace platform::ui
