// Every conversation of every town on our own data set, and every town's journal with all its quests noted, held
// to the readable-screens check as a player opens them: over the town's street, each step's dialog paged through
// entry by entry, each answer list shown with every answer its conditions could allow, and each follow-up reached
// through its answer. What the playthroughs reach is one path through these; a page they never turn to is read
// here too.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/tutorial_screen.h"
#include "game/screens/town/global_map_screen.h"
#include "game/screens/town/quest_dialog_screen.h"
#include "game/screens/town/quest_info_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/quests/quests.h"
#include "oxlin/utils/ansi_text.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;
namespace quests = oxlin::kite::quests;

#ifdef OX_BRACKENFOLD_PATH

// Every game condition holds and no game action runs: each answer list is shown at its longest, and choosing an
// answer changes nothing but the page.
class EveryAnswerShown : public quests::QuestsEvents {
public:
    void on_action(const quests::QuestElement&) override {}
    bool check_condition(const quests::QuestElement&) override { return true; }
};

class EveryQuestDialogOnOurData : public oxlin::brackenfold::testing::OurDataHarness,
                                  public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("every_quest_dialog_on_our_data");
        ASSERT_NE(session->game(), nullptr);
    }
    void TearDown() override
    {
        system().reset();
        session.reset();
        OurDataHarness::TearDown();
    }

    std::shared_ptr<TownScreen> open_town(const std::string& location)
    {
        session->game()->enable_town(location);
        push_test_screen();
        auto map = std::make_shared<GlobalMapScreen>(session.get());
        system().push(map);
        steps(2);
        map->on_town_pressed(location);
        for (int i = 0; i < 600; ++i) {
            if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
                hint->request_close();
            if (auto town = std::dynamic_pointer_cast<TownScreen>(system().top()))
                return town;
            steps(1);
        }
        return nullptr;
    }
    static QuestDialogScreen::DialogPage& deepest(QuestDialogScreen& dialog)
    {
        QuestDialogScreen::DialogPage* page = &dialog.root_page();
        while (page->child() != nullptr)
            page = page->child();
        return *page;
    }
    void click_on(const oxlin::kite::Control& c)
    {
        const auto at = c.absolute_position();
        click(at.x + c.dimensions().width / 2, at.y + c.dimensions().height / 2);
        steps(1);
    }
    // The look's failures, one a line; a failing look is kept marked.
    std::string read(const std::string& name)
    {
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        ++looks;
        const auto failures = readable::check(look);
        std::string found;
        for (const auto& f : failures)
            found += readable::describe(name, f) + "\n";
        if (!failures.empty())
            readable::write_marked(std::filesystem::path(OX_SCREENSHOT_DIR) / (name + "_marked.png"), look, failures);
        return found;
    }

    // The step's dialog opened afresh and answered along the path (each answer by its place in the list shown),
    // every question paged to first. Null, with the dialog closed, when an answer of the path does not lead on to a
    // conversation of its own.
    std::shared_ptr<QuestDialogScreen> open(quests::SubQuest& step, const std::vector<int>& path)
    {
        auto dialog = std::make_shared<QuestDialogScreen>(&app, &step, &events);
        system().push_overlay(dialog);
        // Past the fade-in, which takes no input.
        steps(12);
        if (dialog->is_finished() || system().top() != dialog)
            return nullptr;
        for (int answer : path) {
            auto& page = deepest(*dialog);
            for (int i = 0; i < 20 && page.next_button().is_enabled(); ++i)
                click_on(page.next_button());
            if (answer >= static_cast<int>(page.buttons().size())) {
                close(dialog);
                return nullptr;
            }
            click_on(*page.buttons()[static_cast<std::size_t>(answer)]);
            if (system().top() != dialog || deepest(*dialog).parent() != &page) {
                close(dialog);
                return nullptr;
            }
        }
        return dialog;
    }
    void close(const std::shared_ptr<QuestDialogScreen>& dialog)
    {
        if (system().top() == dialog)
            system().pop_top();
        steps(2);
    }

    std::unique_ptr<GameSession> session;
    EveryAnswerShown events;
    int looks = 0;
};

