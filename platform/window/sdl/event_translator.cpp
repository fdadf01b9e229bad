// SDL events as window messages: key data, characters, mouse buttons with double clicks, the wheel, and the
// window events.
#include <SDL.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/core/encoding.h"
#include "platform/win32/input.h"
#include "platform/window/sdl/event_translator.h"
#include "platform/window/sdl/keys.h"

namespace platform::windows {

namespace {

// Turns one SDL event at a time into a list of Input records for the window bound to the event's
// id. A window must be bound first, since events for unknown ids yield nothing, though key events
// still update the modifier state. That state, the held buttons and the last press carry over
// between calls: keys set the modifiers that later mouse and character messages read, and each
// press is compared with the one before it.
constexpr std::uint32_t kDoubleClickMs = 500;
// Both limits are inclusive: a press at 1000 ms pairs with one at 1500 but not 1501, and 2 pixels
// away on either axis pairs but 3 does not.
constexpr int kDoubleClickSlop = 2; // half of the 4-pixel double-click rectangle

// The casts keep the low 16 bits, so a coordinate left of or above the window survives: -5 is
// stored as 0xFFFB and reads back as -5 when taken as a signed short.
LPARAM point_lparam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

} // namespace

void EventTranslator::bind(std::uint32_t window_id, HWND hwnd, bool double_clicks)
{
    // Drops an earlier binding of the same id, so that each id has at most one entry and unbind
    // can stop at its first match.
    unbind(window_id);
    bindings_.push_back(Binding{window_id, hwnd, double_clicks});
}

void EventTranslator::unbind(std::uint32_t window_id)
{
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it)
        if (it->id == window_id) {
            // A press remembered from before the unbinding must not pair with a later one on the
            // same handle.
            if (click_window_ == it->hwnd)
                has_click_ = false;
            // Erasing invalidates the iterator, so the loop has to end here.
            bindings_.erase(it);
            return;
        }
}

void EventTranslator::reset()
{
    // Clears held keys, held buttons and the pending click but keeps the bindings. Without it, a
    // key whose release never arrived would stay set.
    shift_ = ctrl_ = alt_ = false;
    buttons_ = 0;
    has_click_ = false;
}

const EventTranslator::Binding* EventTranslator::find(std::uint32_t window_id) const
{
    // The result points into bindings_, so it must not be kept across bind or unbind.
    for (const auto& b : bindings_)
        if (b.id == window_id)
            return &b;
    return nullptr;
}

WPARAM EventTranslator::mouse_flags() const
{
    // buttons_ already holds MK_ bits, so only the modifiers are added; Alt has no flag here.
    WPARAM flags = buttons_;
    if (shift_)
        flags |= MK_SHIFT;
    if (ctrl_)
        flags |= MK_CONTROL;
    return flags;
}

