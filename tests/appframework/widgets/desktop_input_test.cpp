// SDL mouse and key events, turned into window messages as a desktop's are, reach the widgets through the
// application base's window procedure, its input queue and the widget manager's mouse mapping.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/window/sdl/event_translator.h"
#include "tests/appframework/app/app_fixture.h"
#include "tests/appframework/widgets/widget_fixture.h"

namespace {

using app_test::AppTest;

// A test binds a window first, so that the translator knows which HWND an SDL window id stands
// for, then pushes events built by the helpers below, and at last pumps the application to have
// them handled.
class DesktopInput : public AppTest {
protected:
    std::uint32_t bind(HWND hwnd)
    {
        // Finds the SDL id of a window by its handle and makes it known to the translator. A
        // result of 0 means that no such window exists and nothing was bound.
        for (const auto& w : platform::windows::testing::null_windows()) {
            if (w.view.hwnd == hwnd) {
                translator.bind(w.id, hwnd, w.view.double_clicks);
                return w.id;
            }
        }
        return 0;
    }
    void push(const SDL_Event& e)
    {
        // One SDL event can translate to several inputs or to none, so the whole result is queued
        // in order.
        for (const auto& in : translator.translate(e))
            platform::windows::testing::push_input(in);
    }
    SDL_Event button(std::uint32_t id, Uint8 b, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = b;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event motion(std::uint32_t id, int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    SDL_Event key(std::uint32_t id, SDL_Scancode code, SDL_Keycode sym, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        return e;
    }

    platform::windows::EventTranslator translator;
};

TEST_F(DesktopInput, MouseAndKeysReachTheWidgetUnderTheMappedPoint)
{
    Kite::KiteAppBase app;
    configure(app);
    app.Init();
    widget_test::Log log;
    widget_test::Rec target(&log, "B", 100, 50, 40, 20);
    target.mWantsFocus = true;
    app.mWidgetManager->AddWidget(&target);
    // The game area shows at half size in the window: window points map to twice their value.
    app.mWidgetManager->SetScreenMapping(Kite::Rect(0, 0, 800, 600), Kite::Rect(0, 0, 400, 300));
    const std::uint32_t id = bind(app.mMainWindow);
    ASSERT_NE(id, 0u);

    // The point (55, 30) doubles to (110, 60), which is inside the target at (100, 50) and 10
    // pixels from its left and top edges. That is the (10,10) expected in the down line.
    push(motion(id, 55, 30));
    push(button(id, SDL_BUTTON_LEFT, true, 55, 30));
    push(button(id, SDL_BUTTON_LEFT, false, 55, 30));
    push(key(id, SDL_SCANCODE_A, SDLK_a, true));
    push(key(id, SDL_SCANCODE_A, SDLK_a, false));
    pump(app);

    const auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("B enter")) << ::testing::PrintToString(log);
    EXPECT_TRUE(has("B down (10,10) 0 1")) << ::testing::PrintToString(log);
    EXPECT_TRUE(has("B gotfocus"));
    // 65 is the Windows key code of the letter A, not the SDL key code, which is 97.
    EXPECT_TRUE(has("B keydown 65")) << ::testing::PrintToString(log);
    EXPECT_TRUE(has("B keyup 65"));
    // The target is destroyed before the application, so it has to leave the manager while both
    // still exist.
    app.mWidgetManager->RemoveWidget(&target);
}

} // namespace
