// The message queue: posting and sending, PeekMessage/GetMessage with Windows' order (posted messages, input,
// WM_QUIT, WM_PAINT, WM_TIMER), the key states and the cursor as input is read, mouse tracking (hover and
// leave), timers and registered messages.
#include <algorithm>

#include "platform/window/broadcast.h"
#include "platform/window/keys.h"
#include "platform/window/window_core.h"

namespace platform::windows {

namespace core {

namespace {

// Nanoseconds in a millisecond: due times are kept in nanoseconds, while timers and hover times
// are given in milliseconds.
constexpr std::uint64_t kMs = 1000000u;

bool is_key_message(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }
bool is_mouse_message(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool is_wheel(UINT m) { return m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL; }

// Both bounds 0 means no filter at all, as PeekMessage defines it.
bool in_range(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

// Climbs from the child through its parents. A window does not count as its own descendant, so
// window_matches compares the handles first.
bool is_descendant(HWND parent, HWND child)
{
    for (Window* w = find(child); w; w = find(w->parent))
        if (w->parent == parent)
            return true;
    return false;
}

// Which windows a filter of PeekMessage selects: all (null), thread messages only (-1), or one window and
// its children.
bool window_matches(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    return hwnd == filter || is_descendant(filter, hwnd);
}

// Bit 0x80 says the key is down and 0x01 is its toggle, which flips only on the change from up to
// down, so key repeat leaves it alone. From 0x00, a press gives 0x81, a repeat 0x81, the release
// 0x01 and the next press 0x80.
void set_key(BYTE* table, UINT vk, bool down, bool toggle_on_press)
{
    vk &= 0xFF;
    if (down) {
        if (toggle_on_press && !(table[vk] & 0x80))
            table[vk] ^= 0x01;
        table[vk] |= 0x80;
    } else {
        table[vk] &= static_cast<BYTE>(~0x80);
    }
}

// A key message changes the key, its left or right twin and the generic modifier.
void apply_key(BYTE* table, const MSG& m, bool toggles)
{
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
    // A key message's lParam holds the scan code in bits 16 to 23 and the extended flag in bit 24.
    // Right Shift has no extended flag, so it is told by its scan code 0x36; right Ctrl and Alt
    // are told by the flag.
    UINT scan = (static_cast<DWORD>(m.lParam) >> 16) & 0xFF;
    bool extended = (m.lParam & (1L << 24)) != 0;
    UINT side = 0;
    if (vk == VK_SHIFT)
        side = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    else if (vk == VK_CONTROL)
        side = extended ? VK_RCONTROL : VK_LCONTROL;
    else if (vk == VK_MENU)
        side = extended ? VK_RMENU : VK_LMENU;
    set_key(table, vk, down, toggles);
    if (side) {
        set_key(table, side, down, toggles);
        // The generic key is down while either side is.
        UINT other = side ^ 1u;
        // Left and right codes differ in the lowest bit (VK_LSHIFT 0xA0, VK_RSHIFT 0xA1), so side
        // ^ 1 is the twin. Without this test, releasing right Shift while the left one is held
        // would leave VK_SHIFT up.
        if (!down && (table[other] & 0x80))
            table[vk] |= 0x80;
    }
}

// Sets all five buttons from the flags of one message, not just the button the message is about,
// so a release that was missed is made good by the next mouse message.
void apply_buttons(BYTE* table, WPARAM flags, bool toggles)
{
    set_key(table, VK_LBUTTON, flags & MK_LBUTTON, toggles);
    set_key(table, VK_RBUTTON, flags & MK_RBUTTON, toggles);
    set_key(table, VK_MBUTTON, flags & MK_MBUTTON, toggles);
    set_key(table, VK_XBUTTON1, flags & MK_XBUTTON1, toggles);
    set_key(table, VK_XBUTTON2, flags & MK_XBUTTON2, toggles);
}

// The buttons held after a mouse message (its wParam holds them for moves and presses, but not the button
// released by an up message, which Windows leaves out as well).
WPARAM button_flags(const MSG& m)
{
    // A wheel message keeps the wheel's distance in the high word, so only the low word may be
    // read as buttons. The mask also drops the Shift and Ctrl flags.
    if (is_wheel(m.message))
        return LOWORD(m.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2);
    return m.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2);
}

} // namespace

// The caller holds s.mutex, since the cursor is read here; queue_mutex guards the posted list.
// Where both are held, s.mutex is taken first, and new code must keep that order or risk a
// deadlock. With front set, the message is read before all others posted.
void post_locked(State& s, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool front)
{
    MSG m{hwnd, message, wparam, lparam, now_ms(), s.cursor};
    std::lock_guard<std::mutex> q(s.queue_mutex);
    if (front)
        s.posted.push_front(m);
    else
        s.posted.push_back(m);
}

namespace {

WPARAM current_key_flags(const State& s)
{
    // Buttons and modifiers as the program has read them so far, not as they are at this moment.
    WPARAM flags = s.buttons;
    if (s.key_state[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (s.key_state[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

// The cursor left hwnd's client area: a tracked leave is reported once, and tracking ends.
void mouse_left(State& s, HWND hwnd)
{
    if (s.mouse_window == hwnd)
        s.mouse_window = nullptr;
    Window* w = find(hwnd);
    if (w && (w->track & TME_LEAVE)) {
        // Clears the hover request together with the leave request, before posting, so the program
        // must ask for tracking again to hear more.
        w->track = 0;
        post_locked(s, hwnd, WM_MOUSELEAVE, 0, 0);
    }
}

// The cursor is over hwnd's client area at a screen point.
void mouse_over(State& s, HWND hwnd, POINT screen)
{
    // Entering a window first reports the leave to the one before it, then starts the hover time
    // at this point.
    if (s.mouse_window != hwnd) {
        if (s.mouse_window)
            mouse_left(s, s.mouse_window);
        s.mouse_window = hwnd;
        s.hover_origin = screen;
        s.rest_since_ns = now_ns();
        return;
    }
    // Moves within the hover rectangle (4 x 4 pixels) do not restart the hover time.
    if (std::abs(screen.x - s.hover_origin.x) > 2 || std::abs(screen.y - s.hover_origin.y) > 2) {
        // Measured from where the rest began, not from the last move: with an origin at x = 100,
        // 102 still counts as resting and 103 starts the time anew.
        s.hover_origin = screen;
        s.rest_since_ns = now_ns();
    }
}

} // namespace

// Updates what is known the moment input comes in: the asynchronous key table, the cursor and the
// time of the last input. The program's own view, key_state, follows later in read_input, when the
// message is taken from the queue. The caller holds the lock.
void arrived(State& s, const Input& in)
{
    if (in.kind != Input::Kind::message)
        return;
    MSG m{in.hwnd, in.message, in.wparam, in.lparam, 0, {}};
    if (is_key_message(in.message)) {
        // Taken before the table changes, so that key repeat is not marked as a new press. In this
        // table bit 0x01 is a mark of a press, not a toggle, which is why apply_key gets false.
        bool was_down = s.async_state[in.wparam & 0xFF] & 0x80;
        apply_key(s.async_state, m, false);
        if (!was_down && (s.async_state[in.wparam & 0xFF] & 0x80))
            s.async_state[in.wparam & 0xFF] |= 0x01;
        s.last_input_tick = now_ms();
    } else if (is_mouse_message(in.message)) {
        // The message has client coordinates while the cursor is kept in screen coordinates. If
        // the window has gone, the cursor stays where it was.
        if (Window* w = find(in.hwnd); w && in.message != WM_MOUSEHOVER)
            s.cursor = POINT{w->client.left + GET_X_LPARAM(in.lparam), w->client.top + GET_Y_LPARAM(in.lparam)};
        WPARAM flags = button_flags(m);
        // The mouse buttons have the key codes 1 to 6, so the first eight entries cover them all.
        BYTE before[8];
        std::copy_n(s.async_state, 8, before);
        apply_buttons(s.async_state, flags, false);
        for (UINT vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
            if (!(before[vk] & 0x80) && (s.async_state[vk] & 0x80))
                s.async_state[vk] |= 0x01;
        s.last_input_tick = now_ms();
    } else if (in.message == WM_CHAR || in.message == WM_SYSCHAR) {
        s.last_input_tick = now_ms();
    }
}

namespace {

// Readies a mouse message for the window that gets it: the capture takes every mouse message, in its own client
// coordinates; without it, a message outside the client area of its window goes nowhere (false). The wheel
// goes to the focus window with screen coordinates. With commit, the cursor state follows the message.
bool prepare_mouse(State& s, MSG& m, bool commit)
{
    Window* w = find(m.hwnd);
    if (!w)
        return false;
    // The screen point is worked out from the window the input came for, before the message can be
    // turned over to another one.
    POINT screen{w->client.left + GET_X_LPARAM(m.lParam), w->client.top + GET_Y_LPARAM(m.lParam)};
    if (is_wheel(m.message)) {
        // The wheel goes to the capture window, else to the focus window, else to the window it
        // came for. A handle whose window has gone is passed over.
        HWND target = s.capture && find(s.capture) ? s.capture : s.focus && find(s.focus) ? s.focus : m.hwnd;
        m.hwnd = target;
        m.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
        return true;
    }
    HWND target = m.hwnd;
    if (s.capture && find(s.capture)) {
        target = s.capture;
    } else {
        RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        // PtInRect leaves out the right and bottom edges: in a client area 640 wide, x = 639 is
        // inside and x = 640 is outside.
        if (!PtInRect(&client, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)})) {
            if (commit && s.mouse_window == m.hwnd)
                mouse_left(s, m.hwnd);
            return false;
        }
    }
    Window* t = find(target);
    // A point at 10,20 in a window at 100,100 is 110,120 on the screen, and -190,-180 for a
    // capturing window at 300,300. The casts to WORD keep such negative values readable with
    // GET_X_LPARAM.
    POINT local{screen.x - t->client.left, screen.y - t->client.top};
    m.hwnd = target;
    m.lParam = MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y));
    if (commit) {
        // A capturing window also gets points outside its client area, so the point is tested
        // again: inside it counts as hovering, outside as having left.
        RECT client{0, 0, t->client.right - t->client.left, t->client.bottom - t->client.top};
        if (PtInRect(&client, local))
            mouse_over(s, target, screen);
        else if (s.mouse_window == target)
            mouse_left(s, target);
    }
    return true;
}

// Effects of reading an input message: the key states of GetKeyState follow what the program has read.
void read_input(State& s, const MSG& m)
{
    // Called only when a message is removed, so peeking leaves GetKeyState's table as it was. The
    // toggles flip here, as the program reads the press.
    if (is_key_message(m.message)) {
        apply_key(s.key_state, m, true);
    } else if (is_mouse_message(m.message) && m.message != WM_MOUSEHOVER) {
        s.buttons = button_flags(m);
        apply_buttons(s.key_state, s.buttons, true);
    }
}

// Posts WM_MOUSEHOVER once the cursor has rested long enough over a window that asked for it.
void check_hover(State& s)
{
    Window* w = find(s.mouse_window);
    if (!w || !(w->track & TME_HOVER))
        return;
    if (now_ns() - s.rest_since_ns < static_cast<std::uint64_t>(w->hover_time) * kMs)
        return;
    // Cleared before posting, so one request yields one WM_MOUSEHOVER; a request for the leave
    // stays in force.
    w->track &= ~static_cast<DWORD>(TME_HOVER);
    POINT local{s.cursor.x - w->client.left, s.cursor.y - w->client.top};
    post_locked(s, w->hwnd, WM_MOUSEHOVER, current_key_flags(s),
                MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)));
}

// A change of a window's state reported by the backend, turned into what Windows sends for it.
void apply_state(const Input& in)
{
    // Must run without the lock held, because most cases send messages into the program. Each case
    // takes the lock briefly for the fields it changes and sends after that. Input for a window
    // that has gone is dropped.
    auto& s = state();
    HWND hwnd = in.hwnd;
    RECT client;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w)
            return;
        client = w->client;
    }
    switch (in.kind) {
    case Input::Kind::activate:
        activate(hwnd);
        break;
    case Input::Kind::deactivate:
        deactivate(hwnd);
        break;
    case Input::Kind::moved: {
        // A move keeps the size. The false passed to place stops the backend from being told what
        // it has just reported.
        RECT moved{in.x, in.y, in.x + (client.right - client.left), in.y + (client.bottom - client.top)};
        place(hwnd, moved, false);
        break;
    }
    case Input::Kind::resized:
        // Ignored while the window is minimized, so the client area stored before that is kept.
        if (!IsIconic(hwnd))
            place(hwnd, RECT{client.left, client.top, client.left + in.x, client.top + in.y}, false);
        break;
    case Input::Kind::minimized:
        if (!IsIconic(hwnd)) {
            {
                Lock lock(s.mutex);
                Window* w = find(hwnd);
                // For a maximized window, client is the maximized area and normal_client already
                // holds the windowed place, which must survive.
                if (!w->maximized)
                    w->normal_client = w->client;
                w->minimized = true;
                w->style |= WS_MINIMIZE;
            }
            send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case Input::Kind::maximized: {
        {
            Lock lock(s.mutex);
            Window* w = find(hwnd);
            // This break leaves the whole switch, so a repeated report sends no second WM_SIZE.
            if (w->maximized)
                break;
            if (!w->minimized)
                w->normal_client = w->client;
            w->maximized = true;
            w->minimized = false;
            w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
        }
        send(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        break;
    }
    case Input::Kind::restored: {
        bool changed;
        {
            Lock lock(s.mutex);
            Window* w = find(hwnd);
            // Noted before both flags are cleared: a restore of a window that was neither
            // minimized nor maximized sends nothing.
            changed = w->minimized || w->maximized;
            w->minimized = w->maximized = false;
            w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        }
        if (changed) {
            send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;
    }
    case Input::Kind::close: {
        POINT p;
        {
            Lock lock(s.mutex);
            p = s.cursor;
        }
        // Goes out as the system menu's close command, so the window procedure can refuse it or
        // ask first.
        send(hwnd, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        break;
    }
    case Input::Kind::expose:
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case Input::Kind::leave: {
        Lock lock(s.mutex);
        // While the window holds the capture it still gets the mouse, so leaving it does not
        // count.
        if (s.mouse_window == hwnd && s.capture != hwnd)
            mouse_left(s, hwnd);
        break;
    }
    case Input::Kind::drop_begin:
    case Input::Kind::drop_file:
    case Input::Kind::drop_complete:
        drop_input(in);
        break;
    case Input::Kind::message:
        break;
    }
}

void pump()
{
    std::vector<Input> items;
    Backend& b = backend();
    // Polled before the lock is taken, so other threads can go on posting meanwhile.
    b.poll(items);
    // Input tells where the pointer was over our windows; once it has left them only the desktop knows. Asked
    // here, on the thread that reads the desktop's events, and after them, so that it is the newest place.
    std::optional<POINT> pointer = b.cursor_position();
    auto& s = state();
    Lock lock(s.mutex);
    for (auto& in : items) {
        // Every item goes through arrived at once, but is also kept in s.input, where it waits
        // until a peek reaches it.
        arrived(s, in);
        s.input.push_back(in);
    }
    if (pointer)
        s.cursor = *pointer;
    // Comes after the cursor is set, so that WM_MOUSEHOVER carries the newest place.
    check_hover(s);
}

bool take_posted(State& s, MSG& out, HWND filter, UINT lo, UINT hi, bool remove)
{
    // Only the posted list is touched, so queue_mutex alone is enough. Without remove the message
    // stays and is found again by the next peek.
    std::lock_guard<std::mutex> q(s.queue_mutex);
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!in_range(it->message, lo, hi) || !window_matches(filter, it->hwnd))
            continue;
        out = *it;
        if (remove)
            s.posted.erase(it);
        return true;
    }
    return false;
}

// Input in arrival order: state changes at the head are applied first; then the first message that the
// filter selects.
bool take_input(MSG& out, HWND filter, UINT lo, UINT hi, bool remove)
{
    auto& s = state();
    for (;;) {
        Input head;
        {
            Lock lock(s.mutex);
            if (s.input.empty())
                return false;
            if (s.input.front().kind == Input::Kind::message) {
                bool rescan = false;
                for (auto it = s.input.begin(); it != s.input.end(); ++it) {
                    // A state change further back is passed over here; it is applied only when it
                    // reaches the head. A message that the filter leaves at the head therefore
                    // holds back the state changes behind it.
                    if (it->kind != Input::Kind::message || !in_range(it->message, lo, hi))
                        continue;
                    // The untouched message is kept, because prepare_mouse rewrites the window and
                    // the coordinates. The later run with commit must start from this one, or the
                    // coordinates would be shifted twice.
                    const MSG original{it->hwnd, it->message, it->wparam, it->lparam, now_ms(), s.cursor};
                    MSG m = original;
                    bool mouse = is_mouse_message(m.message) && m.message != WM_MOUSEHOVER;
                    // A trial run without commit: it finds out who gets the message and leaves the
                    // hover and leave state alone, as the message may yet be filtered out or
                    // merely peeked at.
                    bool keep = mouse ? prepare_mouse(s, m, false) : find(m.hwnd) != nullptr;
                    if (!keep) {
                        // Run for its side effect alone: the message goes nowhere, but it may show
                        // that the cursor has left the window.
                        if (mouse && remove) {
                            MSG t = original;
                            prepare_mouse(s, t, true);
                        }
                        // Erasing ends the use of this iterator, so the scan starts over from the
                        // head. The message is dropped even when the caller only peeks, since no
                        // window would get it.
                        s.input.erase(it);
                        rescan = true;
                        break;
                    }
                    // Tested after prepare_mouse, because the capture may have handed the message
                    // to another window than the one it came for.
                    if (!window_matches(filter, m.hwnd))
                        continue;
                    if (remove) {
                        if (mouse) {
                            m = original;
                            prepare_mouse(s, m, true);
                        }
                        s.input.erase(it);
                        read_input(s, m);
                    }
                    out = m;
                    return true;
                }
                if (!rescan)
                    return false;
                continue;
            }
            // Copied and taken off the queue first, so that apply_state can run without the lock.
            // A window procedure it calls may itself read messages and must not meet the same
            // change again.
            head = s.input.front();
            s.input.pop_front();
        }
        apply_state(head);
    }
}

// Nothing is removed: WM_PAINT is made up from the update mark and comes back until BeginPaint or
// ValidateRect clears it. Hidden and minimized windows keep their mark but get no message.
bool take_paint(State& s, MSG& out, HWND filter, UINT lo, UINT hi)
{
    if (!in_range(WM_PAINT, lo, hi))
        return false;
    for (HWND h : s.order) {
        Window* w = find(h);
        if (w && w->update_pending && w->visible && !w->minimized && window_matches(filter, h)) {
            out = MSG{h, WM_PAINT, 0, 0, now_ms(), s.cursor};
            return true;
        }
    }
    return false;
}

bool take_timer(State& s, MSG& out, HWND filter, UINT lo, UINT hi, bool remove)
{
    if (!in_range(WM_TIMER, lo, hi))
        return false;
    std::uint64_t now = now_ns();
    Timer* best = nullptr;
    // Of the timers already due, the one waiting longest goes first, so a fast timer cannot starve
    // a slower one.
    for (auto& t : s.timers)
        if (t.due_ns <= now && window_matches(filter, t.hwnd) && (!best || t.due_ns < best->due_ns))
            best = &t;
    if (!best)
        return false;
    out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now_ms(), s.cursor};
    // Counted from now and not from the old due time: a timer of 10 ms that is read 35 ms late
    // fires once and is next due 10 ms from now.
    if (remove)
        best->due_ns = now + static_cast<std::uint64_t>(best->elapse) * kMs; // timers never pile up
    return true;
}

// How long GetMessage may wait before something can be due.
std::uint32_t wait_budget(State& s)
{
    std::uint64_t now = now_ns();
    // At most 20 ms, even with nothing due, so the desktop's events are polled again within that
    // time. A timer or hover that is already due brings the budget down to 0.
    std::uint64_t budget = 20 * kMs;
    for (auto& t : s.timers)
        budget = std::min(budget, t.due_ns > now ? t.due_ns - now : 0);
    if (Window* w = find(s.mouse_window); w && (w->track & TME_HOVER)) {
        std::uint64_t due = s.rest_since_ns + static_cast<std::uint64_t>(w->hover_time) * kMs;
        budget = std::min(budget, due > now ? due - now : 0);
    }
    // Rounded up, so the wait does not end just short of the due time: 1.2 ms becomes 2, while 0
    // stays 0.
    return static_cast<std::uint32_t>((budget + kMs - 1) / kMs);
}

// One look at every source in the order of Windows. WM_PAINT and WM_TIMER are made on demand and
// come last, so they appear only when nothing posted and no input fits the filter. Call it without
// the lock, since input can send messages into the program.
BOOL peek(LPMSG msg, HWND filter, UINT lo, UINT hi, UINT flags)
{
    if (!msg)
        return FALSE;
    auto& s = state();
    bool remove = (flags & PM_REMOVE) != 0;
    broadcast::receive();
    pump();
    MSG m{};
    bool from_input = false;
    bool found = take_posted(s, m, filter, lo, hi, remove);
    if (!found)
        found = from_input = take_input(m, filter, lo, hi, remove);
    // Applying the input's state changes may have posted something (WM_MOUSELEAVE).
    found = found || take_posted(s, m, filter, lo, hi, remove);
    if (!found) {
        Lock lock(s.mutex);
        // A filter for one window hides WM_QUIT; no filter or a filter for thread messages lets it
        // through. Peeking without removal leaves the quit request set.
        if (!filter || filter == reinterpret_cast<HWND>(-1)) {
            // WM_QUIT comes when nothing else is posted, whatever the range asked for.
            std::lock_guard<std::mutex> q(s.queue_mutex);
            if (s.quit) {
                m = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0, now_ms(), s.cursor};
                if (remove)
                    s.quit = false;
                found = true;
            }
        }
        found = found || take_paint(s, m, filter, lo, hi) || take_timer(s, m, filter, lo, hi, remove);
    }
    if (!found)
        return FALSE;
    // Only for a message really taken from the input, so peeking does not send it twice. A
    // captured mouse or a disabled window gets no WM_SETCURSOR.
    if (from_input && remove && is_mouse_message(m.message) && !is_wheel(m.message) && m.message != WM_MOUSEHOVER &&
        !GetCapture() && IsWindowEnabled(m.hwnd)) {
        // The window under the cursor chooses the cursor before it gets the mouse message.
        send(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, m.message));
    }
    *msg = m;
    Lock lock(s.mutex);
    // What GetMessageTime and GetMessagePos answer from now on, also after a mere peek.
    s.message_time = m.time;
    s.message_pos = m.pt;
    return TRUE;
}

} // namespace

