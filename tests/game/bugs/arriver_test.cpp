/*
 * Drives a farm's bug arriver, which turns configured waves of bug groups into bugs on the field,
 * in small fixed time steps. A test describes its waves as rows, has arriver_xml turn them into a
 * layout, hands that to start and then reads the pending groups, the wave and group indices and
 * the pauses left after each step. Updating the arriver alone leaves released bugs standing on
 * their arrival points; updating the farm lets them walk as well. The tests near the end cover the
 * layout editor's hold on the arrival points and the byte layout of the saved record.
 */
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/bugs/bug_arriver.h"
#include "tests/game/items/item_bytes.h"
#include "game/vira/vira_testing.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "tests/game/bugs/bug_support.h"

namespace {

using namespace bug_test;
using oxlin::brackenfold::BugArriver;
using oxlin::math::Dimensions2;
namespace hooks = oxlin::brackenfold::testing;

// Both fields go into the XML unescaped as attribute values, so they must hold no quotes or angle
// brackets. Several bugs are separated by "; ".
struct GroupRow {
    std::string bugs;
    std::string delay;
};
struct WaveRow {
    std::string key;
    std::string delay;
    std::vector<GroupRow> groups;
};

// Pads to five digits: number("wave.", 1) gives "wave.00001". The buffer has room for seven digits
// and the terminator, and snprintf cuts anything longer.
std::string number(const char* prefix, std::size_t n)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05zu", n);
    return prefix + std::string(digits);
}

// The arriver's node of location_1 with two arrival points and the waves.
std::string arriver_xml(const std::vector<WaveRow>& waves, const std::string& count = "")
{
    // A given count replaces the real number of waves in the attribute, which lets a case state
    // "0" outright.
    std::string xml = "<locations><location_1><bug_arriver waves_count=\"" +
                      (count.empty() ? std::to_string(waves.size()) : count) +
                      "\"><arrive_positions pos_1=\"400; 300\" pos_2=\"600; 450\"/><waves>";
    for (std::size_t w = 0; w < waves.size(); ++w) {
        // Element names count from 1 while the arriver's indices count from 0, so current_wave() 0
        // is wave.00001.
        const std::string name = number("wave.", w + 1);
        xml += "<" + name + " key=\"" + waves[w].key + "\" delay=\"" + waves[w].delay + "\" groups_count=\"" +
               std::to_string(waves[w].groups.size()) + "\">";
        for (std::size_t g = 0; g < waves[w].groups.size(); ++g)
            xml += "<" + number("group.", g + 1) + " bugs=\"" + waves[w].groups[g].bugs + "\" delay=\"" +
                   waves[w].groups[g].delay + "\"/>";
        xml += "</" + name + ">";
    }
    return xml + "</waves></bug_arriver></location_1></locations>";
}

class Arrivals : public BugField {
protected:
    void SetUp() override
    {
        // The base set-up writes a plain location document to the same path, so the long day has
        // to be written after it.
        BugField::SetUp();
        // A long day: the farm's update runs the bugs and the waves throughout.
        write_document("locations/location_1.xml", "<vira time=\"10000\"/>");
    }
    // Looks the arriver up at each call, because a test that starts a second farm would be left
    // with a dangling reference to the first one's arriver.
    BugArriver& arriver() { return farm_->bug_arriver(); }
    // The waves that start over the updates, by index, once per start.
    std::vector<int> started_waves(int updates, float dt)
    {
        std::vector<int> started;
        for (int i = 0; i < updates; ++i) {
            // A start shows as the pending list going from empty to filled within one update. The
            // state before the update is needed, since a wave already under way also has pending
            // groups afterwards.
            const bool was_idle = arriver().pending().empty();
            arriver().update(dt);
            if (was_idle && !arriver().pending().empty())
                started.push_back(arriver().current_wave());
        }
        return started;
    }
    // The point is in pixels, and the zero size takes the single node there. unblock passes the
    // same size to give that node back.
    void block(const Point2<int>& p) { farm_->way_map().occupy(p, Dimensions2<int>(0, 0)); }
    void unblock(const Point2<int>& p) { farm_->way_map().release(p, Dimensions2<int>(0, 0)); }
};

