#pragma once
// The state shared by the window functions of this folder, and the helpers they share. Internal to the
// platform layer.
//
// One recursive lock guards it; it is never held while a window procedure runs, so a procedure may call any
// window function, and other threads (PostMessage) never wait for one.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/case_folding.h"
#include "platform/core/encoding.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/cursor.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/window.h"
#include "platform/window/backend.h"

namespace platform::windows::core {

struct WindowClass {
    std::wstring name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int window_extra = 0;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;
    HICON small_icon = nullptr;
    ATOM atom = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::wstring class_name;
    UINT class_style = 0;
    HCURSOR class_cursor = nullptr;
    WNDPROC proc = nullptr;
    LONG_PTR user_data = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<unsigned char> extra;
    std::wstring title;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;
    RECT client{};        // client area on the screen
    RECT normal_client{}; // the restored place while minimised or maximised
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    bool destroying = false;
    bool fullscreen = false;
    int mode_width = 0, mode_height = 0;
    RECT windowed_client{}; // the place before full screen
    bool update_pending = false;
    RECT update{};
    bool erase_pending = false;
    // TrackMouseEvent
    DWORD track = 0;
    DWORD hover_time = 400;
    // Drag and drop: DragAcceptFiles, RegisterDragDrop, and the files of a drop under way.
    bool accept_files = false;
    // RegisterDragDrop's reference, given back by RevokeDragDrop or when the window goes (release_drop_target).
    IDropTarget* drop_target = nullptr;
    std::vector<std::string> dropped_files;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    std::uint64_t due_ns = 0;
};

struct Cursor {
    CursorShape shape;
    bool shared = false; // a system cursor: never destroyed
};

struct State {
    std::recursive_mutex mutex;
    std::unique_ptr<Backend> backend_;

    std::map<std::wstring, WindowClass> classes; // by upper-cased name
    ATOM next_atom = 0xC000;
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> order; // creation order
    std::uintptr_t next_handle = 0x10010;

    std::mutex queue_mutex; // posted messages may come from other threads
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;
    std::deque<Input> input;
    std::map<std::wstring, UINT> registered;
    UINT next_registered = 0xC000;
    std::vector<Timer> timers;
    DWORD message_time = 0;
    POINT message_pos{};

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool app_active = false;

    POINT cursor{};
    HWND mouse_window = nullptr;     // the window whose client area holds the cursor
    std::uint64_t rest_since_ns = 0; // when the cursor last moved out of the hover rectangle
    POINT hover_origin{};
    DWORD last_input_tick = 0;

    BYTE key_state[256] = {};   // as of the last message read
    BYTE async_state[256] = {}; // now; bit 0 pressed since the last GetAsyncKeyState
    DWORD buttons = 0;          // MK_* held, as of the last message read

    std::map<HCURSOR, std::unique_ptr<Cursor>> cursors;
    std::map<int, HCURSOR> system_cursors;
    HCURSOR current_cursor = nullptr;
    bool cursor_initialised = false;
    int cursor_counter = 0;

    bool clipboard_open = false;
    HWND clipboard_owner = nullptr;
    bool clipboard_changed = false;
    std::map<UINT, HGLOBAL> clipboard; // blocks set while open, or made on demand from the desktop's text
};

State& state();
using Lock = std::lock_guard<std::recursive_mutex>;

Window* find(HWND hwnd); // caller holds the lock

// The lock taken and the window of a handle looked up, for the functions that act on one window. A handle
// that names no window tests false and, unless quiet, sets ERROR_INVALID_WINDOW_HANDLE, as Windows does:
//     core::LockedWindow w(hwnd);
//     if (!w)
//         return FALSE;
class LockedWindow {
public:
    enum Miss { fail, quiet };
    explicit LockedWindow(HWND hwnd, Miss miss = fail);
    LockedWindow(const LockedWindow&) = delete;
    LockedWindow& operator=(const LockedWindow&) = delete;

    explicit operator bool() const { return window_ != nullptr; }
    Window* operator->() const { return window_; }
    Window& operator*() const { return *window_; }

private:
    Lock lock_;
    Window* window_;
};

// True when hwnd names a window; else ERROR_INVALID_WINDOW_HANDLE is set.
bool check_window(HWND hwnd);

// Frame metrics of the virtual frame around client areas (those of Windows at 96 dots per inch).
inline constexpr int kCaption = 23;
inline constexpr int kBorder = 1;
inline constexpr int kFixedFrame = 3;
inline constexpr int kSizeFrame = 4;
inline constexpr int kEdge = 2;
inline constexpr int kMenu = 20;

// The desktop's window: never in the window list, its client area is the screen.
inline const HWND kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010 - 4));

// Window class and registered message names compare without regard to case.
inline std::wstring fold_name(std::wstring_view name) { return platform::fold_case(name); }

inline std::wstring widen(LPCSTR text) { return text ? platform::utf8_to_wide(text) : std::wstring(); }

// The class of a name or atom; the caller holds the lock.
WindowClass* find_class(LPCWSTR name);

inline bool is_top_level(const Window& w) { return (w.style & WS_CHILD) == 0; }
inline LONG width_of(const RECT& r) { return r.right - r.left; }
inline LONG height_of(const RECT& r) { return r.bottom - r.top; }
inline void set_style_bit(Window& w, DWORD bit, bool on)
{
    if (on)
        w.style |= bit;
    else
        w.style &= ~bit;
}

std::uint64_t now_ns();
DWORD now_ms();
// Frame sizes around the client area for a style (what AdjustWindowRectEx adds).
RECT frame_insets(DWORD style, DWORD ex_style, bool menu);
RECT window_rect(const Window& w);
// The client origin a child's WM_MOVE and MoveWindow speak of: its parent's client origin, or the screen's.
// The caller holds the lock.
POINT parent_origin(const Window& w);
WindowView view_of(const Window& w);
// Tells the backend about a changed top-level window.
void sync(HWND hwnd);

LRESULT send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
bool can_activate(HWND hwnd);
HWND top_level_of(HWND hwnd);
std::vector<HWND> top_level_windows(); // in creation order
void activate(HWND hwnd);              // makes hwnd the active window, sending what Windows sends
void deactivate(HWND hwnd);            // hwnd loses the activation (to another application)
// Moves and sizes a window's client area, sending WM_MOVE and WM_SIZE for what changed.
void place(HWND hwnd, const RECT& client, bool tell_backend);
// Queues a posted message; the caller holds the lock. In front: read before anything posted already, as the
// character TranslateMessage makes of a key is.
void post_locked(State& s, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool front = false);
// Effects of input the moment it arrives, before it is read: the asynchronous key states and the cursor
// position. The caller holds the lock.
void arrived(State& s, const Input& in);
// The cursor shown for the cursor state; called after any change of it.
void refresh_cursor();
void release_clipboard_blocks();
void forget_window_input(HWND hwnd);
// A step of files dropped on a window (ole.cpp): collects the paths and, once the drop is complete, hands them
// to the window's drop target. Called without the lock held.
void drop_input(const Input& in);
void release_drop_target(Window& w);

} // namespace platform::windows::core
