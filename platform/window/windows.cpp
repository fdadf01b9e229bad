// Windows: creation and destruction, and the data a window keeps (styles, procedure, user data, extra bytes).
#include <algorithm>
#include <cstring>

#include "platform/window/window_core.h"

namespace platform::windows::core {

namespace {

// Works in two phases. Under the lock it checks the arguments, builds the Window and enters it in
// the state; then, with the lock released, it sends the creation messages, during which the
// procedure may call any window function. A non-null ansi_class selects the narrow CREATESTRUCTA
// for those messages.
HWND create_window(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, const char* ansi_class,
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
        // A message-only window is kept as an ordinary window without a parent.
        if (parent == HWND_MESSAGE)
            parent = nullptr;
        // The lock is recursive, so check_window can take it again here; it also sets the error
        // for a bad parent.
        if (parent && !check_window(parent))
            return nullptr;
        if ((style & WS_CHILD) && !parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        // Handles start at 0x10010 and grow by 4, so none equals kDesktop (0x1000C), and a
        // destroyed window's handle is not handed out again soon.
        hwnd = reinterpret_cast<HWND>(s.next_handle);
        s.next_handle += 4;
        w->hwnd = hwnd;
        w->class_name = cls->name;
        w->class_style = cls->style;
        w->class_cursor = cls->cursor;
        w->proc = cls->proc;
        w->extra.assign(static_cast<std::size_t>(cls->window_extra), 0);
        w->instance = instance;
        w->title = title ? title : L"";
        // WS_VISIBLE is held back: the window stays hidden through WM_NCCREATE and WM_CREATE, and
        // ShowWindow at the end makes it visible.
        w->style = style & ~WS_VISIBLE;
        w->ex_style = ex_style;
        w->parent = parent;
        // For a child the menu argument carries its identifier, which is also why the frame below
        // counts a menu only for other windows.
        if (style & WS_CHILD)
            w->id = reinterpret_cast<LONG_PTR>(menu);
        // The default in x replaces y as well, whatever y holds; width does the same for height.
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
        POINT origin = parent_origin(*w);
        RECT in = frame_insets(w->style, ex_style, menu != nullptr && !(style & WS_CHILD));
        // The given place is that of the outer frame, relative to the parent's client origin. With
        // an origin of 0, x = 100, width = 200 and insets of 4 on each side, the client area runs
        // from 104 to 296.
        RECT client{origin.x + x + in.left, origin.y + y + in.top, origin.x + x + width - in.right,
                    origin.y + y + height - in.bottom};
        // A window smaller than its frame gets an empty client area, not an inverted one: width 5
        // with insets of 4 gives left 4 and right 1, which is raised to 4.
        client.right = std::max(client.right, client.left);
        client.bottom = std::max(client.bottom, client.top);
        w->client = client;
        w->normal_client = client;
        // Both values are taken now because w is moved into the map below and is null afterwards.
        bool top = is_top_level(*w);
        WindowView view = view_of(*w);
        s.order.push_back(hwnd);
        s.windows.emplace(hwnd, std::move(w));
        if (top) {
            backend().created(view);
            // A class icon made from pixels (the executable's own) shows on every window of the class.
            if (const auto icon = s.cursors.find(cls->icon); cls->icon && icon != s.cursors.end())
                backend().set_icon(hwnd, &icon->second->shape);
        }
    }

    LRESULT ok;
    LRESULT created;
    // The procedure sees the caller's own strings, narrow or wide, not the converted copies kept
    // in the Window.
    if (ansi_class) {
        CREATESTRUCTA cs{param,      instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                         ansi_title, ansi_class, ex_style};
        ok = send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
        // WM_CREATE is sent only when WM_NCCREATE returned non-zero; otherwise -1 stands for
        // failure.
        created = ok ? send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) : -1;
    } else {
        CREATESTRUCTW cs{param, instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                         title, class_name, ex_style};
        ok = send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
        created = ok ? send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) : -1;
    }
    // Either refusal goes through DestroyWindow, so the procedure still receives WM_DESTROY and
    // WM_NCDESTROY and the window leaves the state and the backend.
    if (!ok || created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed the window itself while handling WM_CREATE and still have
    // returned success.
    if (!IsWindow(hwnd))
        return nullptr;
    // Read afresh from the window, because the procedure may have moved or sized it during
    // WM_CREATE.
    RECT client;
    POINT origin;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        client = w->client;
        origin = parent_origin(*w);
    }
    send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(client), height_of(client)));
    // The position is relative to the parent's client area: a child at screen x 150 in a parent
    // whose client area starts at 100 reports 50.
    send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left - origin.x, client.top - origin.y));
    // WS_MINIMIZE wins when both it and WS_MAXIMIZE are given.
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return hwnd;
}

} // namespace

} // namespace platform::windows::core

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return core::create_window(ex_style, class_name, title, style, x, y, width, height, parent, menu, instance, param,
                               nullptr, nullptr);
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    std::wstring wide_class;
    LPCWSTR cls = reinterpret_cast<LPCWSTR>(class_name);
    // An atom travels in the pointer itself and must be passed on unread; only a real string is
    // widened. wide_class lives outside this block because cls points into it.
    if (class_name && !IS_INTRESOURCE(class_name)) {
        wide_class = core::widen(class_name);
        cls = wide_class.c_str();
    }
    std::wstring wide_title = core::widen(title);
    // An empty string replaces a null class name, since a null ansi_class would select the wide
    // structure.
    return core::create_window(ex_style, cls, wide_title.c_str(), style, x, y, width, height, parent, menu, instance,
                               param, class_name ? class_name : "", title);
}

