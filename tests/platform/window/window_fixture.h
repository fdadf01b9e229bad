#pragma once
// A headless window system with a manual clock, a window procedure that logs every message, and helpers that
// make SDL events for the injected input. The events go through the SDL backend's translator, as a desktop's
// would, and on to the null backend's windows as input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "platform/core/clock.h"
#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"
#include "platform/window/display.h"
#include "platform/window/null/null_window_testing.h"
#include "platform/window/sdl/event_translator.h"
#include "platform/window/window_core_testing.h"

namespace window_test {

struct Msg {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Msg& o) const
    {
        return hwnd == o.hwnd && message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

inline void PrintTo(const Msg& m, std::ostream* os)
{
    *os << "{msg 0x" << std::hex << m.message << ", wp 0x" << m.wparam << ", lp 0x" << m.lparam << std::dec << "}";
}

// Every message a logging procedure saw, in order.
inline std::vector<Msg>& log()
{
    static std::vector<Msg> messages;
    return messages;
}

inline LRESULT CALLBACK logging_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    log().push_back(Msg{hwnd, message, wparam, lparam});
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

inline std::vector<Msg> only(const std::vector<Msg>& messages, std::initializer_list<UINT> wanted)
{
    std::vector<Msg> out;
    for (const auto& m : messages)
        for (UINT w : wanted)
            if (m.message == w)
                out.push_back(m);
    return out;
}

// The id under which the null backend knows a window: the windowID of the events made for it.
inline Uint32 window_id(HWND hwnd)
{
    for (const auto& w : platform::windows::testing::null_windows())
        if (w.view.hwnd == hwnd)
            return w.id;
    return 0;
}

inline SDL_Event key_event(HWND hwnd, SDL_Scancode scancode, SDL_Keycode sym, bool down, int repeat = 0, Uint16 mod = 0)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id(hwnd);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = static_cast<Uint8>(repeat);
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event motion_event(HWND hwnd, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id(hwnd);
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event button_event(HWND hwnd, Uint8 button, bool down, int x, int y, Uint32 time = 0)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id(hwnd);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.timestamp = time;
    return e;
}

inline SDL_Event wheel_event(HWND hwnd, int y, float precise_y, int x_at, int y_at, bool flipped = false)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_id(hwnd);
    e.wheel.y = y;
    e.wheel.preciseY = precise_y;
    e.wheel.mouseX = x_at;
    e.wheel.mouseY = y_at;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event window_event(HWND hwnd, SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id(hwnd);
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

inline SDL_Event text_event(HWND hwnd, const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id(hwnd);
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr DWORD kGameStyle = 0x82CA0000; // pop-up with caption, system menu and minimise box

    void SetUp() override
    {
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
        platform::set_clock(&clock);
        log().clear();
    }

    void TearDown() override
    {
        platform::windows::testing::reset();
        platform::set_clock(nullptr);
        platform::testing::set_headless(std::nullopt);
        log().clear();
    }

    // A window whose client area is width x height at (x, y) on the screen.
    HWND make_window(UINT class_style = CS_DBLCLKS, DWORD style = kGameStyle, int x = 100, int y = 100, int width = 800,
                     int height = 600, WNDPROC proc = logging_proc)
    {
        WNDCLASSW wc{};
        wc.style = class_style;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = L"TestWindow";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc); // a second registration fails harmlessly
        RECT r{x, y, x + width, y + height};
        AdjustWindowRect(&r, style, FALSE);
        return CreateWindowExW(0, L"TestWindow", L"Test", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               nullptr, nullptr, nullptr, nullptr);
    }

    // Queues an SDL event as if the desktop had sent it; it is read by the next PeekMessage or GetMessage.
    void push(const SDL_Event& e)
    {
        // The translator knows the windows the null backend knows, as the SDL backend's knows its own.
        std::set<Uint32> present;
        for (const auto& w : platform::windows::testing::null_windows()) {
            present.insert(w.id);
            if (bound_.insert(w.id).second)
                translator_.bind(w.id, w.view.hwnd, w.view.double_clicks);
        }
        for (auto it = bound_.begin(); it != bound_.end();) {
            if (present.count(*it)) {
                ++it;
            } else {
                translator_.unbind(*it);
                it = bound_.erase(it);
            }
        }
        for (const auto& in : translator_.translate(e))
            platform::windows::testing::push_input(in);
    }

    // Reads and dispatches every waiting message as a message loop does; returns what the procedures saw.
    std::vector<Msg> pump()
    {
        log().clear();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        std::vector<Msg> seen = log();
        log().clear();
        return seen;
    }

    platform::ManualClock clock{1000000000000ull};

private:
    platform::windows::EventTranslator translator_;
    std::set<Uint32> bound_;
};

} // namespace window_test
