// A real window on the X display (Xvfb in the test run): input posted through SDL arrives as window messages,
// the window goes full screen and back, and closes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"
#include "platform/window/display.h"
#include "platform/window/window_core_testing.h"
#include "tests/platform/window/x11_frame_hints.h"

namespace {

struct SeenEvents {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

std::vector<SeenEvents>& seen()
{
    static std::vector<SeenEvents> messages;
    return messages;
}

LRESULT CALLBACK record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    seen().push_back(SeenEvents{message, wparam, lparam});
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool saw(UINT message)
{
    for (const auto& m : seen())
        if (m.message == message)
            return true;
    return false;
}

// Runs the message loop until the condition holds or two seconds have passed.
bool pump_until(const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (done())
            return true;
        SDL_Delay(5);
    }
    return done();
}

// The real video driver for this test, whatever the test run chose for the others.
class RealDisplay {
public:
    RealDisplay()
    {
        if (const char* d = std::getenv("SDL_VIDEODRIVER"))
            saved_ = d;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        platform::testing::set_headless(false);
        platform::windows::testing::reset();
    }
    ~RealDisplay()
    {
        platform::windows::testing::reset();
        platform::testing::set_headless(std::nullopt);
        if (saved_)
            setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

private:
    std::optional<std::string> saved_;
};

SDL_Event with_window(Uint32 type, Uint32 id)
{
    SDL_Event e{};
    e.type = type;
    e.common.timestamp = SDL_GetTicks();
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.key.windowID = id;
        break;
    case SDL_TEXTINPUT:
        e.text.windowID = id;
        break;
    case SDL_MOUSEMOTION:
        e.motion.windowID = id;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button.windowID = id;
        break;
    case SDL_WINDOWEVENT:
        e.window.windowID = id;
        break;
    default:
        break;
    }
    return e;
}

TEST(WindowOnDisplay, RealWindowTakesInputGoesFullScreenAndCloses)
{
    RealDisplay display;
    if (!std::getenv("DISPLAY") || platform::windows::running_headless())
        GTEST_SKIP() << "no X display to open";

    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = record;
    wc.lpszClassName = L"MainWindow";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(RegisterClassW(&wc), 0);
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{64, 64, 64 + 800, 64 + 600};
    AdjustWindowRect(&r, style, FALSE);
    HWND hwnd = CreateWindowExW(0, L"MainWindow", L"Brackenfold", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The renderer takes the window before it is shown.
    auto* window = static_cast<SDL_Window*>(platform::windows::native_window(hwnd));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    // A window without a maximize box or a sizing border: its frame offers neither maximize nor resize.
    const ox_test::FrameHints hints = ox_test::frame_hints(window);
    ASSERT_TRUE(hints.read);
    EXPECT_EQ(hints.functions & (2u | 16u), 0u); // resize, maximize
    EXPECT_NE(hints.functions & 8u, 0u);         // minimize stays
    EXPECT_EQ(hints.decorations & 64u, 0u);      // the maximize button
    EXPECT_NE(hints.decorations & 32u, 0u);      // the minimize button stays
    EXPECT_TRUE(hints.fixed_size);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    Uint32 id = SDL_GetWindowID(window);
    pump_until([] { return false; }); // let the desktop settle

    seen().clear();
    SDL_Event e = with_window(SDL_KEYDOWN, id);
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
    e = with_window(SDL_TEXTINPUT, id);
    SDL_strlcpy(e.text.text, "a", sizeof e.text.text);
    SDL_PushEvent(&e);
    e = with_window(SDL_MOUSEMOTION, id);
    e.motion.x = 10;
    e.motion.y = 20;
    SDL_PushEvent(&e);
    for (bool down : {true, false}) {
        e = with_window(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, id);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 20;
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(pump_until([] { return saw(WM_LBUTTONUP); }));
    std::vector<SeenEvents> input;
    for (const auto& m : seen())
        if (m.message == WM_KEYDOWN || m.message == WM_CHAR ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
            input.push_back(m);
    ASSERT_GE(input.size(), 5u);
    EXPECT_EQ(input[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(input[0].wparam, static_cast<WPARAM>('A'));
    EXPECT_EQ(input[1].message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(input[1].wparam, static_cast<WPARAM>('a'));
    // The pointer of the display may add moves of its own; ours comes before the press.
    bool moved = false;
    for (std::size_t i = 2; i + 2 < input.size() + 1; ++i)
        moved = moved || (input[i].message == WM_MOUSEMOVE && input[i].lparam == MAKELPARAM(10, 20));
    EXPECT_TRUE(moved);
    EXPECT_EQ(input[input.size() - 2].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(input.back().message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(input.back().lparam, MAKELPARAM(10, 20));

    seen().clear();
    ASSERT_TRUE(platform::windows::set_fullscreen(hwnd, true, 800, 600));
    pump_until([&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; });
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(platform::windows::is_fullscreen(hwnd));
    EXPECT_TRUE(saw(WM_SIZE) || saw(WM_MOVE));
    // The display keeps its own mode, whatever mode was asked for: the window covers the screen as it was.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    {
        SDL_DisplayMode desktop;
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        RECT full;
        GetClientRect(hwnd, &full);
        EXPECT_EQ(full.right, desktop.w);
        EXPECT_EQ(full.bottom, desktop.h);
    }

    ASSERT_TRUE(platform::windows::set_fullscreen(hwnd, false));
    pump_until([&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0; });
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    pump_until([&] {
        SDL_GetWindowSize(window, &w, &h);
        return w == 800 && h == 600;
    });
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // Back from full screen the window manager is again told one size only: it offers no maximize.
    EXPECT_TRUE(ox_test::frame_hints(window).fixed_size);
    EXPECT_EQ(ox_test::frame_hints(window).functions & 16u, 0u);

    seen().clear();
    e = with_window(SDL_WINDOWEVENT, id);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(hwnd); }));
    EXPECT_TRUE(saw(WM_CLOSE));
    EXPECT_TRUE(saw(WM_DESTROY));
}

} // namespace

namespace {

// The game asks every frame whether the pointer is still over its window; once the pointer has left, input no
// longer says where it is, so the answer has to come from the desktop.
TEST(WindowOnDisplay, CursorPositionFollowsThePointerOutsideTheWindow)
{
    RealDisplay display;
    if (!std::getenv("DISPLAY") || platform::windows::running_headless())
        GTEST_SKIP() << "no X display to open";

    WNDCLASSW wc{};
    wc.lpfnWndProc = record;
    wc.lpszClassName = L"MainWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, L"MainWindow", L"Brackenfold", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    pump_until([] { return false; });

    // Over the window: input and the desktop agree.
    SDL_WarpMouseGlobal(150, 160);
    POINT p{};
    pump_until([&] { return GetCursorPos(&p) && p.x == 150 && p.y == 160; });
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 160);
    EXPECT_EQ(WindowFromPoint(p), hwnd);

    SDL_WarpMouseGlobal(20, 30);
    pump_until([&] { return GetCursorPos(&p) && p.x == 20 && p.y == 30; });
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);
    EXPECT_NE(WindowFromPoint(p), hwnd);
    DestroyWindow(hwnd);
}

} // namespace
