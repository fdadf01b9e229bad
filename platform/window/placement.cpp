// Places: frames around client areas, moving and sizing, placements, coordinates, the window under a point, and
// full screen.
#include <algorithm>

#include "platform/window/display.h"
#include "platform/window/window_core.h"

namespace platform::windows {

namespace core {

// Takes the first matching frame, the sizing frame before the fixed one before the plain border,
// and adds the client edge on top. A sizing window with a caption gets kSizeFrame on three sides
// and kSizeFrame + kCaption above.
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
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain bit test
    // would give a caption to a window with just a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += kCaption;
    if (menu)
        r.top += kMenu;
    return r;
}

// Client rectangles are kept in screen coordinates, for children too. This is the point that turns
// them into parent coordinates; it is the screen's origin for a window without a parent or with
// one that is gone.
POINT parent_origin(const Window& w)
{
    if (w.parent)
        if (Window* p = find(w.parent))
            return POINT{p->client.left, p->client.top};
    return POINT{0, 0};
}

RECT window_rect(const Window& w)
{
    RECT in = frame_insets(w.style, w.ex_style, false);
    return RECT{w.client.left - in.left, w.client.top - in.top, w.client.right + in.right, w.client.bottom + in.bottom};
}

// Stores a new client area, given in screen coordinates, and then tells the window with WM_SIZE
// and WM_MOVE, in that order. Pass tell_backend as false when the backend itself reported the
// change, or it would be sent its own news.
void place(HWND hwnd, const RECT& client, bool tell_backend)
{
    auto& s = state();
    RECT old;
    POINT origin;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w)
            return;
        old = w->client;
        w->client = client;
        origin = parent_origin(*w);
        LONG dx = client.left - old.left, dy = client.top - old.top;
        // Children are stored in screen coordinates, so they must move along. Each window climbs
        // its chain of parents and, if hwnd is in it, shifts once: with dx = 10, a child and its
        // grandchild at 50 both go to 60.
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
    bool sized = width_of(old) != width_of(client) || height_of(old) != height_of(client);
    bool moved = old.left != client.left || old.top != client.top;
    if (sized) {
        bool maximized;
        {
            // The window is looked up again, because the first lock has ended and the window may
            // have gone in between.
            LockedWindow w(hwnd, LockedWindow::quiet);
            if (!w)
                return;
            maximized = w->maximized;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        // Sent without the lock, since the window procedure may move or destroy windows. From here
        // on the code uses its own copies, not the window.
        send(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(width_of(client), height_of(client)));
    }
    // WM_MOVE speaks in parent coordinates: a client area at 150 in a parent whose own starts at
    // 100 reports 50.
    if (moved)
        send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left - origin.x, client.top - origin.y));
}

} // namespace core

// Changes the state under the lock, then lets place store the new area and send the messages.
// Children are refused, and asking for the state and mode already set succeeds without any effect.
BOOL set_fullscreen(HWND hwnd, bool fullscreen, int width, int height)
{
    RECT target;
    SIZE screen_before;
    {
        core::LockedWindow w(hwnd, core::LockedWindow::quiet);
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->fullscreen == fullscreen && (!fullscreen || (w->mode_width == width && w->mode_height == height)))
            return TRUE;
        screen_before = backend().screen_size();
        if (fullscreen) {
            // The windowed place is saved only on the way in. A change of mode within full screen
            // would otherwise overwrite it with the full screen's area.
            if (!w->fullscreen)
                w->windowed_client = w->client;
            w->fullscreen = true;
            w->mode_width = std::max(0, width);
            w->mode_height = std::max(0, height);
            core::sync(hwnd); // the display mode changes here, and with it the screen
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
    // Compares with the size taken before the change, so a switch that leaves the screen as it was
    // sends nothing. The 32 is the colour depth in bits that WM_DISPLAYCHANGE carries.
    if (screen.cx != screen_before.cx || screen.cy != screen_before.cy)
        for (HWND h : core::top_level_windows())
            core::send(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(screen.cx, screen.cy));
    return TRUE;
}

// Returns the largest centred rectangle with the picture's shape. For 800 x 600 in 1920 x 1080,
// 1920 * 600 is more than 1080 * 800, so the height is filled, the width becomes 1080 * 800 / 600
// = 1440 and left is 240: {240, 0, 1680, 1080}.
RECT fit_keeping_shape(int width, int height, int area_width, int area_height)
{
    // A size of zero or less has no shape to keep and would divide by zero below, so the whole
    // area is the answer.
    if (width <= 0 || height <= 0 || area_width <= 0 || area_height <= 0)
        return RECT{0, 0, std::max(0, area_width), std::max(0, area_height)};
    long long w = area_width, h = area_height;
    // Cross-multiplied, so that a picture of the area's own shape fills it exactly.
    if (static_cast<long long>(area_width) * height > static_cast<long long>(area_height) * width)
        w = static_cast<long long>(area_height) * width / height;
    else
        h = static_cast<long long>(area_width) * height / width;
    const LONG left = static_cast<LONG>((area_width - w) / 2);
    const LONG top = static_cast<LONG>((area_height - h) / 2);
    return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

bool is_fullscreen(HWND hwnd)
{
    core::LockedWindow w(hwnd, core::LockedWindow::quiet);
    return w && core::view_of(*w).fullscreen;
}

} // namespace platform::windows

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

// ---- places ----

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    // The desktop's handle stands for the screen, whose size comes from the backend and not from a
    // window.
    if (hwnd == core::kDesktop) {
        SIZE screen = backend().screen_size();
        *rect = RECT{0, 0, screen.cx, screen.cy};
        return TRUE;
    }
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    *rect = w->minimized ? RECT{} : RECT{0, 0, core::width_of(w->client), core::height_of(w->client)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == core::kDesktop)
        return GetClientRect(hwnd, rect);
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    *rect = core::window_rect(*w);
    return TRUE;
}

