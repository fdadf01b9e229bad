// The application base on a real window of the X display (Xvfb in the test run), with the recording renderer:
// the 800 x 600 window opens, goes full screen with Alt+Enter and back, and shuts down through WM_CLOSE.
#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/window/display.h"
#include "tests/appframework/app/app_fixture.h"

namespace {

class RealWindowApp : public app_test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (const char* d = std::getenv("SDL_VIDEODRIVER"))
            saved_driver_ = d;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        platform::testing::set_headless(false);
        platform::windows::testing::reset();
    }
    void TearDown() override
    {
        platform::windows::testing::reset();
        if (saved_driver_)
            setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        AppTest::TearDown();
    }

private:
    std::optional<std::string> saved_driver_;
};

// Back from full screen: the 800 x 600 window again.
void expect_back_in_the_window(Kite::KiteAppBase& app)
{
    EXPECT_TRUE(app.mIsPhysWindowed);
    EXPECT_FALSE(platform::windows::is_fullscreen(app.mMainWindow));
    RECT client{};
    GetClientRect(app.mMainWindow, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
}

TEST_F(RealWindowApp, OpensGoesFullScreenAndBackAndClosesThroughTheQueue)
{
    if (!std::getenv("DISPLAY") || platform::windows::running_headless())
        GTEST_SKIP() << "no X display to open";
    Kite::KiteAppBase app;
    configure(app);
    app.Init();
    ASSERT_NE(app.mMainWindow, nullptr);
    auto* window = static_cast<SDL_Window*>(platform::windows::native_window(app.mMainWindow));
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    ASSERT_TRUE(app.mIsPhysWindowed);

    send(app, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    pump(app);
    EXPECT_FALSE(app.mIsPhysWindowed);
    ASSERT_NE(app.mMainWindow, nullptr);
    EXPECT_TRUE(platform::windows::is_fullscreen(app.mMainWindow));

    send(app, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    pump(app);
    expect_back_in_the_window(app);

    send(app, WM_CLOSE);
    pump(app);
    EXPECT_TRUE(app.mShutdown);
}

// Alt+Enter as the keyboard gives it: SDL key events to whichever window is the main one now (each switch
// makes a new one), pressed and released, twice; the second press finds the window it made and goes back.
void press_alt_enter(Kite::KiteAppBase& app)
{
    auto* window = static_cast<SDL_Window*>(platform::windows::native_window(app.mMainWindow));
    ASSERT_NE(window, nullptr);
    const Uint32 id = SDL_GetWindowID(window);
    const auto key = [id](SDL_Scancode code, SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    key(SDL_SCANCODE_LALT, SDLK_LALT, true);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    key(SDL_SCANCODE_LALT, SDLK_LALT, false);
}

TEST_F(RealWindowApp, AltEnterFromTheKeyboardSwitchesToTheDesktopsOwnFullScreenAndBack)
{
    if (!std::getenv("DISPLAY") || platform::windows::running_headless())
        GTEST_SKIP() << "no X display to open";
    Kite::KiteAppBase app;
    configure(app);
    app.Init();
    ASSERT_NE(app.mMainWindow, nullptr);
    ASSERT_TRUE(app.mIsPhysWindowed);

    press_alt_enter(app);
    pump(app);
    ASSERT_FALSE(app.mIsPhysWindowed);
    EXPECT_TRUE(platform::windows::is_fullscreen(app.mMainWindow));
    auto* window = static_cast<SDL_Window*>(platform::windows::native_window(app.mMainWindow));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));

    press_alt_enter(app);
    pump(app);
    expect_back_in_the_window(app);

    send(app, WM_CLOSE);
    pump(app);
}

} // namespace
