// The main menu's options, high-score and version buttons: each opens its screen, the overlays are held by the
// menu until it is the top screen again.
#include <gtest/gtest.h>

#include "game/screens/front/credits_screen.h"
#include "game/screens/front/credits_screen_testing.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/screens/front/options_screen.h"
#include "game/session/users.h"
#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;

class MainMenuButtonsTest : public front_test::FrontTest {
protected:
    // A user has to be selected before the menu is shown. Without one the menu opens the user
    // selection over itself, and the check at the end would not find the menu on top.
    void SetUp() override
    {
        FrontTest::SetUp();
        tables().add_image("root/options/music_volume/thumb", front_test::flat_image(10, 10, 0xFFFFFFFFu));
        tables().add_image("root/options/sound_volume/thumb", front_test::flat_image(10, 10, 0xFFFFFFFFu));
        tables().add_font("root/credits/font", font);
        session->select_user(session->users().create_user("Anna"));
        common_group({});
        show_main_menu(session.get());
        steps(2);
        ASSERT_NE(top<MainMenuScreen>(), nullptr);
    }
    void TearDown() override
    {
        // The credits screen is kept outside this fixture, so it has to be let go before the base
        // class takes down what the screen was built on.
        release_credits_screen();
        FrontTest::TearDown();
    }
};

TEST_F(MainMenuButtonsTest, OptionsOpenOverTheMenuAndTheMenuLetsThemGoWhenItIsBackOnTop)
{
    click(400, 165);
    steps(2);
    OptionsScreen* options = top<OptionsScreen>();
    ASSERT_NE(options, nullptr);
    // A weak pointer, so that the test does not keep the overlay alive itself. Once the menu is
    // back on top it must have expired, and the raw options pointer may no longer be used.
    const std::weak_ptr<oxlin::screens::Screen> held = screens->top();
    options->on_ok();
    steps(2);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
    EXPECT_TRUE(held.expired());
}

TEST_F(MainMenuButtonsTest, HighScoresOpenForTheAdventureTableWithNothingHighlighted)
{
    click(400, 215);
    steps(2);
    HighScoresScreen* scores = top<HighScoresScreen>();
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->table_name(), "adventure");
    // No highlighted line and days of -1: opened from the menu, the screen has no result to show
    // and so draws no out line either.
    EXPECT_EQ(scores->highlight(), -1);
    EXPECT_EQ(scores->player().days, -1);
    EXPECT_EQ(scores->player().name, "");
    scores->on_escape();
    steps(2);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
}

TEST_F(MainMenuButtonsTest, TheVersionButtonOpensTheCreditsAsAFullScreen)
{
    click(700, 565);
    steps(2);
    const auto credits = oxlin::brackenfold::testing::current_credits_screen();
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(screens->top(), credits);
    EXPECT_FALSE(credits->is_overlay());
    // The cast to a reference throws if the credits are not a BasicScreen, so a wrong type fails
    // the test here.
    dynamic_cast<oxlin::kite::BasicScreen&>(*credits).on_escape();
    steps(2);
    EXPECT_NE(top<MainMenuScreen>(), nullptr);
    EXPECT_EQ(oxlin::brackenfold::testing::current_credits_screen(), nullptr);
}

} // namespace
