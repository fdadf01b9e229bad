// The quest dialog overlay on the real screen stack: page turning, the answer column, follow-up pages and the way
// back, finishing the step once, the steps with nothing to show, live style edits and the drawing of the roll.
#include <algorithm>
#include <string>
#include <vector>

#include "game/screens/town/quest_dialog_screen.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "tests/game/screens/town/town_support.h"

namespace {

using oxlin::brackenfold::FaderPushScreenEffect;
using oxlin::brackenfold::QuestDialogScreen;
using town_test::AnswerLine;
using Page = QuestDialogScreen::DialogPage;
namespace quests = oxlin::kite::quests;

// The answer tests measure from this point: x 400 is the middle of the answer column, and y 300 is
// the line its height is counted up from.
const char* const styles = R"(<quest_dialog buttons_down_line="400; 300"/>)";

// A test calls start_app first, then open. The step and the event recorder belong to the fixture,
// so screens opened in one test share both, and loops must clear the recorded actions between
// rounds.
class QuestDialogTest : public town_test::TownScreens {
protected:
    void SetUp() override
    {
        TownScreens::SetUp();
        tables().set_text("root/button/ok/@label", L"OK");
        // The step's own action. Its name in events.actions shows that the step was finished, and
        // the number of times it appears shows how often.
        step.actions().push_back(town_test::element("step_done"));
        events.conditions["on"] = true;
    }
    // The dialog must be on the step before the screen is built from it. The single pass
    // afterwards lets the stack take the pushed overlay, so callers can use the pages at once.
    std::shared_ptr<QuestDialogScreen> open(const quests::QuestDialogPtr& dialog)
    {
        step.set_dialog(dialog);
        auto screen = std::make_shared<QuestDialogScreen>(&app, &step, &events);
        screens->push_overlay(screen);
        steps(1);
        return screen;
    }
    bool on_top(const std::shared_ptr<QuestDialogScreen>& screen) const { return screens->top() == screen; }
    // A click: pressed, then released.
    static void press(oxlin::kite::BasicButton& button)
    {
        button.set_pressed(true);
        button.set_pressed(false);
    }
    // Reads the pixel as 0xAARRGGBB and ignores alpha. 0xFFFF0000 passes with red 0xFF and low
    // half 0; the talker's green 0xFF00FF00 fails because its red is 0.
    static bool red(std::uint32_t p) { return ((p >> 16) & 0xFF) > 0xF0 && (p & 0xFFFF) < 0x1010; }
    static bool text_shown(Page& page) { return page.text().spot()->is_visible(); }
    // Counts over the whole sound log, so a test compares running totals and not the sounds of its
    // last press.
    int turns() const
    {
        const auto& played = oxlin::kite::testing::played_sounds();
        return static_cast<int>(std::count(played.begin(), played.end(), "data/sounds/turn-page"));
    }

