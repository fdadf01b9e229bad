// The one place where the window backend is chosen, and what the renderer asks of it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/files/paths.h"
#include "platform/window/display.h"
#include "platform/window/window_core.h"

namespace platform::windows {

namespace {

enum class Choice { automatic, null, sdl };

// BRACKENFOLD_WINDOW names a backend; anything else leaves the choice to the desktop.
Choice forced_choice()
{
    const char* value = std::getenv("BRACKENFOLD_WINDOW");
    if (!value || !*value)
        return Choice::automatic;
    const std::string_view name = value;
    if (name == "null")
        return Choice::null;
    if (name == "sdl")
        return Choice::sdl;
    std::fprintf(stderr, "window: BRACKENFOLD_WINDOW=%s names no backend (null, sdl); choosing by the desktop\n",
                 value);
    return Choice::automatic;
}

Backend* choose_backend()
{
    Backend* chosen = nullptr;
    switch (forced_choice()) {
    case Choice::null:
        break;
    case Choice::sdl:
        // Asked for by name, SDL runs on whatever video driver it finds, a screenless one too.
        chosen = make_sdl_backend(true);
        break;
    case Choice::automatic:
        if (!platform::headless())
            chosen = make_sdl_backend();
        break;
    }
    return chosen ? chosen : make_null_backend();
}

} // namespace

Backend& backend()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (!s.backend_)
        s.backend_.reset(choose_backend());
    return *s.backend_;
}

bool running_headless() { return backend().headless(); }

void* native_window(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    return w ? backend().native(hwnd) : nullptr;
}

} // namespace platform::windows
