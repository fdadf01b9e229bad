/*
 * Keeps a factor and a running total for each skill key, caps them by limits from the skills
 * document and raises named skills level by level. An applied amount moves the factor away from 1
 * and adds to the total, and progress is that total measured against the limit. make_choices
 * describes the next level of each skill, and level_up applies one such choice. The tests also fix
 * the saved byte layout and the refusal of factors that no play could give.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "game/towns/skills.h"
#include "game/towns/skills_testing.h"
#include "tests/game/towns/towns_support.h"

namespace {

using oxlin::brackenfold::SkillChoice;
using oxlin::brackenfold::Skills;
using towns_test::counted;
using towns_test::f32;
using towns_test::i32s;

class SkillsTest : public towns_test::TownsData {
protected:
    void SetUp() override
    {
        TownsData::SetUp();
        write_skills(R"(<trade><l><buy_goods k="0.1"/><sell_goods k="0.05"/></l><l><buy_goods k="0.2"/></l></trade>
                        <helper><l><helper_attack k="0.5"/><note/></l></helper>)",
                     R"(buy_goods="0.3" sell_goods="0.2" attack_specific="0.4" new_product="0.5"
                        new_product_specific="0.25" grow_up="1")",
                     "");
    }
};

TEST_F(SkillsTest, ApplyNegatesLowerIsBetterKeysAndCapsAtTheLimit)
{
    // For keys where lower is better the amount is taken from the factor, so 0.1 gives 0.9, while
    // the total counts its size upwards. The total is unsigned: -0.25 on "grow_up" lowers the
    // factor to 0.75 and still counts as 0.25.
    const struct {
        const char* key;
        float amount;
        float factor;
        float total;
    } cases[] = {
        {"buy_goods", 0.1f, 0.9f, 0.1f},
        {"sell_goods", 0.1f, 1.1f, 0.1f},
        {"new_product", 0.1f, 0.9f, 0.1f},
        {"new_product_specific_rose", 0.1f, 0.9f, 0.1f},
        {"grow_up", -0.25f, 0.75f, 0.25f},
        // Over the generic limit of "attack_specific": capped at 1 + 0.4.
        {"attack_specific_ant", 0.5f, 1.4f, 0.4f},
        // No limit: the factor snaps back to 1 and nothing is counted.
        {"vegetation_life", 0.2f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Fresh skills for each row, so that no total carries over into the next.
        Skills skills;
        skills.apply(c.key, c.amount);
        EXPECT_NEAR(skills.factor(c.key), c.factor, 1e-6) << c.key;
        EXPECT_NEAR(skills.totals().at(c.key), c.total, 1e-6) << c.key;
    }

    Skills skills;
    skills.apply("buy_goods", 0.2f);
    EXPECT_NEAR(skills.factor("buy_goods"), 0.8f, 1e-6);
    EXPECT_FALSE(skills.is_at_limit("buy_goods"));
    // The sum would be 0.4, over the limit of 0.3, so just 0.1 of this step takes effect and the
    // factor stops at 1 - 0.3 = 0.7.
    skills.apply("buy_goods", 0.2f);
    EXPECT_NEAR(skills.factor("buy_goods"), 0.7f, 1e-6);
    EXPECT_NEAR(skills.totals().at("buy_goods"), 0.3f, 1e-6);
    EXPECT_TRUE(skills.is_at_limit("buy_goods"));
    // A key that was never applied reads as the neutral factor 1.
    EXPECT_EQ(skills.factor("sell_goods"), 1.0f);
}

TEST_F(SkillsTest, LimitsProgressAndLevels)
{
    Skills skills;
    // A key ending in a kind takes the limit of its generic key, which is the one the document
    // gives.
    EXPECT_FLOAT_EQ(skills.limit("attack_specific_ant"), 0.4f);
    EXPECT_FLOAT_EQ(skills.limit("new_product_specific_tulip"), 0.25f);
    EXPECT_EQ(skills.limit("helper_attack"), 0.0f);
    EXPECT_FALSE(skills.is_at_limit("attack_specific_ant"));
    EXPECT_EQ(skills.progress("attack_specific_ant"), 0.0f);

    skills.apply("attack_specific_ant", 0.1f);
    // The share of the limit reached: 0.1 / 0.4 = 0.25.
    EXPECT_FLOAT_EQ(skills.progress("attack_specific_ant"), 0.25f);
    // The total becomes 0.3998, short of 0.4 by 0.0002. The tolerance keeps rounding in repeated
    // small gains from leaving a skill just under its limit.
    skills.apply("attack_specific_ant", 0.2998f);
    EXPECT_TRUE(skills.is_at_limit("attack_specific_ant")) << "within 0.0005 counts as at the limit";
    skills.apply("helper_attack", 0.1f);
    // Without a limit there is nothing to divide by, so progress stays 0.
    EXPECT_EQ(skills.progress("helper_attack"), 0.0f);
    // A total above its limit (a limit lowered in the document) still reads as full.
    oxlin::brackenfold::testing::set_limit(skills, "attack_specific", 0.1f);
    // The total of 0.3998 against a limit of 0.1 would give about 4, and is cut to 1.
    EXPECT_EQ(skills.progress("attack_specific_ant"), 1.0f);

    EXPECT_EQ(skills.level("trade"), 0);
    // An unknown skill name reads as level 0 and is not an error.
    EXPECT_EQ(skills.level("unknown"), 0);
    EXPECT_EQ(skills.level_table().at("trade").size(), 2u);
    // The note element has no amount and so leaves no entry in the level.
    EXPECT_EQ(skills.level_table().at("helper").at(0), (Skills::Level{{"helper_attack", 0.5f}}));
}

TEST_F(SkillsTest, LevelUpAppliesInKeyOrderAndChoicesFollowTheLevelsTaken)
{
    Skills skills;
    std::map<std::string, SkillChoice> choices;
    // An entry from an earlier call, which make_choices must clear away.
    choices["stale"] = {};
    skills.make_choices(choices);
    ASSERT_EQ(choices.size(), 2u);
    // This reference is used only until make_choices runs again, since that call rebuilds the map;
    // later checks look the entry up anew.
    const SkillChoice& trade = choices.at("trade");
    EXPECT_EQ(trade.level, 0);
    EXPECT_EQ(trade.next_amounts, (std::map<std::string, float>{{"buy_goods", 0.1f}, {"sell_goods", 0.05f}}));
    EXPECT_EQ(trade.learned_share, 0.0f);
    // The next level adds 0.1 + 0.05 = 0.15 out of the 0.5 that the two limits allow.
    EXPECT_NEAR(trade.next_share, 0.15f / 0.5f, 1e-6);
    // The helper's key has no limit: shares of 0, not NaN.
    EXPECT_EQ(choices.at("helper").next_share, 0.0f);
    EXPECT_EQ(choices.at("helper").learned_share, 0.0f);

    // Both amounts of the level are applied, each in its own direction: buying falls to 0.9 and
    // selling rises to 1.05.
    skills.level_up(choices.at("trade"));
    EXPECT_EQ(skills.level("trade"), 1);
    EXPECT_NEAR(skills.factor("buy_goods"), 0.9f, 1e-6);
    EXPECT_NEAR(skills.factor("sell_goods"), 1.05f, 1e-6);
    skills.make_choices(choices);
    EXPECT_EQ(choices.at("trade").level, 1);
    // What was the next share has become the learned one, and the second level offers 0.2 of 0.5.
    EXPECT_NEAR(choices.at("trade").learned_share, 0.15f / 0.5f, 1e-6);
    EXPECT_NEAR(choices.at("trade").next_share, 0.2f / 0.5f, 1e-6);
    EXPECT_TRUE(skills.can_level_up());

    skills.level_up(choices.at("trade"));
    skills.level_up(choices.at("helper"));
    skills.make_choices(choices);
    const SkillChoice& done = choices.at("trade");
    EXPECT_EQ(done.level, 2);
    // After the last level the skill keeps its entry, but offers no amounts and a next share of 0.
    EXPECT_TRUE(done.next_amounts.empty());
    EXPECT_EQ(done.next_share, 0.0f);
    // Both levels together: (0.1 + 0.05 + 0.2) / 0.5 = 0.7.
    EXPECT_NEAR(done.learned_share, 0.35f / 0.5f, 1e-6);
    EXPECT_FALSE(skills.can_level_up());
}

TEST_F(SkillsTest, RecordBytesAndLoading)
{
    Skills skills;
    // Capped at the limit of 0.2, which is why the record below holds 1.2 as the factor and 0.2 as
    // the total.
    skills.apply("sell_goods", 0.5f);
    skills.apply("buy_goods", 0.1f);
    // A choice made by hand without amounts raises the level and changes no factor, so the record
    // has no entry for the helper's key.
    skills.level_up(SkillChoice{"helper", 0, {}, 0, 0});

    field_test::Output out;
    skills.save(out.stream);
    ASSERT_TRUE(out.stream.good());
    // After a 0 come the factors, the totals and the levels, each list with its number in front
    // and sorted by key, whatever the order of applying. A skill still at level 0 is written too.
    // The factors are computed as 1 - 0.1 and 1 + 0.2 so that their bits match the stored floats.
    const std::string expected = i32s({0, 2}) + counted("buy_goods") + f32(1.0f - 0.1f) + counted("sell_goods") +
                                 f32(1.0f + 0.2f) + i32s({2}) + counted("buy_goods") + f32(0.1f) +
                                 counted("sell_goods") + f32(0.2f) + i32s({2}) + counted("helper") + i32s({1}) +
                                 counted("trade") + i32s({0});
    EXPECT_EQ(out.bytes(), expected);

    Skills loaded;
    // A factor that the record does not contain; it must be back at 1 after the load.
    oxlin::brackenfold::testing::set_factor(loaded, "attack", 2.0f);
    field_test::Input in(expected);
    loaded.load(in.stream);
    ASSERT_TRUE(in.stream.good());
    EXPECT_EQ(loaded.factors(), skills.factors());
    EXPECT_EQ(loaded.totals(), skills.totals());
    EXPECT_EQ(loaded.level("helper"), 1);
    EXPECT_EQ(loaded.factor("attack"), 1.0f) << "loading clears the factors first";
}

TEST_F(SkillsTest, AFactorThatIsNotFiniteOrFarOutFailsTheLoad)
{
    // A factor multiplies prices that become whole numbers: one beyond any that play gives is refused too.
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e38f, -1e38f, 1e6f}) {
        // The smallest record that carries the value: one factor, then no totals and no levels.
        field_test::Input in(i32s({0, 1}) + counted("buy_goods") + f32(bad) + i32s({0, 0}));
        in.stream.exceptions(oxlin::io::state_failed);
        Skills skills;
        EXPECT_THROW(skills.load(in.stream), oxlin::io::Failure);
        // The refused value must not stay behind in the skills after the failed load.
        EXPECT_TRUE(std::isfinite(skills.factor("buy_goods")));
    }
}

} // namespace