// Clears every trace of a window from the three lists. A timer left behind would still be
// dispatched, since DispatchMessage calls a timer procedure without checking the window.
void forget_window_input(HWND hwnd)
{
    auto& s = state();
    Lock lock(s.mutex);
    {
        std::lock_guard<std::mutex> q(s.queue_mutex);
        s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                       s.posted.end());
    }
    s.input.erase(std::remove_if(s.input.begin(), s.input.end(), [&](const Input& in) { return in.hwnd == hwnd; }),
                  s.input.end());
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   s.timers.end());
}

} // namespace core

} // namespace platform::windows

using namespace platform::windows;
using core::find;
using core::Lock;
using core::state;

BOOL PeekMessageW(LPMSG msg, HWND window, UINT lo, UINT hi, UINT remove)
{
    return core::peek(msg, window, lo, hi, remove);
}
BOOL PeekMessageA(LPMSG msg, HWND window, UINT lo, UINT hi, UINT remove)
{
    return core::peek(msg, window, lo, hi, remove);
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT lo, UINT hi)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // The filter -1 is no window but selects thread messages, so it must not be checked as a
    // handle. A filter that names no window gives -1, the error result.
    if (window && window != reinterpret_cast<HWND>(-1) && !core::check_window(window))
        return -1;
    auto& s = state();
    while (!core::peek(msg, window, lo, hi, PM_REMOVE)) {
        std::uint32_t ms;
        {
            Lock lock(s.mutex);
            ms = core::wait_budget(s);
        }
        // Waits without the lock, so that other threads can post and wake it. A budget of 0 means
        // something is due, and the loop looks again at once.
        if (ms)
            backend().wait(ms);
    }
    // 0 for WM_QUIT ends the usual message loop; the message is filled in all the same and its
    // wParam holds the exit code.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}
