/*
 * Checks the experience table made from the steps in the skills document, and the start parameters
 * with their defaults. The steps are summed into running totals when a table is made; level_for
 * and threshold then convert between experience and level, repeating the last step beyond the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/services/common_param.h"
#include "game/session/exp_table.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::CommonParam;
using oxlin::brackenfold::ExpTable;

class Levels : public game_test::GameData {
protected:
    ExpTable table_of(const std::string& levels)
    {
        write_document("locations/skills.xml",
                       "<exp_levels>" + levels + "</exp_levels><character><skills/></character>");
        // The table reads the document as it is constructed, so the writing has to come first.
        return ExpTable();
    }
};

TEST_F(Levels, RunningTotalsAndTheLastStepBeyond)
{
    // The comment and the level without a value are passed over, so 100, 200 and 300 add up to
    // 100, 300 and 600. Beyond that the last step repeats: 900, then 1200.
    const ExpTable t = table_of(R"(<level l="100"/><level l="200"/><!-- note --><level/><level l="300"/>)");
    EXPECT_EQ(t.thresholds(), (std::vector<std::int32_t>{100, 300, 600}));
    const struct {
        int exp, level;
    } cases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {599, 2}, {600, 3}, {899, 3}, {900, 4}, {1199, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(t.level_for(c.exp), c.level) << c.exp;
    EXPECT_EQ(t.threshold(3), 600);
    EXPECT_EQ(t.threshold(4), 900);
    EXPECT_EQ(t.threshold(5), 1200);
    EXPECT_EQ(t.threshold(0), 0);
    // Goes past the three stored totals on purpose, so both directions must agree on the repeated
    // steps as well.
    for (int level = 1; level <= 8; ++level) {
        EXPECT_EQ(t.level_for(t.threshold(level)), level);
        EXPECT_EQ(t.level_for(t.threshold(level) - 1), level - 1);
    }
}

TEST_F(Levels, SmallEmptyAndFlatTables)
{
    const ExpTable one = table_of(R"(<level l="50"/>)");
    EXPECT_EQ(one.level_for(49), 0);
    EXPECT_EQ(one.level_for(50), 1);
    EXPECT_EQ(one.level_for(100), 2);
    EXPECT_EQ(one.threshold(2), 100);

    // Needed before a second document in the same test, or the table could still be made from the
    // first.
    oxlin::brackenfold::testing::reset_game_documents();
    const ExpTable empty = table_of("");
    EXPECT_EQ(empty.level_for(12345), 0);
    EXPECT_EQ(empty.threshold(7), 0);

    // A last step of 0: nothing beyond the table, and no division by zero.
    oxlin::brackenfold::testing::reset_game_documents();
    // The totals are 100 and 100, so reaching 100 gives both levels at once.
    const ExpTable flat = table_of(R"(<level l="100"/><level l="0"/>)");
    EXPECT_EQ(flat.level_for(5000), 2);
    EXPECT_EQ(flat.threshold(9), 100);
}

TEST_F(Levels, NoSkillsDocumentGivesAnEmptyTable) { EXPECT_TRUE(ExpTable().thresholds().empty()); }

TEST_F(Levels, CommonParametersAndTheirDefaults)
{
    write_properties("", R"(<common gold_at_start="150" vegetations_at_start="rose; tulip"/>)");
    CommonParam& p = CommonParam::instance();
    EXPECT_EQ(p.gold_at_start(), 150);
    // Water and the bouquet factor are not in the document, so these are defaults.
    EXPECT_EQ(p.water_at_start(), 5);
    EXPECT_FLOAT_EQ(p.bouquet_price_k(), 1.3f);
    EXPECT_EQ(p.vegetations_at_start(), (std::vector<std::string>{"rose", "tulip"}));

    // Changes are followed until detach, and not after.
    lang().find_node("root/common")->own_property("gold_at_start")->set_value("20");
    EXPECT_EQ(p.gold_at_start(), 20);
    // After detaching, the same object lives on with the last values it saw.
    p.detach();
    lang().find_node("root/common")->own_property("gold_at_start")->set_value("999");
    EXPECT_EQ(p.gold_at_start(), 20);
    EXPECT_EQ(&CommonParam::instance(), &p);
}

TEST_F(Levels, EmptyStartPlants)
{
    write_properties("", R"(<common vegetations_at_start=""/>)");
    EXPECT_TRUE(CommonParam::instance().vegetations_at_start().empty());
    EXPECT_EQ(CommonParam::instance().gold_at_start(), 0);
}

} // namespace
