/*
 * Checks what quests do once loaded: enabling through update(), conditions, built-in actions,
 * dialog play, answer activity, the finished state and texts from a language document. Most tests
 * load a small document, act on it and compare the calls noted by a RecordingEvents object, so the
 * order of calls is tested as well as their effect. Its holding set decides which game conditions
 * are true, and take() hands over the calls noted since the previous take(). A test that skips a
 * take() therefore sees earlier calls mixed into its next comparison.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "oxlin_kite/quests/quests.h"
#include "tests/oxlin_kite/quests/quest_test_support.h"

namespace {

using namespace quests_test;
using Calls = std::vector<std::string>;

class QuestLogicTest : public ::testing::Test {
protected:
    // Expects a load without reports, so a typing error in a test document fails here instead of
    // quietly changing the test. Tests that want a report call quests.load() themselves.
    Quests& load(const std::string& body)
    {
        EXPECT_EQ(quests.load(dir.write("q.xml", quest_document(body))), std::vector<std::string>());
        return quests;
    }

    ox_test::TempDir dir;
    Quests quests;
    RecordingEvents events;
};

// The smallest dialog that gives a step some text, so that the step does not hold back its quest.
const char* const spoken = "<dialog><phrase text=\"hi\"/></dialog>";

// The return value of a getter tells whether the attribute exists, not whether its value made
// sense: "ab" read as a number returns true and writes 0. An absent key returns false and leaves
// the variable alone, which lets callers set a default beforehand.
TEST(QuestElementTest, TypedGettersWriteOnlyWhatExists)
{
    const QuestElement element{"x",
                               {{"caps", "True"},
                                {"one", "1"},
                                {"yes", "true"},
                                {"digits_then_letters", "12ab"},
                                {"letters", "ab"},
                                {"huge", "99999999999"},
                                {"huge_negative", "-99999999999"},
                                {"blanks_and_sign", " \t-7"},
                                {"plus", "+8"},
                                {"empty", ""}}};
    // Just the exact lower-case "true" counts as true; "True" and "1" are both read as false.
    struct Bool {
        const char* key;
        bool value;
    } bools[] = {{"caps", false}, {"one", false}, {"yes", true}, {"empty", false}};
    for (const Bool& c : bools) {
        // Starting from the opposite value shows that the getter really wrote the result.
        bool out = !c.value;
        EXPECT_TRUE(element.get_bool(c.key, out));
        EXPECT_EQ(out, c.value) << c.key;
    }
    // Numbers are read from the front and stop at the first character that does not fit, so "12ab"
    // gives 12. Values outside the range of int are held at its ends: 99999999999 becomes INT_MAX
    // instead of wrapping.
    struct Int {
        const char* key;
        int value;
    } ints[] = {{"digits_then_letters", 12}, {"letters", 0}, {"huge", INT_MAX}, {"huge_negative", INT_MIN},
                {"blanks_and_sign", -7},     {"plus", 8},    {"empty", 0}};
    for (const Int& c : ints) {
        // A start value that no row expects, so a getter that returned true without writing would
        // be caught.
        int out = 12345;
        EXPECT_TRUE(element.get_int(c.key, out));
        EXPECT_EQ(out, c.value) << c.key;
    }
    std::string text = "untouched";
    EXPECT_TRUE(element.get_string("digits_then_letters", text));
    EXPECT_EQ(text, "12ab");

    text = "untouched";
    int number = 5;
    bool flag = true;
    EXPECT_FALSE(element.get_string("absent", text));
    EXPECT_FALSE(element.get_int("absent", number));
    EXPECT_FALSE(element.get_bool("absent", flag));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(flag);
}

TEST_F(QuestLogicTest, AQuestWithoutConditionsIsEnabledOnceWithItsPendingStepsInOrder)
{
    // An unknown pending name is reported and then skipped.
    EXPECT_EQ(quests
                  .load(dir.write("q.xml", quest_document(std::string("<q1 enabled_sub_quests=\"s2; nope; s1\">") +
                                                          "<sub_quests><s1>" + spoken + "</s1><s2/><s3/>" +
                                                          "</sub_quests></q1>\n")))
                  .size(),
              1u);
    // The quest is announced before its steps, and the steps follow the order of the pending list:
    // s2 comes before s1 although s1 stands first in the document. s3 is not listed and gets no
    // call. s2 has no dialog at all, and that does not block the quest.
    quests.update(events);
    EXPECT_EQ(events.take(), (Calls{"quest q1", "enable s2", "enable s1"}));
    Quest& q1 = *quests.find("q1");
    EXPECT_TRUE(q1.enabled());
    // Enabling empties the pending list, including the unknown "nope", while the initial list
    // keeps all three names. A later merge needs the initial list to tell whether the file's list
    // has changed.
    EXPECT_TRUE(q1.pending_sub_quests().empty());
    EXPECT_EQ(q1.initial_sub_quests().size(), 3u);
    // An enabled quest is not announced again, so update() can be called repeatedly.
    quests.update(events);
    EXPECT_EQ(events.take(), Calls());
}

TEST_F(QuestLogicTest, AStepLackingTextBlocksItsQuest)
{
    // Each of the first three quests lacks one text at the front of a step's dialog: the first
    // phrase, the question, or the first answer. Text further on, such as "later" or answer "b",
    // does not make up for it.
    load("<phrase_empty enabled_sub_quests=\"s\"><sub_quests>"
         "<s><dialog><phrase text=\"\"/><phrase text=\"later\"/></dialog></s></sub_quests></phrase_empty>\n"
         "<question_empty><sub_quests><s><dialog><question><answer text=\"a\"/></question></dialog></s>"
         "</sub_quests></question_empty>\n"
         "<answer_empty><sub_quests><s><dialog><question text=\"q\"><answer/><answer text=\"b\"/></question>"
         "</dialog></s></sub_quests></answer_empty>\n"
         "<z_spoken><sub_quests><s1><dialog/></s1><s2><dialog><question text=\"q\"/></dialog></s2>"
         "<s3><dialog><phrase text=\"hi\"/><phrase/></dialog></s3></sub_quests></z_spoken>\n");
    for (const char* name : {"phrase_empty", "question_empty", "answer_empty"})
        EXPECT_TRUE(quests.find(name)->find_sub_quest("s")->lacks_text()) << name;
    // No quest here has conditions, so the missing text is the one thing that keeps the three from
    // being enabled.
    quests.update(events);
    // Without text nothing is asked or enabled; an empty dialog, a question without answers and a later empty
    // phrase do not count.
    EXPECT_EQ(events.take(), (Calls{"quest z_spoken"}));
    for (const char* name : {"phrase_empty", "question_empty", "answer_empty"})
        EXPECT_FALSE(quests.find(name)->enabled()) << name;
}

TEST_F(QuestLogicTest, ConditionsStopAtTheFirstFalseOne)
{
    load("<q1><enable_condition><c1/><c2/></enable_condition><enable_condition><c3/></enable_condition></q1>\n");
    // c2 is left out on purpose. The first update asks c1, gets false from c2 and does not reach
    // c3, although c3 would hold and sits in a second block.
    events.holding = {"c1", "c3"};
    quests.update(events);
    EXPECT_EQ(events.take(), (Calls{"condition c1", "condition c2"}));
    EXPECT_FALSE(quests.find("q1")->enabled());
    events.holding.insert("c2");
    // Nothing is remembered from the failed attempt: c1 is asked again, so conditions must
    // tolerate being asked on many updates. Once the quest is enabled they are not asked any more.
    quests.update(events);
    EXPECT_EQ(events.take(), (Calls{"condition c1", "condition c2", "condition c3", "quest q1"}));
    quests.update(events);
    EXPECT_EQ(events.take(), Calls());
}

TEST_F(QuestLogicTest, QuestStatusAsksOnlyTheSameSet)
{
    load("<done_one/><open_one/>\n");
    quests.find("done_one")->set_status(QuestStatus::done);
    // A second set with a done quest of its own. The condition naming "elsewhere" must come out
    // false, because the lookup goes through the asking quest's owner.
    Quests other_town;
    other_town.load(dir.write("other.xml", quest_document("<elsewhere/>\n")));
    other_town.find("elsewhere")->set_status(QuestStatus::done);

    // builtin is the expected return value, meaning that the quest code knows this condition by
    // name. result is the answer written to the out parameter, which matters only when builtin is
    // true. A missing name, a missing status or an unknown status such as "finished" is still
    // handled here and gives false.
    struct Case {
        QuestElement condition;
        bool builtin;
        bool result;
    } cases[] = {
        {{"quest_status", {{"name", "done_one"}, {"status", "done"}}}, true, true},
        {{"quest_status", {{"name", "done_one"}, {"status", "none"}}}, true, false},
        {{"quest_status", {{"name", "open_one"}, {"status", "none"}}}, true, true},
        {{"quest_status", {{"name", "open_one"}, {"status", "finished"}}}, true, false},
        {{"quest_status", {{"name", "elsewhere"}, {"status", "done"}}}, true, false},
        {{"quest_status", {{"status", "done"}}}, true, false},
        {{"quest_status", {{"name", "done_one"}}}, true, false},
        {{"have_mark", {{"name", "done_one"}}}, false, false},
    };
    const Quest& asking = *quests.find("open_one");
    for (const Case& c : cases) {
        // The opposite start value proves that a handled condition writes its answer even when
        // that answer is false.
        bool result = !c.result;
        EXPECT_EQ(asking.check_builtin_condition(c.condition, result), c.builtin);
        // For have_mark the return value is false, which leaves the question to the game, so no
        // answer is compared.
        if (c.builtin) {
            EXPECT_EQ(result, c.result) << c.condition.attributes.begin()->second;
        }
    }
}

TEST_F(QuestLogicTest, BuiltInActionsWithTheCurrentStep)
{
    // Every row runs on the step "cur" of a quest whose status is done and whose detail is "old
    // note". calls lists the expected events in order; check, where given, looks at the quest
    // afterwards. An action without its attribute does nothing, whereas an empty name in
    // disable_sub_quest means the current step.
    struct Case {
        QuestElement action;
        Calls calls;
        std::function<void(Quest&)> check;
    } cases[] = {
        {{"enable_sub_quest", {{"name", "next"}}}, {"enable next"}, nullptr},
        {{"enable_sub_quest", {{"name", "nope"}}}, {}, nullptr},
        {{"enable_sub_quest", {}}, {}, nullptr},
        {{"disable_sub_quest", {{"name", ""}}}, {"disable cur"}, nullptr},
        {{"disable_sub_quest", {{"name", "next"}}}, {"disable next"}, nullptr},
        {{"disable_sub_quest", {}}, {}, nullptr},
        {{"next_sub_quest", {{"name", "next"}}},
         {"enable next", "disable cur"},
         [](Quest& q) { EXPECT_FALSE(q.find_sub_quest("next")->opened()); }},
        {{"next_sub_quest", {{"name", "nope"}}}, {"disable cur"}, nullptr},
        {{"next_sub_quest", {}}, {}, nullptr},
        {{"open_next_sub_quest", {{"name", "next"}}},
         {"enable next", "disable cur"},
         [](Quest& q) {
             // The opening variant differs from next_sub_quest in the opened flag of the new step;
             // the events are the same. In both, the new step is enabled before the current one is
             // disabled, and an unknown name still disables the current one.
             EXPECT_TRUE(q.find_sub_quest("next")->opened());
             EXPECT_FALSE(q.find_sub_quest("cur")->opened());
         }},
        {{"open_next_sub_quest", {{"name", "nope"}}}, {"disable cur"}, nullptr},
        {{"set_detail", {{"text", "\xD0\xB6 note"}}}, {}, [](Quest& q) { EXPECT_EQ(q.detail(), L"\x0436 note"); }},
        {{"set_detail", {}}, {}, [](Quest& q) { EXPECT_EQ(q.detail(), L"old note"); }},
        {{"set_quest_status", {{"status", "done"}}},
         {"disable cur"},
         [](Quest& q) { EXPECT_EQ(q.status(), QuestStatus::done); }},
        {{"set_quest_status", {{"status", "finished"}}},
         {},
         [](Quest& q) { EXPECT_EQ(q.status(), QuestStatus::done); }},
        {{"set_quest_status", {}}, {}, [](Quest& q) { EXPECT_EQ(q.status(), QuestStatus::done); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.name + " " + (c.action.attributes.empty() ? "-" : c.action.attributes.begin()->second));
        Quests set;
        set.load(dir.write("a.xml", quest_document("<q><sub_quests><cur/><next/></sub_quests></q>\n")));
        Quest& quest = *set.find("q");
        quest.set_detail(L"old note");
        // Starting as done separates "ignored" from "reset": the unknown status "finished" must
        // leave done in place. It also shows that setting done again still disables the current
        // step.
        quest.set_status(QuestStatus::done);
        // True means that the name is a built-in one, even where the action found nothing to do,
        // as with an unknown step.
        EXPECT_TRUE(quest.find_sub_quest("cur")->apply_builtin_action(events, c.action));
        EXPECT_EQ(events.take(), c.calls);
        if (c.check)
            c.check(quest);
    }
    // "none" puts a done quest back without any event; other names are the game's.
    Quests set;
    set.load(dir.write("a.xml", quest_document("<q><sub_quests><cur/></sub_quests></q>\n")));
    set.find("q")->set_status(QuestStatus::done);
    SubQuest& cur = *set.find("q")->find_sub_quest("cur");
    EXPECT_TRUE(cur.apply_builtin_action(events, {"set_quest_status", {{"status", "none"}}}));
    EXPECT_EQ(set.find("q")->status(), QuestStatus::none);
    // A name outside the built-in set returns false and causes no event here; passing it on to the
    // game is the work of run_actions().
    EXPECT_FALSE(cur.apply_builtin_action(events, {"give_money", {{"name", ""}}}));
    EXPECT_EQ(events.take(), Calls());
}

TEST_F(QuestLogicTest, ActionListsRunOnAfterADisablingOneAndAnswersActForTheirStep)
{
    // The same empty-named disable stands in two places: in the step's own actions and under an
    // answer two questions deep.
    load("<q><sub_quests><cur><dialog><question text=\"?\"><answer text=\"a\"><dialog><question text=\"??\">"
         "<answer text=\"deep\"><actions><disable_sub_quest name=\"\"/><set_mark name=\"m\"/></actions></answer>"
         "</question></dialog></answer></question></dialog>"
         "<actions><disable_sub_quest name=\"\"/><give_money/><enable_sub_quest name=\"other\"/></actions></cur>"
         "<other/></sub_quests></q>\n");
    SubQuest& cur = *quests.find("q")->find_sub_quest("cur");
    // The list is not cut short when the step disables itself. give_money, which is not built in,
    // goes out as a game action, and the next built-in action still runs.
    cur.run_actions(events);
    EXPECT_EQ(events.take(), (Calls{"disable cur", "action give_money", "enable other"}));
    // The answer is reached through a follow-up, yet the empty name must still resolve to "cur",
    // the step that owns the nested question.
    const QuestDialogAnswer& deep = *cur.dialog()->question(0)->answer(0)->dialog()->question(0)->answer(0);
    deep.run_actions(events);
    EXPECT_EQ(events.take(), (Calls{"disable cur", "action set_mark"}));
}

// Notes what play() shows. The "? " prefix tells a question from a phrase with the same text, so
// one list can check both kind and order.
class PlayRecorder : public QuestDialogEvents {
public:
    void on_phrase(const QuestDialogPhrase* phrase) override { calls.push_back(phrase->text); }
    void on_question(const QuestDialogQuestion* question) override { calls.push_back(L"? " + question->text()); }
    std::vector<std::wstring> calls;
};

TEST_F(QuestLogicTest, PlayShowsOneEntryAndNothingPastTheEnd)
{
    QuestDialog dialog;
    // An entry holds a phrase pointer first and a question pointer second; normally one of them is
    // null.
    QuestDialog::Entry phrase{boost::make_shared<QuestDialogPhrase>(QuestDialogPhrase{"t", L"one"}), nullptr};
    QuestDialog::Entry question{nullptr, boost::make_shared<QuestDialogQuestion>()};
    question.question->set_text(L"two");
    // With both pointers set, the phrase is shown and the question is not. The question object is
    // shared with the entry above.
    QuestDialog::Entry both{boost::make_shared<QuestDialogPhrase>(QuestDialogPhrase{"", L"both"}), question.question};
    dialog.entries() = {phrase, question, QuestDialog::Entry{}, both};
    PlayRecorder recorder;
    // Four entries with a limit of size() + 1 give the indices 0 to 5, so 4 and 5 lie past the
    // end. They must show nothing, as must the empty entry at index 2.
    for (unsigned i = 0; i <= dialog.size() + 1; ++i)
        dialog.play(recorder, i);
    EXPECT_EQ(recorder.calls, (std::vector<std::wstring>{L"one", L"? two", L"both"}));
}

TEST_F(QuestLogicTest, AnswersAreActiveWhenEveryConditionHoldsInOrder)
{
    load("<q><sub_quests><s><dialog><question text=\"?\">"
         "<answer text=\"mixed\"><active_if><quest_status name=\"q\" status=\"none\"/><have_mark/><have_item/>"
         "<never_asked/></active_if></answer>"
         "<answer text=\"builtin first\"><active_if><quest_status name=\"q\" status=\"done\"/><have_mark/>"
         "</active_if></answer>"
         "<answer text=\"free\"/>"
         "</question></dialog></s></sub_quests></q>\n");
    const QuestDialogQuestion& question = *quests.find("q")->find_sub_quest("s")->dialog()->question(0);
    // For the first answer the built-in quest_status holds and leaves no call. have_mark then
    // holds, have_item does not, and never_asked is not reached.
    events.holding = {"have_mark"};
    EXPECT_FALSE(question.answer(0)->is_active(events));
    EXPECT_EQ(events.take(), (Calls{"condition have_mark", "condition have_item"}));
    // The built-in condition comes first and is false, so the game is not asked about have_mark
    // even though it would hold.
    EXPECT_FALSE(question.answer(1)->is_active(events));
    EXPECT_EQ(events.take(), Calls());
    EXPECT_TRUE(question.answer(2)->is_active(events));
    events.holding.insert("have_item");
    events.holding.insert("never_asked");
    EXPECT_TRUE(question.answer(0)->is_active(events));
    // Three calls for four conditions, as the built-in one is not sent to the events. The count
    // also covers the answer without conditions, which is active without asking anything.
    EXPECT_EQ(events.take().size(), 3u);
}

TEST_F(QuestLogicTest, AllFinished)
{
    // An empty set counts as finished, and so does a quest with neither steps nor starting names.
    // A quest named open_all_locations is left out of the reckoning: its body matches the
    // unfinished row apart from the name, yet the result is true.
    struct Case {
        const char* body;
        bool done_first;
        bool finished;
    } cases[] = {
        {"", false, true},
        {"<open_all_locations enabled_sub_quests=\"s\"><sub_quests><s/></sub_quests></open_all_locations>\n", false,
         true},
        {"<q/>\n", false, true},
        {"<q enabled_sub_quests=\"s\"><sub_quests><s/></sub_quests></q>\n", false, false},
        {"<q enabled_sub_quests=\"s\"><sub_quests><s/></sub_quests></q>\n", true, true},
    };
    for (const Case& c : cases) {
        Quests set;
        set.load(dir.write("f.xml", quest_document(c.body)));
        // Taking the first quest needs a set that is not empty; the single row with done_first has
        // one quest in its body.
        if (c.done_first)
            set.quests().begin()->second->set_status(QuestStatus::done);
        EXPECT_EQ(set.all_finished(), c.finished) << c.body;
    }
}

TEST_F(QuestLogicTest, TextsComeFromTheLanguageDocument)
{
    load("<q1 header=\"file header\"><sub_quests>"
         "<s1 header=\"file step\"><dialog>"
         "<phrase text=\"file p1\"/>"
         "<question text=\"file q\"><answer text=\"file a1\"><dialog><phrase/><question><answer/></question>"
         "</dialog></answer><answer text=\"file a2\"/></question>"
         "<phrase text=\"file p3\"/>"
         "</dialog></s1>"
         "<s2 header=\"file s2\"><dialog><phrase text=\"kept\"/></dialog></s2>"
         "</sub_quests></q1>\n<q2 header=\"q2 kept\"/>\n");
    // A phrase key carries the entry's position in the dialog, counted from 1 and including the
    // question. phrase_3 is thus entry 2, and phrase_2 falls on the question's place and is
    // ignored without a report. The question key has no number, answers are numbered from 1, and a
    // follow-up's keys sit directly under the answer with no dialog element between.
    const std::string texts = dir.write(
        "texts.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><quests><location_1><quests>"
                     "<q1 header=\"Q1\"><sub_quests><s1 header=\"S1\"><dialog>"
                     "<phrase_1 text=\"P1\"/><phrase_2 text=\"not a phrase\"/><phrase_3 text=\"P3\"/>"
                     "<question text=\"Q\"><answer_1 text=\"A1\"><phrase_1 text=\"F1\"/><question text=\"FQ\">"
                     "<answer_1 text=\"FA1\"/></question></answer_1><answer_2 text=\"A2\"/></question>"
                     "</dialog></s1><s2/></sub_quests></q1>"
                     "</quests></location_1></quests></root>\n");
    // The prefix is the path to the element that contains "quests", so one language document can
    // hold several locations.
    EXPECT_EQ(quests.apply_texts(texts, "root/quests/location_1"), std::vector<std::string>());

    const Quest& q1 = *quests.find("q1");
    EXPECT_EQ(q1.header(), L"Q1");
    const SubQuest& s1 = *q1.find_sub_quest("s1");
    EXPECT_EQ(s1.header(), L"S1");
    const QuestDialog& dialog = *s1.dialog();
    EXPECT_EQ(dialog.phrase(0)->text, L"P1");
    EXPECT_EQ(dialog.phrase(2)->text, L"P3");
    const QuestDialogQuestion& question = *dialog.question(1);
    EXPECT_EQ(question.text(), L"Q");
    EXPECT_EQ(question.answer(0)->text(), L"A1");
    EXPECT_EQ(question.answer(1)->text(), L"A2");
    // The follow-up had no texts in the quest file, so what is found here can come only from the
    // language document.
    const QuestDialog& follow_up = *question.answer(0)->dialog();
    EXPECT_EQ(follow_up.phrase(0)->text, L"F1");
    EXPECT_EQ(follow_up.question(1)->text(), L"FQ");
    EXPECT_EQ(follow_up.question(1)->answer(0)->text(), L"FA1");
    // Absent keys keep the file's texts.
    EXPECT_EQ(q1.find_sub_quest("s2")->header(), L"file s2");
    EXPECT_EQ(q1.find_sub_quest("s2")->dialog()->phrase(0)->text, L"kept");
    EXPECT_EQ(quests.find("q2")->header(), L"q2 kept");

    // Without a prefix the keys start at "quests/".
    const std::string bare = dir.write("bare.xml", "<quests><q2 header=\"bare\"/></quests>\n");
    // Texts can be applied more than once; a later document replaces the keys it has.
    quests.apply_texts(bare, "");
    EXPECT_EQ(quests.find("q2")->header(), L"bare");

    // A broken document gives no texts at all, and says so.
    const std::string broken = dir.write("broken.xml", "<quests>\n<q2 header=\"half\"/>\n<q1 header=\"x\">\n");
    EXPECT_EQ(quests.apply_texts(broken, ""),
              (std::vector<std::string>{broken +
                                        ":3: XML syntax error: Element 'q1' Is Not Closed; no quest texts are taken"}));
    EXPECT_EQ(quests.find("q2")->header(), L"bare");
}

} // namespace
