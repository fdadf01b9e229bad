// Window classes and windows: creation and destruction, window data, text, showing, activation and focus,
// places and frames, painting, the default window procedure and the system metrics.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/core/clock.h"
#include "platform/files/paths.h"
#include "platform/core/encoding.h"
#include "platform/window/window_core.h"

namespace platform::windows {

namespace core {

namespace {

// Frame metrics of the virtual frame around client areas (those of Windows at 96 dots per inch).
constexpr int kCaption = 23;
constexpr int kBorder = 1;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
// Added on top of whichever frame applies, so a sizable window with WS_EX_CLIENTEDGE has 4 + 2 = 6
// on each side.
constexpr int kEdge = 2;
constexpr int kMenu = 20;

// No Window is made for the desktop here, so the functions that accept it compare against this
// value before they ask find().
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010 - 4));

// Class names compare without regard to case: "Button" and "BUTTON" both give the key "BUTTON".
// Whatever reads or writes s.classes by name has to go through this, or the key will not match.
std::wstring fold(std::wstring_view name)
{
    std::wstring out(name);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

// The test is WS_CHILD, not the parent: an owned pop-up has a parent handle and is still
// top-level. Only windows that pass it are made known to the backend.
bool is_top_level(const Window& w) { return (w.style & WS_CHILD) == 0; }

LONG width_of(const RECT& r) { return r.right - r.left; }
LONG height_of(const RECT& r) { return r.bottom - r.top; }

// Changes the style word alone. The caller holds the lock and keeps the matching flag (visible,
// minimized, maximized, enabled) in step with it.
void set_style_bit(Window& w, DWORD bit, bool on)
{
    if (on)
        w.style |= bit;
    else
        w.style &= ~bit;
}

// The client origin a child's WM_MOVE and MoveWindow speak of: its parent's client origin, or the screen's.
POINT parent_origin(const Window& w)
{
    // A parent handle that no longer finds a window counts as no parent, and positions are then
    // the screen's.
    if (w.parent)
        if (Window* p = find(w.parent))
            return POINT{p->client.left, p->client.top};
    return POINT{0, 0};
}

// The result points into s.classes, so the caller holds the lock while using it and drops it once
// the class is erased. Null means not found; setting the last error is left to the caller.
WindowClass* find_class(LPCWSTR name)
{
    auto& s = state();
    if (!name)
        return nullptr;
    // An atom travels in the place of the name pointer and must not be read as text, hence this
    // test before fold().
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        // The map is keyed by name, so an atom has to be searched for one class after another.
        for (auto& [key, cls] : s.classes)
            if (cls.atom == atom)
                return &cls;
        return nullptr;
    }
    auto it = s.classes.find(fold(name));
    return it == s.classes.end() ? nullptr : &it->second;
}

// Common end of the four RegisterClass functions: they bring a wide name, this checks it, copies
// the class into the map under its folded name and returns the new atom, or 0 with the last error
// set.
ATOM register_class(UINT style, WNDPROC proc, int window_extra, HINSTANCE instance, HICON icon, HCURSOR cursor,
                    LPCWSTR name)
{
    auto& s = state();
    Lock lock(s.mutex);
    // IS_INTRESOURCE comes before *name because a small integer in the pointer's place cannot be
    // dereferenced. Refusing a null procedure here means every window starts with one that send()
    // can call.
    if (!name || IS_INTRESOURCE(name) || !*name || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key = fold(name);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass cls;
    cls.name = name;
    cls.style = style;
    cls.proc = proc;
    // create_window casts this to size_t; a negative count would turn into an enormous allocation
    // there.
    cls.window_extra = std::max(0, window_extra);
    cls.instance = instance;
    cls.icon = icon;
    cls.cursor = cursor;
    cls.atom = s.next_atom++;
    // Read before cls is moved into the map.
    ATOM atom = cls.atom;
    s.classes.emplace(key, std::move(cls));
    return atom;
}

// Builds the window under the lock, then lets go and runs the creation messages, as the window
// procedure may call back into any function here. A non-null ansi_class selects the narrow
// CREATESTRUCTA. Null is returned when the arguments are refused, when the procedure refuses, or
// when the window is destroyed during WM_CREATE.
HWND create_window(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, const char* ansi_class,
                   const char* ansi_title)
{
    auto& s = state();
    HWND hwnd;
    {
        Lock lock(s.mutex);
        WindowClass* cls = find_class(class_name);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Has to come before the parent check, which would refuse HWND_MESSAGE as an unknown
        // handle. The window becomes an ordinary top-level one without a parent.
        if (parent == HWND_MESSAGE)
            parent = nullptr;
        if (parent && !find(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && !parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        // The counter only moves forward, even across reset(), so a stale handle fails in find()
        // instead of naming a newer window.
        hwnd = reinterpret_cast<HWND>(s.next_handle);
        s.next_handle += 4;
        w->hwnd = hwnd;
        // The class values are copied, so a later GWL_WNDPROC change touches this window alone and
        // leaves the class and its other windows as they are.
        w->class_name = cls->name;
        w->class_style = cls->style;
        w->class_cursor = cls->cursor;
        w->proc = cls->proc;
        w->extra.assign(static_cast<std::size_t>(cls->window_extra), 0);
        w->instance = instance;
        w->title = title ? title : L"";
        // The window starts hidden whatever the caller asked for; ShowWindow at the end sets the
        // bit, once WM_CREATE has been handled.
        w->style = style & ~WS_VISIBLE;
        w->ex_style = ex_style;
        w->parent = parent;
        // For a child the menu argument carries its control id; for a top-level window it is a
        // real menu and only adds to the frame.
        if (style & WS_CHILD)
            w->id = reinterpret_cast<LONG_PTR>(menu);
        // CW_USEDEFAULT in x replaces y as well, whatever y holds; width does the same for height
        // below.
        if (x == CW_USEDEFAULT) {
            x = 64;
            y = 64;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        width = std::max(0, width);
        height = std::max(0, height);
        // x, y, width and height describe the outer rectangle relative to the parent, while client
        // is kept in screen coordinates. A WS_OVERLAPPEDWINDOW without menu at 64,64 of 640 by 480
        // has insets 4, 27, 4, 4, so client is 68,91 to 700,540: 632 by 449.
        POINT origin = parent_origin(*w);
        RECT in = frame_insets(w->style, ex_style, menu != nullptr && !(style & WS_CHILD));
        RECT client{origin.x + x + in.left, origin.y + y + in.top, origin.x + x + width - in.right,
                    origin.y + y + height - in.bottom};
        // A window smaller than its own frame gets an empty client area and not one of negative
        // size.
        client.right = std::max(client.right, client.left);
        client.bottom = std::max(client.bottom, client.top);
        w->client = client;
        w->normal_client = client;
        bool top = is_top_level(*w);
        // Copied out now because w is empty once it has been moved into the map.
        WindowView view = view_of(*w);
        // Creation order doubles as stacking order: WindowFromPoint reads this list from the back.
        s.order.push_back(hwnd);
        s.windows.emplace(hwnd, std::move(w));
        if (top)
            backend().created(view);
    }

    LRESULT ok;
    LRESULT created;
    if (ansi_class) {
        // CREATESTRUCT lists height before width and y before x. The values have their defaults
        // filled in, while style is the caller's own, WS_VISIBLE included.
        CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), ansi_title,
                         ansi_class, ex_style};
        ok = send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
        // WM_CREATE goes out only if WM_NCCREATE was accepted; a refusal of either ends up as -1
        // or a zero ok, and both destroy the window below.
        created = ok ? send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) : -1;
    } else {
        CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title,
                         class_name, ex_style};
        ok = send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
        created = ok ? send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) : -1;
    }
    if (!ok || created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed its own window and still returned success.
    if (!IsWindow(hwnd))
        return nullptr;
    // Read again because the procedure may have moved or resized the window while it was being
    // created.
    RECT client;
    POINT origin;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        client = w->client;
        origin = parent_origin(*w);
    }
    // A new window hears its size and place once even though nothing changed. For the 640 by 480
    // window above that is 632 and 449 in WM_SIZE, then 68 and 91 in WM_MOVE.
    send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(client), height_of(client)));
    send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left - origin.x, client.top - origin.y));
    // WS_MINIMIZE wins when both state bits are given.
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return hwnd;
}

