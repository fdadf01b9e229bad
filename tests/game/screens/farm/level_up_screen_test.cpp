// The level-up screen on the screen stack: closing by mode, once a level is spent, the tutorial balloon once per
// user, and the panel's view press.
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/farm/level_up_control.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/session/users.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "platform/win32/crt.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::ItemStatControl;
using oxlin::brackenfold::LevelUpScreen;

// The skill and the experience table each have two steps, so after one level is spent a_skill
// could still be raised again, and a press that did too much would show in its level.
const char* const level_up_skills_document =
    R"(<exp_levels><level l="100"/><level l="100"/></exp_levels><character><skills>
  <a_skill><level><speed k="0.25"/></level><level><speed k="0.25"/></level></a_skill>
</skills><skill_limits speed="1"/></character>)";

class LevelUpScreenTest : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        write_document("locations/skills.xml", level_up_skills_document);
        add_common_image("data/game/level_up/level_up_back", flat_image(300, 200, 0xFF405060u));
        tables().set_text("root/tutorial/@level_up", L"Pick a skill");
    }
    // Pushed as an overlay over a plain screen and brought up.
    std::shared_ptr<LevelUpScreen> push(bool view_only)
    {
        // The dialog takes its first selection from the shared rand(), so the seed has to be set
        // before the screen is constructed.
        srand(1);
        auto screen = std::make_shared<LevelUpScreen>(session.get(), view_only);
        screens.push_overlay(screen);
        screens.calculate();
        return screen;
    }
    bool on_top(const std::shared_ptr<LevelUpScreen>& screen) const { return screens.top() == screen; }
};

TEST_F(LevelUpScreenTest, LevelUpModeClosesOnlyOnceTheLevelIsSpent)
{
    start_session();
    game->add_experience(100);
    auto screen = push(false);
    ASSERT_TRUE(on_top(screen));
    const auto dialog_size = screen->dialog().dimensions();
    // The dialog is centred across the screen's control: a dialog 300 wide in a control 800 wide
    // would stand at (800 - 300) / 2 = 250.
    EXPECT_EQ(screen->dialog().position().x, (screen->control().dimensions().width - dialog_size.width) / 2);
    // While a level is pending neither key may close the screen. The pass that follows gives a
    // close request the chance to take effect, so that the check means something.
    screen->on_escape();
    screen->on_enter();
    screens.calculate();
    EXPECT_TRUE(on_top(screen));
    // Press, release and press again: the first press spends the one pending level and the second
    // must change nothing, leaving zero pending and a_skill at 1, not 2.
    screen->dialog().level_up_button().set_pressed(true);
    screen->dialog().level_up_button().set_pressed(false);
    screen->dialog().level_up_button().set_pressed(true);
    EXPECT_EQ(game->pending_level_ups(), 0);
    EXPECT_EQ(game->skills().level("a_skill"), 1);
    screens.calculate(); // the dialog sees the spent level and asks to go
    screens.calculate();
    EXPECT_FALSE(on_top(screen));
}

TEST_F(LevelUpScreenTest, ViewModeClosesOnEscapeOrOk)
{
    start_session();
    auto screen = push(true);
    // View mode has no level to wait for, so Escape is honoured, and one pass is enough to take
    // the screen off the stack.
    screen->on_escape();
    screens.calculate();
    EXPECT_FALSE(on_top(screen));
    auto again = push(true);
    again->dialog().ok_button().set_pressed(true);
    // OK is pressed on the dialog, not the screen, so two passes are allowed: one to notice the
    // press and one to leave.
    screens.calculate();
    screens.calculate();
    EXPECT_FALSE(on_top(again));
    EXPECT_EQ(game->pending_level_ups(), 0);
}

TEST_F(LevelUpScreenTest, TutorialBalloonOncePerUser)
{
    add_common_image("data/game/level_up/progress", flat_image(100, 10, 0xFFFFFFFFu));
    add_common_image("data/game/level_up/a_skill", flat_image(16, 16, 0xFF30C030u));
    start_session(R"(<level_up><progresses><a_skill position="60; 40" dimensions="100; 10"/></progresses>
        <icons><a_skill position="30; 37"/></icons></level_up>)");
    auto first = push(true);
    screens.calculate();
    ASSERT_NE(first->balloon(), nullptr);
    EXPECT_EQ(first->balloon()->parent(), &first->control());
    EXPECT_TRUE(first->balloon()->is_flipped_horizontally());
    // The flag sits on the user and outlives this screen, which is how a screen made later in the
    // same session can tell that the balloon was shown.
    EXPECT_TRUE(session->user()->has_flag("level_up_tt_showed"));
    auto picture = std::make_shared<Kite::MemoryImage>();
    picture->Create(800, 600);
    Kite::Graphics g(picture.get());
    first->control().draw_at(g, 0, 0);
    screenshot(*picture, "level_up_view_with_balloon");
    first->on_escape();
    screens.calculate();
    auto second = push(false);
    screens.calculate();
    EXPECT_EQ(second->balloon(), nullptr);
    picture->Create(800, 600);
    Kite::Graphics g2(picture.get());
    second->control().draw_at(g2, 0, 0);
    screenshot(*picture, "level_up_level_up_mode");
}

TEST_F(LevelUpScreenTest, HiddenScreenDropsItsBackground)
{
    start_session();
    auto screen = push(true);
    ASSERT_NE(screen->dialog().background(), nullptr);
    // Hiding lets go of the background picture but not of the dialog. The draw below must fetch
    // the picture again by itself, without the screen being shown anew.
    screen->on_hidden();
    EXPECT_EQ(screen->dialog().background(), nullptr);
    draw(screen->dialog(), 400, 300);
    EXPECT_NE(screen->dialog().background(), nullptr);
}

TEST_F(LevelUpScreenTest, ViewPressOpensAViewingDialogAndReplacesIt)
{
    start_session(R"(<game_screen><item_stat position="0; 0" dimensions="400; 100">
        <view_button position="10; 10" dimensions="50; 20"/></item_stat></game_screen>)");
    ItemStatControl panel(root.get(), game);
    oxlin::kite::Input input;
    // The button covers x from 10 to 60 and y from 10 to 30, so (20, 15) hits it. The later point
    // (200, 80) is still inside the 400 by 100 panel but off the button.
    input.set_position(oxlin::math::Point2<int>(20, 15));
    oxlin::kite::SelectPressEvent press(&input);
    EXPECT_TRUE(panel.view_button().wants_event(press).get());
    EXPECT_TRUE(panel.view_button().on_event(press).get());
    const auto first = panel.viewing_screen();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->dialog().is_view_only());
    screens.calculate();
    EXPECT_EQ(screens.top(), first);
    const std::weak_ptr<LevelUpScreen> first_weak = first;
    oxlin::kite::SelectPressEvent second_press(&input);
    EXPECT_TRUE(panel.view_button().on_event(second_press).get());
    // The first screen is still held by this test, so the new one cannot reuse its address and the
    // comparison really tells two screens apart.
    EXPECT_NE(panel.viewing_screen(), first);
    EXPECT_NE(panel.viewing_screen(), nullptr);
    // A press outside the hot area does nothing.
    input.set_position(oxlin::math::Point2<int>(200, 80));
    oxlin::kite::SelectPressEvent outside(&input);
    EXPECT_FALSE(panel.view_button().on_event(outside).get());
}

} // namespace
