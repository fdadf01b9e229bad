// The helper creature: its walk along a task's path, its cell on the grid, the click and whistle timers, its
// drawing, and its saved record.
#include <sstream>

#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "tests/game/helper/helper_support.h"

namespace {

using namespace helper_test;

// Drives the helper over a grid of 10-pixel nodes and checks what it leaves behind: position,
// facing, remaining path and the nodes it holds. Most tests open the grid, hand over a path,
// advance the helper by a chosen time through Access, and then read both helper and map. The timer
// tests move a controlled clock instead, and the drawing test renders into an in-memory image. The
// record test saves one helper and loads its bytes into another.
class HelperWalk : public HelperFarm {};

TEST_F(HelperWalk, TheSettingsComeFromTheLanguageFile)
{
    // The walking tests lean on this value: at 100 pixels a second, 0.1 s covers exactly one node.
    EXPECT_EQ(helper().speed(), 100);
    EXPECT_EQ(helper().radius(), 5);
    EXPECT_EQ(helper().click_radius(), 25);
    EXPECT_EQ(helper().icon_offset(), Vector2<int>(3, -47));
    EXPECT_FLOAT_EQ(helper().attack_range(), 75.0f);
    // Both strips of the kind "helper", eight facings each, playing.
    ASSERT_EQ(Access::move_spots(helper()).size(), 8u);
    ASSERT_EQ(Access::stand_spots(helper()).size(), 8u);
    EXPECT_TRUE(Access::move_spots(helper())[3]->has_animation());
    EXPECT_TRUE(Access::stand_spots(helper())[0]->is_playing());
}

TEST_F(HelperWalk, AFrameWalksSpeedTimesFactorTimesDtAndHalfAFactorMoreDuringTheClickBoost)
{
    // Plain is 100 * 1.0 * 0.032 = 3.2 pixels. The boost and a skill factor of 1.5 both give 100 *
    // 1.5 * 0.032 = 4.8, so the power column is what tells them apart: the click doubles it, the
    // skill factor leaves it at 1.
    struct Case {
        const char* what;
        bool clicked;
        float factor;
        float expected_x;
        float power;
    };
    const Case cases[] = {
        {"plain", false, 1.0f, 3.2f, 1.0f},
        {"boosted", true, 1.0f, 4.8f, 2.0f},
        {"skill factor", false, 1.5f, 4.8f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Longer than the 5000 ms boost, so the click of the second case has worn off before the
        // third expects a power of 1.
        clock.advance(20000);
        open_grid(0, 0);
        if (c.clicked)
            helper().click();
        walk(path({{10, 0}}), c.factor);
        Access::step(helper(), 0.032f);
        EXPECT_NEAR(helper().position().x, c.expected_x, 1e-5f);
        EXPECT_EQ(helper().position().y, 0.0f);
        EXPECT_FLOAT_EQ(helper().attack_power(), c.power);
    }
}

TEST_F(HelperWalk, ALongStepPassesSeveralNodesAndFacesTheLastLegBegun)
{
    open_grid(0, 0);
    // A facing other than the expected 3, so the check below proves that the walk turned the
    // helper.
    Access::set_direction_code(helper(), 0);
    walk(path({{1, 0}, {2, 0}, {2, 1}, {2, 2}}));
    // 25 pixels: 10 to (1, 0), 10 to (2, 0), then 5 of the leg down to (2, 1).
    Access::step(helper(), 0.25f);
    EXPECT_EQ(helper().position(), Vector2<float>(20.0f, 5.0f));
    EXPECT_EQ(helper().direction(), 3);
    // Nodes passed are dropped from the front, which leaves (2, 1), the node being walked to, and
    // (2, 2).
    EXPECT_EQ(helper().current_path()->size(), 2u);
    // Walking, it holds the node it walks to next.
    EXPECT_FALSE(map().is_free(2, 1));
    EXPECT_TRUE(map().is_free(2, 0));

    // A step beyond the end stops at the goal, and standing it holds the node under it.
    Access::step(helper(), 1.0f);
    // One second would cover 100 pixels, but just 15 remain on the path; the surplus is discarded.
    EXPECT_EQ(helper().position(), Vector2<float>(20.0f, 20.0f));
    EXPECT_TRUE(helper().current_path()->empty());
    EXPECT_FALSE(map().is_free(2, 2));
    EXPECT_TRUE(map().is_free(2, 1));
}

TEST_F(HelperWalk, TheFirstLegKeepsTheFacingAndStandingHoldsTheRoundedNode)
{
    open_grid(0, 0);
    Access::set_position(helper(), 14.6f, 5.2f);
    Access::set_direction_code(helper(), 0);
    // With an empty path the helper counts as standing, so the cell comes from its position and
    // not from a next node.
    walk(path({}));
    helper().occupy_cell();
    // (15, 5) rounds onto node (2, 1); (14, 5) would be (1, 1).
    EXPECT_FALSE(map().is_free(2, 1));
    EXPECT_TRUE(map().is_free(1, 1));

    walk(path({{5, 0}}));
    // One pixel of walking reaches no node, so the facing set above must survive.
    Access::step(helper(), 0.01f);
    EXPECT_EQ(helper().direction(), 0) << "only a node passed turns the helper";
}

TEST_F(HelperWalk, ABlockedFirstNodeIsReplacedAndABlockedLaterNodeStopsTheHelper)
{
    open_grid(0, 0);
    block(1, 0);
    walk(path({{1, 0}, {2, 0}}));
    // A step of no time shows that the check of the first node does not depend on any distance
    // covered.
    Access::step(helper(), 0.0f);
    // The nearest free node on the rays around (1, 0) replaces it.
    ASSERT_EQ(helper().current_path()->size(), 2u);
    const WayMap::NodeIndex first = helper().current_path()->front();
    EXPECT_NE(first, WayMap::NodeIndex(1, 0));
    EXPECT_EQ(helper().current_path()->back(), WayMap::NodeIndex(2, 0));

    open_grid(0, 0);
    block(2, 0);
    walk(path({{1, 0}, {2, 0}, {3, 0}}));
    // Enough for 15 pixels: 10 reach (1, 0), and the other 5 are lost because (2, 0) is blocked.
    // The free (3, 0) behind it goes with the rest of the path.
    Access::step(helper(), 0.15f);
    EXPECT_EQ(helper().position(), Vector2<float>(10.0f, 0.0f));
    EXPECT_TRUE(helper().current_path()->empty());
    EXPECT_FALSE(map().is_free(1, 0)) << "standing, it holds the node where it stopped";

    // Nothing free within five nodes: the path is cleared where the helper stands.
    open_grid(0, 0);
    // The search around (3, 3) reaches five nodes, up to 8 on each axis and past the grid's edge
    // at 0 on the other side, so this square covers all of it.
    for (int x = 0; x <= 8; ++x)
        for (int y = 0; y <= 8; ++y)
            block(x, y);
    walk(path({{3, 3}}));
    Access::step(helper(), 0.1f);
    EXPECT_TRUE(helper().current_path()->empty());
    EXPECT_EQ(helper().position(), Vector2<float>(0.0f, 0.0f));
}

TEST_F(HelperWalk, RelocateTakesTheFirstFreeRandomNodeAndGivesUpAfterTwentyTries)
{
    open_grid(0, 0);
    // The same seed lets the test draw the expected node in advance. It holds as long as relocate
    // draws the column before the row and nothing else draws in between.
    srand(5);
    const int column = rand() % map().size_x();
    const int row = rand() % map().size_y();
    srand(5);
    helper().relocate();
    EXPECT_EQ(helper().position(), Vector2<float>(column * 10.0f, row * 10.0f));
    EXPECT_FALSE(map().is_free(column, row));

    map().occupy(Point2<int>(0, 0), oxlin::math::Dimensions2<int>(200, 200));
    srand(5);
    // Skips the 40 draws that twenty failed tries use up; the draw after them is the mark to
    // compare with. A different number of tries, or of draws in each, would leave the generator
    // elsewhere.
    for (int i = 0; i < 40; ++i)
        rand();
    const int after = rand();
    // Not a multiple of 10 on either axis, so a move onto any node would show.
    Access::set_position(helper(), 7.0f, 8.0f);
    srand(5);
    helper().relocate();
    EXPECT_EQ(helper().position(), Vector2<float>(7.0f, 8.0f));
    EXPECT_EQ(rand(), after) << "twenty tries of two draws each";
}

TEST_F(HelperWalk, TheClickAndWhistleNeedMoreThanTheirPausesAndTheBoostLastsFiveSeconds)
{
    helper().click();
    clock.advance(4999);
    EXPECT_TRUE(helper().click_boost_active());
    clock.advance(1);
    EXPECT_FALSE(helper().click_boost_active()) << "over at 5000 ms";
    // 4999 + 1 + 10000 makes 15000 ms since the click. The pause must be exceeded, not just
    // reached, whereas the boost is already over at its exact limit.
    clock.advance(10000);
    EXPECT_FALSE(helper().click_ready()) << "15000 ms exactly";
    clock.advance(1);
    EXPECT_TRUE(helper().click_ready());

    helper().whistle();
    clock.advance(1000);
    EXPECT_FALSE(helper().whistle_ready()) << "1000 ms exactly";
    clock.advance(1);
    EXPECT_TRUE(helper().whistle_ready());
    EXPECT_EQ(count_sound("data/sounds/helper_click"), 1);
    EXPECT_EQ(count_sound("data/sounds/whistle_to_helper"), 1);
}

TEST_F(HelperWalk, LeftFacingsAreMirroredAndTheIconSitsAboveTheRoundedPosition)
{
    open_grid(0, 0);
    auto screen = std::make_shared<Kite::MemoryImage>();
    screen->Create(200, 200);
    Kite::Graphics graphics(screen.get());
    for (int d = 0; d < 8; ++d) {
        SCOPED_TRACE(d);
        Access::set_direction_code(helper(), d);
        helper().draw(&graphics);
        EXPECT_EQ(helper().current_spot()->is_mirrored(), d == 0 || d == 4 || d == 6);
    }
    // The loop left the facing at 7; code 8 stands for no direction and must not overwrite it.
    helper().set_direction(8);
    EXPECT_EQ(helper().direction(), 7) << "the same point keeps the facing";

    Access::set_position(helper(), 50.0f, 300.7f);
    // 10000 plus the y position cut to 300: the depth truncates 300.7, while the icon below uses
    // rounded coordinates.
    EXPECT_EQ(helper().depth(), 10300);

    // A red 4 x 4 icon with the helper at (60.5, 80.4): rounded (61, 80), so its corner at (64, 33).
    Access::set_position(helper(), 60.5f, 80.4f);
    // The icon offset (3, -47) gives 61 + 3 = 64 and 80 - 47 = 33, so the icon covers x 64 to 67
    // and y 33 to 36. The checks take two opposite corners and the pixels just outside them.
    Access::set_target(helper(), new FixedPath(path({}), 1.0f, plant_test::PlantFarm::picture(4, 4, 0xFFFF0000u)));
    helper().draw(&graphics);
    const auto red = [&](int x, int y) {
        const std::uint32_t p = screen->GetBits()[y * 200 + x];
        return ((p >> 16) & 0xFFu) > 0xF0u && (p & 0xFFFFu) == 0;
    };
    EXPECT_TRUE(red(64, 33));
    EXPECT_TRUE(red(67, 36));
    EXPECT_FALSE(red(64, 32));
    EXPECT_FALSE(red(63, 33));
    EXPECT_FALSE(red(68, 36));
}

std::string record_of(const Helper& helper)
{
    // Declared before the stream that writes into it, so it outlives that stream.
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    helper.save(stream);
    return buffer.str();
}

TEST_F(HelperWalk, TheRecordIsVersionPositionCellAndFacingAndALoadedHelperLeavesABlockedNode)
{
    open_grid(3, 4);
    Access::set_position(helper(), 30.5f, 40.0f);
    Access::set_direction_code(helper(), 6);
    walk(path({}));
    helper().occupy_cell();
    const std::int32_t cell = helper().cell_id();
    ASSERT_GE(cell, 0);
    const std::string bytes = record_of(helper());
    // The length is given because the bytes contain zeros. Little-endian, they are a version of 0,
    // then 30.5 (0x41F40000) and 40.0 (0x42200000) as floats. The cell id and the facing 6 follow,
    // four bytes each, for 20 in all.
    std::string golden("\0\0\0\0\0\0\xF4\x41\0\0\x20\x42", 12);
    // The id is taken from the live helper, since the grid hands it out and the test cannot fix it
    // beforehand.
    golden += std::string(reinterpret_cast<const char*>(&cell), 4) + std::string("\x06\0\0\0", 4);
    EXPECT_EQ(bytes, golden);

    // Loaded into a fresh helper on the farm, standing on a blocked node.
    block(3, 4);
    auto loaded = boost::make_shared<Helper>();
    std::stringbuf in(bytes);
    oxlin::io::IStream stream;
    stream.init(&in);
    loaded->load(stream);
    ASSERT_TRUE(stream.good());
    EXPECT_EQ(loaded->position(), Vector2<float>(30.5f, 40.0f));
    EXPECT_EQ(loaded->direction(), 6);
    EXPECT_EQ(loaded->cell_id(), -1) << "the saved id named a registration of another grid";
    EXPECT_TRUE(Access::recheck_cell(*loaded));
    // Although cell_id() reports -1, the id read from the record has to be kept for saving until
    // the recheck is done.
    EXPECT_EQ(record_of(*loaded), bytes) << "saved again before it moves, the record is the one it was read from";
    game->set_helper(loaded);
    loaded->set_vira(farm.get());
    // No time passes, so walking cannot explain the new position: the pending recheck alone moves
    // the helper.
    loaded->update(0.0f);
    EXPECT_FALSE(Access::recheck_cell(*loaded));
    EXPECT_NE(loaded->position(), Vector2<float>(30.5f, 40.0f)) << "moved off the blocked node";

    // A short record changes nothing.
    auto short_one = boost::make_shared<Helper>();
    // Ten bytes end in the middle of y. The version and x are complete, yet x must not be applied
    // either: a load takes effect as a whole or not at all.
    std::stringbuf cut(bytes.substr(0, 10));
    oxlin::io::IStream cut_stream;
    cut_stream.init(&cut);
    short_one->load(cut_stream);
    EXPECT_EQ(short_one->position(), Vector2<float>(0.0f, 0.0f));
    EXPECT_FALSE(Access::recheck_cell(*short_one));
}

} // namespace