// Only the flags change: client keeps its rectangle, and GetClientRect reports an empty one as
// long as the window is minimised.
void minimize(HWND hwnd)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || w->minimized)
            return;
        // normal_client is the place restore() goes back to. A maximised window has saved it
        // already, and saving again would replace it with the maximised rectangle.
        if (!w->maximized)
            w->normal_client = w->client;
        w->minimized = true;
        w->maximized = false;
        set_style_bit(*w, WS_MINIMIZE, true);
        set_style_bit(*w, WS_MAXIMIZE, false);
        sync(hwnd);
    }
    // Sent after the lock is released, with a size of zero.
    send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

// Sets the flags first and moves second, because place() reads the maximised flag to choose
// between SIZE_MAXIMIZED and SIZE_RESTORED.
void maximize(HWND hwnd)
{
    auto& s = state();
    RECT client;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || w->maximized)
            return;
        // A minimised window saved its normal place when it left it.
        if (!w->minimized)
            w->normal_client = w->client;
        w->minimized = false;
        w->maximized = true;
        set_style_bit(*w, WS_MINIMIZE, false);
        set_style_bit(*w, WS_MAXIMIZE, true);
        // A top-level window fills the work area with its client area; a child fills the client
        // area of its parent.
        client = backend().work_area();
        if (!is_top_level(*w))
            if (Window* p = find(w->parent))
                client = p->client;
    }
    place(hwnd, client, true);
    // place() reports a size only when it differs, so this tells the procedure of the new state
    // even if the rectangle stayed the same.
    send(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width_of(client), height_of(client)));
}

// Back from minimised or maximised; true when something changed.
bool restore(HWND hwnd)
{
    auto& s = state();
    RECT client;
    bool was_minimized;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || (!w->minimized && !w->maximized))
            return false;
        was_minimized = w->minimized;
        w->minimized = false;
        w->maximized = false;
        set_style_bit(*w, WS_MINIMIZE, false);
        set_style_bit(*w, WS_MAXIMIZE, false);
        // Copied while the lock is held, as w must not be used after it is released.
        client = w->normal_client;
        sync(hwnd);
    }
    // Minimising left client alone, so place() could see no difference and stay silent, although
    // the procedure last heard of a size of zero. WM_SIZE is therefore sent here without
    // comparing.
    if (was_minimized) {
        {
            Lock lock(s.mutex);
            if (Window* w = find(hwnd))
                w->client = client;
        }
        send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(client), height_of(client)));
    } else {
        place(hwnd, client, true);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// Sends WM_SHOWWINDOW first and changes the state after it, so the procedure still sees the old
// visibility. A window already in the wanted state gets no message.
void set_visible(HWND hwnd, bool visible)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || w->visible == visible)
            return;
    }
    send(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    Lock lock(s.mutex);
    // Looked up again because the procedure may have destroyed the window during WM_SHOWWINDOW.
    Window* w = find(hwnd);
    if (!w)
        return;
    w->visible = visible;
    set_style_bit(*w, WS_VISIBLE, visible);
    // A window just shown owes a full repaint with its background erased, whatever was pending
    // before.
    if (visible) {
        w->update_pending = true;
        w->erase_pending = true;
        w->update = RECT{0, 0, width_of(w->client), height_of(w->client)};
    }
    sync(hwnd);
}

// Visibility and the enabled flag play no part here; an unknown handle is simply refused.
bool can_activate(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    Window* w = find(hwnd);
    return w && is_top_level(*w) && !(w->ex_style & WS_EX_NOACTIVATE);
}

// A top-level window is its own answer. A child whose chain of parents breaks off gives null.
HWND top_level_of(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    Window* w = find(hwnd);
    while (w && !is_top_level(*w))
        w = find(w->parent);
    return w ? w->hwnd : nullptr;
}

// A snapshot in creation order. Callers send messages while walking it, and a procedure may create
// or destroy windows meanwhile; send() ignores handles that have gone.
std::vector<HWND> top_level_windows()
{
    auto& s = state();
    Lock lock(s.mutex);
    std::vector<HWND> out;
    for (HWND h : s.order)
        if (Window* w = find(h); w && is_top_level(*w))
            out.push_back(h);
    return out;
}

} // namespace

State& state()
{
    // Never destroyed: windows may be touched by static destructors of other layers after main.
    static State* s = new State;
    return *s;
}

// The map owns the window. The pointer holds only under the lock and must be fetched again after
// any message has been sent, since a procedure may destroy the window. No last error is set here.
Window* find(HWND hwnd)
{
    auto& s = state();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

std::uint64_t now_ns() { return platform::clock().now_ns(); }
// The cut to 32 bits wraps after about 49.7 days, so times are compared by unsigned subtraction.
DWORD now_ms() { return static_cast<DWORD>(now_ns() / 1000000u); }

// The result holds four thicknesses, not a rectangle on the screen. The frame kinds do not add up:
// the sizing frame beats the dialogue frame, which beats the thin border. A fixed window with
// WS_CAPTION gets 3 on each side and 3 + 23 = 26 at the top.
RECT frame_insets(DWORD style, DWORD ex_style, bool menu)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizeFrame;
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (ex_style & WS_EX_CLIENTEDGE)
        frame += kEdge;
    RECT r{frame, frame, frame, frame};
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Without the comparison a plain
    // border would earn a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += kCaption;
    if (menu)
        r.top += kMenu;
    return r;
}

