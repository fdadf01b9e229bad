// The farm-day dialogs on the screen stack: the continue-day label and its one leave for any number of presses,
// the game menu's back, options and exit, and the pause screen's text and what resumes it.
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/front/options_screen.h"
#include "game/session/game.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "tests/game/screens/farm/farm_day_support.h"

namespace {

using oxlin::brackenfold::BFBasicScreen;
using oxlin::brackenfold::ContinueDayScreen;
using oxlin::brackenfold::GameMenuScreen;
using oxlin::brackenfold::OptionsScreen;
using oxlin::brackenfold::PauseScreen;

// Puts each farm-day dialog over a plain screen, presses its buttons or sends it keys, and checks
// what the stack and the session look like afterwards. The fixture's farm starts without HUD
// controls, so the dialogs get only the session or the application and the shared stack. A press
// takes effect on the next calculate() of the stack, so the tests step between an action and its
// check. Each dialog pushed through over_a_screen has "below" under it, which shows whether a
// close took one screen or both.
class DialogsTest : public farm_day_test::FarmDay {
protected:
    // A plain screen standing for the farm-day screen, and the dialog over it.
    template <class Dialog>
    void over_a_screen(const std::shared_ptr<Dialog>& dialog)
    {
        below = std::make_shared<BFBasicScreen>(&screens, "");
        screens.push(below);
        screens.push_overlay(dialog);
        screens.calculate();
        // A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_EQ(screens.top(), dialog);
    }
    std::size_t stacked() const { return screens.screens().size(); }

    std::shared_ptr<BFBasicScreen> below;
};

TEST_F(DialogsTest, TheContinueDayLabelShowsTheNextDay)
{
    start_farm("", "location_1", false);
    tables().set_text("root/button/cancel_day/@label", L"On to day %day%!");
    // The limit of ten ends the loop even if next_day stops advancing the day; the ASSERT below
    // then reports it. From day 4 the label must read 5, the day after the current one.
    for (int i = 0; i < 10 && game->day() < 4; ++i)
        game->next_day();
    ASSERT_EQ(game->day(), 4);
    ContinueDayScreen dialog(session.get());
    EXPECT_EQ(dialog.cancel_button().text(), L"On to day 5!");
}

TEST_F(DialogsTest, AnyPressesBeforeTheNextStepLeaveTheFarmOnceAndCloseBothScreens)
{
    start_farm("", "location_1", false);
    // Way 0 presses the button, 1 sends Escape and 2 sends Enter. Each round leaves the farm, so
    // the next must empty the stack and enter the farm again.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        screens.reset();
        game->enter_vira();
        auto dialog = std::make_shared<ContinueDayScreen>(session.get());
        over_a_screen(dialog);
        // Kept to show that leaving through this dialog does not itself move the day on, however
        // often it was pressed.
        const int day = game->day();
        for (int i = 0; i < 3; ++i) {
            if (way == 0)
                dialog->cancel_button().set_pressed(true);
            else if (way == 1)
                dialog->on_escape();
            else
                dialog->on_enter();
        }
        EXPECT_TRUE(game->location_state().on_vira) << "nothing happens before the step";
        screens.calculate();
        screens.calculate();
        EXPECT_FALSE(game->location_state().on_vira);
        EXPECT_EQ(stacked(), 0u) << "the dialog and the screen under it";
        EXPECT_EQ(game->day(), day);
    }
}

TEST_F(DialogsTest, TheGameMenuGoesBackOpensAndReleasesOptionsAndExits)
{
    start_farm("", "location_1", false);
    // The options screen's sliders need their thumbs.
    for (const char* slider : {"music_volume", "sound_volume"})
        tables().add_image(std::string("root/options/") + slider + "/thumb", flat_image(10, 10, 0xFFFFFFFFu));
    auto menu = std::make_shared<GameMenuScreen>(session.get());
    over_a_screen(menu);
    menu->options_button().set_pressed(true);
    screens.calculate();
    ASSERT_NE(menu->options_screen(), nullptr);
    EXPECT_EQ(screens.top(), menu->options_screen());
    // A weak pointer, so the test does not itself keep the options screen alive; it expires only
    // if both the stack and the menu have let go.
    std::weak_ptr<OptionsScreen> options = menu->options_screen();
    menu->options_screen()->on_escape();
    screens.calculate();
    EXPECT_EQ(screens.top(), menu);
    EXPECT_TRUE(options.expired()) << "released once the menu is active again";

    menu->back_button().set_pressed(true);
    screens.calculate();
    EXPECT_EQ(screens.top(), below);
    // The first menu has closed, so Escape is tried on a fresh one; it must end as the back button
    // did.
    auto again = std::make_shared<GameMenuScreen>(session.get());
    screens.push_overlay(again);
    screens.calculate();
    again->on_escape();
    screens.calculate();
    EXPECT_EQ(screens.top(), below);

    auto last = std::make_shared<GameMenuScreen>(session.get());
    screens.push_overlay(last);
    screens.calculate();
    // Checked before the press, which also shows that neither back nor Escape asked for an exit.
    EXPECT_FALSE(session->is_exit_requested());
    last->exit_button().set_pressed(true);
    screens.calculate();
    EXPECT_TRUE(session->is_exit_requested());
    EXPECT_EQ(screens.top(), below);
}

TEST_F(DialogsTest, ThePauseTextIsCentredAndOnlyAReleaseOrSpaceResumes)
{
    start_farm("", "location_1", false);
    tables().set_text("root/pause/@text", L"Paused");
    tables().set_value("root/pause_screen/text", "position", L"400; 300");
    tables().set_value("root/pause_screen/text", "dimensions", L"200; 50");
    auto pause = std::make_shared<PauseScreen>(&game_app);
    // The size is read from the control, so the check holds whatever the text measures. The
    // laid-out position is the centre: a text of 200 by 50 would have its corner at 300, 275.
    const auto size = pause->text().dimensions();
    EXPECT_EQ(pause->text().rect().left, 400 - size.width / 2);
    EXPECT_EQ(pause->text().rect().top, 300 - size.height / 2);

    struct Case {
        const char* what;
        int key; // 0: a select release far off the text
        bool resumes;
    };
    for (const Case& c :
         {Case{"A", 'A', false}, Case{"Escape", 27, false}, Case{"release", 0, true}, Case{"Space", 32, true}}) {
        SCOPED_TRACE(c.what);
        screens.reset();
        // A case that resumes clears this flag, so it is set anew for every case.
        game_app.set_focus_lost(true);
        auto shown = std::make_shared<PauseScreen>(&game_app);
        over_a_screen(shown);
        input.set_position(oxlin::math::Point2<int>(5, 590));
        std::unique_ptr<oxlin::kite::events::Event> event;
        if (c.key == 0)
            event = std::make_unique<oxlin::kite::SelectReleaseEvent>(&input);
        else
            event = std::make_unique<oxlin::kite::KeyPressEvent>(&input, c.key);
        // The screen wants all four events and answers false to each, the resuming ones included;
        // only the state after the next pass tells them apart.
        ASSERT_TRUE(shown->input_handler().wants_event(*event).get());
        EXPECT_FALSE(shown->input_handler().on_event(*event).get());
        screens.calculate();
        EXPECT_EQ(screens.top() == shown, !c.resumes);
        EXPECT_EQ(game_app.is_focus_lost(), !c.resumes);
    }
}

} // namespace
