// The town's journal and errand choice and the farm's pause on our own data set: each overlay's page is sized by
// the data, and what it shows lies inside it with a font to draw it.
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/fonts/font.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/town/quest_info_screen.h"
#include "game/screens/town/select_quest_dialog_screen.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/quests/quests.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace quests = oxlin::kite::quests;
using oxlin::math::Dimensions2;

#ifdef OX_BRACKENFOLD_PATH

class OverlaysOnOurData : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        make_our_skins();
        push_test_screen();
    }
    void TearDown() override
    {
        system().reset();
        OurDataHarness::TearDown();
    }
    // Where a child lies in its screen's root control, and whether it lies inside it.
    static bool inside(const oxlin::kite::Control& child, const Dimensions2<int>& page)
    {
        const auto at = child.position();
        const auto size = child.dimensions();
        return at.x >= 0 && at.y >= 0 && at.x + size.width <= page.width && at.y + size.height <= page.height;
    }
};

// The journal's page is its picture; the notes our quests take start off its frame and fit across it.
TEST_F(OverlaysOnOurData, TheJournalsLinesLieOnItsPage)
{
    Town town(nullptr);
    // The longest header and note our first town's quests have.
    auto quest = boost::make_shared<quests::Quest>(&town.quests(), "q03_lesson");
    quest->set_header(L"A lesson in small farming");
    quest->set_detail(L"Farm one ridge, then report back.");
    town.quests().insert(quest);
    town.quest_manager()->on_quest_enabled(quest.get());

    auto journal = std::make_shared<QuestInfoScreen>(&app, town.quest_manager());
    system().push_overlay(journal);
    steps(12);
    const oxlin::kite::ScreenControl& page = journal->control();
    ASSERT_NE(page.background_image(), nullptr);
    EXPECT_EQ(page.dimensions(),
              Dimensions2<int>(page.background_image()->GetWidth(), page.background_image()->GetHeight()));
    ASSERT_EQ(journal->lines().size(), 1u);
    const auto& line = *journal->lines().front();
    EXPECT_GT(line.rect().left, 0);
    EXPECT_GT(line.rect().top, 0);
    EXPECT_LE(line.rect().left + line.dimensions().width, page.dimensions().width - line.rect().left);
    screenshot("quest_journal_on_our_data");
}

// Every errand button gets the style that gives it a font (the screen's own style setting comes too late for
// that), and the column lies on the dialog roll.
TEST_F(OverlaysOnOurData, TheErrandButtonsHaveAFontAndLieOnTheRoll)
{
    std::vector<std::shared_ptr<quests::SubQuest>> owned;
    StepSet steps_offered;
    for (const wchar_t* header : {L"Water for the mill", L"The broken fence", L"Three cocoons"}) {
        auto step = std::make_shared<quests::SubQuest>(nullptr, "step_" + std::to_string(owned.size() + 1));
        step->set_header(header);
        owned.push_back(step);
        steps_offered.insert(step.get());
    }
    auto choice = std::make_shared<SelectQuestDialogScreen>(&app, steps_offered);
    system().push_overlay(choice);
    steps(12);
    const Dimensions2<int> roll = choice->control().dimensions();
    EXPECT_EQ(roll, Dimensions2<int>(420, 300));
    ASSERT_EQ(choice->buttons().size(), 4u);
    for (const auto& button : choice->buttons()) {
        SCOPED_TRACE(std::string(button->holder().path()));
        EXPECT_NE(button->drawn_font(0), nullptr);
        EXPECT_TRUE(inside(*button, roll));
        if (const auto font = button->drawn_font(0)) {
            EXPECT_LE(font->StringWidth(button->text()), button->dimensions().width);
        }
    }
    screenshot("quest_choice_on_our_data");
}

// The pause veils the whole window, and its text stands on one line in the middle.
TEST_F(OverlaysOnOurData, ThePauseTextStandsOnOneLine)
{
    auto pause = std::make_shared<PauseScreen>(&app);
    system().push_overlay(pause);
    steps(12);
    EXPECT_EQ(pause->control().dimensions(), Dimensions2<int>(800, 600));
    const auto font = oxlin::kite::get_skin().font("root/button/normal/font");
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(pause->text().text().empty());
    EXPECT_LT(pause->text().dimensions().height, 2 * font->GetLineSpacing());
    const auto text = pause->text().rect();
    EXPECT_GE(text.left, 0);
    EXPECT_LE(text.left + pause->text().dimensions().width, 800);
    screenshot("pause_on_our_data");
}

#endif

} // namespace
