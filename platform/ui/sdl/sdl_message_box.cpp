// Message boxes as SDL dialogs, used while a desktop is there.
#include <SDL.h>

#include <vector>

#include "platform/ui/message_box.h"
#include "platform/files/paths.h"
#include "platform/win32/ui.h"
#include "platform/window/backend.h"

namespace platform::windows {

namespace {

int show_sdl_box(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (platform::headless())
        return 0; // no desktop: the box is answered without one
    std::vector<int> ids;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    case MB_CANCELTRYCONTINUE: ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE}; break;
    default: ids = {IDOK}; break;
    }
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
        switch (ids[i]) {
        case IDOK: b.text = "OK"; break;
        case IDCANCEL: b.text = "Cancel"; break;
        case IDABORT: b.text = "Abort"; break;
        case IDRETRY: b.text = "Retry"; break;
        case IDIGNORE: b.text = "Ignore"; break;
        case IDYES: b.text = "Yes"; break;
        case IDNO: b.text = "No"; break;
        case IDTRYAGAIN: b.text = "Try Again"; break;
        default: b.text = "Continue"; break;
        }
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: data.flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: data.flags = SDL_MESSAGEBOX_WARNING; break;
    default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    data.window = owner ? static_cast<SDL_Window*>(native_window(owner)) : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return 0; // not shown: the caller falls back to the headless answer
    if (pressed < 0) // closed without a button
        return has_cancel ? IDCANCEL : ids[default_index];
    return pressed;
}

// Installed before main, so that a box shown before the first window (a second instance, a failed start)
// is a dialog on the desktop too.
const bool installed = (platform::set_message_box_backend(&show_sdl_box), true);

} // namespace

} // namespace platform::windows
