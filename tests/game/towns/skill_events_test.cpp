/*
 * Turns kills and harvests into skill gains by counting them down against steps from the skills
 * document. The templates are loaded first. The first event for a kind copies its template to a
 * counter of its own, and a step that runs out adds its rewards to the pending gains, which a
 * caller then takes all at once. The tests also cover skills at their limit, the saved byte
 * layout, damaged saves and which games load the templates. Events need both a Skills and a
 * SkillEvents object, since the limits are kept in the former.
 */
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "game/session/game.h"
#include "game/towns/skill_events.h"
#include "game/towns/skill_events_testing.h"
#include "game/towns/skills.h"
#include "tests/game/towns/towns_support.h"

namespace {

using oxlin::brackenfold::SkillEvents;
using oxlin::brackenfold::Skills;
using oxlin::brackenfold::testing::count_bug_kill;
using oxlin::brackenfold::testing::count_harvest;
using towns_test::counted;
using towns_test::f32;
using towns_test::i32s;

// The document is written before a test builds its Skills or loads its events, because both read
// from it.
class SkillEventsTest : public towns_test::TownsData {
protected:
    // The amounts below follow from these steps: three kills give 0.02 + 0.01 = 0.03, the fourth
    // gives 0.1. The reward without an amount adds nothing.
    void SetUp() override
    {
        TownsData::SetUp();
        // Bugs: three kills pay two rewards (both raise the killed kind), then one kill pays once more. Products:
        // a step without "value" pays at the first gathering.
        write_skills("", R"(attack_specific="1" new_product_specific="0.05")",
                     R"(<kill_bugs_specific><step value="3"><a k="0.02"/><b k="0.01"/><c/></step>
                                           <step value="1"><a k="0.1"/></step></kill_bugs_specific>
                        <gather_product><step><a k="0.05"/></step></gather_product>)");
    }
};

TEST_F(SkillEventsTest, TheTemplateIsCopiedAtTheFirstEventAndPaysWhenItsStepRunsOut)
{
    Skills skills;
    SkillEvents events;
    events.load_events();
    ASSERT_EQ(events.counters().size(), 2u);
    // A copy and not a reference, so that the template can be compared at the end with what it was
    // before any kill.
    const SkillEvents::Steps bug_template = events.counters().at("kill_bugs_specific");
    ASSERT_EQ(bug_template.size(), 2u);
    EXPECT_EQ(bug_template[0].remaining, 3.0f);
    EXPECT_EQ(events.counters().at("gather_product").at(0).remaining, 0.0f);

    // The first kill makes the copy and is counted in it straight away, so 3 becomes 2.
    count_bug_kill(events, skills, "ant");
    ASSERT_EQ(events.counters().count("attack_specific_ant"), 1u);
    EXPECT_EQ(events.counters().at("attack_specific_ant")[0].remaining, 2.0f);
    count_bug_kill(events, skills, "ant");
    // Two of three kills are counted and nothing is paid in part.
    EXPECT_TRUE(events.gains().empty());
    count_bug_kill(events, skills, "ant");
    ASSERT_EQ(events.gains().size(), 1u);
    EXPECT_NEAR(events.gains().at("attack_specific_ant"), 0.03f, 1e-6);
    // The paid step is dropped from the list, which leaves the one-kill step in front.
    EXPECT_EQ(events.counters().at("attack_specific_ant").size(), 1u);
    // The last step used up: the entry goes, and the next kill starts a fresh copy.
    count_bug_kill(events, skills, "ant");
    EXPECT_EQ(events.counters().count("attack_specific_ant"), 0u);
    // Gains for a key add up until they are taken: 0.03 + 0.1 = 0.13.
    EXPECT_NEAR(events.gains().at("attack_specific_ant"), 0.13f, 1e-6);
    count_bug_kill(events, skills, "ant");
    EXPECT_EQ(events.counters().at("attack_specific_ant")[0].remaining, 2.0f);
    EXPECT_EQ(events.counters().at("kill_bugs_specific"), bug_template) << "the template is never counted";

    // The only step starts at 0, so the first harvest pays it, uses up the list and removes the
    // counter in one go.
    count_harvest(events, skills, "rose");
    EXPECT_NEAR(events.gains().at("new_product_specific_rose"), 0.05f, 1e-6);
    EXPECT_EQ(events.counters().count("new_product_specific_rose"), 0u);

    // The stale entry shows that the target map is replaced, not added to; two keys remain, one
    // for the ant and one for the rose.
    std::map<std::string, float> taken{{"stale", 1.0f}};
    EXPECT_TRUE(events.take_gains(taken));
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.count("stale"), 0u);
    EXPECT_TRUE(events.gains().empty());
    // The gains were moved out by the first call, so the second reports that there was nothing to
    // take.
    EXPECT_FALSE(events.take_gains(taken));
}

