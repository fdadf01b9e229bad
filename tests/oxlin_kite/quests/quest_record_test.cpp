/*
 * Checks the binary record of a quest set: its exact bytes, reading it back, older record
 * versions, and refusal of damaged input. A hand-built byte string is compared with what a loaded
 * and updated set writes, which fixes field order and widths. The refusal tests read the same
 * bytes both with stream exceptions on and with them off, since a failure has to show either way,
 * and then expect an empty set. The last test loads a quest file over a restored set, where texts
 * and steps come from the file and progress from the record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxlin/core/exception.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/quests/quests.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/oxlin_kite/quests/quest_test_support.h"

namespace {

using namespace quests_test;
using Names = std::vector<std::string>;

// Returns the bytes a set writes, and fails the test if the stream went bad. The writer applies
// neither the name rule nor the depth limit, so tests can use it to make records the reader must
// refuse.
std::string write_set(const Quests& set)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream(&buffer);
    set.write(stream);
    EXPECT_TRUE(stream.good());
    return buffer.str();
}

// Reads bytes into the set; false when the stream failed. With throwing set, a failure must throw io::Failure.
bool read_set(Quests& set, const std::string& bytes, bool throwing = false)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream(&buffer);
    if (throwing) {
        // With this mask the stream throws when it fails. Just io::Failure is caught, so any other
        // exception, for instance one from an oversized allocation, escapes and fails the test.
        stream.exceptions(oxlin::io::state_failed);
        try {
            set.read(stream);
        } catch (const oxlin::io::Failure&) {
            return false;
        }
        return true;
    }
    set.read(stream);
    return stream.good();
}

// Bytes of one condition or action: record version, name, attribute count, then key and value
// pairs. Pairs are written as given, so more than one must be passed sorted by key to match the
// writer.
std::string element(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes)
{
    std::string bytes = u32(0) + str(name) + u32(static_cast<std::uint32_t>(attributes.size()));
    for (const auto& [key, value] : attributes)
        bytes += str(key) + str(value);
    return bytes;
}

// Version 1 of a phrase holds the talker alone; version 0 had the text after it. A question starts
// with the same kind of record for its own talker.
std::string phrase_record(const std::string& talker) { return u32(1) + str(talker); }

// Two quests; the first has a step whose dialog is a phrase and a question of two answers, the first answer with
// conditions, actions and a follow-up.
const std::string golden_file =
    "<q1 header=\"H1\" enabled_sub_quests=\"s1\">\n"
    "  <enable_condition><have_mark name=\"m\"/></enable_condition>\n"
    "  <sub_quests><s1 holder=\"granny\" header=\"S1\"><dialog>\n"
    "    <phrase talker=\"granny\" text=\"p\"/>\n"
    "    <question talker=\"me\" text=\"q\">\n"
    "      <answer text=\"a1\"><active_if><c v=\"1\"/></active_if><actions><act/></actions>\n"
    "        <dialog><phrase text=\"f\"/></dialog></answer>\n"
    "      <answer text=\"a2\"/>\n"
    "    </question></dialog>\n"
    "    <actions><set_quest_status status=\"done\"/></actions>\n"
    "  </s1></sub_quests>\n"
    "</q1>\n"
    "<q2/>\n";

// After name, header and detail, a quest has its enabled byte, its status (0 for none, 1 for
// done), its conditions, the initial list, the pending list and its steps. In q1 the initial list
// holds s1 and the pending list is empty, because the quest is already enabled. An optional part,
// such as a dialog or an entry's phrase or question, is preceded by a byte saying whether it
// follows. A change in these bytes means that existing records no longer match.
const std::string golden_bytes =
    u32(0) + u32(2) +
    // q1
    u32(0) + str("q1") + wstr(L"H1") + wstr(L"note \x0436") + u8(1) + u32(0) + u32(1) +
    element("have_mark", {{"name", "m"}}) + u32(1) + str("s1") + u32(0) + u32(1) +
    // s1
    u32(0) + str("s1") + wstr(L"S1") + str("granny") + u32(1) + element("set_quest_status", {{"status", "done"}}) +
    u8(1) + u32(0) + u32(2) + u32(0) + u8(1) + phrase_record("granny") + u8(0) + u32(0) + u8(0) + u8(1) + u32(0) +
    phrase_record("me") + u32(2) +
    // first answer: follow-up, actions, conditions
    u32(1) + u8(1) + u32(0) + u32(1) + u32(0) + u8(1) + phrase_record("") + u8(0) + u32(1) + element("act", {}) +
    u32(1) + element("c", {{"v", "1"}}) +
    // second answer
    u32(1) + u8(0) + u32(0) + u32(0) +
    // q2
    u32(0) + str("q2") + wstr(L"") + wstr(L"") + u8(1) + u32(1) + u32(0) + u32(0) + u32(0) + u32(0);

class QuestRecordTest : public ::testing::Test {
protected:
    // Brings the set into the state golden_bytes describes. With have_mark holding, update()
    // enables q1 and empties its pending list; q2 has no conditions and is enabled too. Detail and
    // status are then set by hand.
    void SetUp() override
    {
        ASSERT_EQ(golden.load(dir.write("golden.xml", quest_document(golden_file))), std::vector<std::string>());
        events.holding = {"have_mark"};
        golden.update(events);
        golden.find("q1")->set_detail(L"note \x0436");
        golden.find("q2")->set_status(QuestStatus::done);
    }

    ox_test::TempDir dir;
    Quests golden;
    RecordingEvents events;
};

TEST_F(QuestRecordTest, TheRecordIsByteExactAndRoundTrips)
{
    EXPECT_EQ(write_set(golden), golden_bytes);
    Quests again;
    ASSERT_TRUE(read_set(again, golden_bytes));
    // Writing the restored set again catches a field that is read but dropped, which comparing a
    // few getters could miss.
    EXPECT_EQ(write_set(again), golden_bytes);

    const Quest& q1 = *again.find("q1");
    EXPECT_EQ(q1.owner(), &again);
    EXPECT_TRUE(q1.enabled());
    EXPECT_EQ(q1.detail(), L"note \x0436");
    EXPECT_EQ(again.find("q2")->status(), QuestStatus::done);
    const SubQuest& s1 = *q1.find_sub_quest("s1");
    // Owners are pointers and are not part of the record, so reading has to set them again at each
    // level: set, quest, step, question, answer.
    EXPECT_EQ(s1.owner(), &q1);
    EXPECT_FALSE(s1.opened());
    const QuestDialog& dialog = *s1.dialog();
    // Version 1 records carry no dialog texts: they come from the language document.
    EXPECT_TRUE(dialog.phrase(0)->text.empty());
    EXPECT_EQ(dialog.phrase(0)->talker, "granny");
    const QuestDialogQuestion& question = *dialog.question(1);
    EXPECT_EQ(question.owner(), &s1);
    EXPECT_TRUE(question.text().empty());
    ASSERT_EQ(question.answer_count(), 2u);
    EXPECT_EQ(question.answer(0)->owner(), &question);
    EXPECT_TRUE(question.answer(0)->text().empty());
    EXPECT_EQ(question.answer(0)->active_if().at(0).attributes.at("v"), "1");
    EXPECT_EQ(question.answer(0)->dialog()->size(), 1u);
    EXPECT_FALSE(question.answer(1)->dialog());
}

TEST_F(QuestRecordTest, ReadingLogsEachQuest)
{
    ox_test::DefaultLogTail tail;
    Quests again;
    ASSERT_TRUE(read_set(again, golden_bytes));
    const std::string text = tail.text();
    // q1 has status none but is enabled, and is logged as in progress.
    EXPECT_NE(text.find("q1 in progress\n"), std::string::npos) << text;
    EXPECT_NE(text.find("q2 done\n"), std::string::npos) << text;
}

TEST_F(QuestRecordTest, FollowUpsRebuildTheirOwnersAndStopAt16Levels)
{
    // A chain of follow-ups, each a question whose only answer leads on.
    const auto chain = [](int levels) {
        Quests set;
        QuestPtr quest = boost::make_shared<Quest>(&set, "q");
        SubQuestPtr step = boost::make_shared<SubQuest>(quest.get(), "s");
        quest->sub_quests()["s"] = step;
        set.insert(quest);
        QuestDialogPtr dialog = boost::make_shared<QuestDialog>();
        step->set_dialog(dialog);
        for (int i = 0; i < levels; ++i) {
            QuestDialog::Entry entry;
            entry.question = boost::make_shared<QuestDialogQuestion>(step.get());
            QuestDialogAnswerPtr answer = boost::make_shared<QuestDialogAnswer>(entry.question.get());
            entry.question->answers().push_back(answer);
            dialog->entries().push_back(entry);
            // The next pass fills the dialog just attached, and the last one stays empty.
            // chain(16) therefore has the step's dialog plus 16 follow-ups.
            answer->set_dialog(boost::make_shared<QuestDialog>());
            dialog = answer->dialog();
        }
        return write_set(set);
    };
    Quests deep;
    ASSERT_TRUE(read_set(deep, chain(16)));
    SubQuest* step = deep.find("q")->find_sub_quest("s");
    const QuestDialog* dialog = step->dialog().get();
    int levels = 0;
    // The empty last dialog ends the walk, so levels counts the follow-ups passed on the way.
    while (dialog->size() > 0) {
        const QuestDialogQuestion& question = *dialog->question(0);
        EXPECT_EQ(question.owner(), step);
        EXPECT_EQ(question.answer(0)->owner(), &question);
        dialog = question.answer(0)->dialog().get();
        ++levels;
    }
    EXPECT_EQ(levels, 16);

    // One level too many fails the whole record. The file loader is milder: it leaves out the
    // deepest follow-up and keeps the quest.
    const std::string too_deep = chain(17);
    Quests refused;
    EXPECT_FALSE(read_set(refused, too_deep, true));
    EXPECT_FALSE(read_set(refused, too_deep));
    EXPECT_TRUE(refused.quests().empty());
}

TEST_F(QuestRecordTest, VersionZeroRecordsKeepTheirTextsWhereTheDocumentHasNone)
{
    // In version 0 the phrase, the question and the answer each carry a text: "old phrase" and
    // "old question" after their talkers, "old answer" ahead of the follow-up byte.
    const std::string bytes = u32(0) + u32(1) + u32(0) + str("q") + wstr(L"") + wstr(L"") + u8(0) + u32(0) + u32(0) +
                              u32(0) + u32(0) + u32(1) + u32(0) + str("s") + wstr(L"") + str("") + u32(0) + u8(1) +
                              u32(0) + u32(2) + u32(0) + u8(1) + u32(0) + str("t1") + wstr(L"old phrase") + u8(0) +
                              u32(0) + u8(0) + u8(1) + u32(0) + u32(0) + str("t2") + wstr(L"old question") + u32(1) +
                              u32(0) + wstr(L"old answer") + u8(0) + u32(0) + u32(0);
    Quests set;
    ASSERT_TRUE(read_set(set, bytes));
    const std::string texts = dir.write("texts.xml", "<quests><q><sub_quests><s><dialog><phrase_1 text=\"new\"/>"
                                                     "</dialog></s></sub_quests></q></quests>");
    // The document has a key for the first phrase only. That text is replaced, while the question
    // and the answer keep the ones from the record.
    set.apply_texts(texts, "");
    const QuestDialog& dialog = *set.find("q")->find_sub_quest("s")->dialog();
    EXPECT_EQ(dialog.phrase(0)->text, L"new");
    EXPECT_EQ(dialog.phrase(0)->talker, "t1");
    EXPECT_EQ(dialog.question(1)->text(), L"old question");
    EXPECT_EQ(dialog.question(1)->talker(), "t2");
    EXPECT_EQ(dialog.question(1)->answer(0)->text(), L"old answer");
}

TEST_F(QuestRecordTest, EscapedCountsAreReadAndHostileOnesFailAtOnce)
{
    // A count of 0xFFFFFFFE is an escape: the real count follows as the next number. Here 1
    // condition and 2 initial names are written that way, although small counts do not need it.
    const std::string escaped = u32(0) + u32(1) + u32(0) + str("q") + wstr(L"") + wstr(L"") + u8(0) + u32(0) +
                                u32(0xFFFFFFFE) + u32(1) + element("c", {}) + u32(0xFFFFFFFE) + u32(2) + str("a") +
                                str("b") + u32(0) + u32(0);
    Quests set;
    ASSERT_TRUE(read_set(set, escaped));
    EXPECT_EQ(set.find("q")->enable_conditions().size(), 1u);
    EXPECT_EQ(set.find("q")->initial_sub_quests(), (Names{"a", "b"}));

    // The first record claims 4294967295 quests with no data behind the count; the second reaches
    // the same number of conditions through the escape. The reader has to fail on the missing
    // data, not set aside room for the claimed count.
    for (const std::string& hostile :
         {u32(0) + u32(0xFFFFFFFF), u32(0) + u32(1) + u32(0) + str("q") + wstr(L"") + wstr(L"") + u8(0) + u32(0) +
                                        u32(0xFFFFFFFE) + u32(0xFFFFFFFF)}) {
        Quests target;
        EXPECT_FALSE(read_set(target, hostile, true));
        EXPECT_FALSE(read_set(target, hostile));
        EXPECT_TRUE(target.quests().empty());
    }
}

TEST_F(QuestRecordTest, TruncationAtEveryFieldFails)
{
    // Tries each proper prefix, from no bytes up to one byte short. The full length is left out
    // because it is a valid record.
    for (std::size_t size = 0; size < golden_bytes.size(); ++size) {
        const std::string cut = golden_bytes.substr(0, size);
        Quests set;
        // A quest present before the read must be gone after the failure. Reading replaces the
        // set, unlike load(), which leaves earlier quests alone when the XML is broken.
        set.insert(boost::make_shared<Quest>(&set, "before"));
        EXPECT_FALSE(read_set(set, cut, true)) << size;
        EXPECT_FALSE(read_set(set, cut)) << size;
        EXPECT_TRUE(set.quests().empty()) << size;
    }
}

TEST_F(QuestRecordTest, NamesBreakingTheRuleFailTheRecord)
{
    // One breach for each place a plain name is stored: quest, step, holder, phrase talker and
    // question talker. The second keeps the map key "s1" and changes the step's own name, which is
    // the one that gets written.
    const std::function<void(Quests&)> breaches[] = {
        [](Quests& set) { set.insert(boost::make_shared<Quest>(&set, "../x")); },
        [](Quests& set) { set.find("q1")->sub_quests()["s1"] = boost::make_shared<SubQuest>(set.find("q1"), "a/b"); },
        [](Quests& set) { set.find("q1")->find_sub_quest("s1")->set_holder("../x"); },
        [](Quests& set) { set.find("q1")->find_sub_quest("s1")->dialog()->phrase(0)->talker = "a/b"; },
        [](Quests& set) { set.find("q1")->find_sub_quest("s1")->dialog()->question(1)->set_talker(".."); },
    };
    for (std::size_t i = 0; i < std::size(breaches); ++i) {
        Quests set;
        // Each breach starts from a fresh copy of the valid record, so a refusal can be put down
        // to that one name.
        ASSERT_TRUE(read_set(set, golden_bytes));
        breaches[i](set);
        const std::string bytes = write_set(set);
        Quests target;
        EXPECT_FALSE(read_set(target, bytes, true)) << i;
        EXPECT_FALSE(read_set(target, bytes)) << i;
        EXPECT_TRUE(target.quests().empty()) << i;
    }
}

TEST_F(QuestRecordTest, TheFileMergesIntoARestoredSet)
{
    Quests saved;
    saved.load(
        dir.write("old.xml", quest_document("<q1 enabled_sub_quests=\"a; b\"><sub_quests><a/><b/></sub_quests></q1>\n"
                                            "<q2 enabled_sub_quests=\"a\"><enable_condition><never/>"
                                            "</enable_condition><sub_quests><a/></sub_quests></q2>\n"
                                            "<q3 header=\"old q3\"><enable_condition><never/>"
                                            "</enable_condition></q3>\n")));
    // q1 has no conditions and is enabled, which empties its pending list. "never" is not among
    // the holding conditions, so q2 and q3 stay waiting.
    saved.update(events);
    saved.find("q1")->set_detail(L"journal");
    saved.find("q1")->set_status(QuestStatus::done);
    saved.find("q2")->set_detail(L"second");

    Quests restored;
    ASSERT_TRUE(read_set(restored, write_set(saved)));
    // The order matters: the record is read first and the file is loaded over it. For q1 the lists
    // "a; b" and "a;b" are equal once split, so its progress is kept; q2 goes from a to a, c.
    EXPECT_EQ(restored.load(
                  dir.write("new.xml", quest_document("<q1 header=\"new q1\" enabled_sub_quests=\"a;b\">"
                                                      "<sub_quests><a/><b/></sub_quests></q1>\n"
                                                      "<q2 enabled_sub_quests=\"a; c\"><enable_condition><never/>"
                                                      "</enable_condition><sub_quests><a/><c/></sub_quests></q2>\n"))),
              std::vector<std::string>());
    const Quest& q1 = *restored.find("q1");
    EXPECT_EQ(q1.header(), L"new q1");
    EXPECT_TRUE(q1.enabled());
    EXPECT_EQ(q1.status(), QuestStatus::done);
    EXPECT_EQ(q1.detail(), L"journal");
    EXPECT_TRUE(q1.pending_sub_quests().empty()); // the initial list is unchanged: the saved pending list stays
    const Quest& q2 = *restored.find("q2");
    // A changed list resets the pending names but neither enables the quest nor clears its detail.
    EXPECT_FALSE(q2.enabled());
    EXPECT_EQ(q2.detail(), L"second");
    EXPECT_EQ(q2.pending_sub_quests(), (Names{"a", "c"})); // changed: the file's list
    // q3 is missing from the new file and stays in the set as it was saved; loading adds and
    // updates quests but does not remove them.
    ASSERT_TRUE(restored.find("q3"));
    EXPECT_EQ(restored.find("q3")->header(), L"old q3");
    EXPECT_EQ(restored.find("q3")->owner(), &restored);
}

} // namespace
