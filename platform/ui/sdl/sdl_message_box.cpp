// Message boxes as SDL dialogs, over the owner's window when it has one on the desktop.
//
// On X11, SDL shows the box in a child it forks and waits for. That child must never outlive the program: when the
// program is killed while the box is up (a crash window over a stuck game), the child would stay on the desktop,
// and it inherits SDL's handler that turns SIGTERM into a quit event nobody reads. A fork made while this thread
// shows a box therefore gives the child the default SIGTERM, SIGINT and SIGHUP and a parent-death signal.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"
#include "platform/win32/ui.h"
#include "platform/window/display.h"

namespace platform::ui {

namespace {

const char* button_text(int id)
{
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    case IDTRYAGAIN:
        return "Try Again";
    default:
        return "Continue";
    }
}

// Set while this thread is inside SDL_ShowMessageBox; a forked child sees the forking thread's value.
thread_local bool showing_box = false;
std::atomic<pid_t> box_parent{0};

void on_fork_child()
{
    if (!showing_box)
        return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between the fork and the line above.
    if (getppid() != box_parent.load())
        _exit(1);
}

class ShowingBox {
public:
    ShowingBox()
    {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(nullptr, nullptr, &on_fork_child); });
        box_parent.store(getpid());
        showing_box = true;
    }
    ~ShowingBox() { showing_box = false; }
    ShowingBox(const ShowingBox&) = delete;
    ShowingBox& operator=(const ShowingBox&) = delete;
};

class SdlBackend final : public Backend {
public:
    int show(HWND owner, const std::string& text, const std::string& caption, UINT type) override
    {
        const std::vector<int> ids = platform::message_box_buttons(type);
        std::size_t default_index = (type & MB_DEFMASK) >> 8;
        if (default_index >= ids.size())
            default_index = 0;
        bool has_cancel = false;
        for (int id : ids)
            has_cancel = has_cancel || id == IDCANCEL;
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SDL_MessageBoxButtonData b{};
            b.buttonid = ids[i];
            if (i == default_index)
                b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape answers Cancel, or OK in a box that has only OK, as on Windows.
            if (ids[i] == IDCANCEL || (!has_cancel && ids.size() == 1))
                b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            b.text = button_text(ids[i]);
            buttons.push_back(b);
        }
        SDL_MessageBoxData data{};
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            data.flags = SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONEXCLAMATION:
            data.flags = SDL_MESSAGEBOX_WARNING;
            break;
        default:
            data.flags = SDL_MESSAGEBOX_INFORMATION;
            break;
        }
        data.window = owner ? static_cast<SDL_Window*>(platform::windows::native_window(owner)) : nullptr;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = 0;
        const ShowingBox showing;
        if (SDL_ShowMessageBox(&data, &pressed) != 0)
            return 0;    // not shown: the caller falls back to the null backend
        if (pressed < 0) // closed without a button
            return has_cancel ? IDCANCEL : ids[default_index];
        return pressed;
    }
};

} // namespace

Backend& sdl_backend()
{
    // Never destroyed: a box may come from a static destructor after main.
    static SdlBackend* backend = new SdlBackend;
    return *backend;
}

} // namespace platform::ui