    quests::SubQuest step{nullptr, "step"};
};

TEST_F(QuestDialogTest, OnePhraseShowsOkAtOnceAndFinishesOnce)
{
    start_app(styles);
    auto screen = open(town_test::phrases(1));
    Page& page = screen->root_page();
    EXPECT_FALSE(page.next_button().is_visible());
    EXPECT_FALSE(page.previous_button().is_visible());
    ASSERT_EQ(page.buttons().size(), 1u);
    EXPECT_TRUE(page.buttons()[0]->is_visible());
    EXPECT_EQ(page.text().spot()->text(), L"phrase 1");
    steps(10);
    screenshot("town_quest_dialog_phrase");
    press(*page.buttons()[0]);
    // The second press comes before any pass has taken the overlay off the stack, so the button
    // still exists. The step's action must be recorded once all the same.
    press(*page.buttons()[0]);
    EXPECT_EQ(events.actions, std::vector<std::string>({"step_done"}));
    steps(1);
    EXPECT_EQ(screens->top(), under);
}

TEST_F(QuestDialogTest, ThreePhrasesTurnWithinTheirEnds)
{
    start_app(styles);
    auto screen = open(town_test::phrases(3));
    Page& page = screen->root_page();
    struct Case {
        bool previous, next, ok;
    };
    // One row for each phrase. At the ends a turn button is disabled but stays visible, unlike the
    // single-phrase page, which hides both. OK appears with the last phrase only.
    const Case cases[] = {{false, true, false}, {true, true, false}, {true, false, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.index(), i);
        EXPECT_TRUE(page.next_button().is_visible());
        EXPECT_EQ(page.previous_button().is_enabled(), cases[i].previous);
        EXPECT_EQ(page.next_button().is_enabled(), cases[i].next);
        ASSERT_EQ(page.buttons().size(), 1u);
        EXPECT_EQ(page.buttons()[0]->is_visible(), cases[i].ok);
        EXPECT_EQ(page.text().spot()->text(), L"phrase " + std::to_wstring(i + 1));
        if (i < 2)
            press(page.next_button());
        // The last round presses nothing, so the totals run 1, 2, 2. Turning back below plays the
        // sound too and makes it 3.
        EXPECT_EQ(turns(), std::min(i + 1, 2));
    }
    press(page.previous_button());
    EXPECT_EQ(page.index(), 1);
    EXPECT_EQ(turns(), 3);
    steps(1);
    EXPECT_TRUE(on_top(screen));
    EXPECT_TRUE(events.actions.empty());
}

TEST_F(QuestDialogTest, ActiveAnswersStackCentredOnTheDownLine)
{
    start_app(styles);
    // The second answer depends on the condition "never", which the fixture does not set. It gets
    // no button and leaves no gap, so buttons[1] is the third answer.
    auto screen = open(town_test::question(
        nullptr, {{L"first", "", "", nullptr}, {L"hidden", "never", "", nullptr}, {L"third answer", "", "", nullptr}}));
    const auto& buttons = screen->root_page().buttons();
    ASSERT_EQ(buttons.size(), 2u);
    const auto a = buttons[0]->dimensions();
    const auto b = buttons[1]->dimensions();
    ASSERT_GT(a.height, 0);
    EXPECT_EQ(buttons[0]->position().x, 400 - a.width / 2);
    EXPECT_EQ(buttons[1]->position().x, 400 - b.width / 2);
    // The start counts the button heights but not the 25 pixel gap. With two buttons 20 high the
    // first stands at 260 and the second at 305, so the column ends at 325, 25 below the line.
    EXPECT_EQ(buttons[0]->position().y, 300 - (a.height + b.height));
    EXPECT_EQ(buttons[1]->position().y, buttons[0]->position().y + a.height + 25);
    steps(10);
    screenshot("town_quest_dialog_question");
}

TEST_F(QuestDialogTest, FollowUpsGoDownAndComeBackWithFreshAnswers)
{
    start_app(styles);
    // The dialogs are built from the deepest up, because an answer is given its follow-up when it
    // is made.
    auto deeper = town_test::question(nullptr, {{L"up", "", "", nullptr}});
    auto follow_up = town_test::question(nullptr, {{L"clear", "", "clear_on", nullptr}, {L"deeper", "", "", deeper}});
    // Running the action "clear_on" turns off the condition "on", which the root's "ask" answer
    // needs. This is what makes that answer vanish on the way back.
    events.clearing["clear_on"] = "on";
    auto screen = open(town_test::question(nullptr, {{L"ask", "on", "asked", follow_up}, {L"leave", "", "", nullptr}}));
    Page& root = screen->root_page();
    ASSERT_EQ(root.buttons().size(), 2u);

    press(*root.buttons()[0]);
    ASSERT_NE(root.child(), nullptr);
    // The reference is used again after the deeper page has come and gone, so this page has to
    // survive the trip down and back.
    Page& second = *root.child();
    EXPECT_EQ(second.index(), 0);
    EXPECT_FALSE(text_shown(root));
    EXPECT_FALSE(root.buttons()[0]->is_visible());
    EXPECT_TRUE(text_shown(second));
    ASSERT_EQ(second.buttons().size(), 2u);
    steps(10);
    screenshot("town_quest_dialog_follow_up");

    // A follow-up of a follow-up comes back one level up.
    press(*second.buttons()[1]);
    ASSERT_NE(second.child(), nullptr);
    // "up" has no follow-up of its own, so it ends its page and shows the parent again, not the
    // root.
    press(*second.child()->buttons()[0]);
    EXPECT_TRUE(text_shown(second));
    EXPECT_FALSE(text_shown(root));
    steps(1);

    // The final answer brings the question back; the answer whose action cleared its own condition is gone.
    press(*second.buttons()[0]);
    EXPECT_TRUE(text_shown(root));
    EXPECT_FALSE(text_shown(second));
    // The answers are chosen anew on return: "ask" has lost its condition, so only "leave"
    // remains.
    ASSERT_EQ(root.buttons().size(), 1u);
    EXPECT_TRUE(root.buttons()[0]->is_visible());
    EXPECT_FALSE(root.next_button().is_visible());
    EXPECT_FALSE(root.previous_button().is_visible());
    // No step_done here: a final answer inside a follow-up leads back to the question and does not
    // finish the step.
    EXPECT_EQ(events.actions, std::vector<std::string>({"asked", "clear_on"}));
    steps(1);
    EXPECT_TRUE(on_top(screen));
}

TEST_F(QuestDialogTest, OkAtTheEndOfAFollowUpClosesTheWholeOverlay)
{
    start_app(styles);
    auto screen = open(town_test::question(nullptr, {{L"tell", "", "", town_test::phrases(2)}}));
    press(*screen->root_page().buttons()[0]);
    Page& follow = *screen->root_page().child();
    // The follow-up has two phrases, so its OK stays hidden until the second one is reached.
    EXPECT_FALSE(follow.buttons()[0]->is_visible());
    press(follow.next_button());
    ASSERT_TRUE(follow.buttons()[0]->is_visible());
    press(*follow.buttons()[0]);
    steps(1);
    // OK differs from a final answer: even one level down it finishes the step and does not return
    // to the root's question.
    EXPECT_EQ(events.actions, std::vector<std::string>({"step_done"}));
    EXPECT_EQ(screens->top(), under);
}

TEST_F(QuestDialogTest, AFinalAnswerOnTheRootRunsItsActionsThenTheSteps)
{
    start_app(styles);
    for (const bool empty_follow_up : {false, true}) {
        SCOPED_TRACE(empty_follow_up);
        events.actions.clear();
        // A follow-up without content must count as none at all. Both rounds expect the same
        // result, with the answer's action ahead of the step's.
        auto follow = empty_follow_up ? boost::make_shared<quests::QuestDialog>() : quests::QuestDialogPtr();
        auto screen = open(town_test::question(nullptr, {{L"bye", "", "said_bye", follow}}));
        press(*screen->root_page().buttons()[0]);
        steps(1);
        EXPECT_EQ(events.actions, std::vector<std::string>({"said_bye", "step_done"}));
        EXPECT_EQ(screens->top(), under);
    }
}

TEST_F(QuestDialogTest, AStepWithNothingToShowFinishesInTheFirstCalculation)
{
    start_app(styles);
    for (const bool empty_dialog : {false, true}) {
        SCOPED_TRACE(empty_dialog);
        events.actions.clear();
        // Covers a null dialog and one without phrases. Nobody could press anything on such a
        // page, so the step has to finish without a click.
        auto screen = open(empty_dialog ? boost::make_shared<quests::QuestDialog>() : quests::QuestDialogPtr());
        steps(1);
        EXPECT_EQ(events.actions, std::vector<std::string>({"step_done"}));
        EXPECT_EQ(screens->top(), under);
    }
}

TEST_F(QuestDialogTest, EscapeDoesNothing)
{
    start_app(styles);
    auto screen = open(town_test::phrases(2));
    screen->on_escape();
    screen->on_enter();
    steps(2);
    EXPECT_TRUE(on_top(screen));
}

TEST_F(QuestDialogTest, ALiveColourEditRecoloursTheAnswerButtons)
{
    start_app(styles);
    auto screen = open(town_test::question(nullptr, {{L"WW", "", "", nullptr}}));
    const auto& buttons = screen->root_page().buttons();
    ASSERT_EQ(buttons.size(), 1u);
    const auto* answer = dynamic_cast<const oxlin::kite::StringButton*>(buttons[0].get());
    ASSERT_NE(answer, nullptr) << "an answer is a button with a picture of its own";
    // The font records what it draws, other texts included, so the search matches the answer's
    // text and colour together.
    const bool drawn = std::any_of(test_font->drawn.begin(), test_font->drawn.end(),
                                   [](const auto& d) { return d.text == L"WW" && d.color == Kite::Color(20, 20, 20); });
    EXPECT_TRUE(drawn) << "in the style's colour";
    edit("root/button_styles/normal", "normal_color", "255; 0; 0");
    // No pass runs between the edit and this check: the button must already report the new colour.
    EXPECT_EQ(answer->drawn_color(0), Kite::Color(255, 0, 0));
}

TEST_F(QuestDialogTest, TheRollIsCentredAndOnlyPlainTalkersShowAPicture)
{
    write_png("data/main_menu/dialog_roll.png", 200, 100, 0xFFFF0000u);
    write_png("data/game/towns/quests/talkers/anna.png", 30, 40, 0xFF00FF00u);
    // (Over the fixture's pictures.)
    start_app(styles);
    auto screen = open(town_test::phrases(1));
    EXPECT_EQ(screen->root_page().talker().dimensions(), oxlin::math::Dimensions2<int>(30, 40));
    auto picture = draw(screen->control());
    // The 200 by 100 roll is centred on 400, 300, so it covers x 300 to 499 and y 250 to 349. The
    // four points are its first and last pixels and their diagonal neighbours just outside.
    EXPECT_TRUE(red(pixel(*picture, 300, 250)));
    EXPECT_TRUE(red(pixel(*picture, 499, 349)));
    EXPECT_FALSE(red(pixel(*picture, 299, 249)));
    EXPECT_FALSE(red(pixel(*picture, 500, 350)));

    // This picture lies at the very path the talker names, so the null image below comes from
    // refusing a name with a slash.
    write_png("a/b.png", 5, 5, 0xFF0000FFu);
    auto other = open(town_test::phrases(1, "a/b"));
    EXPECT_EQ(other->root_page().talker().image(), nullptr);
    EXPECT_EQ(other->root_page().talker().dimensions(), oxlin::math::Dimensions2<int>(0, 0));
}

TEST_F(QuestDialogTest, ShowsItsOwnFade)
{
    start_app(styles);
    auto one = open(town_test::phrases(1));
    auto two = open(town_test::phrases(1));
    EXPECT_NE(dynamic_cast<FaderPushScreenEffect*>(one->show_effect()), nullptr);
    // Both screens are still held here, so different addresses prove two separate effect objects.
    EXPECT_NE(one->show_effect(), two->show_effect());
}

} // namespace
