// The main menu: the user selection it opens without a user, the log-off label with the user's name, the game
// closed when the player comes back from it, adventure, log-off, the version and exit.
#include "game/screens/front/main_menu_screen.h"

#include "game/screens/common/list_box_control.h"
#include "game/screens/front/user_screens.h"
#include "game/session/users.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "platform/win32.h"
#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;

class MainMenuTest : public FrontTest {
protected:
    // The ASSERT only leaves this helper, not the test that called it. menu() dereferences the
    // same pointer without a check, so it may be used only after the menu has opened.
    void open_menu()
    {
        common_group({});
        show_main_menu(session.get());
        steps(2);
        ASSERT_NE(main_menu(), nullptr);
    }
    void add_user(const std::string& name) { session->users().create_user(name); }
    MainMenuScreen& menu() { return *main_menu(); }
};

TEST_F(MainMenuTest, WithoutAUserTheSelectionOpensOverTheMenuWithLogOffHidden)
{
    add_user("Anna");
    add_user("Boris");
    open_menu();
    // Two users and no last one: the selection stays for the player.
    ASSERT_NE(top<SelectUserScreen>(), nullptr);
    EXPECT_EQ(menu().select_user_screen().get(), top<SelectUserScreen>());
    EXPECT_FALSE(menu().logoff_button().is_visible());
    screenshot("main-menu-without-user");
}

TEST_F(MainMenuTest, WithAUserTheLogOffLabelNamesItOnTwoLines)
{
    // The second name looks like a placeholder itself. The label has to show it as it stands, not
    // put something in its place once more.
    for (const std::string name : {"Anna", "%name%"}) {
        SCOPED_TRACE(name);
        // The old menu leaves the screens and is then released, so that open_menu() shows one made
        // for the newly selected user.
        screens->reset();
        release_main_menu();
        session->select_user(session->users().create_user(name));
        open_menu();
        EXPECT_EQ(top<MainMenuScreen>(), main_menu());
        EXPECT_TRUE(menu().logoff_button().is_visible());
        const std::wstring wide(name.begin(), name.end());
        EXPECT_EQ(menu().logoff_button().text(), L"Change user\n(" + wide + L")");
    }
    screenshot("main-menu-with-user");
}

TEST_F(MainMenuTest, TheExitRequestIsClearedAtTheNextActivationNotBefore)
{
    session->select_user(session->users().create_user("Anna"));
    open_menu();
    // Set only after the menu has opened, since its activation clears the request. The plain
    // screen pushed next covers the menu, and popping that screen activates the menu again: the
    // request must survive the first step and be gone after the second.
    session->set_exit_requested(true);
    auto game_screen = std::make_shared<BFBasicScreen>(screens, "");
    screens->push(game_screen);
    steps(1);
    EXPECT_TRUE(session->is_exit_requested());
    screens->pop_top();
    steps(1);
    EXPECT_FALSE(session->is_exit_requested());
}

TEST_F(MainMenuTest, LogOffSavesTheUserFirstThenOffersTheSelectionWithoutAutoPick)
{
    session->select_user(session->users().create_user("Anna"));
    // The only user is also the last one, the case in which a selection that chooses by itself
    // would take her. That it still waits after the log-off is what this test proves.
    session->users().set_last_user("Anna");
    open_menu();
    // Changed in memory only. The flag can be found by load_user() at the end only if the log-off
    // saved the user before dropping it.
    session->user()->add_flag("seen_intro");
    click(100, 35);
    steps(2);
    EXPECT_FALSE(session->has_user());
    SelectUserScreen* selection = top<SelectUserScreen>();
    ASSERT_NE(selection, nullptr);
    // Not chosen by itself: the only user is highlighted and the selection waits.
    EXPECT_EQ(selection->list().selected_index(), 0);
    EXPECT_TRUE(session->users().load_user("Anna")->has_flag("seen_intro"));
}

TEST_F(MainMenuTest, TheVersionButtonShowsTheProductVersion)
{
    open_menu();
    // The expected text is written out here, so it has to be changed together with the product's
    // version.
    EXPECT_EQ(menu().version_button().text(), L"1.028");
}

TEST_F(MainMenuTest, ExitPopsTheMenuAndTheApplicationQuits)
{
    session->select_user(session->users().create_user("Anna"));
    open_menu();
    EXPECT_FALSE(app.wants_to_quit());
    click(400, 265);
    steps(1);
    // The exit works through the screens: the menu pops itself, and with no screen left the
    // application wants to quit.
    EXPECT_TRUE(screens->is_empty());
    EXPECT_TRUE(app.wants_to_quit());
}

} // namespace
