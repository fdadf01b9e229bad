/*
 * Checks how quest XML becomes a Quests set and what load() reports about the parts it does not
 * take. The tests write small documents into a temporary directory, load them, and compare both
 * the returned lines and the resulting quests, steps, dialogs and answers. One test walks through
 * a full document; a table then feeds broken or odd ones to a set that already holds a done quest,
 * so damage to earlier content would show. The last two tests cover missing files and a file found
 * through a published pak. Nothing here calls update(), so quests stay as loading left them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "oxlin_kite/quests/quests.h"
#include "tests/oxlin_kite/quests/quest_test_support.h"

namespace {

using namespace quests_test;
using Names = std::vector<std::string>;

class QuestFileTest : public ::testing::Test {
protected:
    // Wraps the body with quest_document() and loads it into the shared set, returning the report
    // lines. Loads add to the same Quests object, so a second call in one test merges into what
    // the first one left.
    std::vector<std::string> load(const std::string& body, const std::string& name = "q.xml")
    {
        return quests.load(dir.write(name, quest_document(body)));
    }
    // Names a file in the temporary directory without creating it, which is how the missing-file
    // test gets a path that does not exist.
    std::string path(const std::string& name = "q.xml") const { return (dir.path() / name).string(); }

    ox_test::TempDir dir;
    Quests quests;
};

TEST_F(QuestFileTest, GrammarBuildsQuestsStepsConditionsAndDialogs)
{
    // The expected report list is empty although have_mark contains child elements: children of a
    // condition are passed over silently, unlike unread elements placed directly in a quest.
    const std::vector<std::string> reports =
        load("  <q1 header=\"First\" enabled_sub_quests=\"a; b ;a\">\n"
             "    <enable_condition>\n"
             "      <have_mark zeta=\"z\" name=\"m1\" alpha=\"\xD0\xB6\"><ignored><deeper/></ignored></have_mark>\n"
             "    </enable_condition>\n"
             "    <enable_condition><quest_status name=\"q2\" status=\"done\"/></enable_condition>\n"
             "    <sub_quests>\n"
             "      <a holder=\"granny\" header=\"Step A\">\n"
             "        <dialog>\n"
             "          <phrase talker=\"granny\" text=\"Hello\"/>\n"
             "          <question talker=\"granny\" text=\"Help?\">\n"
             "            <answer text=\"Yes\">\n"
             "              <active_if><have_money value=\"10\"/><have_mark name=\"x\"/></active_if>\n"
             "              <actions><set_mark name=\"helped\"/></actions>\n"
             "              <dialog><phrase text=\"Sure\"/><question><answer text=\"Now\"/></question></dialog>\n"
             "            </answer>\n"
             "            <answer/>\n"
             "          </question>\n"
             "        </dialog>\n"
             "        <actions><next_sub_quest name=\"b\"/><give_money value=\"5\"/></actions>\n"
             "      </a>\n"
             "      <b/>\n"
             "    </sub_quests>\n"
             "  </q1>\n"
             "  <q2/>\n");
    EXPECT_EQ(reports, std::vector<std::string>());
    ASSERT_EQ(quests.quests().size(), 2u);
    Quest* q1 = quests.find("q1");
    ASSERT_TRUE(q1);
    EXPECT_EQ(q1->owner(), &quests);
    EXPECT_EQ(q1->header(), L"First");
    // The list "a; b ;a" loses its blanks, and a repeated name keeps its last position: a, b, a
    // becomes b, a.
    EXPECT_EQ(q1->initial_sub_quests(), (Names{"b", "a"}));
    EXPECT_EQ(q1->pending_sub_quests(), (Names{"b", "a"}));
    EXPECT_EQ(q1->status(), QuestStatus::none);
    // Loading does not enable a quest, not even one whose conditions might hold; enabling is left
    // to update().
    EXPECT_FALSE(q1->enabled());
    EXPECT_TRUE(q1->detail().empty());

    // Two separate enable_condition blocks end up in one list, in document order.
    ASSERT_EQ(q1->enable_conditions().size(), 2u);
    const QuestElement& mark = q1->enable_conditions()[0];
    EXPECT_EQ(mark.name, "have_mark");
    // Copied into a vector so that the comparison also fixes the iteration order: the file gives
    // zeta, name, alpha, and the attributes come back sorted by key. The written record depends on
    // a stable order like this.
    std::vector<std::pair<std::string, std::string>> attributes(mark.attributes.begin(), mark.attributes.end());
    EXPECT_EQ(attributes,
              (std::vector<std::pair<std::string, std::string>>{{"alpha", "\xD0\xB6"}, {"name", "m1"}, {"zeta", "z"}}));
    EXPECT_EQ(q1->enable_conditions()[1].name, "quest_status");

    SubQuest* a = q1->find_sub_quest("a");
    SubQuest* b = q1->find_sub_quest("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->owner(), q1);
    EXPECT_EQ(a->holder(), "granny");
    EXPECT_EQ(a->header(), L"Step A");
    EXPECT_TRUE(b->holder().empty());
    EXPECT_TRUE(b->header().empty());
    EXPECT_FALSE(b->dialog());
    ASSERT_EQ(a->actions().size(), 2u);
    EXPECT_EQ(a->actions()[0].name, "next_sub_quest");
    EXPECT_EQ(a->actions()[1].name, "give_money");

    ASSERT_TRUE(a->dialog());
    const QuestDialog& dialog = *a->dialog();
    // Phrases and questions share one index. Entry 0 is the phrase and entry 1 the question, and
    // asking for the wrong kind at an index gives null.
    ASSERT_EQ(dialog.size(), 2u);
    ASSERT_TRUE(dialog.phrase(0));
    EXPECT_FALSE(dialog.question(0));
    EXPECT_EQ(dialog.phrase(0)->talker, "granny");
    EXPECT_EQ(dialog.phrase(0)->text, L"Hello");
    ASSERT_TRUE(dialog.question(1));
    EXPECT_FALSE(dialog.phrase(1));
    const QuestDialogQuestion& question = *dialog.question(1);
    // A question points back to its step, and an answer to its question, so code holding an answer
    // can reach the step its actions apply to.
    EXPECT_EQ(question.owner(), a);
    EXPECT_EQ(question.talker(), "granny");
    // The bare answer element still counts as an answer; it has an empty text and no follow-up.
    ASSERT_EQ(question.answer_count(), 2u);
    const QuestDialogAnswer& yes = *question.answer(0);
    EXPECT_EQ(yes.owner(), &question);
    EXPECT_EQ(yes.text(), L"Yes");
    ASSERT_EQ(yes.active_if().size(), 2u);
    EXPECT_EQ(yes.active_if()[1].name, "have_mark");
    ASSERT_EQ(yes.actions().size(), 1u);
    EXPECT_EQ(yes.actions()[0].name, "set_mark");
    ASSERT_TRUE(yes.dialog());
    ASSERT_EQ(yes.dialog()->size(), 2u);
    // A follow-up phrase without a talker stays empty; it does not inherit "granny" from the
    // question above it.
    EXPECT_TRUE(yes.dialog()->phrase(0)->talker.empty());
    // A nested question is owned by the step itself, not by the answer it hangs under, so step()
    // gives the same result at every depth checked here.
    EXPECT_EQ(yes.dialog()->question(1)->owner(), a);
    EXPECT_EQ(yes.dialog()->question(1)->answer(0)->step(), a);
    EXPECT_TRUE(question.answer(1)->text().empty());
    EXPECT_FALSE(question.answer(1)->dialog());

    Quest* q2 = quests.find("q2");
    ASSERT_TRUE(q2);
    EXPECT_TRUE(q2->initial_sub_quests().empty());
    EXPECT_TRUE(q2->sub_quests().empty());
}

// Builds the nested fixture: a step whose dialog holds follow-ups `levels` deep, one element per line.
std::string nested_dialogs(int levels)
{
    std::string body = "<q1>\n<sub_quests>\n<s>\n<dialog>\n";
    for (int i = 0; i < levels; ++i)
        body += "<question text=\"q\">\n<answer text=\"a\">\n<dialog>\n";
    body += "<phrase text=\"end\"/>\n";
    for (int i = 0; i < levels; ++i)
        body += "</dialog>\n</answer>\n</question>\n";
    return body + "</dialog>\n</s>\n</sub_quests>\n</q1>\n";
}

// The depth of the deepest follow-up reached through first answers.
int follow_up_depth(const QuestDialog* dialog)
{
    // The step's own dialog is depth 0, so the result counts follow-ups alone.
    int depth = 0;
    // The size is tested before entry 0 is looked at. The walk ends at the closing phrase, where
    // question(0) is null, or at an answer whose follow-up was left out.
    while (dialog && dialog->size() > 0 && dialog->question(0) && dialog->question(0)->answer(0)->dialog()) {
        dialog = dialog->question(0)->answer(0)->dialog().get();
        ++depth;
    }
    return depth;
}

TEST_F(QuestFileTest, ReportsTheirLinesAndLeaveTheSetAsTheGrammarSays)
{
    // Lines count from the declaration (1) and "<quests>" (2), so the first body line is 3.
    struct Case {
        const char* what;
        // A whole document rather than a body, because some cases need a missing end tag or a
        // wrong top element, which the wrapper would not allow.
        std::string document;
        std::vector<std::string> reports; // after "<path>:"
        std::function<void(Quests&)> check;
    } cases[] = {
        {"an unclosed tag merges nothing",
         "<?xml version=\"1.0\"?>\n<quests>\n  <q1 enabled_sub_quests=\"s\">\n    <sub_quests><s/></sub_quests>\n",
         {"3: XML syntax error: Element 'q1' Is Not Closed; nothing is loaded"},
         [](Quests& q) {
             EXPECT_FALSE(q.find("q1"));
             ASSERT_TRUE(q.find("kept"));
             EXPECT_EQ(q.find("kept")->status(), QuestStatus::done);
         }},
        {"a mismatched end tag merges nothing",
         quest_document("<q1>\n<sub_quests>\n</q1>\n"),
         {"5: XML syntax error: End 'q1' Doesn't Match Start 'sub_quests'; nothing is loaded"},
         [](Quests& q) { EXPECT_EQ(q.quests().size(), 1u); }},
        {"no top element",
         "<?xml version=\"1.0\"?>\n\n<quest>\n  <q1/>\n</quest>\n",
         {"3: no top element \"quests\""},
         [](Quests& q) { EXPECT_EQ(q.quests().size(), 1u); }},
        {"enable_conditions is not read",
         quest_document("<q1>\n  <enable_conditions><day_delay days=\"3\"/></enable_conditions>\n</q1>\n"),
         {"4: element \"enable_conditions\" in \"q1\" is not read"},
         [](Quests& q) { EXPECT_TRUE(q.find("q1")->enable_conditions().empty()); }},
        {"a misspelt attribute",
         quest_document("<q1 header=\"h\"\n    enabled_sub_quest=\"s\">\n</q1>\n"),
         {"3: attribute \"enabled_sub_quest\" of \"q1\" is not read"},
         [](Quests& q) {
             EXPECT_TRUE(q.find("q1")->initial_sub_quests().empty());
             EXPECT_EQ(q.find("q1")->header(), L"h");
         }},
        {"a second dialog",
         quest_document("<q1><sub_quests><s>\n<dialog><phrase text=\"one\"/></dialog>\n"
                        "<dialog><phrase text=\"two\"/></dialog>\n</s></sub_quests></q1>\n"),
         {"5: second \"dialog\" in \"s\"; the later one is used"},
         [](Quests& q) { EXPECT_EQ(q.find("q1")->find_sub_quest("s")->dialog()->phrase(0)->text, L"two"); }},
        {"a step named twice",
         quest_document("<q1><sub_quests>\n<s holder=\"first\"/>\n<s holder=\"second\"/>\n</sub_quests></q1>\n"),
         {"5: step \"s\" of quest \"q1\" is given twice; the later one is used"},
         [](Quests& q) { EXPECT_EQ(q.find("q1")->find_sub_quest("s")->holder(), "second"); }},
        {"a quest named twice",
         quest_document("<q1 header=\"one\"/>\n<q1 header=\"two\"/>\n"),
         {"4: quest \"q1\" is given twice; the later one is used"},
         [](Quests& q) { EXPECT_EQ(q.find("q1")->header(), L"two"); }},
        {"a pending name without its step",
         quest_document("<q1 enabled_sub_quests=\"s; x\">\n<sub_quests><s/></sub_quests>\n</q1>\n"),
         {"3: quest \"q1\" enables step \"x\", which it does not have"},
         [](Quests& q) {
             // The unknown name is reported but stays in the list, so later code that walks the
             // pending names must cope with a name that has no step.
             EXPECT_EQ(q.find("q1")->pending_sub_quests(), (Names{"s", "x"}));
         }},
        {"a holder breaking the rule",
         quest_document("<q1><sub_quests>\n<bad holder=\"../x\"/>\n<good holder=\"granny\"/>\n</sub_quests></q1>\n"),
         {"4: holder \"../x\" of step \"bad\" is not a plain name; the step is left out"},
         [](Quests& q) {
             // A bad holder costs just that step; its neighbour is loaded as usual. A bad talker,
             // in the next case, is milder: the entry stays and keeps its place in the dialog, so
             // later indices do not shift.
             EXPECT_FALSE(q.find("q1")->find_sub_quest("bad"));
             EXPECT_TRUE(q.find("q1")->find_sub_quest("good"));
         }},
        {"a talker breaking the rule",
         quest_document("<q1><sub_quests><s><dialog>\n<phrase talker=\"granny\" text=\"one\"/>\n"
                        "<phrase talker=\"a/b\" text=\"two\"/>\n</dialog></s></sub_quests></q1>\n"),
         {"5: talker \"a/b\" is not a plain name; the entry keeps an empty talker"},
         [](Quests& q) {
             const QuestDialog& dialog = *q.find("q1")->find_sub_quest("s")->dialog();
             ASSERT_EQ(dialog.size(), 2u);
             EXPECT_TRUE(dialog.phrase(1)->talker.empty());
             EXPECT_EQ(dialog.phrase(1)->text, L"two");
         }},
        {"a quest name breaking the rule",
         quest_document("<q.1/>\n<q2/>\n"),
         {"3: quest name \"q.1\" is not a plain name; the quest is left out"},
         [](Quests& q) {
             // "q.1" is a valid XML element name, so the parser accepts it; it is the plain-name
             // rule that turns it away.
             EXPECT_FALSE(q.find("q.1"));
             EXPECT_TRUE(q.find("q2"));
         }},
        {"follow-ups 16 deep are kept",
         quest_document(nested_dialogs(16)),
         {},
         [](Quests& q) { EXPECT_EQ(follow_up_depth(q.find("q1")->find_sub_quest("s")->dialog().get()), 16); }},
        {"follow-ups 17 deep lose the deepest",
         quest_document(nested_dialogs(17)),
         {"57: follow-up dialog nested deeper than 16; it is left out"},
         [](Quests& q) { EXPECT_EQ(follow_up_depth(q.find("q1")->find_sub_quest("s")->dialog().get()), 16); }},
    };
    // Each case gets a new set, so the reports and quests of one case cannot leak into the next.
    // The two file names are reused and overwritten.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quests set;
        set.load(dir.write("kept.xml", quest_document("<kept/>\n")));
        // A status other than the default lets the first case tell a kept quest from one that was
        // dropped and created again.
        set.find("kept")->set_status(QuestStatus::done);
        const std::string file = dir.write("broken.xml", c.document);
        std::vector<std::string> expected;
        // The table holds the part after the path, since the temporary directory's path is known
        // only at run time. For a fatal ASSERT inside a check, only that lambda is left; the loop
        // goes on.
        for (const std::string& line : c.reports)
            expected.push_back(file + ":" + line);
        EXPECT_EQ(set.load(file), expected);
        c.check(set);
    }
}

TEST_F(QuestFileTest, AMissingFileIsSilentAndChangesNothing)
{
    load("<q1/>\n");
    // A missing file is not an error: there is no report, and the quest loaded before stays.
    // apply_texts() treats a missing language document the same way.
    EXPECT_EQ(quests.load(path("missing.xml")), std::vector<std::string>());
    EXPECT_EQ(quests.quests().size(), 1u);
    EXPECT_EQ(quests.apply_texts(path("missing_texts.xml"), "root"), std::vector<std::string>());
}

TEST_F(QuestFileTest, ReadsTheQuestFileFromAPak)
{
    // The "data" folder is the root handed to the packing tool, so the name inside the archive
    // starts at "xml/", which is the name load() asks for below.
    dir.write("data/xml/locations/location_1_quests.xml",
              quest_document("<q1 enabled_sub_quests=\"s\"><sub_quests><s holder=\"granny\"/></sub_quests></q1>\n"));
    const std::string archive = (dir.path() / "xml.pak").string();
    // The paths are quoted because the command goes through the shell, where a blank in the
    // temporary path would split an argument.
    const std::string command = std::string("\"") + OX_MKPAK_PATH + "\" --zero-times \"" + archive + "\" \"" +
                                (dir.path() / "data").string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The loose copy is deleted before loading, which leaves the archive as the place the text can
    // come from.
    std::filesystem::remove_all(dir.path() / "data");

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(archive));
    // The pak is a local object, so the earlier interface must be put back before the test
    // returns. The restore comes ahead of the checks below because a failing ASSERT leaves the
    // function at once and would leave a dangling pointer published.
    PakInterface* previous = publish_pak_interface(&pak);
    const std::vector<std::string> reports = quests.load("xml/locations/location_1_quests.xml");
    publish_pak_interface(previous);
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(quests.find("q1"));
    EXPECT_EQ(quests.find("q1")->find_sub_quest("s")->holder(), "granny");
}

} // namespace