// Turns the stored client area back into the outer rectangle: 68,91 to 700,540 with insets 4, 27,
// 4, 4 gives 64,64 to 704,544.
RECT window_rect(const Window& w)
{
    RECT in = frame_insets(w.style, w.ex_style, false);
    return RECT{w.client.left - in.left, w.client.top - in.top, w.client.right + in.right,
                w.client.bottom + in.bottom};
}

// Copies what the backend needs to know, so it is handed a view and not the Window itself. The
// caller holds the lock.
WindowView view_of(const Window& w)
{
    WindowView v;
    v.hwnd = w.hwnd;
    v.title = w.title;
    v.client = w.client;
    v.framed = (w.style & (WS_CAPTION | WS_THICKFRAME)) != 0;
    v.visible = w.visible;
    v.minimized = w.minimized;
    v.maximized = w.maximized;
    v.double_clicks = (w.class_style & CS_DBLCLKS) != 0;
    v.fullscreen = w.fullscreen;
    v.mode_width = w.mode_width;
    v.mode_height = w.mode_height;
    // backend_ is tested directly, because backend() would create one merely to describe a window.
    if (!w.fullscreen && (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION &&
        (w.ex_style & WS_EX_TOPMOST) && state().backend_) {
        // A topmost pop-up over the whole screen is how full screen looks on Windows.
        SIZE screen = state().backend_->screen_size();
        // Larger than the screen counts too. On a 1920 by 1080 screen a client area of 0,0 to
        // 1920,1080 passes; one that starts at 1,0 does not.
        v.fullscreen = w.client.left <= 0 && w.client.top <= 0 && w.client.right >= screen.cx &&
                       w.client.bottom >= screen.cy;
    }
    return v;
}

// Tells the backend the present state of a top-level window. It is called both with and without
// the lock held, which works because the mutex can be taken again by the thread that has it. A
// window being destroyed is left out, so late changes do not reach the backend.
void sync(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    Window* w = find(hwnd);
    if (w && is_top_level(*w) && !w->destroying)
        backend().update(view_of(*w));
}

// Runs the procedure directly on the calling thread. The procedure is copied under the lock and
// called without it, so it may use all functions here and other threads are not held up. An
// unknown handle yields 0.
LRESULT send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC proc = nullptr;
    {
        auto& s = state();
        Lock lock(s.mutex);
        if (Window* w = find(hwnd))
            proc = w->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

// Moves the activation in a fixed order: the old window is told it loses it, the state changes,
// the application is told if it was inactive, and the new window hears last. Nothing happens if
// hwnd is active already.
void activate(HWND hwnd)
{
    auto& s = state();
    HWND old;
    bool app_was_active;
    WORD minimized = 0, old_minimized = 0;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || (s.active == hwnd && s.app_active))
            return;
        // A remembered handle whose window has gone counts as no old window.
        old = s.active && find(s.active) ? s.active : nullptr;
        if (old == hwnd)
            old = nullptr;
        app_was_active = s.app_active;
        // Goes into the high word of WM_ACTIVATE; the default procedure gives no focus to a window
        // that is minimised.
        minimized = w->minimized ? 1 : 0;
        if (old)
            old_minimized = find(old)->minimized ? 1 : 0;
    }
    if (old) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old_minimized), reinterpret_cast<LPARAM>(hwnd));
    }
    {
        // Must come before the messages to the new window: its WM_ACTIVATE normally calls
        // SetFocus, which would find another window active and call activate() again.
        Lock lock(s.mutex);
        s.active = hwnd;
        s.app_active = true;
    }
    // Switching between two windows of the application sends no WM_ACTIVATEAPP; only coming back
    // from the inactive state does.
    if (!app_was_active)
        for (HWND h : top_level_windows())
            send(h, WM_ACTIVATEAPP, TRUE, 0);
    send(hwnd, WM_NCACTIVATE, TRUE, 0);
    send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized), reinterpret_cast<LPARAM>(old));
}

// Takes the activation away from the whole application, not just from one window to the next. It
// does nothing unless hwnd is the active window, so callers need not check.
void deactivate(HWND hwnd)
{
    auto& s = state();
    WORD minimized = 0;
    HWND focus;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w || s.active != hwnd || !s.app_active)
            return;
        minimized = w->minimized ? 1 : 0;
    }
    send(hwnd, WM_NCACTIVATE, FALSE, 0);
    send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), 0);
    {
        // Cleared after the two messages, so GetActiveWindow still answers hwnd while the window
        // handles them.
        Lock lock(s.mutex);
        s.active = nullptr;
        s.app_active = false;
    }
    for (HWND h : top_level_windows())
        send(h, WM_ACTIVATEAPP, FALSE, 0);
    {
        Lock lock(s.mutex);
        // The focus is cleared before WM_KILLFOCUS goes out, so GetFocus inside the handler
        // already answers null.
        focus = s.focus;
        s.focus = nullptr;
    }
    if (focus)
        send(focus, WM_KILLFOCUS, 0, 0);
}

// Gives a window a new client rectangle in screen coordinates, then sends WM_SIZE and WM_MOVE for
// what really changed. tell_backend is false when the backend has the state already, as on
// entering full screen.
void place(HWND hwnd, const RECT& client, bool tell_backend)
{
    auto& s = state();
    RECT old;
    POINT origin;
    {
        Lock lock(s.mutex);
        Window* w = find(hwnd);
        if (!w)
            return;
        old = w->client;
        w->client = client;
        origin = parent_origin(*w);
        // Other windows keep screen coordinates as well, so everything below this one shifts
        // along. The walk follows the whole chain of parents: moving a window from 100 to 150 adds
        // 50 to its grandchildren too. They get no WM_MOVE, as their place relative to the parent
        // is the same.
        LONG dx = client.left - old.left, dy = client.top - old.top;
        if (dx || dy)
            for (auto& [h, child] : s.windows)
                for (Window* p = find(child->parent); p; p = find(p->parent))
                    if (p->hwnd == hwnd) {
                        OffsetRect(&child->client, dx, dy);
                        break;
                    }
        if (tell_backend)
            sync(hwnd);
    }
    // Compared on the copies taken under the lock; the window may change again once messages are
    // sent.
    bool sized = width_of(old) != width_of(client) || height_of(old) != height_of(client);
    bool moved = old.left != client.left || old.top != client.top;
    if (sized) {
        bool maximized;
        {
            Lock lock(s.mutex);
            // The lock was released in between, so the window may no longer exist.
            Window* w = find(hwnd);
            if (!w)
                return;
            maximized = w->maximized;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        send(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(width_of(client), height_of(client)));
    }
    if (moved)
        send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left - origin.x, client.top - origin.y));
}

} // namespace core

