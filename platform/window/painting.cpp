// Painting: the update rectangle of each window, and BeginPaint/EndPaint around WM_PAINT.
#include "platform/window/window_core.h"

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

// Without a window, every window is marked over its whole client area and rect is ignored. The
// marks only ask for painting; take_paint in the queue turns them into WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        std::vector<core::Window*> targets;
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
            IntersectRect(&r, &r, &all);
            // A rectangle outside the client area changes nothing. A window whose client area is
            // itself empty is still marked.
            if (IsRectEmpty(&r) && !IsRectEmpty(&all))
                continue;
            // One rectangle holds the whole region, so it grows to the bounding box: {0,0,10,10}
            // and {90,90,100,100} become {0,0,100,100}.
            if (w->update_pending)
                UnionRect(&w->update, &w->update, &r);
            else
                w->update = r;
            w->update_pending = true;
            w->erase_pending = w->erase_pending || erase;
        }
    }
    // Ends a wait in GetMessage, so that the new WM_PAINT is found at once.
    if (s.backend_)
        s.backend_->wake();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    // The update region is one rectangle: it is gone when the validated part covers it.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                  rect->bottom >= w->update.bottom)) {
        w->update_pending = false;
        w->erase_pending = false;
        w->update = RECT{};
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update_pending ? w->update : RECT{};
    return w->update_pending ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    RECT update;
    bool erase;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return nullptr;
        if (!paint) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        update = w->update_pending ? w->update : RECT{};
        erase = w->erase_pending;
        // Cleared before the program paints: an InvalidateRect made while painting then counts for
        // the next WM_PAINT. If the mark stayed, take_paint would report the same WM_PAINT again
        // and again.
        w->update_pending = false;
        w->erase_pending = false;
        w->update = RECT{};
    }
    HDC dc = reinterpret_cast<HDC>(hwnd); // a token: there is no drawing through it
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = update;
    paint->fErase = FALSE;
    // Sent after the lock is released, as it runs the window procedure. A zero result means nobody
    // erased, and fErase passes that on to the painter.
    if (erase)
        paint->fErase = core::send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Nothing is left to finish, because BeginPaint has already validated the window.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) { return IsWindow(hwnd); }
