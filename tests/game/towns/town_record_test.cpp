// The town record with its quest progress and quest manager state, and the town's panel and menu flag.
#include <string>

#include <gtest/gtest.h>

#include "game/screens/farm/item_stat_control.h"
#include "oxlin/core/exception.h"
#include "oxlin_kite/gui/controls/control.h"
#include "tests/game/towns/quest_town_support.h"

namespace {

using oxlin::brackenfold::SimpleTown;
using oxlin::brackenfold::StepSet;
using oxlin::brackenfold::Trader;
using towns_test::counted;
using towns_test::i32s;

// Writes one byte per number, for the flag fields of a record, where i32s() writes the wider ones.
// Keeping the two apart lets an expected record show its field widths.
std::string u8s(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

// Three quests that open at different times. qa waits on a delay of zero days, qb has no
// condition, and qc stays closed until the mark "later" is set. a2 has a header but no dialog, and
// a1's second answer depends on the mark "rich", so the records cover steps and answers of unlike
// shape.
const char* const progress_quests = R"(
<qa enabled_sub_quests="a1; a2"><enable_condition><day_delay delay="0" id="start"/></enable_condition><sub_quests>
  <a1 holder="anna"><dialog><question text="buy?"><answer text="yes"/>
    <answer text="more"><active_if><have_mark mark="rich"/></active_if></answer></question></dialog></a1>
  <a2 holder="anna" header="second"/></sub_quests></qa>
<qb enabled_sub_quests="b"><sub_quests><b holder="bert"><dialog><phrase/></dialog></b></sub_quests></qb>
<qc enabled_sub_quests="c"><enable_condition><have_mark mark="later"/></enable_condition>
  <sub_quests><c holder="bert"/></sub_quests></qc>)";

// Fixture whose helpers bring a town to a rich state, turn it into bytes, read bytes into a fresh
// town and list the offered steps as text. Both documents are written in SetUp(), before a test
// first asks for the town.
class TownRecords : public towns_test::QuestTown {
protected:
    void SetUp() override
    {
        QuestTown::SetUp();
        write_quests("location_1", progress_quests);
        // Only qb gets texts here, so its header and phrase after a load show that the language
        // document was read again.
        write_texts(R"(<quests><location_1><quests><qb header="Bert's"><sub_quests><b header="B">
<dialog><phrase_1 text="hello"/></dialog></b></sub_quests></qb></quests></location_1></quests>)");
    }

    // Two holders with steps, two day delays, the journal, news, seen answers, a stored snapshot and two traders.
    std::string town_in_progress()
    {
        // The order matters. The first update runs while qc is still closed, and mark_seen() comes
        // before the mark "later" is set. qc therefore arrives at the second update, after the
        // player last looked, and has_news() is true when the town is saved.
        manager().update();
        manager().check_condition(towns_test::element("day_delay", {{"delay", "4"}, {"id", "other"}}));
        manager().mark_seen();
        game().set_mark("later");
        game().next_day();
        manager().update();
        act("set_pests_key", {{"key", "beetles"}});
        act("enable_helper");
        act("store_state");
        // t0 has empty lists and t1 filled ones, so both forms pass through the record.
        town().traders()["t1"] = Trader{"Quill", {"seeds", "fruit"}, {{"fruit", "apple"}}, {{"seeds", "rose"}}};
        town().traders()["t0"] = Trader{"Fenn", {}, {}, {}};
        return bytes_of(town());
    }

    static std::string bytes_of(const SimpleTown& town)
    {
        field_test::Output out;
        town.save(out.stream);
        EXPECT_TRUE(out.stream.good());
        return out.bytes();
    }

    boost::shared_ptr<SimpleTown> loaded(const std::string& bytes)
    {
        // The town is made without a name and takes it from the record. It reads the quest and
        // text documents as they are at the time of the load, which lets a test change them after
        // saving.
        auto town = boost::make_shared<SimpleTown>(&game());
        field_test::Input in(bytes);
        // With exceptions on, a failed read stops the load at once, so a half-read town never
        // reaches the comparisons.
        in.stream.exceptions(oxlin::io::state_failed);
        town->load(in.stream);
        EXPECT_TRUE(in.stream.good());
        return town;
    }