// Made on first use and under the lock, so two threads cannot make two. SDL is tried unless the
// platform is headless, and the headless backend steps in when SDL gives none. The state owns it,
// and after reset() the next call chooses afresh.
Backend& backend()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (!s.backend_) {
        Backend* b = nullptr;
        if (!platform::headless())
            b = make_sdl_backend();
        if (!b)
            b = make_headless_backend();
        s.backend_.reset(b);
    }
    return *s.backend_;
}

// Asks the backend in use and not platform::headless(), because the headless one may be there as a
// fall-back.
bool running_headless() { return backend().headless(); }

// The lock spans both the check and the question, so the window cannot be destroyed between them.
void* native_window(HWND hwnd)
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (!core::find(hwnd))
        return nullptr;
    return backend().native(hwnd);
}

// Enters, changes or leaves full screen for a top-level window. The display mode changes first,
// the window is placed to match, and then all top-level windows hear of a new screen size.
BOOL set_fullscreen(HWND hwnd, bool fullscreen, int width, int height)
{
    auto& s = core::state();
    RECT target;
    SIZE screen_before;
    {
        core::Lock lock(s.mutex);
        core::Window* w = core::find(hwnd);
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Asking again for what is already so succeeds without messages. When leaving, width and
        // height do not matter.
        if (w->fullscreen == fullscreen && (!fullscreen || (w->mode_width == width && w->mode_height == height)))
            return TRUE;
        // Taken before any change, to find out at the end whether the mode really changed the
        // screen.
        screen_before = backend().screen_size();
        if (fullscreen) {
            // Saved only on the way in. On a change from one full-screen mode to another, client
            // is the full-screen rectangle, and saving it would lose the way back.
            if (!w->fullscreen)
                w->windowed_client = w->client;
            w->fullscreen = true;
            w->mode_width = std::max(0, width);
            w->mode_height = std::max(0, height);
            core::sync(hwnd); // the display mode changes here, and with it the screen
            // Read after sync(), since the size before it is still that of the old mode.
            SIZE screen = backend().screen_size();
            target = RECT{0, 0, screen.cx, screen.cy};
        } else {
            w->fullscreen = false;
            w->mode_width = w->mode_height = 0;
            target = w->windowed_client;
        }
    }
    // Back in a window, the backend learns the windowed place together with the end of full screen.
    core::place(hwnd, target, !fullscreen);
    // A new display mode is news to every top-level window, as it is on Windows: the game redraws on it.
    SIZE screen = backend().screen_size();
    // The 32 is the colour depth in bits per pixel that WM_DISPLAYCHANGE carries; the new size
    // travels in lparam.
    if (screen.cx != screen_before.cx || screen.cy != screen_before.cy)
        for (HWND h : core::top_level_windows())
            core::send(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(screen.cx, screen.cy));
    return TRUE;
}

// Goes through view_of(), so a topmost pop-up that covers the screen counts as well, even if
// set_fullscreen was never called for it.
bool is_fullscreen(HWND hwnd)
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    core::Window* w = core::find(hwnd);
    return w && core::view_of(*w).fullscreen;
}

// Returns the state to its beginning without sending any message: procedures see neither
// WM_DESTROY nor WM_NCDESTROY. The counters for window handles and class atoms run on, so old
// handles stay unknown.
void reset()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    // backend_ is used directly, because backend() would create one just to be thrown away. It has
    // to hear of the windows before the map is cleared.
    if (s.backend_)
        for (auto& [h, w] : s.windows)
            if (!(w->style & WS_CHILD))
                s.backend_->destroyed(h);
    s.windows.clear();
    s.order.clear();
    s.classes.clear();
    {
        // The queue has its own mutex, taken here while the state's is held. Code that needs both
        // must take them in this order, or two threads can block each other.
        std::lock_guard<std::mutex> q(s.queue_mutex);
        s.posted.clear();
        s.quit = false;
        s.quit_code = 0;
    }
    s.input.clear();
    s.registered.clear();
    s.next_registered = 0xC000;
    s.timers.clear();
    s.active = s.focus = s.capture = s.mouse_window = nullptr;
    s.app_active = false;
    s.cursor = POINT{};
    s.rest_since_ns = 0;
    std::fill(std::begin(s.key_state), std::end(s.key_state), 0);
    std::fill(std::begin(s.async_state), std::end(s.async_state), 0);
    s.buttons = 0;
    s.cursors.clear();
    s.system_cursors.clear();
    s.current_cursor = nullptr;
    s.cursor_initialised = false;
    s.cursor_counter = 0;
    core::release_clipboard_blocks();
    s.clipboard_open = false;
    s.clipboard_owner = nullptr;
    s.clipboard_changed = false;
    // Last, after the backend has been told of its windows.
    s.backend_.reset();
}

} // namespace platform::windows

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

// ---- rectangles ----

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
// Null counts as empty, and so does a rectangle whose sides have crossed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Right and bottom are outside: 0,0 to 10,10 holds 9,9 but not 10,10, so two windows side by side
// never claim the same point.
BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Moves both sides, so the width grows by twice dx: 0 to 10 with dx 2 becomes -2 to 12. A negative
// value shrinks, and nothing stops the sides from crossing.
BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // Worked out in a local, so out may be a or b itself; InvalidateRect relies on that. 0,0 to
    // 10,10 with 5,5 to 20,20 gives 5,5 to 10,10. Rectangles that only touch count as empty and
    // leave zeros.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing. Without these cases an all-zero one would stretch the
    // result to the origin.
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    // The result is the bounding box and may cover area that lies in neither input. It is FALSE
    // only when both were empty.
    return !IsRectEmpty(out);
}
// Null equals nothing, not even another null.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- classes ----

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Class extra bytes, the background brush and the menu name are not carried over; what the
    // window class keeps is what is passed here.
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                wc->lpszClassName);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                wc->lpszClassName);
}

namespace {
// Narrow text is taken as UTF-8. Null becomes an empty string, so the result can be passed on
// without a check.
std::wstring widen(LPCSTR text) { return text ? platform::utf8_to_wide(text) : std::wstring(); }
} // namespace

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    // Checked before widen(), which would read an integer in the pointer's place as text.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Lives until the call returns; register_class makes its own copy of the name.
    std::wstring name = widen(wc->lpszClassName);
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                name.c_str());
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring name = widen(wc->lpszClassName);
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                name.c_str());
}

