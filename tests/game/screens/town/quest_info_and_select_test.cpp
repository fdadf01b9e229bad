// The journal overlay (its lines, colours and keys) and the step selection (its column, the styles it hands to
// the buttons, the stored choice), with the generic action list beside it.
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/screens/town/quest_info_screen.h"
#include "game/screens/town/select_quest_dialog_screen.h"
#include "game/session/game_session.h"
#include "game/session/game_session_testing.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "tests/game/screens/town/town_support.h"

namespace {

using namespace oxlin::brackenfold;
namespace quests = oxlin::kite::quests;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Works on a bare Town made from a null pointer, so a journal holds only what a test puts into
// that town. Tests fill it through add_quest and hand its quest manager to a QuestInfoScreen; font
// and position come from the skin tables, which each test fills after start_app.
class JournalTest : public town_test::TownScreens {
protected:
    // Puts a quest in both places the journal depends on: the town's quests, which know it by
    // name, and the quest manager, which is told that it was enabled. The raw pointer returned is
    // good only as long as the town's quests hold their share, since the local shared_ptr ends
    // here.
    quests::Quest* add_quest(const std::string& name, const std::wstring& header, const std::wstring& detail, bool done)
    {
        auto quest = boost::make_shared<quests::Quest>(&town.quests(), name);
        quest->set_header(header);
        quest->set_detail(detail);
        quest->set_status(done ? quests::QuestStatus::done : quests::QuestStatus::none);
        town.quests().insert(quest);
        town.quest_manager()->on_quest_enabled(quest.get());
        return quest.get();
    }
    Town town{nullptr};
};

TEST_F(JournalTest, LinesForQuestsWithANoteInJournalOrder)
{
    start_app();
    tables().add_font("root/quests/font", test_font);
    add_quest("b_first", L"Bees", L"find the hive", true);
    add_quest("a_second", L"Apples", L"", false);
    // A name the town's quests no longer know, as an old save may hold.
    quests::Quest gone(nullptr, "gone");
    // Only the manager hears of this quest; it is not inserted into the town's quests, so the
    // journal has to pass over it instead of failing.
    town.quest_manager()->on_quest_enabled(&gone);
    add_quest("c_third", L"Corn", L"sow it", false);

    QuestInfoScreen screen(&app, town.quest_manager());
    const std::vector<std::shared_ptr<oxlin::kite::StringSpot>> lines(screen.lines().begin(), screen.lines().end());
    // Four quests were enabled and two give lines: Apples has an empty detail and "gone" is not
    // among the town's quests.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text(), L"Bees: find the hive");
    EXPECT_EQ(lines[1]->text(), L"Corn: sow it");
    EXPECT_EQ(lines[0]->color(), Kite::Color(40, 100, 30, 255)) << "done";
    EXPECT_EQ(lines[1]->color(), Kite::Color(40, 30, 10, 255));
    // The skin sets no position for the lines here, so the stack starts at 0; 0.
    EXPECT_EQ(lines[0]->rect().top, 0);
    EXPECT_EQ(lines[0]->rect().left, 0);
    // Without this the stacking check below would prove nothing: at height 0 both lines would lie
    // at top 0 and still pass.
    EXPECT_GT(lines[0]->dimensions().height, 0);
    EXPECT_EQ(lines[1]->rect().top, lines[0]->dimensions().height);
    tables().add_font("root/quests/font", font);
    // A new screen is built after the font is replaced, because the first one was made with
    // test_font.
    screens->push_overlay(std::make_shared<QuestInfoScreen>(&app, town.quest_manager()));
    steps(10);
    screenshot("town_quest_journal");
}

// The skin's start point keeps the lines off the page's frame; they still stack from it.
TEST_F(JournalTest, LinesStartAtTheSkinsPoint)
{
    start_app();
    tables().add_font("root/quests/font", test_font);
    // The value reads left, then top: the first line is expected at left 24 and top 30.
    tables().set_value("root/quest_info_screen/lines", "position", L"24; 30");
    add_quest("a", L"Apples", L"pick them", false);
    add_quest("b", L"Bees", L"find the hive", false);
    QuestInfoScreen screen(&app, town.quest_manager());
    ASSERT_EQ(screen.lines().size(), 2u);
    const auto& first = *screen.lines().front();
    const auto& second = *screen.lines().back();
    EXPECT_EQ(first.rect().left, 24);
    EXPECT_EQ(first.rect().top, 30);
    EXPECT_EQ(second.rect().left, 24);
    EXPECT_EQ(second.rect().top, 30 + first.dimensions().height);
}

TEST_F(JournalTest, EscapeAndEnterCloseItAClickDoesNot)
{
    start_app();
    tables().add_font("root/quests/font", test_font);
    // Key 0 stands for Escape and 1 for Enter. Each round needs a fresh screen, as the one before
    // has been closed.
    for (const int key : {0, 1}) {
        auto screen = std::make_shared<QuestInfoScreen>(&app, town.quest_manager());
        screens->push_overlay(screen);
        steps(1);
        screen->on_click();
        steps(1);
        ASSERT_EQ(screens->top(), screen);
        if (key == 0)
            screen->on_escape();
        else
            screen->on_enter();
        steps(1);
        EXPECT_EQ(screens->top(), under) << key;
    }
}

TEST_F(JournalTest, AMissingFontIsTheSkinsError)
{
    start_app();
    try {
        QuestInfoScreen screen(&app, town.quest_manager());
        // FAIL() records the failure and returns from the test; it throws nothing the handler
        // below could mistake for the expected error.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Font resource not found: root/quests/font"), std::string::npos)
            << e.what();
    }
}

// The StepSet holds plain pointers, so `owned` keeps the steps alive for as long as a screen may
// read them. The tests count on the set running from step_1 to step_3, because they match button i
// with "Header i+1".
class SelectTest : public town_test::TownScreens {
protected:
    void SetUp() override
    {
        TownScreens::SetUp();
        for (int i = 0; i < 3; ++i) {
            auto step = std::make_shared<quests::SubQuest>(nullptr, "step_" + std::to_string(i + 1));
            step->set_header(L"Header " + std::to_wstring(i + 1));
            owned.push_back(step);
            set.insert(step.get());
        }
        tables().set_text("root/button/return/@label", L"Back");
    }
    std::vector<std::shared_ptr<quests::SubQuest>> owned;
    StepSet set;
};

// The sizes given to answer1 and answer2 must not reach the buttons: the column test expects 200 x
// 30 for all three steps, including answer3, which has no entry.
const char* const select_skin = R"(<select_quest_screen>
  <center position="400; 300"/>
  <answer1 dimensions="10; 10"/><answer2 dimensions="500; 90"/>
  <return position="0; 0" dimensions="120; 40"/>
</select_quest_screen>)";

