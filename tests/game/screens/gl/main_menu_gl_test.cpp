// The real main menu (our data set, its skins and layouts) drawn on the OpenGL device (Mesa's llvmpipe in CI): its
// a3d background, the valley under a moving sky, shows in the frame the device drew, as it does on the software
// path; and a frame of it stays a handful of GL draws. Each button is its picture and then its label, each under a
// scissor rectangle of its own, so a batch that broke at every scissor or texture change would make it dozens.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/render/animation_render.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/widget_manager.h"
#include "d3d/device/device.h"
#include "game/screens/front/loading_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "tests/game/screens/support/our_data_harness.h"
#include "tests/game/screens/support/render_target_readback.h"

namespace {

using namespace oxlin::brackenfold;

#ifdef OX_BRACKENFOLD_PATH

class MainMenuOnGl : public oxlin::brackenfold::testing::OurDataSession {
protected:
    void TearDown() override
    {
        system().reset();
        release_main_menu();
        OurDataSession::TearDown();
    }

    // The GL draws of one whole frame of the screens, up to its present.
    int draws_of_one_frame()
    {
        app.mWidgetManager->MarkAllDirty();
        platform::d3d::gl::testing::reset_counters();
        EXPECT_TRUE(app.mWidgetManager->DrawScreen());
        app.Redraw(nullptr);
        return platform::d3d::gl::testing::draw_calls();
    }
};

TEST_F(MainMenuOnGl, AFrameTakesAtMostTenDraws)
{
    ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the test runs with BRACKENFOLD_D3D=gl";
    // With a player, so that the menu stands alone, its log-off button showing the name.
    session->select_user(session->users().create_user("anna"));
    show_main_menu(session.get());
    steps(12);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_EQ(system().top().get(), main_menu());

    // The first frame also uploads what it draws for the first time (the sky's and clouds' pictures, each font),
    // and draws what the steps before it drew without a present: it is held to the batches' own bound, 256, the
    // frames after to 10 (8 before the version and the change-player buttons had a picture each to look like
    // buttons: one texture more each).
    EXPECT_LE(draws_of_one_frame(), 256);
    const int draws = draws_of_one_frame();
    EXPECT_GT(draws, 0);
    EXPECT_LE(draws, 10);
}

TEST_F(MainMenuOnGl, TheAnimatedSkyIsInTheFrame)
{
    ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the test runs with BRACKENFOLD_D3D=gl";
    push_test_screen();
    show_main_menu(session.get());
    steps(4);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_TRUE(main_menu()->control().background_animation()->has_animation());

    int width = 0, height = 0;
    app.mWidgetManager->MarkAllDirty();
    ASSERT_TRUE(app.mWidgetManager->DrawScreen());
    const std::vector<std::uint32_t> gl = oxlin::brackenfold::testing::read_back_render_target(
        app.mD3DInterface->GetDevice()->get_direct3d_device(), width, height);
    app.Redraw(nullptr);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    // The top corners are sky (blue above the rest); the bottom corners the meadow the greeting is written on
    // (green above the rest, and dark).
    auto channels = [&](int x, int y) {
        const std::uint32_t p = gl[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)];
        return std::array<int, 3>{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                  static_cast<int>(p & 0xFF)};
    };
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{795, 4}}) {
        const auto [r, g, b] = channels(x, y);
        EXPECT_TRUE(b > g && b > r) << "at " << x << "," << y << ": " << r << " " << g << " " << b << " is not sky";
    }
    for (const auto& [x, y] : {std::pair{4, 595}, std::pair{795, 595}}) {
        const auto [r, g, b] = channels(x, y);
        EXPECT_TRUE(g > r && g > b && g < 140)
            << "at " << x << "," << y << ": " << r << " " << g << " " << b << " is not the dark meadow";
    }
    system().reset();
    release_main_menu();
}

#endif

} // namespace
