// Window classes: registration by name or atom, and their removal.
#include <algorithm>

#include "platform/window/window_core.h"

namespace platform::windows::core {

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
    for (auto& [h, w] : s.windows)
        if (core::fold_name(w->class_name) == core::fold_name(cls->name)) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    s.classes.erase(core::fold_name(cls->name));
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    if (name && IS_INTRESOURCE(name))
        return UnregisterClassW(reinterpret_cast<LPCWSTR>(name), instance);
    std::wstring wide = core::widen(name);
    return UnregisterClassW(wide.c_str(), instance);
}