TEST_F(SelectTest, ThreeStepsAndReturnInOneCentredColumn)
{
    start_app(select_skin);
    tables().set_value("root/select_quest_screen/center", "position", L"400; 300");
    SelectQuestDialogScreen screen(&app, set);
    const auto& buttons = screen.buttons();
    ASSERT_EQ(buttons.size(), 4u);
    // Each button 8 px below the last.
    const int gap = 8;
    // Three steps of 30 make the 90, and four buttons have three gaps between them. If the return
    // button is 40 high, the column is 90 + 40 + 24 = 154, so it starts 77 above the centre, at
    // 223, and the next buttons follow at 261, 299 and 337.
    int y = 300 - (90 + buttons[3]->dimensions().height + 3 * gap) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const Dimensions2<int> size = buttons[i]->dimensions();
        if (i < 3) {
            EXPECT_EQ(size, Dimensions2<int>(200, 30));
            EXPECT_EQ(buttons[i]->text(), L"Header " + std::to_wstring(i + 1));
            EXPECT_EQ(buttons[i]->holder().path(), "root/select_quest_screen/answer" + std::to_string(i + 1));
        } else {
            EXPECT_EQ(buttons[i]->text(), L"Back");
            EXPECT_EQ(buttons[i]->holder().path(), "root/select_quest_screen/return");
        }
        // Each button is centred by its own width, so a step 200 wide starts at 300 whatever the
        // width of the return button.
        EXPECT_EQ(buttons[i]->position(), Point2<int>(400 - size.width / 2, y));
        y += size.height + gap;
    }
}

