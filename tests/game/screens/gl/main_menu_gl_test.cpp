// The real main menu (our data set, its skins and layouts) drawn on the OpenGL device: a frame of it must stay a
// handful of GL draws. Each button is its picture and then its label, each under a scissor rectangle of its own,
// so a batch that broke at every scissor or texture change would make it dozens of draws.
#include <gtest/gtest.h>

#include <memory>

#include "appframework/widgets/widget_manager.h"
#include "game/screens/front/loading_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "tests/game/screens/support/our_data_harness.h"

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

TEST_F(MainMenuOnGl, AFrameTakesAtMostEightDraws)
{
    ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the test runs with BRACKENFOLD_D3D=gl";
    // With a player, so that the menu stands alone, its log-off button showing the name.
    session->select_user(session->users().create_user("anna"));
    show_main_menu(session.get());
    steps(12);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_EQ(system().top().get(), main_menu());

    // The first frame also uploads what it draws for the first time, and each upload draws what waits first.
    EXPECT_LE(draws_of_one_frame(), 8);
    const int draws = draws_of_one_frame();
    EXPECT_GT(draws, 0);
    EXPECT_LE(draws, 8);
}

#endif

} // namespace
