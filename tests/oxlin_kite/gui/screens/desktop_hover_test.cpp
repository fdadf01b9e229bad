// A pointer that rests over a control, as the desktop reports it to the application base's window: after the
// hover time of the manual clock the window gets WM_MOUSEHOVER, and the control's tooltip is shown and placed.
#include <gtest/gtest.h>

#include <SDL.h>

#include "oxlin_kite/gui/controls/tooltip.h"
#include "platform/window/sdl/event_translator.h"
#include "tests/appframework/app/app_fixture.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"

namespace {

using oxlin::kite::Control;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

class DesktopHover : public app_test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        oxlin::kite::testing::reset_skins();
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_skins();
        AppTest::TearDown();
    }
    void move_to(HWND hwnd, int x, int y)
    {
        std::uint32_t id = 0;
        for (const auto& w : platform::windows::testing::null_windows())
            if (w.view.hwnd == hwnd) {
                id = w.id;
                translator.bind(w.id, hwnd, w.view.double_clicks);
            }
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        for (const auto& in : translator.translate(e))
            platform::windows::testing::push_input(in);
    }

    platform::windows::EventTranslator translator;
};

TEST_F(DesktopHover, TheTooltipOfTheControlUnderTheRestingPointerIsShownAndPlaced)
{
    Kite::KiteAppBase app;
    configure(app);
    app.Init();
    oxlin::kite::ScreenSystem system(app.mWidgetManager);
    screens_test::Log log;
    auto screen = std::make_shared<screens_test::TestScreen>(log, "S");
    system.push(screen);
    system.calculate();
    screen->control().set_dimensions(Dimensions2<int>(800, 600));
    Control owner(screen->control(), "");
    owner.set_position(Point2<int>(100, 100));
    owner.set_dimensions(Dimensions2<int>(50, 50));
    auto tooltip = std::make_shared<oxlin::kite::Tooltip>();
    tooltip->set_dimensions(Dimensions2<int>(100, 40));
    owner.set_tooltip(tooltip);

    move_to(app.mMainWindow, 120, 120); // the move also asks for the next hover
    pump(app);
    EXPECT_EQ(app.mWidgetManager->mPopupWidget, nullptr);
    clock.advance(399);
    pump(app);
    EXPECT_EQ(app.mWidgetManager->mPopupWidget, nullptr); // not yet rested long enough
    clock.advance(1);
    pump(app);
    pump(app);
    ASSERT_EQ(app.mWidgetManager->mPopupWidget, tooltip->widget());
    EXPECT_EQ(tooltip->position(), Point2<int>(70, 82)); // over the pointer, its bottom 2 pixels above it

    system.reset();
}

// A chooser captured over the screen, with the pointer still on it and no input for a second of frames: the
// desktop reports the rest, and the chooser is still the popup afterwards.
TEST_F(DesktopHover, AChooserStaysOpenWhileThePointerRestsOnIt)
{
    Kite::KiteAppBase app;
    configure(app);
    app.Init();
    oxlin::kite::ScreenSystem system(app.mWidgetManager);
    screens_test::Log log;
    auto screen = std::make_shared<screens_test::TestScreen>(log, "S");
    system.push(screen);
    system.calculate();
    screen->control().set_dimensions(Dimensions2<int>(800, 600));

    move_to(app.mMainWindow, 300, 200);
    pump(app);
    auto chooser = std::make_shared<Control>();
    chooser->set_dimensions(Dimensions2<int>(800, 600));
    system.set_capture(chooser);
    for (int frame = 0; frame < 100; ++frame) { // a second at 10 ms a frame
        clock.advance(10);
        pump(app);
        system.calculate();
    }
    EXPECT_EQ(app.mWidgetManager->mPopupWidget, chooser->widget());
    system.release_capture();
    system.reset();
}

} // namespace