// Has a pause but no bugs, so waves made of it run one after another without a bug on the field to
// hold up the next.
const GroupRow empty_group{"", "0.5"};

struct ScheduleCase {
    const char* what;
    bool configured;
    std::vector<WaveRow> waves;
    const char* count; // "" for the number of waves
    const char* pests_key;
    // Starts beyond the length of this list are cut off before the comparison, so a case gives
    // just the opening of its sequence.
    std::vector<int> first_started;
};

TEST_F(Arrivals, WhichWavesStartFollowsTheConfigurationAndThePestsKey)
{
    // With the empty key the search passes over wave 1, whose key is k, and goes back to the front
    // after the last wave: 0, 2, 0, 2. With k, wave 1 is the one match and follows itself.
    const ScheduleCase cases[] = {
        {"the default configuration: one wave of one empty group", false, {}, "", "", {0, 0, 0, 0}},
        {"no waves", true, {}, "0", "", {}},
        {"keys \"\", k, \"\" with the empty key",
         true,
         {{"", "0.5", {empty_group, empty_group}}, {"k", "0.5", {empty_group}}, {"", "0.5", {empty_group}}},
         "",
         "",
         {0, 2, 0, 2}},
        {"the same with the key k",
         true,
         {{"", "0.5", {empty_group}}, {"k", "0.5", {empty_group}}, {"", "0.5", {empty_group}}},
         "",
         "k",
         {1, 1, 1, 1}},
        {"a key no wave has", true, {{"", "0.5", {empty_group}}}, "", "zzz", {}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The farm is built on a raw pointer to the game, so it goes first. Leaving both to start
        // would replace the game while the old farm still pointed to it.
        farm_.reset();
        game_.reset();
        start(c.configured ? arriver_xml(c.waves, c.count) : "");
        arriver().set_pests_key(c.pests_key);
        // Sixty steps of 0.25 s make 15 s. The longest wave configured here takes 1.5 s, two
        // groups and its pause of 0.5 s each, so four starts fit easily.
        std::vector<int> started = started_waves(60, 0.25f);
        if (started.size() > c.first_started.size())
            started.resize(c.first_started.size());
        EXPECT_EQ(started, c.first_started);
        EXPECT_TRUE(farm_->bugs().empty());
        if (c.first_started.empty()) {
            // No waves leave the index as it was; a search that finds none marks it -1.
            EXPECT_EQ(arriver().current_wave(), c.waves.empty() ? 0 : -1);
        }
    }
}

TEST_F(Arrivals, ANewPestsKeyDropsTheRestOfTheWave)
{
    start(arriver_xml({{"", "0.5", {empty_group, empty_group}}, {"k", "0.5", {{"", "9"}}}}));
    arriver().update(0.25f);
    ASSERT_EQ(arriver().current_wave(), 0);
    ASSERT_EQ(arriver().pending().size(), 2u);
    // The first wave still has both its groups pending here, so the jump to wave 1 in the next
    // update must come from the key and not from the wave running out.
    arriver().set_pests_key("k");
    arriver().update(0.25f);
    EXPECT_EQ(arriver().current_wave(), 1) << "with the field empty, the k wave follows at once";
    ASSERT_EQ(arriver().pending().size(), 1u);
    // The 9 occurs in the k wave alone, which shows whose group is pending. It is still whole
    // because the update that starts a wave takes nothing off its groups' pauses.
    EXPECT_EQ(arriver().pending().front().delay, 9.0f);
    EXPECT_EQ(arriver().bug_kinds(), std::set<std::string>{});
}

TEST_F(Arrivals, AGroupReleasesItsBugsOnePerUpdateAtFreeArrivalPoints)
{
    start(arriver_xml({{"", "1", {{"beetle; moth; moth", "1"}}}}));
    EXPECT_EQ(arriver().bug_kinds(), (std::set<std::string>{"beetle", "moth"}));
    // A multiset keeps the two moths apart but ignores order, so the check holds whichever name is
    // released first.
    std::multiset<std::string> kinds;
    std::size_t last = 0;
    // The limit of 200 steps, 10 s in all, ends the loop even when the bugs fail to come.
    for (int i = 0; i < 200 && farm_->bugs().size() < 3; ++i) {
        farm_->update(0.05f);
        ASSERT_LE(farm_->bugs().size(), last + 1) << "one bug per update at most";
        if (farm_->bugs().size() > last) {
            const Bug& newest = *farm_->bugs().back();
            kinds.insert(newest.name());
            // The comparison is exact, so it has to be made in the very update that released the
            // bug, before it walks off.
            const Point2<float> at = newest.position();
            EXPECT_TRUE(at == Point2<float>(400, 300) || at == Point2<float>(600, 450));
            last = farm_->bugs().size();
        }
    }
    EXPECT_EQ(kinds, (std::multiset<std::string>{"beetle", "moth", "moth"}));
    // The schedule's copy lost the names, the configured group keeps them.
    EXPECT_EQ(arriver().waves()[0]->groups.front()->bugs.size(), 3u);
}

TEST_F(Arrivals, WithBothPointsTakenTheGroupWaits)
{
    start(arriver_xml({{"", "1", {{"beetle", "1"}}}}));
    block({400, 300});
    block({600, 450});
    // Three seconds are well past the group's delay of 1 s, so it is the taken points that hold
    // the beetle back.
    for (int i = 0; i < 30; ++i)
        arriver().update(0.1f);
    EXPECT_TRUE(farm_->bugs().empty());
    ASSERT_EQ(arriver().pending().size(), 1u);
    EXPECT_EQ(arriver().pending().front().bugs.size(), 1u);
    // Freeing one point leaves a single place to arrive at, which makes the position below
    // certain.
    unblock({600, 450});
    for (int i = 0; i < 50 && farm_->bugs().empty(); ++i)
        arriver().update(0.1f);
    ASSERT_EQ(farm_->bugs().size(), 1u);
    EXPECT_EQ(farm_->bugs().front()->position(), Point2<float>(600, 450));
}

TEST_F(Arrivals, TheNextWaveWaitsForAnEmptyFieldAndThenForItsPause)
{
    start(arriver_xml({{"", "1", {{"beetle", "0.5"}}}}));
    ASSERT_EQ(started_waves(1, 0.25f), std::vector<int>{0}) << "the first wave starts on the empty field";
    arriver().update(0.25f);
    ASSERT_EQ(farm_->bugs().size(), 1u);
    // Two steps of 0.25 s use up the group's pause of 0.5 s. Quarter seconds are exact in binary,
    // so a pause ends on the counted update without rounding.
    arriver().update(0.25f);
    arriver().update(0.25f);
    ASSERT_TRUE(arriver().pending().empty()) << "the group's pause is over";
    ASSERT_EQ(arriver().current_group(), 1);

    // While the bug lives, the wave's pause does not run and no wave starts, however long it stays.
    EXPECT_EQ(started_waves(40, 0.25f), std::vector<int>{});
    EXPECT_EQ(arriver().delay(), 1.0f);
    ASSERT_EQ(farm_->bugs().size(), 1u);

    // Once it is gone, the whole pause runs before the next wave.
    farm_->bugs().clear();
    // Three steps take 0.75 s off the pause of 1 s. The fourth brings it to 0 and starts the wave
    // in the same update.
    EXPECT_EQ(started_waves(3, 0.25f), std::vector<int>{});
    EXPECT_EQ(started_waves(1, 0.25f), std::vector<int>{0});
}

TEST_F(Arrivals, PausesTakeTheWeatherOfTheirMoment)
{
    start(arriver_xml({{"", "1", {{"beetle", "1"}, {"", "0.5"}}}}),
          R"(<common><whether><normal bug_arrive="2"/><sun bug_arrive="3"/></whether></common>)");
    arriver().update(0.1f);
    EXPECT_EQ(arriver().delay(), 2.0f) << "the wave's pause, with the weather at its start";
    // Weather 1 has the factor 3 here, so the group's delay of 1 becomes 3 once the beetle, its
    // last bug, is out.
    hooks::set_weather(*farm_, 1);
    arriver().update(0.1f);
    ASSERT_EQ(farm_->bugs().size(), 1u);
    EXPECT_EQ(arriver().pending().front().delay, 3.0f) << "the group's, with the weather at its last bug";
    // Another change while the group's pause runs must not alter it: twelve steps of 0.25 s are
    // exactly the 3 s already set.
    hooks::set_weather(*farm_, 2);
    for (int i = 0; i < 12; ++i)
        arriver().update(0.25f);
    ASSERT_EQ(arriver().current_group(), 1);
    // An empty group waits its own delay, without the weather.
    EXPECT_EQ(arriver().pending().front().delay, 0.5f);
    arriver().update(0.25f);
    arriver().update(0.25f);
    EXPECT_EQ(arriver().current_group(), 2);
    EXPECT_EQ(arriver().delay(), 2.0f) << "untouched by the later weather";
}

TEST_F(Arrivals, ResetCutsThePausesShort)
{
    start(arriver_xml({{"", "5", {{"beetle", "4"}, {"moth", "1"}}}}));
    arriver().update(0.1f);
    arriver().update(0.1f);
    ASSERT_EQ(farm_->bugs().size(), 1u);
    ASSERT_EQ(arriver().pending().front().delay, 4.0f);
    // Ending the day clears the field and sets both pauses to 0 but keeps the schedule, so the
    // moth's group is still to come.
    farm_->end_day();
    EXPECT_TRUE(farm_->bugs().empty());
    EXPECT_EQ(arriver().pending().front().delay, 0.0f);
    EXPECT_EQ(arriver().delay(), 0.0f);
    arriver().update(0.1f);
    EXPECT_EQ(arriver().current_group(), 1) << "the pausing group goes at the next update";
    ASSERT_EQ(arriver().pending().size(), 1u);
    // The moth is still in its group: moving on from the finished group and releasing the next bug
    // take separate updates.
    EXPECT_EQ(arriver().pending().front().bugs, std::vector<std::string>{"moth"});
}

TEST_F(Arrivals, WithTheLayoutEditorTheArrivalPointsArePickedOnTheWindow)
{
    const std::string path = "root/locations/location_1/bug_arriver/arrive_positions";
    start(arriver_xml({{"", "1", {empty_group}}}));
    EXPECT_EQ(arriver().arrive_positions(), (std::vector<Point2<int>>{{400, 300}, {600, 450}}));
    // load has to run between creating and destroying the selecters, as that is when the arriver
    // registers its points with them. start came earlier, so its own load registered none.
    oxlin::kite::create_property_value_selecters();
    arriver().load();
    auto* selecters = oxlin::kite::property_value_selecters();
    EXPECT_NE(selecters->selecter(path, "pos_1"), nullptr);
    EXPECT_NE(selecters->selecter(path, "pos_2"), nullptr);
    oxlin::kite::destroy_property_value_selecters();
    // Still two points after the second load: loading replaces the list instead of adding to it,
    // and the points outlive the selecters.
    EXPECT_EQ(arriver().arrive_positions(), (std::vector<Point2<int>>{{400, 300}, {600, 450}}));
}

using item_bytes::f32;
using item_bytes::i32;
using item_bytes::str;
using item_bytes::u32;

TEST_F(Arrivals, TheRecordInVersionTwoAndOne)
{
    start(arriver_xml({{"", "1", {{"beetle; moth", "2"}, {"", "1"}}}}));
    arriver().update(0.1f);
    // The pending groups come first, each with its names and its pause, then the wave's pause, the
    // current key, the next wave, the pests key, the group index and the wave index. The next wave
    // is stored as 1 although there is just wave 0, so the return to the front is left for later.
    const std::string v2 = u32(2) + u32(1) + u32(2) +                                  //
                           u32(0) + u32(2) + str("beetle") + str("moth") + f32(2.0f) + //
                           u32(0) + u32(0) + f32(1.0f) +                               //
                           f32(1.0f) + str("") + i32(1) + str("") + i32(0) + i32(0);
    EXPECT_EQ(bytes_of([&](oxlin::io::OStream& s) { BugArriver::save(s, arriver()); }), v2);

    // A version 1 record, with the stream's count markers: no pests key, no counters.
    arriver().set_pests_key("k");
    // The k set just before gives the later check its point: the record has no pests key, and
    // loading must put the empty one in its place.
    const std::string v1 = u32(1) + u32(1) + u32(0xFFFFFFFEu) + u32(1) +                  //
                           u32(0) + u32(0xFFFFFFFEu) + u32(1) + str("moth") + f32(0.5f) + //
                           f32(3.0f) + str("key") + i32(4);
    std::stringbuf buffer(v1);
    oxlin::io::IStream in;
    in.init(&buffer);
    BugArriver::load_state(in, arriver());
    ASSERT_TRUE(in.good());
    ASSERT_EQ(arriver().pending().size(), 1u);
    EXPECT_EQ(arriver().pending().front().bugs, std::vector<std::string>{"moth"});
    EXPECT_EQ(arriver().pending().front().delay, 0.5f);
    EXPECT_EQ(arriver().delay(), 3.0f);
    EXPECT_EQ(arriver().current_key(), "key");
    EXPECT_EQ(arriver().next_wave(), 4);
    EXPECT_EQ(arriver().pests_key(), "");
    EXPECT_EQ(arriver().current_wave(), 0);
    EXPECT_EQ(arriver().current_group(), 0);
    EXPECT_EQ(arriver().waves().size(), 1u) << "the configuration is read afresh";

    // Written again, it is a version 2 record of the same state.
    const std::string again = u32(2) + u32(1) + u32(1) + u32(0) + u32(1) + str("moth") + f32(0.5f) + f32(3.0f) +
                              str("key") + i32(4) + str("") + i32(0) + i32(0);
    // The marked counts of the version 1 record come out as plain counts, since saving writes no
    // marker.
    EXPECT_EQ(bytes_of([&](oxlin::io::OStream& s) { BugArriver::save(s, arriver()); }), again);

    // A version 2 record brings its pests key and both counters back, each to its own place.
    const std::string full =
        u32(2) + u32(1) + u32(0) + f32(0.25f) + str("key") + i32(5) + str("beetles") + i32(3) + i32(2);
    std::stringbuf full_buffer(full);
    oxlin::io::IStream full_in;
    full_in.init(&full_buffer);
    BugArriver::load_state(full_in, arriver());
    ASSERT_TRUE(full_in.good());
    EXPECT_TRUE(arriver().pending().empty());
    EXPECT_EQ(arriver().delay(), 0.25f);
    // Wave 5 and group 3 lie outside the one configured wave, and loading takes them as they
    // stand.
    EXPECT_EQ(arriver().next_wave(), 5);
    EXPECT_EQ(arriver().pests_key(), "beetles");
    // The group index is stored before the wave index. Their values differ, 3 and 2, so a swap
    // would show.
    EXPECT_EQ(arriver().current_group(), 3);
    EXPECT_EQ(arriver().current_wave(), 2);
    EXPECT_EQ(bytes_of([&](oxlin::io::OStream& s) { BugArriver::save(s, arriver()); }), full);
}

} // namespace