TEST_F(SkillEventsTest, AtTheLimitNoNewCounterStartsButARunningOneFinishes)
{
    Skills skills;
    SkillEvents events;
    events.load_events();
    // Starts the ant's counter, with 2 kills left, before its skill reaches the limit.
    count_bug_kill(events, skills, "ant");
    // An amount of 1 takes both skills to their limit; the fly has no counter yet.
    skills.apply("attack_specific_ant", 1.0f);
    skills.apply("attack_specific_fly", 1.0f);
    ASSERT_TRUE(skills.is_at_limit("attack_specific_fly"));

    count_bug_kill(events, skills, "fly");
    EXPECT_EQ(events.counters().count("attack_specific_fly"), 0u);
    // Two more kills finish the ant's running step. It pays although the skill is full, because
    // the limit is checked when a counter would start.
    count_bug_kill(events, skills, "ant");
    count_bug_kill(events, skills, "ant");
    EXPECT_EQ(events.gains().count("attack_specific_ant"), 1u);

    // An empty list is erased at its next event without paying.
    oxlin::brackenfold::testing::counters(events)["attack_specific_bee"];
    count_bug_kill(events, skills, "bee");
    EXPECT_EQ(events.counters().count("attack_specific_bee"), 0u);
    EXPECT_EQ(events.gains().count("attack_specific_bee"), 0u);

    // Without a template nothing is counted.
    oxlin::brackenfold::testing::counters(events).erase("gather_product");
    count_harvest(events, skills, "rose");
    // The single gain left is the ant's, so neither the bee nor the rose has added one.
    EXPECT_TRUE(events.counters().count("new_product_specific_rose") == 0 && events.gains().size() == 1u);
}

TEST_F(SkillEventsTest, RecordBytesAndLoading)
{
    SkillEvents events;
    // Gains and counters are set directly, which gives the record known contents without playing
    // events.
    oxlin::brackenfold::testing::gains(events)["attack_specific_ant"] = 0.5f;
    SkillEvents::Steps steps(2);
    steps[0].remaining = 2.0f;
    steps[0].rewards = {{"a", 0.25f}};
    steps[1].remaining = 1.0f;
    oxlin::brackenfold::testing::counters(events)["kill_bugs_specific"] = steps;

    field_test::Output out;
    events.save(out.stream);
    ASSERT_TRUE(out.stream.good());
    // The record holds a 0, the gains with their number in front, then the counters with theirs. A
    // counter has its name, its number of steps and another 0. Each step follows as its remaining
    // count, its number of rewards and the rewards; the second step has none.
    const std::string expected = i32s({0, 1}) + counted("attack_specific_ant") + f32(0.5f) + i32s({1}) +
                                 counted("kill_bugs_specific") + i32s({2, 0}) + f32(2.0f) + i32s({1}) + counted("a") +
                                 f32(0.25f) + i32s({0}) + f32(1.0f) + i32s({0});
    EXPECT_EQ(out.bytes(), expected);

    SkillEvents loaded;
    // The object is filled with templates and an old gain first, so equality after the load proves
    // that both maps were replaced.
    loaded.load_events();
    oxlin::brackenfold::testing::gains(loaded)["old"] = 1.0f;
    field_test::Input in(expected);
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(loaded.gains(), events.gains());
    EXPECT_EQ(loaded.counters(), events.counters()) << "the document's templates are replaced, not merged";

    // A remaining count that is not finite fails the load.
    std::string bad = expected;
    // The record ends with the second step's remaining count and its reward number, 4 bytes each,
    // so the float starts 8 bytes before the end.
    bad.replace(bad.size() - 8, 4, f32(std::numeric_limits<float>::quiet_NaN()));
    field_test::Input tampered(bad);
    // Makes a failed stream state throw, so that the refusal arrives as an exception.
    tampered.stream.exceptions(oxlin::io::state_failed);
    EXPECT_THROW(loaded.load(tampered.stream), oxlin::io::Failure);
}

TEST_F(SkillEventsTest, OnlyANewGameTakesTheTemplatesFromTheDocument)
{
    // A whole game is built here, which needs properties and a location besides the skills written
    // by the fixture.
    write_properties("", R"(<common gold_at_start="0" water_at_start="0"/>)");
    write_location_1();
    oxlin::brackenfold::Game fresh("adventure");
    EXPECT_EQ(fresh.skill_events().counters().count("kill_bugs_specific"), 1u);
    EXPECT_EQ(fresh.skill_events().counters().count("gather_product"), 1u);
    // A game built without a mode starts with no counters, ready to take them from a saved record.
    oxlin::brackenfold::Game for_loading;
    EXPECT_TRUE(for_loading.skill_events().counters().empty());
}

} // namespace
