// The first start's main menu under the new player's box on the OpenGL device: the menu behind the box is veiled
// (drawn into a picture of the window's size, put back and darkened), and a frame that shows the same veil again
// makes no texture of its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "game/screens/front/loading_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/screens/front/user_screens.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;

#ifdef OX_BRACKENFOLD_PATH

class NewPlayersBoxOnGl : public oxlin::brackenfold::testing::OurDataSession {
protected:
    void TearDown() override
    {
        system().reset();
        release_main_menu();
        OurDataSession::TearDown();
    }
};

TEST_F(NewPlayersBoxOnGl, IdleFramesUnderTheBoxMakeNoTexture)
{
    ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the test runs with BRACKENFOLD_D3D=gl";
    // A first start: no player yet (earlier cases may have saved some), so the menu opens the list of players,
    // which opens the new player's box over it.
    const std::set<std::string> saved = session->users().names();
    for (const std::string& name : saved)
        session->users().remove_user(name);
    show_main_menu(session.get());
    steps(40);
    ASSERT_NE(main_menu(), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<NewUserScreen>(system().top()), nullptr)
        << (system().top() ? typeid(*system().top()).name() : "no screen");

    // The box's fade-in and the veil's first picture are behind; what lies behind the box no longer changes.
    steps(20);
    platform::d3d::gl::testing::reset_counters();
    steps(30);
    EXPECT_EQ(platform::d3d::gl::testing::textures_made(), 0);
}

#endif

} // namespace