// The instance is not looked at: classes are found by name or atom alone. A class cannot go while
// a window of it exists.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::WindowClass* cls = core::find_class(name);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows remember the name of their class and no pointer to it, so they are compared by
    // folded name.
    for (auto& [h, w] : s.windows)
        if (core::fold(w->class_name) == core::fold(cls->name)) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    s.classes.erase(core::fold(cls->name));
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    // An atom passes through unchanged, since widen() would read it as text.
    if (name && IS_INTRESOURCE(name))
        return UnregisterClassW(reinterpret_cast<LPCWSTR>(name), instance);
    std::wstring wide = widen(name);
    return UnregisterClassW(wide.c_str(), instance);
}

// ---- windows ----

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The two nulls make create_window send a CREATESTRUCTW.
    return core::create_window(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance, param,
                               nullptr, nullptr);
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    std::wstring wide_class;
    LPCWSTR cls = reinterpret_cast<LPCWSTR>(class_name);
    // Only real text is converted; an atom stays in cls as it came.
    if (class_name && !IS_INTRESOURCE(class_name)) {
        wide_class = widen(class_name);
        cls = wide_class.c_str();
    }
    std::wstring wide_title = widen(title);
    // Besides the wide copies, the caller's own narrow pointers go along for CREATESTRUCTA. The
    // class one must not be null, because that is how create_window tells the narrow case; the
    // title may be.
    return core::create_window(ex_style, cls, wide_title.c_str(), style, x, y, width, height, parent, menu,
                               instance, param, class_name ? class_name : "", title);
}

// Tears down in stages: mark, deactivate, release the capture, WM_DESTROY, then the windows below,
// WM_NCDESTROY, and only then the removal from the state. The window can still be found during all
// its messages, and its children are gone by WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A handler that calls DestroyWindow again for the same window lands here, which ends the
        // recursion. The flag also makes sync() pass the window over.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
    }
    core::deactivate(hwnd);
    {
        Lock lock(s.mutex);
        // deactivate() returns early when the application is inactive already, so the handle may
        // still be set.
        if (s.active == hwnd)
            s.active = nullptr;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    core::send(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        // Collected first, because each DestroyWindow call takes entries out of s.order.
        Lock lock(s.mutex);
        for (HWND h : s.order)
            if (core::Window* c = find(h); c && c->parent == hwnd)
                children.push_back(h);
    }
    for (HWND child : children)
        DestroyWindow(child);
    core::send(hwnd, WM_NCDESTROY, 0, 0);

    Lock lock(s.mutex);
    // Looked up again, as the handlers and the children's teardown ran without the lock.
    core::Window* w = find(hwnd);
    if (!w)
        return TRUE;
    bool top = (w->style & WS_CHILD) == 0;
    core::forget_window_input(hwnd);
    // The shared state must not keep a handle to a window about to be erased. These are cleared
    // silently.
    if (s.focus == hwnd)
        s.focus = nullptr;
    if (s.mouse_window == hwnd)
        s.mouse_window = nullptr;
    if (s.clipboard_owner == hwnd)
        s.clipboard_owner = nullptr;
    // Owned pop-ups and children of a destroyed window no longer have a parent to speak of.
    for (auto& [h, other] : s.windows)
        if (other->parent == hwnd)
            other->parent = nullptr;
    // Only an existing backend is told; none is created for it.
    if (top && s.backend_)
        s.backend_->destroyed(hwnd);
    // order holds just handles while windows owns the objects. Both have to drop the window, and w
    // is dangling after the second line.
    s.order.erase(std::remove(s.order.begin(), s.order.end(), hwnd), s.order.end());
    s.windows.erase(hwnd);
    return TRUE;
}

// A window under destruction still counts until it is erased. The lock is gone on return, so
// another thread can make the answer out of date.
BOOL IsWindow(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    return find(hwnd) != nullptr;
}

// ---- window data ----

namespace {

// Negative indexes name fields of the window and ignore size; other indexes are byte offsets into
// the extra bytes, where size says how much to read. A result of 0 can be a value or a failure.
LONG_PTR get_long(HWND hwnd, int index, std::size_t size)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent);
    case GWL_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->ex_style);
    case GWL_USERDATA:
        return w->user_data;
    default:
        break;
    }
    // The sign is tested first, as a negative index cast to size_t would become huge. With 8 extra
    // bytes an 8-byte read fits at 0 only, and a 4-byte one still fits at 4 but not at 5.
    if (index < 0 || static_cast<std::size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (size == sizeof(LONG)) {
        LONG v;
        // Copied bytewise because the offset need not be aligned for the type.
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

// Same indexes as get_long; writes the value and returns the one before it.
LONG_PTR set_long(HWND hwnd, int index, LONG_PTR value, std::size_t size)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The previous value may well be 0, so the last error is cleared to let the caller tell that
    // from a failure.
    SetLastError(ERROR_SUCCESS);
    LONG_PTR old;
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // send() treats a null procedure like a missing window, so accepting one would silence the
        // window.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->parent);
        // Only a top-level window gets a new owner this way. For a child the value is ignored and
        // the parent stays.
        if (!(w->style & WS_CHILD))
            w->parent = reinterpret_cast<HWND>(value);
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        old = static_cast<LONG_PTR>(index == GWL_STYLE ? w->style : w->ex_style);
        // The outer rectangle stays where it is; the client area follows the new frame.
        RECT outer = core::window_rect(*w);
        DWORD v = static_cast<DWORD>(value);
        if (index == GWL_STYLE) {
            // Visibility follows the written style: a caller that leaves WS_VISIBLE out hides the
            // window, without a WM_SHOWWINDOW.
            bool visible = (v & WS_VISIBLE) != 0;
            w->style = v;
            w->visible = visible;
        } else {
            w->ex_style = v;
        }
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        w->client = RECT{outer.left + in.left, outer.top + in.top, std::max(outer.left + in.left, outer.right - in.right),
                         std::max(outer.top + in.top, outer.bottom - in.bottom)};
        core::sync(hwnd);
        return old;
    }
    case GWL_USERDATA:
        old = w->user_data;
        w->user_data = value;
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (size == sizeof(LONG)) {
        // Only the low 32 bits go into the extra bytes; a pointer kept there needs the LongPtr
        // form on a 64-bit build.
        LONG prev, v = static_cast<LONG>(value);
        std::memcpy(&prev, w->extra.data() + index, sizeof prev);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
        return prev;
    }
    LONG_PTR prev;
    std::memcpy(&prev, w->extra.data() + index, sizeof prev);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return prev;
}

} // namespace