TEST_P(EveryQuestDialogOnOurData, EveryPageAndAnswerListOfEveryStepReads)
{
    const std::string location = "location_" + std::to_string(GetParam());
    auto town = open_town(location);
    ASSERT_NE(town, nullptr);
    steps(12);
    std::string found;
    int steps_read = 0;
    for (auto& [quest_name, quest] : town->town()->quests().quests()) {
        for (auto& [step_name, step] : quest->sub_quests()) {
            if (!step->dialog() || step->dialog()->size() == 0 || step->dialog()->first_entry_lacks_text())
                continue;
            ++steps_read;
            const std::string base = location + "_" + quest_name + "_" + step_name;
            // Breadth first over the answers: each path is opened afresh, its last page paged through with a look at
            // each entry, and each answer there tried as the next path (those that lead nowhere are dropped).
            std::deque<std::vector<int>> paths{{}};
            while (!paths.empty()) {
                const std::vector<int> path = paths.front();
                paths.pop_front();
                std::string name = base;
                for (int a : path)
                    name += "_a" + std::to_string(a);
                const auto dialog = open(*step, path);
                if (dialog == nullptr)
                    continue;
                auto& page = deepest(*dialog);
                for (int entry = 0; entry < 20; ++entry) {
                    found += read(name + "_p" + std::to_string(entry));
                    if (!page.next_button().is_enabled())
                        break;
                    click_on(page.next_button());
                }
                screenshot(name);
                if (path.size() < 4)
                    for (std::size_t i = 0; i < page.buttons().size(); ++i) {
                        std::vector<int> longer = path;
                        longer.push_back(static_cast<int>(i));
                        paths.push_back(longer);
                    }
                close(dialog);
            }
        }
    }
    EXPECT_GT(steps_read, 0) << "the town's people talk";
    EXPECT_TRUE(found.empty()) << found;
    RecordProperty("looks", looks);
}

// The longest note any action of the step sets: its own actions and every answer's, in follow-ups too.
void longest_note(const quests::QuestElements& actions, std::string& out)
{
    for (const quests::QuestElement& action : actions) {
        std::string text;
        if (action.name == "set_detail" && action.get_string("text", text) && text.size() > out.size())
            out = text;
    }
}
void longest_note(const quests::QuestDialog* dialog, std::string& out)
{
    if (dialog == nullptr)
        return;
    for (const auto& entry : dialog->entries())
        if (entry.question)
            for (const auto& answer : entry.question->answers()) {
                longest_note(answer->actions(), out);
                longest_note(answer->dialog().get(), out);
            }
}

// The journal with every quest of the town noted, each with the longest note it can get, every other one finished:
// the longest the page can grow, in both inks.
TEST_P(EveryQuestDialogOnOurData, TheJournalWithEveryQuestNotedReads)
{
    const std::string location = "location_" + std::to_string(GetParam());
    auto town = open_town(location);
    ASSERT_NE(town, nullptr);
    steps(12);
    QuestManager& manager = *town->town()->quest_manager();
    bool done = false;
    for (auto& [name, quest] : manager.quests().quests()) {
        std::string note;
        for (auto& [step_name, step] : quest->sub_quests()) {
            longest_note(step->actions(), note);
            longest_note(step->dialog().get(), note);
        }
        if (note.empty())
            continue;
        quest->set_detail(oxlin::ansi_to_wstring(note));
        if (std::find(manager.journal().begin(), manager.journal().end(), name) == manager.journal().end())
            manager.on_quest_enabled(quest.get());
        if (done)
            quest->set_status(quests::QuestStatus::done);
        done = !done;
    }
    ASSERT_TRUE(journal_has_lines(manager));
    auto journal = std::make_shared<QuestInfoScreen>(&app, &manager);
    system().push_overlay(journal);
    steps(12);
    ASSERT_EQ(system().top(), journal);
    const std::string found = read(location + "_journal");
    screenshot(location + "_journal_on_our_data");
    EXPECT_TRUE(found.empty()) << found;
}

INSTANTIATE_TEST_SUITE_P(Towns, EveryQuestDialogOnOurData, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "location_" + std::to_string(info.param);
                         });

#endif

} // namespace