BOOL GetMessageA(LPMSG msg, HWND window, UINT lo, UINT hi) { return GetMessageW(msg, window, lo, hi); }

BOOL WaitMessage()
{
    MSG m;
    auto& s = state();
    if (core::peek(&m, nullptr, 0, 0, PM_NOREMOVE))
        return TRUE;
    std::uint32_t ms;
    {
        Lock lock(s.mutex);
        ms = core::wait_budget(s);
    }
    // Waits once and returns, so the caller may find no message and must peek again. At least 1 ms
    // passes as the limit, which keeps a loop around this call from spinning.
    backend().wait(std::max<std::uint32_t>(ms, 1));
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    // A key release counts as translated although no character is posted for it.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    auto& s = state();
    Lock lock(s.mutex);
    bool ctrl = s.key_state[VK_CONTROL] & 0x80;
    // Bit 29 of lParam is set while Alt is held, as the message itself recorded it. Other key
    // presses go by the key state the program has read.
    bool alt = msg->message == WM_SYSKEYDOWN ? (msg->lParam & (1L << 29)) != 0 : (s.key_state[VK_MENU] & 0x80) != 0;
    wchar_t c = control_character(static_cast<UINT>(msg->wParam), ctrl, alt);
    // Posted at the front, so the character is read right after its key press and before anything
    // already waiting. Ctrl and Alt together give WM_CHAR, Alt alone WM_SYSCHAR.
    if (c)
        core::post_locked(s, msg->hwnd, alt && !ctrl ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), msg->lParam, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // take_timer put the procedure into lParam, so it is called directly and the window
        // procedure does not see this WM_TIMER.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, core::now_ms());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    if (!core::check_window(msg->hwnd))
        return 0;
    return core::send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto& s = state();
    {
        Lock lock(s.mutex);
        // A broadcast gives every top-level window its own copy. A null window is allowed and
        // posts a thread message, which DispatchMessage later ignores.
        if (window == HWND_BROADCAST) {
            for (HWND h : s.order)
                if (core::Window* w = find(h); w && !(w->style & WS_CHILD))
                    core::post_locked(s, h, message, wparam, lparam);
        } else if (window && !core::check_window(window)) {
            return FALSE;
        } else {
            core::post_locked(s, window, message, wparam, lparam);
        }
        if (s.backend_)
            s.backend_->wake();
    }
    if (window == HWND_BROADCAST)
        broadcast::send_registered(message, wparam, lparam);
    return TRUE;
}
BOOL PostMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessageW(w, m, wp, lp); }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window == HWND_BROADCAST) {
        // Gathered under the lock and sent without it, because a window procedure may make or
        // destroy windows and so change s.order during the walk.
        std::vector<HWND> targets;
        {
            auto& s = state();
            Lock lock(s.mutex);
            for (HWND h : s.order)
                if (core::Window* w = find(h); w && !(w->style & WS_CHILD))
                    targets.push_back(h);
        }
        for (HWND h : targets)
            core::send(h, message, wparam, lparam);
        broadcast::send_registered(message, wparam, lparam);
        return 0;
    }
    if (!core::check_window(window))
        return 0;
    return core::send(window, message, wparam, lparam);
}
LRESULT SendMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessageW(w, m, wp, lp); }

