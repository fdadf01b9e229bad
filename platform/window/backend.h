#pragma once
// What the window system asks of a desktop, behind the window functions of platform/win32/window.h, input.h,
// cursor.h and clipboard.h.
//
// Two backends, one folder each: sdl/ (SDL2, when a desktop is there) and null/ (no display, SDL's dummy video
// driver, or tests: a virtual screen, cursor and clipboard, and input that only tests give). Both report input
// in one form, Input, which the core turns into window messages, so nothing above this interface knows which
// desktop it runs on, and nothing here names a type of SDL. One chooser (backend.cpp) picks the backend when
// the window system starts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/window.h"

namespace platform::windows {

// What one piece of desktop input means to the windows: a message to queue, or a change of a window's state
// that the core turns into the messages Windows sends for it (activation, WM_MOVE, WM_SIZE,
// WM_SYSCOMMAND/WM_CLOSE, WM_PAINT, WM_MOUSELEAVE), or a step of files dropped on a window (a drop begins, one
// file with its UTF-8 path in text, the drop is complete: then the window's drop target gets the files).
struct Input {
    enum class Kind {
        message,
        activate,
        deactivate,
        moved,
        resized,
        minimized,
        maximized,
        restored,
        close,
        expose,
        leave,
        drop_begin,
        drop_file,
        drop_complete
    };
    Kind kind = Kind::message;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    int x = 0; // moved: the client origin on the screen; resized: the client size
    int y = 0;
    std::string text; // drop_file: the path
};

// The shapes of cursors the backends can show.
struct CursorShape {
    int system = 0; // an IDC_* id for the system shapes, else 0
    int width = 0, height = 0;
    int hot_x = 0, hot_y = 0;
    std::vector<std::uint32_t> argb; // width * height pixels of a made cursor
};

// What a backend is told about a top-level window.
struct WindowView {
    HWND hwnd = nullptr;
    std::wstring title;
    RECT client{};            // on the screen
    bool framed = true;       // has a caption or border
    bool maximizable = false; // has a maximize box (WS_MAXIMIZEBOX): the frame offers one only then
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
    // The desktop's own window (an SDL_Window* for sdl/), for the renderer; null when there is none.
    virtual void* native(HWND hwnd) = 0;

    virtual SIZE screen_size() = 0;
    virtual RECT work_area() = 0;
    virtual void set_cursor(const CursorShape* shape, bool visible) = 0;
    // The picture a top-level window shows as its icon (null: the desktop's default).
    virtual void set_icon(HWND hwnd, const CursorShape* icon) = 0;
    virtual void warp_cursor(int x, int y) = 0;
    // Where the pointer is on the screen now, when the desktop can tell; it moves on outside our windows, where
    // no input reports it. Asked on the thread that polls.
    virtual std::optional<POINT> cursor_position() { return std::nullopt; }
    virtual void capture_mouse(bool on) = 0;
    virtual std::optional<std::string> clipboard_text() = 0;
    virtual void set_clipboard_text(const std::string& utf8) = 0;
};

// The backends. make_sdl_backend returns null when SDL's video cannot start, or when it starts on a driver
// without a screen (dummy, offscreen) unless any_driver is set.
Backend* make_sdl_backend(bool any_driver = false);
Backend* make_null_backend();

// The backend in use, started on first use. BRACKENFOLD_WINDOW=null or =sdl chooses it; otherwise it is sdl/
// unless platform::headless() says there is no desktop. When SDL cannot start, null/ runs.
Backend& backend();

} // namespace platform::windows
