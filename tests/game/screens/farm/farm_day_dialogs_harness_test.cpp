// The farm-day dialogs in the real application, driven by window messages: Enter closes the continue-day dialog
// and the screen under it; the game menu's Escape and exit button; the pause screen's release and Space. Each
// dialog's screenshot is written.
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/session/game_session.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "tests/game/screens/support/screen_harness.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using oxlin::brackenfold::ContinueDayScreen;
using oxlin::brackenfold::GameMenuScreen;
using oxlin::brackenfold::PauseScreen;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

// Runs the dialogs on the screen stack of a launched application and checks what a key or a click
// does to the stack, the session and the focus flag. SetUp registers layouts, labels and pictures;
// a test then launches, puts a dialog over a plain test screen, lets frames pass with steps and
// sends input. A pop is queued in one step and applied at the stack's next pass, so the checks
// come after two steps or an extra calculate.
class DialogsHarness : public Harness {
protected:
    void SetUp() override
    {
        Harness::SetUp();
        properties("", R"(<continue_day_screen dimensions="600; 400">)" + button("cancel", 300, 280, 200, 40) +
                           R"(</continue_day_screen><game_menu>)" + button("back", 100, 60, 200, 40) +
                           button("options", 100, 120, 200, 40) + button("exit", 100, 180, 200, 40) +
                           R"(</game_menu>)");
        // The dialog replaces %day% with its day count plus one, so day 0 reads "Day 1".
        text("root/button/cancel_day/@label", L"Day %day%");
        text("root/button/game_menu_back/@label", L"Back");
        text("root/button/game_menu_options/@label", L"Options");
        text("root/button/game_menu_exit/@label", L"Exit");
        text("root/pause/@text", L"Paused");
        skin().add_font("root/button/normal/font", font);
        picture("data/game/game_menu", 400, 300, 0xFF806040u);
        skin().set_value("root/pause_screen/text", "position", L"400; 300");
        skin().set_value("root/pause_screen/text", "dimensions", L"200; 40");
    }
    void TearDown() override
    {
        // The session was built on a pointer to app, so it goes before the base class takes the
        // application down.
        session.reset();
        Harness::TearDown();
    }
    void start_session()
    {
        // The session takes the application's address, so the launch comes first. The pause test
        // needs no session and calls launch alone.
        launch();
        session = std::make_unique<oxlin::brackenfold::GameSession>(&app);
    }
    // Puts the dialog on top of the test screen and waits until it has faded in; 20 steps are
    // enough, as the fade is over after 11 in the last test. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    template <class Dialog>
    void over_the_test_screen(const std::shared_ptr<Dialog>& dialog)
    {
        push_test_screen();
        system().push_overlay(dialog);
        steps(20);
        ASSERT_EQ(system().top(), dialog);
    }
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
};

TEST_F(DialogsHarness, EnterClosesTheContinueDayDialogAndTheScreenUnderIt)
{
    start_session();
    auto dialog = std::make_shared<ContinueDayScreen>(session.get());
    EXPECT_EQ(dialog->cancel_button().text(), L"Day 1") << "a session without a game counts day 0";
    over_the_test_screen(dialog);
    screenshot("farm_day_continue_day");
    key(VK_RETURN);
    key(VK_RETURN);
    steps(1);
    // The two pops were queued in that step; the stack applies them at its next pass.
    system().calculate();
    // The stack held two screens, the test screen and the dialog, so an empty stack shows that
    // both were closed.
    EXPECT_TRUE(system().screens().empty());
}

TEST_F(DialogsHarness, TheGameMenuClosesOnEscapeAndItsExitButtonAsksToExit)
{
    start_session();
    auto menu = std::make_shared<GameMenuScreen>(session.get());
    over_the_test_screen(menu);
    screenshot("farm_day_game_menu");
    key(VK_ESCAPE);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);

    auto again = std::make_shared<GameMenuScreen>(session.get());
    system().push_overlay(again);
    steps(20);
    // A click needs window coordinates, hence the absolute position. Half the 200 x 40 size is
    // added to hit the middle, 100 right and 20 down.
    const auto at = again->exit_button().absolute_position();
    const auto size = again->exit_button().dimensions();
    click(at.x + size.width / 2, at.y + size.height / 2);
    steps(2);
    // The exit button does two things: it records the request in the session and closes the menu.
    EXPECT_TRUE(session->is_exit_requested());
    EXPECT_EQ(system().top(), test_screen);
}

