// Our own quest files and their texts: they load cleanly, use only words the game knows, give every step and
// character its texts, and the first town's story plays through on a new game.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/bugs/bug_arriver.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/towns/quest_manager_testing.h"
#include "kite_base/xml/xml_node_reader.h"
#include "tests/game/towns/quest_town_support.h"

namespace {

using oxlin::kite::quests::QuestDialog;
using oxlin::kite::quests::QuestElements;
using oxlin::kite::quests::Quests;

// Tests the shipped quest data in two ways. The first test loads each town's quest file from the
// data folder, collects the condition and action names it uses and compares them with the names
// the game reports plus a short built-in list. The story test copies the first town's files into
// the working folder and plays them through the quest manager, one talk() per conversation. Each
// talk starts from the money, items and steps left by the ones before it, so the order of calls in
// the story is part of what is tested.
const std::string data_dir = OX_DATA_DIR;
const std::string text_document = data_dir + "/xml/en/en.xml";

// The names one town's quests use. They are sets, so a name used by many steps is checked and
// reported once per town.
struct Words {
    std::set<std::string> conditions;
    std::set<std::string> actions;

    void add(const QuestElements& elements, std::set<std::string>& into)
    {
        for (const auto& e : elements)
            into.insert(e.name);
    }
    // Recursive, because an answer may lead to a dialog with further questions. A null dialog ends
    // the recursion, and also lets the caller pass the dialog of a step that has none.
    void add(const QuestDialog* dialog)
    {
        if (!dialog)
            return;
        for (const auto& entry : dialog->entries())
            if (entry.question)
                for (const auto& answer : entry.question->answers()) {
                    add(answer->active_if(), conditions);
                    add(answer->actions(), actions);
                    add(answer->dialog().get());
                }
    }
};

TEST(OurQuestData, EveryTownLoadsCleanlyWithKnownWordsAndAllTheirTexts)
{
    const std::vector<std::string> known_conditions = oxlin::brackenfold::testing::quest_condition_names();
    const std::vector<std::string> known_actions = oxlin::brackenfold::testing::quest_action_names();
    // Names accepted besides those the game reports. A quest file that uses a name found in
    // neither list fails the test.
    const std::set<std::string> builtin_conditions{"quest_status"};
    const std::set<std::string> builtin_actions{"enable_sub_quest",    "disable_sub_quest", "next_sub_quest",
                                                "open_next_sub_quest", "set_detail",        "set_quest_status"};
    oxlin::kite::xml::XmlNodeReader texts;
    // Fatal, because the character names of all four towns are looked up in this document.
    ASSERT_TRUE(texts.load(text_document));

    for (const std::string town : {"location_1", "location_2", "location_3", "location_4"}) {
        SCOPED_TRACE(town);
        Quests quests;
        // Both calls return a list of strings. Comparing it with an empty vector, instead of
        // asking whether it is empty, makes a failure print the entries. The texts go in after the
        // load, since the header and text checks below depend on them.
        EXPECT_EQ(quests.load(data_dir + "/xml/locations/" + town + "_quests.xml"), std::vector<std::string>{});
        EXPECT_EQ(quests.apply_texts(text_document, "root/quests/" + town), std::vector<std::string>{});
        // Without this, a file that gave no quests would pass, as the loops below would have
        // nothing to check.
        ASSERT_FALSE(quests.quests().empty());
        Words words;
        for (const auto& [name, quest] : quests.quests()) {
            EXPECT_FALSE(quest->header().empty()) << name;
            words.add(quest->enable_conditions(), words.conditions);
            for (const auto& [step_name, step] : quest->sub_quests()) {
                EXPECT_FALSE(step->header().empty()) << name << "/" << step_name;
                EXPECT_FALSE(step->lacks_text()) << name << "/" << step_name;
                std::wstring character;
                // The holder's name is used as an attribute name: a step held by "farmer" needs a
                // non-empty farmer attribute on root/characters.
                EXPECT_TRUE(texts.read_attribute("root/characters", step->holder(), character)) << step->holder();
                EXPECT_FALSE(character.empty()) << step->holder();
                words.add(step->actions(), words.actions);
                words.add(step->dialog().get());
            }
        }
        for (const std::string& word : words.conditions)
            EXPECT_TRUE(builtin_conditions.count(word) ||
                        std::count(known_conditions.begin(), known_conditions.end(), word))
                << word;
        for (const std::string& word : words.actions)
            EXPECT_TRUE(builtin_actions.count(word) || std::count(known_actions.begin(), known_actions.end(), word))
                << word;
    }
}

class FirstTownStory : public towns_test::QuestTown {
protected:
    void SetUp() override
    {
        QuestTown::SetUp();
        // The targets are relative paths, so the copy has to follow the base SetUp and lands in
        // the folder that is current by then. Overwriting keeps copy_file from failing when a file
        // of that name is already there.
        for (const char* file : {"locations/location_1_quests.xml", "en/en.xml"}) {
            std::filesystem::create_directories(std::filesystem::path("xml/" + std::string(file)).parent_path());
            std::filesystem::copy_file(data_dir + "/xml/" + file, "xml/" + std::string(file),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // Talks to the holder's first step: answers the question (when there is one) with the given answer, then
    // runs the step's actions, as the dialog screen does.
    void talk(const std::string& holder, std::size_t answer = 0)
    {
        oxlin::brackenfold::StepSet steps;
        // A fatal assertion here leaves only talk(), not the test that called it, so the story
        // goes on and later checks may fail as a result.
        ASSERT_TRUE(manager().holder_quests(holder, &steps)) << holder;
        auto* step = *steps.begin();
        if (const auto& dialog = step->dialog())
            for (const auto& entry : dialog->entries())
                if (entry.question) {
                    ASSERT_LT(answer, entry.question->answer_count());
                    // An inactive answer stops the talk, so the story can't advance by a choice
                    // whose conditions are not met. The same answer index is used for every
                    // question in the dialog.
                    ASSERT_TRUE(entry.question->answer(answer)->is_active(manager()));
                    entry.question->answer(answer)->run_actions(manager());
                }
        step->run_actions(manager());
        // The checks after a talk read the manager's lists, so it is updated once the answer's and
        // the step's actions have both run.
        manager().update();
    }
};

TEST_F(FirstTownStory, TheFirstTownPlaysThroughToTheSecondLocation)
{
    manager().update();
    EXPECT_EQ(manager().available_quests(), (std::set<std::string>{"farmer"}));
    talk("farmer");
    EXPECT_EQ(game().money(), 200);
    EXPECT_NE(game().helper(), nullptr);
    EXPECT_EQ(manager().available_quests(), (std::set<std::string>{"farmer", "miller"}));
    oxlin::brackenfold::StepSet errands;
    ASSERT_TRUE(manager().holder_quests("miller", &errands));
    EXPECT_EQ(errands.size(), 2u) << "the miller asks two favours at once";

    // Taken before the lesson cuts the ridges to one, so that the restored count can be compared
    // with it.
    const auto ridges = farm().installed_ridge_count();
    talk("farmer"); // the lesson shrinks the farm
    EXPECT_EQ(farm().installed_ridge_count(), 1);
    EXPECT_TRUE(manager().holder_has_opened("farmer"));
    talk("farmer"); // and its end puts it back
    EXPECT_EQ(farm().installed_ridge_count(), ridges);
    // The farm kept for the lesson is given up once it has been put back.
    EXPECT_FALSE(manager().snapshot().stored);

    EXPECT_EQ(manager().available_quests().count("mayor"), 0u) << "the mayor comes a day after the welcome";
    // The new day alone is not enough for the talk below: the manager is updated after it to bring
    // in the mayor.
    game().next_day();
    manager().update();
    // The first day's harvest answers the mayor's first errand: a daisy.
    oxlin::brackenfold::Product daisy;
    daisy.set_kind("p_romashka_1");
    game().item_creator().add_prototype(&daisy);
    game().add_item(daisy.clone());
    talk("mayor");
    // The errand adds 50 to the 200 the player had after the farmer's welcome.
    EXPECT_EQ(game().money(), 250);
    // Then the road east, which asks for snail shells that no bug has dropped before: the road stays shut, and
    // the farm's waves turn to snails.
    talk("mayor");
    EXPECT_FALSE(game().is_town_enabled("location_2"));
    EXPECT_TRUE(game().is_bug_item_enabled("snail_shell"));
    EXPECT_EQ(farm().bug_arriver().pests_key(), "location_1_snails");
    oxlin::brackenfold::StepSet steps;
    ASSERT_TRUE(manager().holder_quests("mayor", &steps));
    ASSERT_EQ(steps.size(), 1u);
    const auto& question = (*steps.begin())->dialog()->entries().front().question;
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->answer(0)->is_active(manager())) << "no shells yet";
    // A farm day's three shells open the road, and the farm's waves are the plain ones again.
    for (int shell = 0; shell < 3; ++shell)
        game().add_item(boost::make_shared<oxlin::brackenfold::QuestItem>("snail_shell"));
    // talk() itself asserts that answer 0 is active, so this call also proves that the three
    // shells turned the refusal checked above into a choice.
    talk("mayor");
    EXPECT_TRUE(game().is_vira_enabled("location_2"));
    EXPECT_TRUE(game().is_town_enabled("location_2"));
    EXPECT_EQ(farm().bug_arriver().pests_key(), "");
    // The mayor has no step left, and opening the road does not count as winning the game.
    EXPECT_FALSE(manager().holder_quests("mayor"));
    EXPECT_FALSE(game().has_mark("win"));
}

} // namespace
