/*
 * Checks what a save keeps of the bugs and the arriver. Records are put together byte by byte,
 * compared with what the farm writes, then read back into its bug list, which reading replaces. A
 * loaded bug holds no node until its first update finds it a place. The closing test plays a
 * seeded day twice and expects the same bytes.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/bugs/bug_arriver.h"
#include "tests/game/bugs/bug_support.h"
#include "tests/game/items/item_bytes.h"

namespace {

using namespace bug_test;
using item_bytes::f32;
using item_bytes::i32;
using item_bytes::str;
using item_bytes::u32;
using oxlin::brackenfold::BugArriver;
using oxlin::math::Dimensions2;

// Pauses of 0.5 s bring several bugs out within the 7.5 s of the seeded run. The test of the taken
// node needs just the two arrival points.
const char* const two_points = R"(<locations><location_1><bug_arriver waves_count="1">
<arrive_positions pos_1="400; 300" pos_2="600; 450"/>
<waves><wave.00001 delay="0.5" groups_count="2"><group.00001 bugs="beetle; moth; beetle" delay="0.5"/>
<group.00002 bugs="caterpillar" delay="0.5"/></wave.00001></waves></bug_arriver></location_1></locations>)";

class BugRecords : public BugField {
protected:
    void SetUp() override
    {
        BugField::SetUp();
        write_document("locations/location_1.xml", "<vira time=\"10000\"/>");
    }
    std::string bugs_bytes()
    {
        return bytes_of([&](oxlin::io::OStream& s) { oxlin::brackenfold::write_bugs(s, farm_->bugs()); });
    }
    // Gives the stream's state after the read, so a caller can tell a failed read from a list that
    // is rightly empty.
    bool read(const std::string& bytes)
    {
        std::stringbuf buffer(bytes);
        oxlin::io::IStream in;
        in.init(&buffer);
        oxlin::brackenfold::read_bugs(in, farm_.get(), farm_->bugs());
        return in.good();
    }
};

TEST_F(BugRecords, TheBugRecordInVersionZero)
{
    start();
    add("beetle", 100.5f, 200.25f)->hit(2);
    // The life is what the blow left, 5 - 2 = 3. The maximum is not in the record and comes from
    // the table again on loading, hence the 5 expected below.
    const std::string record = u32(0) + str("beetle") + f32(3.0f) + u32(0) + f32(100.5f) + f32(200.25f) + i32(0);
    EXPECT_EQ(bugs_bytes(), u32(1) + record);

    // Read back with the count marker: the life as saved, the kind bound again, no square of the old grid.
    farm_->bugs().clear();
    ASSERT_TRUE(read(u32(0xFFFFFFFEu) + u32(1) + record));
    ASSERT_EQ(farm_->bugs().size(), 1u);
    const Bug& bug = *farm_->bugs().front();
    EXPECT_EQ(bug.name(), "beetle");
    EXPECT_EQ(bug.life(), 3.0f);
    EXPECT_EQ(bug.max_life(), 5.0f);
    EXPECT_EQ(bug.position(), Point2<float>(100.5f, 200.25f));
    EXPECT_EQ(bug.walker().footprint(), -1);
    EXPECT_TRUE(bug.walker().just_loaded());
    EXPECT_EQ(bug.animations("stand").size(), 8u);

    // A count of -1 as a signed number reads no bug.
    ASSERT_TRUE(read(u32(0xFFFFFFFFu)));
    // The beetle of the read before was still on the list, so this also shows that reading empties
    // it first.
    EXPECT_TRUE(farm_->bugs().empty());
}

TEST_F(BugRecords, ALoadedBugOnATakenNodeMovesToAFreeNodeOfAnArrivalPoint)
{
    start(two_points);
    const std::string record = u32(0) + str("beetle") + f32(5.0f) + u32(0) + f32(100) + f32(90) + i32(7);
    farm_->way_map().occupy(Point2<int>(100, 90), Dimensions2<int>(0, 0));
    ASSERT_TRUE(read(u32(1) + record));
    Bug& bug = *farm_->bugs().front();
    // In 0 s a bug cannot walk, so the new position comes from the placing that the first update
    // after a load does.
    bug.update(0.0f);
    const Point2<float> at = bug.position();
    EXPECT_TRUE(at == Point2<float>(400, 300) || at == Point2<float>(600, 450));
    EXPECT_FALSE(bug.walker().just_loaded());
}

TEST_F(BugRecords, ASeededDayOfWavesGivesTheSameRecordsTwice)
{
    std::string first;
    for (int run = 0; run < 2; ++run) {
        farm_.reset();
        game_.reset();
        // Seeding before start also covers any random draws made while the game and the farm are
        // built.
        srand(2024);
        start(two_points);
        for (int frame = 0; frame < 150; ++frame)
            farm_->update(0.05f);
        const std::string bytes =
            bugs_bytes() + bytes_of([&](oxlin::io::OStream& s) { BugArriver::save(s, farm_->bug_arriver()); });
        // Makes sure there are bugs to compare, as two empty lists would match as well.
        EXPECT_GE(farm_->bugs().size(), 2u);
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

} // namespace