// The teardown order is visible to procedures: activation and capture go first, then WM_DESTROY,
// then the children's whole destruction, then WM_NCDESTROY, and only then is the window removed.
// Its handle therefore stays valid in all of these messages.
BOOL DestroyWindow(HWND hwnd)
{
    auto& s = state();
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return FALSE;
        // A procedure that calls DestroyWindow again from WM_DESTROY gets TRUE at once, and the
        // outer call finishes the work.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
    }
    core::deactivate(hwnd);
    {
        Lock lock(s.mutex);
        if (s.active == hwnd)
            s.active = nullptr;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    core::send(hwnd, WM_DESTROY, 0, 0);
    // The handles are collected first because each nested DestroyWindow changes the order list and
    // sends messages, which must happen without the lock. Owned pop-ups are caught too, since
    // parent also holds their owner.
    std::vector<HWND> children;
    {
        Lock lock(s.mutex);
        for (HWND h : s.order)
            if (core::Window* c = find(h); c && c->parent == hwnd)
                children.push_back(h);
    }
    for (HWND child : children)
        DestroyWindow(child);
    core::send(hwnd, WM_NCDESTROY, 0, 0);

    Lock lock(s.mutex);
    // Looked up again because procedures ran without the lock since the first lookup; a pointer
    // kept from then could dangle.
    core::Window* w = find(hwnd);
    if (!w)
        return TRUE;
    bool top = (w->style & WS_CHILD) == 0;
    core::forget_window_input(hwnd);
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
    // Uses backend_ directly, so tearing down a window goes no further when there is no backend.
    if (top && s.backend_)
        s.backend_->destroyed(hwnd);
    s.order.erase(std::remove(s.order.begin(), s.order.end(), hwnd), s.order.end());
    // Needs the Window alive, so it precedes the erase, after which w dangles.
    core::release_drop_target(*w);
    s.windows.erase(hwnd);
    return TRUE;
}

// The quiet lookup leaves the last error untouched for a handle that names no window.
BOOL IsWindow(HWND hwnd) { return core::LockedWindow(hwnd, core::LockedWindow::quiet) ? TRUE : FALSE; }

// ---- window data ----

namespace {

// Whether size bytes at index lie within the window's extra bytes; ERROR_INVALID_INDEX when not.
bool extra_in_range(const core::Window& w, int index, std::size_t size)
{
    // The sign is tested first because a negative index would become huge when cast. With 8 extra
    // bytes, a 4-byte access fits at index 4 (4 + 4 <= 8) but not at 5.
    if (index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size())
        return true;
    SetLastError(ERROR_INVALID_INDEX);
    return false;
}

LONG_PTR get_long(HWND hwnd, int index, std::size_t size)
{
    core::LockedWindow w(hwnd);
    if (!w)
        return 0;
    // The named indices are negative and answer at full LONG_PTR width whatever size is; size
    // matters only for offsets into the extra bytes.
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
    if (!extra_in_range(*w, index, size))
        return 0;
    if (size == sizeof(LONG)) {
        LONG v;
        // An offset need not be aligned, hence memcpy. The LONG is sign-extended on return: four
        // 0xFF bytes give -1.
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR set_long(HWND hwnd, int index, LONG_PTR value, std::size_t size)
{
    core::LockedWindow w(hwnd);
    if (!w)
        return 0;
    // Zero can be a genuine previous value, so the error is cleared for callers to tell it from a
    // failure through GetLastError.
    SetLastError(ERROR_SUCCESS);
    LONG_PTR old;
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is refused and the current one stays.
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
        // For a child window the value is ignored, yet the current parent is still returned.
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
            // The WS_VISIBLE bit and the visible flag must agree, so the flag follows the new
            // style; no message is sent for the change.
            bool visible = (v & WS_VISIBLE) != 0;
            w->style = v;
            w->visible = visible;
        } else {
            w->ex_style = v;
        }
        // If the outer edges are 100 and 300 and the new insets are 1, the client area becomes 101
        // to 299. An outer rectangle smaller than the new frame gives an empty client area.
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        w->client =
            RECT{outer.left + in.left, outer.top + in.top, std::max(outer.left + in.left, outer.right - in.right),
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
    if (!extra_in_range(*w, index, size))
        return 0;
    if (size == sizeof(LONG)) {
        // Only the low 32 bits of value are stored, so a pointer kept in the extra bytes needs the
        // LongPtr functions where pointers are wider.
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

// The A and W forms behave alike, even for the window procedure; only the Ptr forms differ, by
// moving sizeof(LONG_PTR) extra bytes instead of sizeof(LONG).
LONG_PTR SetWindowLongW(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG)); }
LONG_PTR SetWindowLongA(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG)); }
LONG_PTR GetWindowLongW(HWND w, int index) { return get_long(w, index, sizeof(LONG)); }
LONG_PTR GetWindowLongA(HWND w, int index) { return get_long(w, index, sizeof(LONG)); }
LONG_PTR SetWindowLongPtrW(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND w, int index, LONG_PTR value) { return set_long(w, index, value, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrW(HWND w, int index) { return get_long(w, index, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrA(HWND w, int index) { return get_long(w, index, sizeof(LONG_PTR)); }

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Message text is passed on as it is, with no conversion between narrow and wide.
    return CallWindowProcW(proc, hwnd, message, wparam, lparam);
}

HWND GetParent(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    // Returns the stored parent for children and pop-ups alike, and null both for no parent and
    // for an unknown handle.
    return w ? w->parent : nullptr;
}

// This handle is not in the window list, so IsWindow answers FALSE for it and the data functions
// fail.
HWND GetDesktopWindow() { return core::kDesktop; }