TEST_F(SelectTest, TheScreensStylesReachEveryStepButton)
{
    start_app(select_skin);
    // The screen's key is "buttons_styles", but each step button is expected to carry the value as
    // "button_style".
    tables().set_value("root/select_quest_screen", "buttons_styles", L"root/button_styles/normal");
    tables().set_value("root/select_quest_screen", "align", L"center");
    SelectQuestDialogScreen screen(&app, set);
    for (std::size_t i = 0; i < 3; ++i) {
        auto& holder = screen.buttons()[i]->holder();
        EXPECT_EQ(holder.get_string("button_style", "?"), "root/button_styles/normal") << i;
        EXPECT_EQ(holder.get_string("align", "?"), "center") << i;
        // The holder's property alone is not enough; the control itself must have taken the
        // alignment.
        EXPECT_EQ(screen.buttons()[i]->align(), "center") << i;
    }
}

TEST_F(SelectTest, AChoiceOrNullIsStoredAsTheOverlayCloses)
{
    start_app(select_skin);
    // Index 1 is the second step; index 3 is the return button, which follows the three steps and
    // must store null.
    for (const std::size_t pick : {std::size_t{1}, std::size_t{3}}) {
        auto screen = std::make_shared<SelectQuestDialogScreen>(&app, set);
        screens->push_overlay(screen);
        steps(1);
        if (pick == 1) {
            steps(10);
            screenshot("town_step_selection");
        }
        screen->on_escape();
        steps(1);
        ASSERT_EQ(screens->top(), screen) << "Escape does nothing";
        screen->buttons()[pick]->set_pressed(true);
        screen->buttons()[pick]->set_pressed(false);
        steps(1);
        EXPECT_EQ(screens->top(), under);
        const quests::SubQuest* expected = pick < 3 ? *std::next(set.begin(), static_cast<long>(pick)) : nullptr;
        // The test's own shared_ptr keeps the screen alive after it has left the stack, so the
        // choice can still be read.
        EXPECT_EQ(screen->selected_sub_quest(), expected);
    }
}

TEST_F(SelectTest, TheActionListAlignsFromTheSkinAndClosesOnEscape)
{
    start_app(R"(<actions><one position="30; 40"/></actions>)");
    tables().set_value("root/actions/one", "position", L"30; 40");
    tables().set_text("root/actions/one/text/@label", L"One");
    tables().add_font("root/button/normal/font", test_font);
    GameSession session(nullptr);
    // The session is made from a null pointer, so it is given the test's screen system before the
    // action screen is built on it.
    oxlin::brackenfold::testing::set_screen_system(session, screens);
    auto screen = std::make_shared<SelectActionScreen>(&session, "root/actions");
    int pressed = 0;
    screen->add_action("root/actions/one", [&] { ++pressed; });
    ASSERT_EQ(screen->buttons().size(), 1u);
    auto& button = *screen->buttons().front();
    EXPECT_EQ(button.position(), Point2<int>(30, 40));
    EXPECT_EQ(button.label(), L"One");
    // The press alone runs the action, with no release and before the screen is on the stack.
    button.set_pressed(true);
    EXPECT_EQ(pressed, 1);
    screens->push_overlay(screen);
    steps(1);
    ASSERT_EQ(screens->top(), screen);
    screen->on_escape();
    steps(1);
    EXPECT_EQ(screens->top(), under);
}

TEST_F(SelectTest, EachOverlayHasItsOwnQuarterSecondFade)
{
    start_app(select_skin);
    tables().add_font("root/quests/font", test_font);
    Town town(nullptr);
    SelectQuestDialogScreen select(&app, set);
    QuestInfoScreen info(&app, town.quest_manager());
    for (oxlin::kite::PushScreenEffect* effect : {select.show_effect(), info.show_effect()}) {
        auto* fade = dynamic_cast<FaderPushScreenEffect*>(effect);
        ASSERT_NE(fade, nullptr);
        // The step is the frame time in seconds: a frame of 32 ms would give 0.032.
        EXPECT_FLOAT_EQ(fade->step(), static_cast<float>(app.frame_time_ms()) / 1000.0f);
    }
    // Two separate effect objects, so one overlay's fade cannot move the other's.
    EXPECT_NE(select.show_effect(), info.show_effect());
}

} // namespace
