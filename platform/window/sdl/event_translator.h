#pragma once
// SDL events as window input. A plain object, so that tests can drive it with tables of SDL events and
// without a desktop.
#include <cstdint>
#include <vector>

#include "platform/window/backend.h"

union SDL_Event;

namespace platform::windows {

// Turns SDL events into window input with Windows values and packing:
// - keys: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Ctrl (and for F10), with
//   the Windows virtual key in wParam and the key data in lParam (repeat count 1, scan code, extended flag,
//   context (Alt) bit, previous-state and transition bits);
// - text: WM_CHAR per UTF-16 unit (WM_SYSCHAR while Alt is held without Ctrl);
// - mouse: WM_MOUSEMOVE and button messages in client coordinates with the MK_* flags; a second press of the
//   same button within the double-click time (500 ms of event time) and 4 pixels becomes a double click (the
//   third a press again) for windows whose class has CS_DBLCLKS; the wheel in steps of 120 per notch (a
//   high-resolution wheel gives its fraction of 120), with client coordinates (the core makes them screen
//   coordinates and gives the message to the focus window);
// - window events: the state changes of Input::Kind;
// - files dropped on a window: its drop steps (SDL_DROPBEGIN, one SDL_DROPFILE per file, SDL_DROPCOMPLETE); the
//   file of a drop event is freed here (SDL_free), as SDL asks of whoever takes the event. Dropped text is not
//   taken.
// Events of windows that are not bound are dropped.
class EventTranslator {
public:
    void bind(std::uint32_t window_id, HWND hwnd, bool double_clicks);
    void unbind(std::uint32_t window_id);
    // Forgets held modifiers, buttons and the last click.
    void reset();
    std::vector<Input> translate(const SDL_Event& event);

private:
    struct Binding {
        std::uint32_t id;
        HWND hwnd;
        bool double_clicks;
    };
    const Binding* find(std::uint32_t window_id) const;
    WPARAM mouse_flags() const;

    std::vector<Binding> bindings_;
    bool shift_ = false, ctrl_ = false, alt_ = false;
    DWORD buttons_ = 0; // MK_* of the buttons held
    // The last press, for double clicks.
    HWND click_window_ = nullptr;
    int click_button_ = 0;
    std::uint32_t click_time_ = 0;
    int click_x_ = 0, click_y_ = 0;
    bool click_was_double_ = false;
    bool has_click_ = false;
};

} // namespace platform::windows
