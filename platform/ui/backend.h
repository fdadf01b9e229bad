#pragma once
// Who shows a message box. Two backends, one folder each: sdl/ (SDL's dialog, while a desktop is there) and
// null/ (no desktop: the box is written to stderr and answered by its default button, without blocking). One
// chooser (backend.cpp) picks the backend for each box; message_box.cpp calls it.
#include <string>

#include "platform/win32/types.h"

namespace platform::ui {

class Backend {
public:
    virtual ~Backend() = default;
    // Shows a box (text and caption in UTF-8) and returns the button pressed (IDOK...), or 0 when the box could
    // not be shown.
    virtual int show(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// The backends; they keep no state, so each is one object for the whole run.
Backend& null_backend();
Backend& sdl_backend();

// The backend for the next box: BRACKENFOLD_UI=null or =sdl chooses it; otherwise sdl/ while
// platform::headless() sees a desktop, else null/.
Backend& backend();

} // namespace platform::ui