TEST_F(DialogsHarness, OnlyAReleaseOrSpaceResumesFromThePause)
{
    launch();
    // Resuming clears this flag, so it has to be set beforehand for the later checks to mean
    // anything.
    app.set_focus_lost(true);
    auto pause = std::make_shared<PauseScreen>(&app);
    over_the_test_screen(pause);
    screenshot("farm_day_pause");
    key('A');
    key(VK_ESCAPE);
    steps(2);
    EXPECT_EQ(system().top(), pause);
    EXPECT_TRUE(app.is_focus_lost());
    // No press comes before this release and it lands in a corner away from the text: the pause
    // reacts to the release itself, wherever it is.
    release(10, 590);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_FALSE(app.is_focus_lost());

    // The first resume cleared the flag, so the Space half sets it again and uses a new screen.
    app.set_focus_lost(true);
    auto again = std::make_shared<PauseScreen>(&app);
    system().push_overlay(again);
    steps(20);
    key(VK_SPACE);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_FALSE(app.is_focus_lost());
}

} // namespace

namespace {

// A person presses a dialog's button as soon as it shows, while the dialog is still fading in; the release comes
// in the fade or after it. Each press counts.
TEST_F(DialogsHarness, APressDuringTheFadeInCounts)
{
    start_session();
    // One row of the table: how to make the dialog, which button to press and how to tell that the
    // press worked. The casts are to references, so a row that pairs the wrong dialog with a
    // button throws std::bad_cast instead of passing.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<oxlin::kite::BasicScreen>()> make;
        std::function<oxlin::kite::Control&(oxlin::kite::BasicScreen&)> button;
        std::function<bool(oxlin::kite::BasicScreen&)> acted;
    };
    // The lambdas reach session and test_screen through the fixture when they are called, so they
    // see the ones made for the current round, not those present when the table was built.
    const std::vector<Case> cases{
        {"the game menu's exit", [&] { return std::make_shared<GameMenuScreen>(session.get()); },
         [](auto& s) -> oxlin::kite::Control& { return dynamic_cast<GameMenuScreen&>(s).exit_button(); },
         [&](auto&) { return session->is_exit_requested(); }},
        {"the game menu's back", [&] { return std::make_shared<GameMenuScreen>(session.get()); },
         [](auto& s) -> oxlin::kite::Control& { return dynamic_cast<GameMenuScreen&>(s).back_button(); },
         [&](auto&) { return system().top() == test_screen; }},
        {"the day's closing dialog", [&] { return std::make_shared<ContinueDayScreen>(session.get()); },
         [](auto& s) -> oxlin::kite::Control& { return dynamic_cast<ContinueDayScreen&>(s).cancel_button(); },
         [](auto& s) { return dynamic_cast<ContinueDayScreen&>(s).is_done(); }},
    };
    // This screen is the floor: the clearing loop below stops when one screen is left, so the
    // stack never runs empty between rounds.
    push_test_screen();
    for (const Case& c : cases)
        for (int frames : {1, 3, 5})
            for (bool release_in_fade : {true, false}) {
                const std::string where = std::string(c.what) + ", " + std::to_string(frames) + " frames in, " +
                                          (release_in_fade ? "released in the fade" : "released after it");
                // A fresh stack over the floor: the day's closing dialog takes the screen under it along.
                while (system().screens().size() > 1) {
                    // A pop is only queued, so a step has to run before the size is read again.
                    system().pop_top();
                    steps(1);
                }
                // An exit request stays with its session. Without a new one, the exit case would
                // pass on the request left by an earlier round.
                session = std::make_unique<oxlin::brackenfold::GameSession>(&app);
                push_test_screen();
                auto dialog = c.make();
                system().push_overlay(dialog);
                steps(frames);
                // Proves that the press really falls within the fade; otherwise the round would
                // test an ordinary click.
                ASSERT_NE(dialog->running_show_effect(), nullptr) << where;
                oxlin::kite::Control& button = c.button(*dialog);
                const auto at = button.absolute_position();
                const auto size = button.dimensions();
                press(at.x + size.width / 2, at.y + size.height / 2);
                // One more step after 1, 3 or 5 frames, 6 at most, still leaves the fade running;
                // ten more, 11 to 15 in all, take it past its end. A changed fade length would
                // trip the check below.
                steps(release_in_fade ? 1 : 10);
                ASSERT_EQ(dialog->running_show_effect() != nullptr, release_in_fade) << where;
                release(at.x + size.width / 2, at.y + size.height / 2);
                steps(2);
                // The dialog may be off the stack by now, but the local shared pointer keeps it
                // alive to be asked.
                EXPECT_TRUE(c.acted(*dialog)) << where;
                // The press must not fall through to the screen under the dialog.
                EXPECT_EQ(test_screen->clicks, 0) << where;
            }
}

} // namespace
