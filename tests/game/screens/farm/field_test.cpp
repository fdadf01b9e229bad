// The field view: drawing in depth order with equal depths in list order, the cursor kind asked only on a change,
// presses reaching the farm and going on to other controls, the cheat keys, and the wave overlay's centring.
#include <algorithm>

#include <boost/make_shared.hpp>

#include "game/services/game_clock_testing.h"
#include "game/helper/helper.h"
#include "game/helper/helper_brain.h"
#include "game/screens/farm/field_control_testing.h"
#include "game/vira/obstacle.h"
#include "kite_base/config/config.h"
#include "kite_base/config/config_values.h"
#include "tests/game/screens/farm/farm_day_support.h"

namespace {

using oxlin::brackenfold::Obstacle;
using oxlin::math::Point2;

// An obstacle of a given depth that notes its draws.
class RecordingObstacle : public Obstacle {
public:
    // The log is borrowed and shared by several obstacles, so the string must outlive every draw.
    RecordingObstacle(int depth, char id, std::string* log) : depth_(depth), id_(id), log_(log) {}
    std::int32_t depth() const override { return depth_; }
    void draw(Kite::Graphics*) override { *log_ += id_; }

private:
    int depth_;
    char id_;
    std::string* log_;
};

// Sends events straight to the field, without a screen stack. The cheat switch is kept in the
// application's config, not in the fixture, so it has to be undone after each test.
class FieldTest : public farm_day_test::FarmDay {
protected:
    void TearDown() override
    {
        // Switched off whether or not the test used cheats; a later test that expects dead cheat
        // keys would otherwise start with them working.
        set_cheats(false);
        FarmDay::TearDown();
    }
    static void set_cheats(bool on)
    {
        oxlin::kite::app_config().set_bool("debug/@cheats_enabled", on);
        oxlin::kite::settings::cheats_enabled.register_default();
    }
    // Expects the field to want every key and to answer false, whether the key does anything or
    // not; the callers look at the flags for the effect.
    void press_key(int key)
    {
        oxlin::kite::KeyPressEvent event(&input, key);
        ASSERT_TRUE(field->wants_event(event).get());
        EXPECT_FALSE(field->on_event(event).get());
    }
};

TEST_F(FieldTest, ObjectsDrawByDepthWithEqualDepthsInListOrderEveryFrame)
{
    start_farm();
    std::string log;
    farm->obstacles().clear();
    for (auto [depth, id] : {std::pair{5, 'a'}, std::pair{3, 'b'}, std::pair{5, 'c'}, std::pair{3, 'd'}})
        farm->obstacles().push_back(boost::make_shared<RecordingObstacle>(depth, id, &log));
    draw(*field, 800, 600);
    draw(*field, 800, 600);
    // The list is a5, b3, c5, d3. Depth 3 comes first as b, d and then depth 5 as a, c, which
    // gives "bdac"; the second frame must repeat it.
    EXPECT_EQ(log, "bdacbdac");
    // A ridge's picture comes before its plant when both stand at the same depth.
    const auto order = field->sorted_drawables();
    // Equal neighbours pass this check, so it proves only that depth never falls; the order among
    // equals is proved by the log above.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](auto* a, auto* b) { return a->depth() < b->depth(); }));
}

TEST_F(FieldTest, TheCursorIsAskedOnlyOnAChangeAndNothingMeansNormal)
{
    start_farm();
    input.set_position(Point2<int>(5, 5));
    // The input's position stays the same through the three moves, so the kind cannot change after
    // the first and a single request is expected.
    for (int i = 0; i < 3; ++i) {
        oxlin::kite::PositionEvent move(&input, Point2<int>(1, 0));
        ASSERT_TRUE(field->wants_event(move).get());
        EXPECT_FALSE(field->on_event(move).get());
    }
    EXPECT_EQ(field->cursor_kind(), 1);
    EXPECT_EQ(oxlin::brackenfold::testing::cursor_requests(*field), 1);
}

TEST_F(FieldTest, PressesReachTheFarmAndGoOnToTheControlsBelow)
{
    start_farm();
    const auto helper = boost::make_shared<oxlin::brackenfold::Helper>();
    game->set_helper(helper);
    // The helper's pauses go by the game's time, which runs with the updates.
    oxlin::brackenfold::testing::advance_game_time(60000);
    input.set_position(Point2<int>(300, 200));
    // An event another control handled is left alone.
    oxlin::kite::ContextPressEvent handled(&input);
    // The handled press goes first because the check needs a helper that has not been whistled
    // yet.
    handled.set_handled_by(root.get());
    field->on_event(handled);
    EXPECT_FALSE(helper->brain().whistled());
    oxlin::kite::ContextPressEvent whistle(&input);
    EXPECT_FALSE(field->on_event(whistle).get());
    EXPECT_TRUE(helper->brain().whistled()) << "the right button whistles the helper";
    oxlin::kite::SelectPressEvent click(&input);
    EXPECT_TRUE(field->wants_event(click).get());
    EXPECT_FALSE(field->on_event(click).get());
    game->set_helper(nullptr);
}

TEST_F(FieldTest, CheatKeysWorkOnlyWithCheatsAndFEndsTheDay)
{
    start_farm();
    // Reads all five flags afresh at each call, so one comparison covers the overlays and the end
    // of the day.
    auto flags = [this] {
        return std::vector<bool>{field->shows_obstacles(), field->shows_way_map(), field->shows_paths(),
                                 field->shows_wave_info(), farm->is_day_over()};
    };
    for (int key : {'O', 'F', 'W', 'B', 'I'})
        press_key(key);
    EXPECT_EQ(flags(), std::vector<bool>(5, false));
    set_cheats(true);
    // X is sent along with the others although the five flags are already accounted for without
    // it.
    for (int key : {'O', 'F', 'W', 'B', 'I', 'X'})
        press_key(key);
    EXPECT_EQ(flags(), std::vector<bool>(5, true));
    press_key('O');
    EXPECT_FALSE(field->shows_obstacles());
}

TEST_F(FieldTest, TheWaveLinesStayCentredOnX400InAWiderWindow)
{
    start_farm();
    set_cheats(true);
    // F is left out, as it would end the day.
    for (int key : {'O', 'W', 'B', 'I'})
        press_key(key);
    auto everything = draw(*field, 800, 600);
    screenshot(*everything, "farm_field_cheat_overlays");
    game_app.mWidth = 1200;
    farm->obstacles().clear();
    // W and B get a second press and the obstacles are gone, so that the wave lines are what the
    // scan below finds in white.
    for (int key : {'W', 'B'})
        press_key(key);
    auto picture = draw(*field, 1200, 100);
    // The bounds start crossed: with no white pixel, right stays below left and the ASSERT fails
    // before a centre is worked out.
    int left = 1200, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 1200; ++x)
            if (near(pixel(*picture, x, y), 0xFFFFFFFFu)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "the lines were drawn";
    // Lines from 350 to 449 would give 399.5 and pass; lines centred in the 1200 wide window would
    // give about 600 and fail.
    EXPECT_NEAR((left + right) / 2.0, 400.0, 4.0);
}

} // namespace