// These four differ from the LongPtr forms in the extra bytes alone. Named fields such as
// GWL_USERDATA and GWL_WNDPROC keep their full width either way.
LONG_PTR SetWindowLongW(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG)); }
LONG_PTR SetWindowLongA(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG)); }
LONG_PTR GetWindowLongW(HWND w, int index) { return get_long(w, index, sizeof(LONG)); }
LONG_PTR GetWindowLongA(HWND w, int index) { return get_long(w, index, sizeof(LONG)); }
LONG_PTR SetWindowLongPtrW(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrW(HWND w, int index) { return get_long(w, index, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrA(HWND w, int index) { return get_long(w, index, sizeof(LONG_PTR)); }

// Used by a replacement procedure to pass a message on to the one it replaced. The handle is not
// checked.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcW(proc, hwnd, message, wparam, lparam);
}

// ---- text ----

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window's own procedure, which can see or change the text; the default
    // procedure is what stores it.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    // The procedure gets wide text on this path too, and a null title arrives as an empty one.
    std::wstring wide = widen(text);
    return SetWindowTextW(hwnd, wide.c_str());
}

int GetWindowTextLengthW(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Counted in wchar_t without the terminator, and read from the stored title without asking the
    // procedure.
    return static_cast<int>(w->title.size());
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!buffer || capacity <= 0)
        return 0;
    // capacity includes the terminator: a title of 10 characters in a buffer of 5 copies 4 and
    // returns 4.
    int n = std::min<int>(static_cast<int>(w->title.size()), capacity - 1);
    std::copy_n(w->title.begin(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int capacity)
{
    std::string text;
    {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The conversion makes a copy, so the rest can run without the lock. All lengths below are
        // bytes of UTF-8.
        text = platform::wide_to_utf8(w->title);
    }
    if (!buffer || capacity <= 0)
        return 0;
    // With a one-byte letter followed by a two-byte one and a capacity of 3, n starts at 2. Byte 2
    // is a continuation byte, so n drops to 1 and only the first letter is copied.
    int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    // Never cut a character in two.
    while (n > 0 && n < static_cast<int>(text.size()) && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = '\0';
    return n;
}

// ---- showing, activation and focus ----

BOOL ShowWindow(HWND hwnd, int command)
{
    // The return value is the earlier visibility and not success, so it has to be read before the
    // command runs.
    bool was_visible;
    {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was_visible = w->visible;
    }
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        core::set_visible(hwnd, false);
        // A hidden window cannot stay the active one.
        if (GetActiveWindow() == hwnd)
            core::deactivate(hwnd);
        break;
    // The three ways to minimise differ in activation only: this one activates the window,
    // SW_MINIMIZE gives the activation up, and SW_SHOWMINNOACTIVE leaves it alone.
    case SW_SHOWMINIMIZED:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        activate = true;
        break;
    case SW_MINIMIZE:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        // The next window of the desktop takes the activation: another application's.
        core::deactivate(hwnd);
        break;
    case SW_SHOWMINNOACTIVE:
        core::set_visible(hwnd, true);
        core::minimize(hwnd);
        break;
    case SW_SHOWMAXIMIZED:
        core::set_visible(hwnd, true);
        core::maximize(hwnd);
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        core::set_visible(hwnd, true);
        core::restore(hwnd);
        break;
    case SW_SHOWNA:
        core::set_visible(hwnd, true);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        core::set_visible(hwnd, true);
        core::restore(hwnd);
        activate = true;
        break;
    // Shows the window in the state it has, so a minimised one stays minimised. Commands not
    // listed above are treated alike.
    case SW_SHOW:
    default:
        core::set_visible(hwnd, true);
        activate = true;
        break;
    }
    // Comes after the change of state, so WM_ACTIVATE reports correctly whether the window is
    // minimised. A child fails can_activate(), so showing one leaves the activation alone.
    if (activate && core::can_activate(hwnd)) {
        core::activate(hwnd);
        // The handlers of the activation messages may have destroyed the window.
        if (IsWindow(hwnd))
            backend().raise(hwnd);
    }
    return was_visible ? TRUE : FALSE;
}

// Calls the procedure with WM_PAINT at once, past the message queue, but only when the window is
// visible and something is pending.
BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        paint = w->visible && w->update_pending;
    }
    if (paint)
        core::send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    // A child is visible only if every parent up to its top-level window is. The walk stops there,
    // so the owner of a pop-up does not matter, and a broken chain counts as hidden.
    for (core::Window* w = find(hwnd); w; w = find(w->parent)) {
        if (!w->visible)
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    return w && w->maximized;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool was_disabled;
    {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was_disabled = !w->enabled;
        // Both sides mean "disabled", before and after; if equal, nothing changes and no WM_ENABLE
        // goes out.
        if (was_disabled == !enable)
            return was_disabled;
        w->enabled = enable != FALSE;
        core::set_style_bit(*w, WS_DISABLED, !enable);
    }
    core::send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    return w && w->enabled;
}

HWND GetParent(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    // Parent of a child and owner of a pop-up share one field, so either may come back.
    return w ? w->parent : nullptr;
}

HWND GetDesktopWindow() { return core::kDesktop; }

// Moves the keyboard focus, activating the top-level window first if need be. A null handle is
// allowed and takes the focus away from everyone.
HWND SetFocus(HWND hwnd)
{
    auto& s = state();
    HWND old;
    {
        Lock lock(s.mutex);
        old = s.focus;
        if (hwnd && !find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (hwnd) {
        HWND top = core::top_level_of(hwnd);
        if (top && GetActiveWindow() != top && core::can_activate(top))
            core::activate(top); // its WM_ACTIVATE gives the focus to the top-level window first
        Lock lock(s.mutex);
        // Read again because activate() may have moved the focus. For a child of an inactive
        // window the default procedure first focuses the top-level window, so old is that window
        // now, and it is the one that gets WM_KILLFOCUS.
        old = s.focus;
    }
    if (old == hwnd)
        return old;
    {
        Lock lock(s.mutex);
        // Set before the messages, so GetFocus answers correctly inside both handlers. Each
        // message names the other window in wparam.
        s.focus = hwnd;
    }
    if (old && IsWindow(old))
        core::send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        core::send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    auto& s = state();
    Lock lock(s.mutex);
    return s.focus;
}

HWND GetActiveWindow()
{
    auto& s = state();
    Lock lock(s.mutex);
    // s.active counts only while the application is active.
    return s.app_active ? s.active : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    if (!core::can_activate(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    core::activate(hwnd);
    return old;
}

// Windows of other applications are not known here, so null stands for any of them being in front.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd)
{
    // A child is accepted and stands for its top-level window.
    HWND top = core::top_level_of(hwnd);
    if (!top || !core::can_activate(top))
        return FALSE;
    core::activate(top);
    if (IsWindow(top))
        backend().raise(top);
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetForegroundWindow(hwnd); }

// ---- places ----

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    // Comes before find(), which does not know the desktop.
    if (hwnd == core::kDesktop) {
        SIZE screen = backend().screen_size();
        *rect = RECT{0, 0, screen.cx, screen.cy};
        return TRUE;
    }
    // The rectangle always starts at 0,0. A minimised window keeps its client area for later, but
    // reports an empty one.
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->minimized ? RECT{} : RECT{0, 0, core::width_of(w->client), core::height_of(w->client)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == core::kDesktop)
        return GetClientRect(hwnd, rect);
    // The result is in screen coordinates for children too.
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = core::window_rect(*w);
    return TRUE;
}

namespace {
// Takes an outer rectangle relative to the parent's client origin and turns it into the client
// rectangle that place() wants. Moving the window at 64,64 to 100,100 with its size kept gives
// 104,127 to 736,576: still 632 by 449, so only WM_MOVE follows.
BOOL move_outer(HWND hwnd, int x, int y, int width, int height, bool keep_pos, bool keep_size)
{
    RECT client;
    {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT outer = core::window_rect(*w);
        POINT origin = core::parent_origin(*w);
        // The origin is subtracted here because it is added again below; the window stays exactly
        // where it is.
        if (keep_pos) {
            x = outer.left - origin.x;
            y = outer.top - origin.y;
        }
        if (keep_size) {
            width = core::width_of(outer);
            height = core::height_of(outer);
        }
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        LONG left = origin.x + x + in.left, top = origin.y + y + in.top;
        client = RECT{left, top, std::max(left, origin.x + x + width - in.right),
                      std::max(top, origin.y + y + height - in.bottom)};
        // A minimised window does not move. The new place is kept for restore(), and no message is
        // sent.
        if (w->minimized) {
            w->normal_client = client;
            return TRUE;
        }
    }
    core::place(hwnd, client, true);
    return TRUE;
}
} // namespace

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // place() repaints on a change of size only, so a mere move needs the InvalidateRect below.
    BOOL ok = move_outer(hwnd, x, y, width, height, false, false);
    if (ok && repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return ok;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Of the values for insert_after only these two have an effect, through the style bit that
    // WindowFromPoint and view_of() look at. The order of the windows stays as it is.
    if (!(flags & SWP_NOZORDER) && (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST)) {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (insert_after == HWND_TOPMOST)
            w->ex_style |= WS_EX_TOPMOST;
        else
            w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    // With both place and size kept there is nothing to do, unless SWP_FRAMECHANGED asks for the
    // client area to be worked out from the frame again.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
        move_outer(hwnd, x, y, width, height, flags & SWP_NOMOVE, flags & SWP_NOSIZE);
    // Showing comes after moving, so the window appears at its new place.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    placement->flags = 0;
    // The minimised state is tested first, as in create_window.
    placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // A copy, so that window_rect() can work out the frame around the normal place without
    // touching the real window.
    core::Window normal = *w;
    if (w->minimized || w->maximized)
        normal.client = w->normal_client;
    RECT r = core::window_rect(normal);
    if (!(w->style & WS_CHILD)) {
        // Workspace coordinates: relative to the work area.
        RECT work = backend().work_area();
        // With a work area that starts at 40 from the top, a window at 100 is reported at 60;
        // SetWindowPlacement adds the 40 back.
        OffsetRect(&r, -work.left, -work.top);
    }
    placement->rcNormalPosition = r;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!placement || !IsWindow(hwnd))
        return FALSE;
    RECT r = placement->rcNormalPosition;
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
        RECT work = backend().work_area();
        OffsetRect(&r, work.left, work.top);
    }
    // A minimised or maximised window is not moved. Its normal place is replaced instead, and
    // restore() goes there later.
    if (IsIconic(hwnd) || IsZoomed(hwnd)) {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        w->normal_client = RECT{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    } else {
        move_outer(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, false, false);
    }
    // Has to be last: if the command restores the window, it uses the normal place written above.
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

// Needs no window, only the styles. A client area of 0,0 to 640,480 with WS_OVERLAPPEDWINDOW
// becomes -4,-27 to 644,484, which is 648 by 511; a menu takes another 20 at the top.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style)
{
    if (!rect)
        return FALSE;
    RECT in = core::frame_insets(style, ex_style, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // client is kept in screen coordinates, children included, so one subtraction does and no
    // parents need to be followed.
    point->x -= w->client.left;
    point->y -= w->client.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FALSE;
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    point->x += w->client.left;
    point->y += w->client.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    auto& s = state();
    Lock lock(s.mutex);
    // Both origins start at 0,0, which stands for the screen when the handle is null or the
    // desktop.
    POINT a{}, b{};
    if (from && from != core::kDesktop) {
        core::Window* w = find(from);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        a = POINT{w->client.left, w->client.top};
    }
    if (to && to != core::kDesktop) {
        core::Window* w = find(to);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        b = POINT{w->client.left, w->client.top};
    }
    // From a client area at 68,91 to the screen the shift is 68 and 91, so the point 10,10 becomes
    // 78,101.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift itself is returned, dx in the low word and dy in the high one, 16 bits each. A 0
    // may mean failure or two equal origins.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT point)
{
    auto& s = state();
    Lock lock(s.mutex);
    HWND found = nullptr;
    // Later windows lie above earlier ones; topmost ones above all others.
    for (int pass = 0; pass < 2 && !found; ++pass)
        for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
            core::Window* w = find(*it);
            // Children are left out here; the second loop finds them through their parents.
            if (!w || (w->style & WS_CHILD) || !w->visible || w->minimized)
                continue;
            // The second pass needs no such test: topmost windows have already failed to contain
            // the point.
            if (pass == 0 && !(w->ex_style & WS_EX_TOPMOST))
                continue;
            RECT r = core::window_rect(*w);
            if (PtInRect(&r, point)) {
                found = *it;
                break;
            }
        }
    // The deepest visible child under the point.
    for (bool descended = found != nullptr; descended;) {
        // Each round goes one level down and the search ends in the first round that finds no
        // child. A child's part outside its parent is not hit, because the point is already known
        // to lie in the parent.
        descended = false;
        for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
            core::Window* c = find(*it);
            if (c && c->parent == found && (c->style & WS_CHILD) && c->visible) {
                RECT r = core::window_rect(*c);
                if (PtInRect(&r, point)) {
                    found = *it;
                    descended = true;
                    break;
                }
            }
        }
    }
    return found;
}

// ---- metrics ----

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return backend().screen_size().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYFULLSCREEN:
        return backend().screen_size().cy;
    // The outer size of a maximised window has a sizing frame beyond each edge: a work area 1920
    // wide gives 1920 + 2 * 4 = 1928.
    case SM_CXMAXIMIZED: {
        RECT work = backend().work_area();
        return work.right - work.left + 2 * core::kSizeFrame;
    }
    case SM_CYMAXIMIZED: {
        RECT work = backend().work_area();
        return work.bottom - work.top + 2 * core::kSizeFrame;
    }
    case SM_CYCAPTION:
        return core::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return core::kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return core::kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
        return core::kSizeFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return core::kEdge;
    case SM_CYMENU:
        return core::kMenu;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    // Unknown metrics give 0 and leave the last error alone.
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT)
{
    // A null param breaks out of the switch and ends in the same failure as an unknown action. The
    // work area is written as a RECT, the other values as a UINT, so param must point to the right
    // type.
    switch (action) {
    case SPI_GETWORKAREA:
        if (!param)
            break;
        *static_cast<RECT*>(param) = backend().work_area();
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 4;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 3;
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
        return TRUE; // nothing to tell the desktop
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL SystemParametersInfoA(UINT action, UINT uint_param, PVOID param, UINT win_ini)
{
    // None of the handled actions carries text, so nothing has to be converted.
    return SystemParametersInfoW(action, uint_param, param, win_ini);
}

// ---- painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        std::vector<core::Window*> targets;
        // A null handle marks all windows, each over its whole client area; rect is ignored then.
        if (!hwnd) {
            for (auto& [h, w] : s.windows)
                targets.push_back(w.get());
        } else if (core::Window* w = find(hwnd)) {
            targets.push_back(w);
        } else {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        for (core::Window* w : targets) {
            RECT all{0, 0, core::width_of(w->client), core::height_of(w->client)};
            RECT r = rect && hwnd ? *rect : all;
            // Clipped to the client area: in a window of 100 by 100, 90,90 to 200,200 becomes
            // 90,90 to 100,100.
            IntersectRect(&r, &r, &all);
            // A part wholly outside leaves the window alone. A window whose client area is itself
            // empty is still marked.
            if (IsRectEmpty(&r) && !IsRectEmpty(&all))
                continue;
            // Pending parts merge into one bounding box: 0,0 to 10,10 and 90,90 to 100,100 make
            // the whole 0,0 to 100,100.
            if (w->update_pending)
                UnionRect(&w->update, &w->update, &r);
            else
                w->update = r;
            w->update_pending = true;
            // Once asked for, the erasing stays due until the window is painted or validated; a
            // later call with FALSE does not cancel it.
            w->erase_pending = w->erase_pending || erase;
        }
    }
    // Done without the lock, and only if there is a backend.
    if (s.backend_)
        s.backend_->wake();
    return TRUE;
}

// All or nothing: with 0,0 to 100,100 pending, validating the upper half changes nothing, since
// the remainder is not tracked. Null validates everything.
BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The update region is one rectangle: it is gone when the validated part covers it.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                  rect->bottom >= w->update.bottom)) {
        w->update_pending = false;
        w->erase_pending = false;
        w->update = RECT{};
    }
    return TRUE;
}

// Only reports. The erase argument is ignored, and the pending state stays until BeginPaint or
// ValidateRect takes it.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (rect)
        *rect = w->update_pending ? w->update : RECT{};
    return w->update_pending ? TRUE : FALSE;
}

// Takes over the pending rectangle and hands it to the caller, then has the background erased if
// that is due.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    auto& s = state();
    RECT update;
    bool erase;
    {
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w || !paint) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        update = w->update_pending ? w->update : RECT{};
        erase = w->erase_pending;
        // Cleared before the painting begins, so an InvalidateRect during the painting starts a
        // new update and is not lost.
        w->update_pending = false;
        w->erase_pending = false;
        w->update = RECT{};
    }
    HDC dc = reinterpret_cast<HDC>(hwnd); // a token: there is no drawing through it
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = update;
    paint->fErase = FALSE;
    // A non-zero answer means the procedure erased the background. fErase is TRUE only when it did
    // not and the caller has to do it.
    if (erase)
        paint->fErase = core::send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// BeginPaint has already cleared the pending state and the device context is no real one, so there
