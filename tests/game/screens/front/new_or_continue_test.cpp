/*
 * Drives the dialog that offers a new game or the saved one, with clicks and keys as a player
 * would give them. A new game first opens a confirmation box on top: its yes reports the result,
 * its no leads back to the dialog. SetUp() places the dialog over a test screen and lets its fade
 * run out; the callback notes each result as a number, 0 for a new game, 1 for continue and 2 for
 * return. It can also push a further screen, which shows whether the dialogs are gone by the time
 * the result is reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/screens/front/new_or_continue_game_screen.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::BFBasicScreen;
using oxlin::brackenfold::NewOrContinueGameScreen;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

// Both dialogs stand on the 300 x 200 roll, centred at (250, 200).
const std::string question_layout =
    "<new_or_continue_game><text position=\"20; 20\" dimensions=\"260; 100\" font=\"font\" "
    "color=\"255; 255; 255\"/>" +
    Harness::button("new_game", 20, 140, 80, 40) + Harness::button("continue_game", 110, 140, 80, 40) +
    Harness::button("return", 200, 140, 80, 40) +
    "</new_or_continue_game><message_screen><text position=\"20; 20\" dimensions=\"260; "
    "100\" font=\"font\" color=\"255; 255; 255\"/>" +
    Harness::button("yes", 20, 140, 100, 40) + Harness::button("no", 180, 140, 100, 40) + "</message_screen>";

class NewOrContinue : public Harness {
protected:
    void SetUp() override
    {
        // The harness comes first, then layout, picture and texts, and only then the dialog that
        // is built from them.
        Harness::SetUp();
        properties("", question_layout);
        picture("data/main_menu/dialog_roll", 300, 200, 0xFF806040u);
        text("root/new_or_continue_game/@text", L"A saved game exists");
        text("root/new_or_continue_game/@confirmation", L"Replace it?");
        for (const char* name : {"new_game", "continue_game", "return", "yes", "no"})
            text(std::string("root/button/") + name + "/@label", L"Button");
        push_test_screen();
        question = std::make_shared<NewOrContinueGameScreen>(&app, [this](NewOrContinueGameScreen::Result r) {
            results.push_back(r);
            // What the session does: its next screen goes on top.
            if (then_push)
                system().push(then_push);
        });
        system().push_overlay(question);
        steps(10);
    }
    void TearDown() override
    {
        // The fixture's own references go before the harness, so no screen outlives what the
        // harness set up.
        question.reset();
        then_push.reset();
        Harness::TearDown();
    }

    // The middle of each button: the roll's corner (250, 200) plus the button's place and half its
    // size. For the new game that is 250 + 20 + 40 = 310 and 200 + 140 + 20 = 360; for yes, 250 +
    // 20 + 50 = 320.
    void new_game() { click(310, 360); }
    void yes() { click(320, 360); }
    void no() { click(480, 360); }

    std::shared_ptr<NewOrContinueGameScreen> question;
    std::shared_ptr<BFBasicScreen> then_push;
    std::vector<int> results;
};

TEST_F(NewOrContinue, NoKeepsTheDialogAndNewGameAsksAgain)
{
    screenshot("new_or_continue");
    new_game();
    steps(10);
    // An ASSERT, since without a confirmation box the click on no would land on the dialog itself.
    ASSERT_NE(question->confirmation(), nullptr);
    EXPECT_EQ(system().top(), question->confirmation());
    screenshot("new_or_continue_confirmation");
    no();
    steps(2);
    EXPECT_EQ(system().top(), question);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(question->confirmation(), nullptr) << "dropped when the dialog is active again";

    new_game();
    steps(10);
    ASSERT_NE(question->confirmation(), nullptr);
    EXPECT_EQ(system().top(), question->confirmation());
}

TEST_F(NewOrContinue, YesReportsANewGameOnceAfterTheDialogsPop)
{
    then_push = std::make_shared<BFBasicScreen>(&system(), "");
    new_game();
    steps(10);
    yes();
    yes(); // a second press before the pop: the box answers once
    steps(3);
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(system().top(), then_push) << "the session's screen lands on top";
    EXPECT_FALSE(question->has_screen_system()) << "with the dialog gone";
    // Further steps with the same expectation catch a second report that arrives late.
    steps(3);
    EXPECT_EQ(results, std::vector<int>{0});
}

TEST_F(NewOrContinue, ContinueReturnAndTheKeys)
{
    // An empty list of results means that the key does nothing, and so also that the dialog stays
    // open; the loop's last check relies on this.
    const struct {
        const char* name;
        std::function<void(NewOrContinue&)> act;
        std::vector<int> expected;
    } cases[] = {
        {"continue", [](NewOrContinue& t) { t.click(400, 360); }, {1}},
        {"return", [](NewOrContinue& t) { t.click(490, 360); }, {2}},
        {"escape", [](NewOrContinue& t) { t.key(VK_ESCAPE); }, {2}},
        {"enter", [](NewOrContinue& t) { t.key(VK_RETURN); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that closed the dialog leaves it off the screens, so the same object is pushed
        // again and given time to fade in. This also shows that it can be used more than once.
        if (system().top() != question) {
            system().push_overlay(question);
            steps(10);
        }
        results.clear();
        c.act(*this);
        steps(2);
        EXPECT_EQ(results, c.expected);
        EXPECT_EQ(system().top() == question, c.expected.empty());
    }
}

TEST_F(NewOrContinue, EachDialogFadesInWithItsOwnEffect)
{
    auto* effect = dynamic_cast<oxlin::brackenfold::FaderPushScreenEffect*>(question->show_effect());
    ASSERT_NE(effect, nullptr);
    // The ten steps in SetUp() have finished the dialog's own fade. Four steps after the click the
    // box must still be between 0 and 1, which an effect shared with the dialog could not show as
    // a separate progress.
    EXPECT_FLOAT_EQ(effect->progress(), 1.0f);
    new_game();
    steps(4);
    auto* own = dynamic_cast<oxlin::brackenfold::FaderPushScreenEffect*>(question->confirmation()->show_effect());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, effect);
    EXPECT_GT(own->progress(), 0.0f);
    EXPECT_LT(own->progress(), 1.0f);
}

} // namespace
