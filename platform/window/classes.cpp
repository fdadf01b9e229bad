// Window classes: registration by name or atom, and their removal.
#include <algorithm>

#include "platform/window/window_core.h"

namespace platform::windows::core {

// Accepts a name, or an atom passed as a small number in the pointer. It takes no lock itself and
// returns a pointer into the class table, so the caller holds the state's lock for as long as it
// uses the result. Null means there is no such class; no error is set here.
WindowClass* find_class(LPCWSTR name)
{
    auto& s = state();
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, cls] : s.classes)
            if (cls.atom == atom)
                return &cls;
        return nullptr;
    }
    auto it = s.classes.find(fold_name(name));
    return it == s.classes.end() ? nullptr : &it->second;
}

namespace {

// Adds the class under its folded name, the key that find_class searches. An atom is not accepted
// as a name here, and a name already present is refused, not replaced, even when the instance
// differs. Returns 0 with the error set on failure.
ATOM register_class(UINT style, WNDPROC proc, int window_extra, HINSTANCE instance, HICON icon, HCURSOR cursor,
                    LPCWSTR name)
{
    auto& s = state();
    Lock lock(s.mutex);
    if (!name || IS_INTRESOURCE(name) || !*name || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key = fold_name(name);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass cls;
    cls.name = name;
    cls.style = style;
    cls.proc = proc;
    cls.window_extra = std::max(0, window_extra);
    cls.instance = instance;
    cls.icon = icon;
    cls.cursor = cursor;
    cls.atom = s.next_atom++;
    // Read before cls is moved into the table.
    ATOM atom = cls.atom;
    s.classes.emplace(key, std::move(cls));
    return atom;
}

} // namespace

} // namespace platform::windows::core

using namespace platform::windows;
using core::Lock;
using core::state;

namespace {

// The W structures name the class in wide text, the A ones in UTF-8; the fields are the same.
template <class WideClass>
ATOM register_wide(const WideClass* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                wc->lpszClassName);
}

template <class NarrowClass>
ATOM register_narrow(const NarrowClass* wc)
{
    // Checked before widening, because a null or an atom is not text that could be converted.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring name = core::widen(wc->lpszClassName);
    return core::register_class(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon, wc->hCursor,
                                name.c_str());
}

} // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) { return register_wide(wc); }
ATOM RegisterClassExW(const WNDCLASSEXW* wc) { return register_wide(wc); }
ATOM RegisterClassA(const WNDCLASSA* wc) { return register_narrow(wc); }
ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return register_narrow(wc); }

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::WindowClass* cls = core::find_class(name);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class with windows must stay: icon_slot finds it again through the window's class name.
    for (auto& [h, w] : s.windows)
        if (core::fold_name(w->class_name) == core::fold_name(cls->name)) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    // The key is made from the class itself because the name argument may have been an atom.
    s.classes.erase(core::fold_name(cls->name));
    return TRUE;
}

namespace {

// The icon slot of a window's class for GCL_HICON or GCL_HICONSM; null (with the error set) for another index.
// The caller holds the lock.
HICON* icon_slot(core::Window& w, int index)
{
    core::WindowClass* cls = core::find_class(w.class_name.c_str());
    if (!cls || (index != GCL_HICON && index != GCL_HICONSM)) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return index == GCL_HICON ? &cls->icon : &cls->small_icon;
}

} // namespace

// Returns the icon that was set before. 0 stands for a failure and for no earlier icon alike. The
// small icon is only stored; a change of the large one is also passed to the backend for each
// top-level window of the class.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value)
{
    core::LockedWindow w(window);
    if (!w)
        return 0;
    HICON* slot = icon_slot(*w, index);
    if (!slot)
        return 0;
    const HICON previous = *slot;
    *slot = reinterpret_cast<HICON>(value);
    if (index == GCL_HICON) {
        // The desktop shows the large icon; the windows of the class change at once, as on Windows.
        auto& s = state();
        // A handle without an entry in the table, such as one LoadIconW makes for a null instance,
        // gives a null shape, and the desktop then shows its default picture.
        const auto made = s.cursors.find(*slot);
        const CursorShape* shape = made != s.cursors.end() ? &made->second->shape : nullptr;
        const std::wstring name = core::fold_name(w->class_name);
        for (HWND top : core::top_level_windows())
            if (core::Window* each = core::find(top); each && core::fold_name(each->class_name) == name)
                backend().set_icon(top, shape);
    }
    return reinterpret_cast<ULONG_PTR>(previous);
}

ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) { return SetClassLongPtrW(window, index, value); }

// 0 covers an unknown window, an index other than the two icon slots, and a class without an icon.
ULONG_PTR GetClassLongPtrW(HWND window, int index)
{
    core::LockedWindow w(window);
    if (!w)
        return 0;
    HICON* slot = icon_slot(*w, index);
    return slot ? reinterpret_cast<ULONG_PTR>(*slot) : 0;
}

ULONG_PTR GetClassLongPtrA(HWND window, int index) { return GetClassLongPtrW(window, index); }

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    // An atom is a number in the pointer, not an address, so it is passed on unconverted; widening
    // would read memory at that address.
    if (name && IS_INTRESOURCE(name))
        return UnregisterClassW(reinterpret_cast<LPCWSTR>(name), instance);
    std::wstring wide = core::widen(name);
    return UnregisterClassW(wide.c_str(), instance);
}