void PostQuitMessage(int exit_code)
{
    auto& s = state();
    Lock lock(s.mutex);
    {
        std::lock_guard<std::mutex> q(s.queue_mutex);
        // Only a flag, not a posted message: peek reports it once no posted message or input is
        // found. A second call before that replaces the exit code.
        s.quit = true;
        s.quit_code = exit_code;
    }
    if (s.backend_)
        s.backend_->wake();
}

DWORD GetMessageTime()
{
    auto& s = state();
    Lock lock(s.mutex);
    return s.message_time;
}

DWORD GetMessagePos()
{
    auto& s = state();
    Lock lock(s.mutex);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s.message_pos.x), static_cast<WORD>(s.message_pos.y)));
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key = core::fold_name(name);
    auto& s = state();
    Lock lock(s.mutex);
    broadcast::listen(); // other processes may broadcast it to us
    // A name seen before gives its old number, so every part of the program that registers it
    // agrees on the message. New numbers are handed out up to 0xFFFF, and then registering fails.
    auto it = s.registered.find(key);
    if (it != s.registered.end())
        return it->second;
    if (s.next_registered > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = s.next_registered++;
    s.registered.emplace(key, id);
    return id;
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring wide;
    for (const char* p = name; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p)); // names of messages are ASCII
    return RegisterWindowMessageW(wide.c_str());
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    auto& s = state();
    Lock lock(s.mutex);
    if (window && !core::check_window(window))
        return 0;
    // Shorter times are raised to 10 ms, so a time of 0 cannot keep a timer due at every peek.
    elapse_ms = std::max<UINT>(elapse_ms, 10);
    if (!window) {
        // Timers without a window get an id of their own.
        UINT_PTR fresh = 1;
        // Finds the lowest free number. The list is not sorted, so the search repeats until a full
        // round meets no clash: with ids 2 and 1 stored, the first round ends at 2, the second at
        // 3, and the third confirms 3.
        for (bool taken = true; taken;) {
            taken = false;
            for (auto& t : s.timers)
                if (!t.hwnd && t.id == fresh) {
                    ++fresh;
                    taken = true;
                }
        }
        id = fresh;
    }
    core::Timer timer{window, id, elapse_ms, proc, core::now_ns() + static_cast<std::uint64_t>(elapse_ms) * core::kMs};
    // The same window and id replace the old timer, procedure and time included, and the wait
    // starts anew.
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const core::Timer& t) { return t.hwnd == window && t.id == id; });
    if (it != s.timers.end())
        *it = timer;
    else
        s.timers.push_back(timer);
    // 0 would mean failure, so a window's timer with id 0 returns 1. The timer itself keeps id 0,
    // which WM_TIMER carries and KillTimer must be given.
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& s = state();
    Lock lock(s.mutex);
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const core::Timer& t) { return t.hwnd == window && t.id == id; });
    if (it == s.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // No WM_TIMER needs to be taken back, because the message is made from this list at the moment
    // it is read.
    s.timers.erase(it);
    return TRUE;
}