// One switch on purpose: each case turns one kind of SDL event into its Windows messages, and the cases read
// best side by side, sharing the translator's modifier state and the list they fill.
std::vector<Input> EventTranslator::translate(const SDL_Event& event)
{
    std::vector<Input> out;
    auto message = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        Input in;
        in.hwnd = hwnd;
        in.message = msg;
        in.wparam = wp;
        in.lparam = lp;
        out.push_back(in);
    };

    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const Binding* b = find(event.key.windowID);
        bool down = event.type == SDL_KEYDOWN;
        KeyCode key =
            key_from_sdl(event.key.keysym.scancode, event.key.keysym.sym, (event.key.keysym.mod & KMOD_NUM) != 0);
        if (!key.vk)
            break;
        // AltGr picks characters of the layout; it is no Alt for menus and system keys (Windows makes it
        // Ctrl+Alt, which is neither).
        bool altgr = event.key.keysym.scancode == SDL_SCANCODE_RALT && event.key.keysym.sym == SDLK_MODE;
        // Releasing Alt clears alt_ below, yet its own release must still go out as WM_SYSKEYUP,
        // so the earlier value is kept.
        bool alt_before = alt_;
        if (key.vk == VK_SHIFT)
            shift_ = down;
        else if (key.vk == VK_CONTROL)
            ctrl_ = down;
        else if (key.vk == VK_MENU && !altgr)
            alt_ = down;
        // Tested only after the modifiers are updated, so they stay right when the key goes to an
        // unbound window.
        if (!b)
            break;
        bool alt = key.vk == VK_MENU && !altgr ? (down || alt_before) : alt_;
        // Ctrl with Alt counts as ordinary input, while F10 is a system key even on its own.
        bool sys = (alt && !ctrl_) || key.vk == VK_F10;
        // Repeat count 1 sits in the low word and the scan code starts at bit 16. Scan code 0x1E
        // without Alt gives 0x001E0001 on the first press and 0xC01E0001 on release.
        DWORD data = 1u | (static_cast<DWORD>(key.scan) << 16);
        if (key.extended)
            data |= 1u << 24;
        // Not the same test as sys: F10 alone is a system key but leaves this bit clear.
        if (alt && !ctrl_)
            data |= 1u << 29;
        // Bit 30 says the key was already down, which holds for repeats and for every release.
        if (!down || event.key.repeat)
            data |= 1u << 30;
        if (!down)
            data |= 1u << 31;
        UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        // Going through LONG sign-extends the value where LPARAM is 64 bits wide, so a release,
        // with bit 31 set, arrives negative.
        message(b->hwnd, msg, key.vk, static_cast<LPARAM>(static_cast<LONG>(data)));
        break;
    }
    case SDL_TEXTINPUT: {
        const Binding* b = find(event.text.windowID);
        if (!b)
            break;
        std::u16string units = platform::wide_to_utf16(platform::utf8_to_wide(event.text.text));
        UINT msg = alt_ && !ctrl_ ? WM_SYSCHAR : WM_CHAR;
        // One message per UTF-16 unit: a character beyond U+FFFF, such as U+1F600, arrives as
        // 0xD83D and then 0xDE00.
        for (char16_t u : units)
            message(b->hwnd, msg, static_cast<WPARAM>(u), 1);
        break;
    }
    case SDL_MOUSEMOTION: {
        const Binding* b = find(event.motion.windowID);
        // SDL gives this id to mouse events it makes up from touches; they are ignored here, and
        // likewise for buttons and the wheel.
        if (!b || event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        message(b->hwnd, WM_MOUSEMOVE, mouse_flags(), point_lparam(event.motion.x, event.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const Binding* b = find(event.button.windowID);
        if (!b || event.button.which == SDL_TOUCH_MOUSEID)
            break;
        UINT down_msg;
        DWORD bit;
        WORD xbutton = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            down_msg = WM_LBUTTONDOWN;
            bit = MK_LBUTTON;
            break;
        case SDL_BUTTON_RIGHT:
            down_msg = WM_RBUTTONDOWN;
            bit = MK_RBUTTON;
            break;
        case SDL_BUTTON_MIDDLE:
            down_msg = WM_MBUTTONDOWN;
            bit = MK_MBUTTON;
            break;
        case SDL_BUTTON_X1:
            down_msg = WM_XBUTTONDOWN;
            bit = MK_XBUTTON1;
            xbutton = XBUTTON1;
            break;
        case SDL_BUTTON_X2:
            down_msg = WM_XBUTTONDOWN;
            bit = MK_XBUTTON2;
            xbutton = XBUTTON2;
            break;
        default:
            // Leaves before any state changes, so another button does not disturb a pending double
            // click. Past the switch, down_msg and bit are therefore set.
            return out;
        }
        int x = event.button.x, y = event.button.y;
        UINT msg;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            // Updated before mouse_flags is read, so a press includes its own button and a release
            // does not.
            buttons_ |= bit;
            // A second press of the same button, soon and close by, is a double click; a third starts again.
            bool twice = has_click_ && !click_was_double_ && click_window_ == b->hwnd &&
                         click_button_ == event.button.button &&
                         event.button.timestamp - click_time_ <= kDoubleClickMs &&
                         std::abs(x - click_x_) <= kDoubleClickSlop && std::abs(y - click_y_) <= kDoubleClickSlop;
            bool as_double = twice && b->double_clicks;
            // Each button's messages run down, up, double click: 0x0201, 0x0202 and 0x0203 for the
            // left one. Hence +2 here and +1 for the release.
            msg = as_double ? down_msg + 2 : down_msg;
            // Every press replaces the remembered one, so left, right, left in quick succession
            // gives no double click.
            has_click_ = true;
            click_was_double_ = as_double;
            click_window_ = b->hwnd;
            click_button_ = event.button.button;
            click_time_ = event.button.timestamp;
            click_x_ = x;
            click_y_ = y;
        } else {
            buttons_ &= ~bit;
            msg = down_msg + 1;
        }
        WPARAM wp = mouse_flags();
        // The X buttons share their messages, so the high word tells which one it was.
        if (xbutton)
            wp = MAKEWPARAM(static_cast<WORD>(wp), xbutton);
        message(b->hwnd, msg, wp, point_lparam(x, y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        const Binding* b = find(event.wheel.windowID);
        if (!b || event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        // A flipped direction means SDL reports the opposite sign, which is undone here.
        float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        float fy = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
        float fx = event.wheel.preciseX != 0.0f ? event.wheel.preciseX : static_cast<float>(event.wheel.x);
        // A full notch is 120 units, so a precise step of 0.25 gives 30. An amount that rounds to
        // zero sends no message.
        int dy = static_cast<int>(std::lround(fy * sign * WHEEL_DELTA));
        int dx = static_cast<int>(std::lround(fx * sign * WHEEL_DELTA));
        LPARAM at = point_lparam(event.wheel.mouseX, event.wheel.mouseY);
        // The amount travels as a signed 16-bit value in the high word: -120 is stored as 0xFF88.
        // One event can send both a vertical and a horizontal message, in that order.
        if (dy)
            message(b->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(mouse_flags()), static_cast<WORD>(dy)), at);
        if (dx)
            message(b->hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(static_cast<WORD>(mouse_flags()), static_cast<WORD>(dx)), at);
        break;
    }
    case SDL_WINDOWEVENT: {
        const Binding* b = find(event.window.windowID);
        if (!b)
            break;
        Input in;
        in.hwnd = b->hwnd;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            in.kind = Input::Kind::moved;
            in.x = event.window.data1;
            in.y = event.window.data2;
            break;
        // SDL sends this for size changes made by the program as well as by the user, so
        // SDL_WINDOWEVENT_RESIZED can fall to the default without losing any.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // For this kind x and y carry width and height, not a position.
            in.kind = Input::Kind::resized;
            in.x = event.window.data1;
            in.y = event.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            in.kind = Input::Kind::minimized;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            in.kind = Input::Kind::maximized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            in.kind = Input::Kind::restored;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            in.kind = Input::Kind::activate;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            in.kind = Input::Kind::deactivate;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            in.kind = Input::Kind::close;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            in.kind = Input::Kind::expose;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            in.kind = Input::Kind::leave;
            break;
        default:
            return out;
        }
        out.push_back(in);
        break;
    }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: {
        // The path belongs to whoever takes the event: copied here, and freed whether or not a window wants it.
        std::string path = event.drop.file ? std::string(event.drop.file) : std::string();
        if (event.drop.file)
            SDL_free(event.drop.file);
        const Binding* b = find(event.drop.windowID);
        // Dropped text ends here, after its buffer has been freed, so the last arm below can only
        // mean SDL_DROPCOMPLETE.
        if (!b || event.type == SDL_DROPTEXT)
            break;
        Input in;
        in.hwnd = b->hwnd;
        in.kind = event.type == SDL_DROPBEGIN  ? Input::Kind::drop_begin
                  : event.type == SDL_DROPFILE ? Input::Kind::drop_file
                                               : Input::Kind::drop_complete;
        if (in.kind == Input::Kind::drop_file)
            in.text = std::move(path);
        out.push_back(std::move(in));
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace platform::windows