    static std::vector<std::string> offered(SimpleTown& town)
    {
        // Gives "holder:quest/step" in the order of holders(), so one comparison covers who offers
        // what and in which order.
        std::vector<std::string> names;
        for (const auto& [holder, steps] : town.quest_manager()->holders())
            for (const auto* step : steps)
                names.push_back(holder + ":" + step->owner()->name() + "/" + step->name());
        return names;
    }
};

TEST_F(TownRecords, ANewTownWithoutQuestsSavesItsFixedRecord)
{
    SimpleTown town(&game(), "location_9");
    EXPECT_TRUE(town.quests().quests().empty());
    // The state takes 29 bytes: six numbers, the news byte and the count of seen answers. The
    // snapshot takes 54: its version, the stored byte, 16 + 4 + 12 bytes of numbers and flags, two
    // empty counts and nine flag bytes. 29 + 54 = 83. The size is asserted first, so a slip in
    // this table shows before the comparison.
    const std::string manager_record = i32s({1, 0, 0, 0, 0, 0}) + u8s({0}) + i32s({0}) + i32s({1}) + u8s({0}) +
                                       i32s({0, 0, 0, 0}) + u8s({0, 0, 0, 0}) + i32s({0, 0, 0}) + i32s({0}) +
                                       i32s({0}) + u8s({0}) + u8s({0, 0, 0, 0}) + u8s({0, 0, 0, 0});
    ASSERT_EQ(manager_record.size(), 83u);
    const std::string expected = i32s({0, 0}) + counted("location_9") + i32s({0}) + i32s({0, 0}) + manager_record;
    // Before the manager come 8 bytes, the counted name (4 + 10), 4 and 8, which make 34. 34 + 83
    // = 117.
    EXPECT_EQ(bytes_of(town), expected);
    EXPECT_EQ(expected.size(), 117u);
}

TEST_F(TownRecords, ATownInProgressComesBackByteForByte)
{
    const std::string bytes = town_in_progress();
    // Checks that the town really holds steps, news and a snapshot. Without this, two nearly empty
    // towns would compare equal and prove nothing.
    ASSERT_EQ(offered(town()), (std::vector<std::string>{"anna:qa/a1", "anna:qa/a2", "bert:qb/b", "bert:qc/c"}));
    ASSERT_TRUE(manager().has_news());
    ASSERT_TRUE(manager().snapshot().stored);

    const auto copy = loaded(bytes);
    EXPECT_EQ(copy->name(), "location_1");
    // Saving the copy again compares whatever the record holds, even values without an accessor.
    // The checks after it go through the accessors, which show that the values also reached the
    // right members.
    EXPECT_EQ(bytes_of(*copy), bytes);
    EXPECT_EQ(offered(*copy), offered(town()));
    auto& restored = *copy->quest_manager();
    EXPECT_EQ(restored.journal(), (std::vector<std::string>{"qa", "qb", "qc"}));
    EXPECT_EQ(restored.day_delays(), manager().day_delays());
    // A delay of zero days stays in the map as an entry with 0 and is not dropped.
    EXPECT_EQ(restored.day_delays().at("start"), 0);
    EXPECT_EQ(restored.seen_answers(), manager().seen_answers());
    EXPECT_EQ(restored.snapshot(), manager().snapshot());
    EXPECT_EQ(restored.snapshot().pests_key, "beetles");
    EXPECT_TRUE(restored.has_news());
    EXPECT_EQ(copy->traders(), town().traders());
    // The texts come from the language document after the manager's state: the offered step has its text.
    EXPECT_EQ(copy->quests().find("qb")->header(), L"Bert's");
    EXPECT_FALSE(copy->quests().find("qb")->find_sub_quest("b")->lacks_text());
}

TEST_F(TownRecords, LoadingMergesTheChangedQuestFileBeforeTheManagerState)
{
    // The bytes have to be taken before the file is rewritten: the saved progress is old, the
    // quest file new.
    const std::string bytes = town_in_progress();
    // The file now holds a3 in place of a2 and has lost qb.
    write_quests("location_1", R"(
<qa enabled_sub_quests="a1; a2"><sub_quests><a1 holder="anna"/><a3 holder="anna"/></sub_quests></qa>
<qc enabled_sub_quests="c"><sub_quests><c holder="bert"/><d holder="dora"/></sub_quests></qc>)");
    // a3 and dora's d are in the new file, but no enabled list names them, so they must not appear
    // among the offered steps.
    const auto copy = loaded(bytes);
    // qb lives on from the progress record alone (a file that no longer names a quest keeps it), a2 is gone.
    EXPECT_EQ(offered(*copy), (std::vector<std::string>{"anna:qa/a1", "bert:qb/b", "bert:qc/c"}));
    EXPECT_TRUE(copy->quests().find("qa")->enabled());

    // Seen answers of a step that is gone count as news.
    field_test::Output out;
    // The record is taken after mark_seen(), so it carries seen answers for steps that the next
    // town does not have.
    manager().mark_seen();
    manager().save(out.stream);
    write_quests("location_1", "<qz/>");
    SimpleTown empty(&game(), "location_1");
    field_test::Input in(out.bytes());
    // Only the manager's state is read here, without the town's progress record. Nothing can bring
    // qb back as above, and the holders end up empty.
    empty.quest_manager()->load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_TRUE(empty.quest_manager()->holders().empty());
    EXPECT_TRUE(empty.quest_manager()->active_holders().empty());
    EXPECT_TRUE(empty.quest_manager()->has_news());
}

TEST_F(TownRecords, OlderManagerRecordsAndStepsFiledUnderTheirOwnHolder)
{
    manager(); // the town with its quests
    // The record files qc's step c under "../elsewhere", while the quest file gives it to bert.
    // The load has to go by the step's own holder, both for the offered steps and for the active
    // holders.
    const std::string offered_steps =
        i32s({1}) + counted("../elsewhere") + i32s({1}) + counted("qc") + i32s({1}) + counted("c");
    // In order: a number, the active holders, the offered steps, one day delay of 3, the journal,
    // the news byte and an empty list of seen answers. Both versions below share this part.
    const std::string head = i32s({0, 1}) + counted("../elsewhere") + offered_steps + i32s({1}) + counted("start") +
                             i32s({3}) + i32s({1}) + counted("qc") + u8s({1}) + i32s({0});
    {
        // Version 0 ends after the seen answers.
        field_test::Input in(i32s({0}) + head);
        manager().load(in.stream);
        ASSERT_TRUE(in.stream.good());
        EXPECT_EQ(offered(town()), (std::vector<std::string>{"bert:qc/c"}));
        EXPECT_EQ(manager().active_holders(), (std::set<std::string>{"bert"}));
        EXPECT_EQ(manager().day_delays().at("start"), 3);
        EXPECT_EQ(manager().journal(), (std::vector<std::string>{"qc"}));
        EXPECT_TRUE(manager().has_news());
        // With no snapshot in the record, the manager's snapshot equals a default one.
        EXPECT_EQ(manager().snapshot(), oxlin::brackenfold::QuestStateSnapshot());
    }
    {
        // A version 0 snapshot has no buy-water and manual-work flags.
        const std::string snapshot = i32s({0}) + u8s({1}) + i32s({2, 3, 1, 3}) + u8s({1, 1}) + i32s({55, 2, 4}) +
                                     counted("pests") + i32s({1}) + counted("r") + u8s({1}) + u8s({1, 0, 1, 0}) +
                                     u8s({0, 1, 0, 1});
        field_test::Input in(i32s({1}) + head + snapshot);
        manager().load(in.stream);
        ASSERT_TRUE(in.stream.good());
        const auto& s = manager().snapshot();
        EXPECT_TRUE(s.stored);
        EXPECT_EQ(s.barrels, 2);
        EXPECT_EQ(s.max_boxes, 3);
        EXPECT_TRUE(s.has_well && s.buy_well_enabled);
        EXPECT_FALSE(s.buy_water_enabled || s.manual_work_enabled);
        EXPECT_EQ(s.money, 55);
        EXPECT_EQ(s.total_ridges, 4);
        EXPECT_EQ(s.pests_key, "pests");
        EXPECT_EQ(s.reserved_names, std::vector<std::string>{"r"});
        EXPECT_EQ(s.vira_enabled, (std::array<bool, 4>{true, false, true, false}));
        EXPECT_EQ(s.town_enabled, (std::array<bool, 4>{false, true, false, true}));
    }
}

TEST_F(TownRecords, UnsafeNamesAndTruncatedRecordsFail)
{
    // "xml/locations/../x_quests.xml" would be read for a town named "../x".
    write_document("x_quests.xml", "<quests><q/></quests>");
    SimpleTown bad(&game(), "../x");
    EXPECT_TRUE(bad.quests().quests().empty());

    const std::string bytes = town_in_progress();
    for (const char* name : {"../x", "a/b", ""}) {
        // Cuts off the 8 leading bytes, the 4 byte count and the 10 letters of "location_1", then
        // puts another name in their place. The rest stays valid, so the failure can only come
        // from the name.
        const std::string tampered = i32s({0, 0}) + counted(name) + bytes.substr(8 + 4 + 10);
        SimpleTown town(&game());
        field_test::Input in(tampered);
        in.stream.exceptions(oxlin::io::state_failed);
        EXPECT_THROW(town.load(in.stream), oxlin::io::Failure) << name;
        // The refused name must not stay behind in the town.
        EXPECT_TRUE(town.name().empty());
    }
    // Cuts the record at each length from 0 up to one byte short. Since each cut must throw, no
    // field at the end may be treated as optional.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SimpleTown town(&game());
        field_test::Input in(bytes.substr(0, size));
        in.stream.exceptions(oxlin::io::state_failed);
        EXPECT_THROW(town.load(in.stream), oxlin::io::Failure) << "cut at " << size;
    }
}