namespace {
// Moves a window by its outer rectangle in parent coordinates, the terms of MoveWindow and
// SetWindowPos, and works out the client area that place expects. The two keep flags replace the
// arguments with the present values.
BOOL move_outer(HWND hwnd, int x, int y, int width, int height, bool keep_pos, bool keep_size)
{
    RECT client;
    {
        core::LockedWindow w(hwnd);
        if (!w)
            return FALSE;
        RECT outer = core::window_rect(*w);
        POINT origin = core::parent_origin(*w);
        if (keep_pos) {
            x = outer.left - origin.x;
            y = outer.top - origin.y;
        }
        if (keep_size) {
            width = core::width_of(outer);
            height = core::height_of(outer);
        }
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        // With a parent origin of 100, x = 10, a width of 200 and insets of 4, the client area
        // runs from 114 to 306. A width smaller than the frame gives an empty area, not a negative
        // one, thanks to the std::max below.
        LONG left = origin.x + x + in.left, top = origin.y + y + in.top;
        client = RECT{left, top, std::max(left, origin.x + x + width - in.right),
                      std::max(top, origin.y + y + height - in.bottom)};
        // A minimized window only remembers the place for later; its present client area stays and
        // no message is sent.
        if (w->minimized) {
            w->normal_client = client;
            return TRUE;
        }
    }
    core::place(hwnd, client, true);
    return TRUE;
}

// Moves a point by a window's client origin: +1 from the client area to the screen, -1 back.
BOOL shift_by_client(HWND hwnd, LPPOINT point, int sign)
{
    if (!point)
        return FALSE;
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    point->x += sign * w->client.left;
    point->y += sign * w->client.top;
    return TRUE;
}

} // namespace

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    BOOL ok = move_outer(hwnd, x, y, width, height, false, false);
    // place invalidates only when the size changes, so a plain move needs this to be repainted.
    if (ok && repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return ok;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags)
{
    if (!core::check_window(hwnd))
        return FALSE;
    // Only the topmost flag comes out of insert_after here. Any other handle leaves the stacking
    // order as it is.
    if (!(flags & SWP_NOZORDER) && (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST)) {
        core::LockedWindow w(hwnd, core::LockedWindow::quiet);
        if (insert_after == HWND_TOPMOST)
            w->ex_style |= WS_EX_TOPMOST;
        else
            w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    // With SWP_FRAMECHANGED the call is made even if place and size are both kept. The client area
    // then comes out unchanged, but place passes the window to the backend again.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
        move_outer(hwnd, x, y, width, height, flags & SWP_NOMOVE, flags & SWP_NOSIZE);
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
    core::LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // A copy of the window takes the normal client area, so that window_rect adds this window's
    // own frame to it while the window itself stays untouched.
    core::Window normal = *w;
    if (w->minimized || w->maximized)
        normal.client = w->normal_client;
    RECT r = core::window_rect(normal);
    if (!(w->style & WS_CHILD)) {
        // Workspace coordinates: relative to the work area.
        RECT work = backend().work_area();
        // With a work area that starts at y = 40, a window at screen y = 100 is reported at 60.
        // SetWindowPlacement adds the 40 again.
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
    // A minimized or maximized window must not move now, so its normal place is stored with the
    // frame taken off. Other windows move at once. The show command comes last, when the new place
    // is already known.
    if (IsIconic(hwnd) || IsZoomed(hwnd)) {
        core::LockedWindow w(hwnd, core::LockedWindow::quiet);
        RECT in = core::frame_insets(w->style, w->ex_style, false);
        w->normal_client = RECT{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    } else {
        move_outer(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, false, false);
    }
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

// Grows a wanted client area to the outer rectangle around it. The menu row is counted if asked
// for, whereas window_rect leaves it out.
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

BOOL ScreenToClient(HWND hwnd, LPPOINT point) { return shift_by_client(hwnd, point, -1); }
BOOL ClientToScreen(HWND hwnd, LPPOINT point) { return shift_by_client(hwnd, point, 1); }

// Shifts points by the difference of two client origins; null and the desktop count as 0,0. From a
// window at 100,50 to one at 30,20 the shift is 70,30, so 5,5 becomes 75,35. The result holds the
// shift in its two words, and 0 can mean failure as well as equal origins.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    Lock lock(state().mutex); // both origins of one moment
    POINT a{}, b{};
    if (from && from != core::kDesktop && !shift_by_client(from, &a, 1))
        return 0;
    if (to && to != core::kDesktop && !shift_by_client(to, &b, 1))
        return 0;
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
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
            if (!w || (w->style & WS_CHILD) || !w->visible || w->minimized)
                continue;
            // The first pass looks at topmost windows alone. The second needs no test for them,
            // because it runs only if none of them was hit.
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
