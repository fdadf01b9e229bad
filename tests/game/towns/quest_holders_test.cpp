// Which characters offer which steps, and when the town has news for the player.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/game/towns/quest_town_support.h"

namespace {

using oxlin::brackenfold::StepSet;
using oxlin::kite::quests::QuestStatus;
using oxlin::kite::quests::SubQuest;

// Feeds small inline quest documents to the quest manager and checks what it offers, to whom, and
// what counts as news. Each test writes its quests first and calls update() to have them enabled;
// after that it changes marks, runs a step's actions or notifies the manager directly, and reads
// its lists back. The two helpers reach into the loaded town, so a text removed there is missing
// from the very step the manager holds.
class QuestHolders : public towns_test::QuestTown {
protected:
    SubQuest* step(const std::string& quest, const std::string& name)
    {
        auto* q = town().quests().find(quest);
        return q ? q->find_sub_quest(name) : nullptr;
    }
    // Needs a step whose dialog begins with a phrase.
    static void take_text(SubQuest& step) { step.dialog()->entries()[0].phrase->text.clear(); }
};

TEST_F(QuestHolders, StepsWithoutTextAreNeverOfferedAndFinishTheirQuest)
{
    write_quests("location_1", R"(
<qa enabled_sub_quests="a"><sub_quests><a holder="anna"><dialog><phrase text="hello"/></dialog></a></sub_quests></qa>
<qb enabled_sub_quests="b"><sub_quests><b holder="bert"><dialog><phrase text="hi"/></dialog></b></sub_quests></qb>
<qc><sub_quests><c holder="carl"><dialog><phrase/></dialog></c></sub_quests></qc>)");
    manager().update();
    EXPECT_EQ(manager().journal(), (std::vector<std::string>{"qa", "qb"})) << "qc lacks text: never enabled";

    // A step enabled without text gives no entry.
    manager().on_sub_quest_enabled(step("qc", "c"));
    // The quest is finished although its only step was never played.
    EXPECT_EQ(town().quests().find("qc")->status(), QuestStatus::done);
    EXPECT_EQ(manager().holders().count("carl"), 0u);

    // A step whose text went away after it was offered is dropped when its holder is asked.
    take_text(*step("qa", "a"));
    // Asking for the list is what drops the step: anna is gone from the result and qa is done,
    // with no update() in between.
    EXPECT_EQ(manager().available_quests(), (std::set<std::string>{"bert"}));
    EXPECT_EQ(town().quests().find("qa")->status(), QuestStatus::done);
    StepSet steps;
    EXPECT_TRUE(manager().holder_quests("bert", &steps));
    EXPECT_EQ(steps, (StepSet{step("qb", "b")}));
    EXPECT_FALSE(manager().holder_quests("anna", &steps));
    EXPECT_FALSE(manager().holder_quests("nobody"));
}

TEST_F(QuestHolders, AHolderOffersSeveralStepsInNameOrderAndOpenedOnes)
{
    // q2 stands before q1 and z before y, so the sorted result expected below can't come from
    // document order. These steps have no dialog at all and are still offered, unlike a step with
    // an empty phrase.
    write_quests("location_1", R"(
<q2 enabled_sub_quests="z; y"><sub_quests><y holder="anna"/><z holder="anna"/></sub_quests></q2>
<q1 enabled_sub_quests="first"><sub_quests>
  <first holder="anna"><actions><open_next_sub_quest name="second"/></actions></first>
  <second holder="anna"/></sub_quests></q1>)");
    manager().update();
    StepSet steps;
    ASSERT_TRUE(manager().holder_quests("anna", &steps));
    std::vector<std::string> names;
    for (const SubQuest* s : steps)
        names.push_back(s->owner()->name() + "/" + s->name());
    EXPECT_EQ(names, (std::vector<std::string>{"q1/first", "q2/y", "q2/z"}));
    EXPECT_FALSE(manager().holder_has_opened("anna"));

    step("q1", "first")->run_actions(manager());
    EXPECT_TRUE(manager().holder_has_opened("anna"));
    EXPECT_FALSE(manager().holder_has_opened("bert"));
    ASSERT_TRUE(manager().holder_quests("anna", &steps));
    // Opening the second step took the first one off anna's list.
    EXPECT_EQ(steps.count(step("q1", "first")), 0u);

    // The first step is already off the list, so this also checks that disabling it again does no
    // harm.
    for (const char* name : {"second", "first"})
        manager().on_sub_quest_disabled(step("q1", name));
    manager().on_sub_quest_disabled(step("q2", "y"));
    manager().on_sub_quest_disabled(step("q2", "z"));
    // A holder's entry goes with its last step; no empty entry stays behind.
    EXPECT_TRUE(manager().holders().empty());
    EXPECT_TRUE(manager().active_holders().empty());
}

TEST_F(QuestHolders, NewsFollowsWhatThePlayerHasNotSeen)
{
    // The talk quest waits for its own mark, so the first update() offers only the question, whose
    // second answer is closed until "rich" is set.
    write_quests("location_1", R"(
<offer enabled_sub_quests="ask"><sub_quests><ask holder="anna"><dialog><question text="buy?">
  <answer text="yes"/>
  <answer text="more"><active_if><have_mark mark="rich"/></active_if></answer>
</question></dialog></ask></sub_quests></offer>
<talk enabled_sub_quests="chat"><enable_condition><have_mark mark="talk"/></enable_condition>
  <sub_quests><chat holder="bert"><dialog><phrase text="hi"/></dialog></chat></sub_quests></talk>)");
    EXPECT_FALSE(manager().has_news());
    manager().update();
    EXPECT_TRUE(manager().has_news()) << "a step was offered";
    manager().mark_seen();
    EXPECT_FALSE(manager().has_news()) << "a standing offer is no news once seen";

    game().set_mark("rich");
    // No update() is called after the mark is set, so the answers' conditions are tested when news
    // is asked for.
    EXPECT_TRUE(manager().has_news()) << "an answer became available";
    manager().mark_seen();
    EXPECT_FALSE(manager().has_news());
    game().reset_mark("rich");
    EXPECT_FALSE(manager().has_news()) << "an answer that went away is no news";

    game().set_mark("talk");
    manager().update();
    manager().mark_seen();
    // Seeing silences only a step with a question; bert's plain phrase is news until the step is
    // disabled.
    EXPECT_TRUE(manager().has_news()) << "any other conversation stays news while it is offered";
    manager().on_sub_quest_disabled(step("talk", "chat"));
    manager().mark_seen();
    EXPECT_FALSE(manager().has_news());
    const auto& seen = manager().seen_answers();
    ASSERT_EQ(seen.count("offer"), 1u);
    // The last mark_seen() replaced the earlier record: with "rich" set it would have been {true,
    // true}, and after the reset the second answer is stored as closed.
    EXPECT_EQ(seen.at("offer").at("ask").active, (std::vector<bool>{true, false}));
}

} // namespace
