#pragma once
// The window system behind the window functions of platform/win32/window.h, input.h, cursor.h and clipboard.h.
//
// Two backends: SDL2 when a desktop is there, and a headless one (no display, or SDL's dummy video driver)
// whose input comes from a queue that tests fill, with a virtual screen, cursor and clipboard. Both feed the
// same core: SDL events are turned into window messages by EventTranslator, a plain object that tests can drive
// with tables of SDL events. Nothing here is needed by game code; the renderer takes the native window and
// switches the display mode through it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/window.h"

union SDL_Event;

namespace platform::windows {

// What one SDL event means to the windows: a message to queue, or a change of a window's state that the core
// turns into the messages Windows sends for it (activation, WM_MOVE, WM_SIZE, WM_SYSCOMMAND/WM_CLOSE, WM_PAINT,
// WM_MOUSELEAVE).
struct Input {
    enum class Kind { message, activate, deactivate, moved, resized, minimized, maximized, restored, close, expose, leave };
    Kind kind = Kind::message;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    int x = 0; // moved: the client origin on the screen; resized: the client size
    int y = 0;
};

// A Windows virtual key with its keyboard scan code (set 1) and extended-key flag, as the key data of
// WM_KEYDOWN carries them.
struct KeyCode {
    BYTE vk = 0;
    BYTE scan = 0;
    bool extended = false;
};
// The key for an SDL scancode and keycode. Letters and digits follow the keyboard layout (the keycode) and fall
// back to their position; the numeric keypad gives the cursor keys while Num Lock is off. vk 0 when unknown.
KeyCode key_from_sdl(int scancode, int keycode, bool num_lock);
// The character that TranslateMessage makes for a key that produces no text of its own: Backspace 8, Tab 9,
// Enter 13 (10 with Ctrl), Escape 27, Ctrl+letter 1..26; 0 for any other key.
wchar_t control_character(UINT vk, bool ctrl, bool alt);

// Turns SDL events into window messages with Windows values and packing:
// - keys: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Ctrl (and for F10), with
//   the Windows virtual key in wParam and the key data in lParam (repeat count 1, scan code, extended flag,
//   context (Alt) bit, previous-state and transition bits);
// - text: WM_CHAR per UTF-16 unit (WM_SYSCHAR while Alt is held without Ctrl);
// - mouse: WM_MOUSEMOVE and button messages in client coordinates with the MK_* flags; a second press of the
//   same button within the double-click time (500 ms of event time) and 4 pixels becomes a double click (the
//   third a press again) for windows whose class has CS_DBLCLKS; the wheel in steps of 120 per notch (a
//   high-resolution wheel gives its fraction of 120), with client coordinates (the core makes them screen
//   coordinates and gives the message to the focus window);
// - window events: the state changes of Input::Kind.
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

// The shapes of cursors the backends can show.
struct CursorShape {
    int system = 0;          // an IDC_* id for the system shapes, else 0
    int width = 0, height = 0;
    int hot_x = 0, hot_y = 0;
    std::vector<std::uint32_t> argb; // width * height pixels of a made cursor
};

// What a backend is told about a top-level window.
struct WindowView {
    HWND hwnd = nullptr;
    std::wstring title;
    RECT client{};           // on the screen
    bool framed = true;      // has a caption or border
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool double_clicks = false;
    bool fullscreen = false;
    int mode_width = 0, mode_height = 0; // display mode while full screen; 0 = the desktop's
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool headless() const = 0;
    // Appends the input that arrived since the last call.
    virtual void poll(std::vector<Input>& out) = 0;
    // Blocks until input may be there, wake() is called, or ms have passed.
    virtual void wait(std::uint32_t ms) = 0;
    virtual void wake() = 0;

    virtual void created(const WindowView& view) = 0;
    virtual void update(const WindowView& view) = 0;
    virtual void destroyed(HWND hwnd) = 0;
    virtual void raise(HWND hwnd) = 0;
    virtual void* native(HWND hwnd) = 0;

    virtual SIZE screen_size() = 0;
    virtual RECT work_area() = 0;
    virtual void set_cursor(const CursorShape* shape, bool visible) = 0;
    virtual void warp_cursor(int x, int y) = 0;
    // Where the pointer is on the screen now, when the desktop can tell; it moves on outside our windows, where
    // no input reports it. Asked on the thread that polls.
    virtual std::optional<POINT> cursor_position() { return std::nullopt; }
    virtual void capture_mouse(bool on) = 0;
    virtual std::optional<std::string> clipboard_text() = 0;
    virtual void set_clipboard_text(const std::string& utf8) = 0;
};

// The backends. make_sdl_backend returns null when SDL's video cannot start.
Backend* make_sdl_backend();
Backend* make_headless_backend();

// The backend in use, started on first use: headless when platform::headless() says so or SDL cannot start.
Backend& backend();
bool running_headless();

// The native window (an SDL_Window*) of a shown top-level window; null headless.
void* native_window(HWND hwnd);

// Switches a top-level window to full screen at a display mode of width x height (0 x 0: the desktop's), or
// back to the windowed place it had. The window gets WM_MOVE and WM_SIZE for its new place.
BOOL set_fullscreen(HWND hwnd, bool fullscreen, int width = 0, int height = 0);
bool is_fullscreen(HWND hwnd);

// Destroys every window (without messages), class, timer, cursor and queued message, releases the capture and
// the key states, and stops the backend, so that the next use starts afresh. For tests.
void reset();

namespace headless {
// The id under which the headless backend knows a window, for the windowID of injected SDL events.
std::uint32_t window_id(HWND hwnd);
// Queues an SDL event, as if the desktop had sent it; it is read by the next PeekMessage or GetMessage.
void push_event(const SDL_Event& event);
void push_input(const Input& input);
// The virtual screen (1920 x 1080 with a work area of 1920 x 1040 unless set).
void set_screen(int width, int height, RECT work_area);
// The virtual clipboard's text (UTF-8).
std::string clipboard_text();
void set_clipboard_text(const std::string& utf8);
// The cursor shape shown (null: none) and whether it is visible.
const CursorShape* shown_cursor();
bool cursor_visible();
bool mouse_captured();
} // namespace headless

} // namespace platform::windows