TEST_F(TownRecords, ATraderCollectsTheItemsItBuys)
{
    // Two clones of one item must end up under a single key, "rose", with two entries.
    for (int i = 0; i < 2; ++i)
        game().add_item(rose_.clone());
    const Trader trader{"Quill", {"vegetation", "water"}, {{"vegetation", "rose"}, {"water", "lily"}}, {}};
    Trader::Goods goods{{"old", {}}};
    trader.collect_goods(farm().inventory_manager(), goods);
    ASSERT_EQ(goods.size(), 1u) << "the map is emptied first, and a name the inventory lacks adds nothing";
    EXPECT_EQ(goods.at("rose").size(), 2u);
}

TEST_F(TownRecords, ThePanelsMenuRequestReachesTheTownAtItsUpdate)
{
    add_hud_images();
    oxlin::kite::Control root;
    town().create_stat_control(&root);
    auto* first = dynamic_cast<oxlin::brackenfold::ItemStatControl*>(town().stat_control());
    ASSERT_NE(first, nullptr);
    // The press only sets the panel's own flag. The town picks it up in update(), which is why its
    // request is still false on the next line.
    first->on_menu_pressed();
    EXPECT_FALSE(town().menu_requested());
    town().update(0.1f);
    EXPECT_TRUE(town().menu_requested());
    town().clear_menu_request();
    EXPECT_FALSE(town().menu_requested());
    // The panel's flag must be gone too, or the next update would raise the request again.
    EXPECT_FALSE(first->is_menu_requested());
    town().request_menu();
    EXPECT_TRUE(town().menu_requested());
    town().clear_menu_request();

    town().create_stat_control(&root);
    auto* second = dynamic_cast<oxlin::brackenfold::ItemStatControl*>(town().stat_control());
    ASSERT_NE(second, first);
    EXPECT_EQ(second->parent(), &root);
    // After the panel is replaced, update() has to ask the new one.
    second->on_menu_pressed();
    town().update(0.1f);
    EXPECT_TRUE(town().menu_requested());
    town().release_stat_control();
    EXPECT_EQ(town().stat_control(), nullptr);
    // Without a panel, update() must skip the question. Getting through this call is the whole
    // check.
    town().update(0.1f);
}

} // namespace