// is nothing to give back.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) { return IsWindow(hwnd); }

// ---- the default window procedure ----

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // Has to be non-zero, or create_window destroys the window at once. WM_CREATE falls through to
    // the 0 at the end, which lets creation go on.
    case WM_NCCREATE:
        return TRUE;
    // A program that wants to ask before closing handles WM_CLOSE itself and does not pass it on.
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wparam are used by the system and are masked off before comparing.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    // Bit 29 of lparam says that Alt is down. The request passes through WM_SYSCOMMAND and
    // WM_CLOSE, so a program can stop it at either.
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close.
        if (wparam == VK_F4 && (lparam & (1L << 29)))
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR: {
        // The parent is asked first and ends the matter by answering non-zero. If its default
        // procedure runs, it asks its own parent in turn.
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) && SendMessageW(parent, message, wparam, lparam))
            return TRUE;
        if (LOWORD(lparam) != HTCLIENT)
            return FALSE;
        HCURSOR cursor;
        {
            auto& s = state();
            Lock lock(s.mutex);
            core::Window* w = find(hwnd);
            cursor = w ? w->class_cursor : nullptr;
        }
        // Without a class cursor the present one stays, so a program may set its own.
        if (!cursor)
            return FALSE;
        SetCursor(cursor);
        return TRUE;
    }
    // Even without drawing, the pending update has to be taken, or UpdateWindow would find it
    // again on every call.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Nothing is drawn, but the non-zero answer makes BeginPaint report that no erasing is left to
    // do.
    case WM_ERASEBKGND:
        return 1;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE:
        // The low word tells activation from deactivation, the high word is non-zero for a
        // minimised window, which gets no focus.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCHITTEST:
        return HTCLIENT;
    // The one place where a title changes after creation; sync() passes it on to the backend.
    case WM_SETTEXT: {
        auto& s = state();
        Lock lock(s.mutex);
        core::Window* w = find(hwnd);
        if (!w)
            return FALSE;
        LPCWSTR text = reinterpret_cast<LPCWSTR>(lparam);
        w->title = text ? text : L"";
        core::sync(hwnd);
        return TRUE;
    }
    case WM_GETTEXT:
        // wparam is the capacity of the buffer, terminator included.
        return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(hwnd);
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // Unhandled wheel messages go up to the parent.
        HWND parent = GetParent(hwnd);
        // WS_CHILD is tested as well because a pop-up's owner also comes back from GetParent, and
        // the wheel should not reach it.
        if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
            return SendMessageW(parent, message, wparam, lparam);
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
