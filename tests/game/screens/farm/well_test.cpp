// The well: refilling, pouring into the farm's water through its control, the hand cursor and its saved record.
#include <sstream>

#include "game/items/water.h"
#include "game/screens/farm/well_control.h"
#include "game/screens/farm/well_control_testing.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/well.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/screens/events.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::WellControl;
using oxlin::math::Point2;
using FarmWell = oxlin::brackenfold::Well;
namespace hooks = oxlin::brackenfold::testing;

// A well and the control that shows it (which goes first).
struct PlacedWell {
    // Members are destroyed in reverse order, so the control, built on a reference to the well,
    // goes before it. Swapping the two declarations would leave the control with a dead well for a
    // moment.
    std::unique_ptr<FarmWell> well;
    std::unique_ptr<WellControl> control;
    FarmWell* operator->() const { return well.get(); }
};

class Well : public hud_test::Hud {
protected:
    // A well of fill_time 10 and capacity 4 at (100, 100), 40 x 60, its control in the root control.
    PlacedWell make_well()
    {
        PlacedWell placed;
        placed.well = std::make_unique<FarmWell>(farm, "pail_1", 2, 10, 4, 40);
        placed.well->layout_holder("root/game_screen/well_ctrl/pail_1", "location_1");
        placed.control = std::make_unique<WellControl>(*placed.well);
        root->add_child(*placed.control);
        return placed;
    }
    // The position is set on the input before the event is made from it. The press is reported as
    // unhandled even when it pours water.
    void press_at(WellControl& well, const Point2<int>& at)
    {
        input.set_position(at);
        oxlin::kite::SelectPressEvent press(&input);
        EXPECT_FALSE(well.on_event(press).get());
    }
    void move_to(WellControl& well, const Point2<int>& at)
    {
        input.set_position(at);
        oxlin::kite::PositionEvent move(&input, Point2<int>(0, 0));
        EXPECT_FALSE(well.on_event(move).get());
    }

    oxlin::kite::Input input;
};

// The element under well_ctrl carries the well's name, which make_well uses as the last part of
// its layout path.
const char* const well_layout =
    R"(<game_screen><well_ctrl><pail_1 position="100; 100" dimensions="40; 60"/></well_ctrl></game_screen>)";

TEST_F(Well, RestsThenRefills)
{
    start();
    write_properties(well_layout, "");
    auto well = make_well();
    EXPECT_EQ(well->position(), Point2<int>(100, 100));
    EXPECT_EQ(well.control->position(), Point2<int>(100, 100));
    EXPECT_EQ(well.control->dimensions(), oxlin::math::Dimensions2<int>(40, 60));
    EXPECT_EQ(well->depth(), 150);
    // Used empty: the two seconds of rest, then three of filling.
    hooks::set_well_state(*well.well, 2.0f, 0.0f);
    // The first two steps use up the rest, from 2 to 1 to 0, and the other three each raise the
    // level by one second of filling.
    for (int i = 0; i < 5; ++i)
        well->advance(1.0f);
    EXPECT_FLOAT_EQ(well->level(), 3.0f);
    // The level counts seconds up to the fill time of 10. At level 3 that is 3/10 of 4 pails, or
    // 1.2, cut down to 1 whole pail; the picture shows the uncut 0.3.
    EXPECT_EQ(well->pails_available(), 1);
    EXPECT_FLOAT_EQ(well->picture()->fill(), 0.3f);
    // A rest that ends inside a step leaves the rest below zero and does not rise in that step.
    hooks::set_well_state(*well.well, 0.5f, 0.0f);
    well->advance(0.75f);
    EXPECT_FLOAT_EQ(well->delay_left(), -0.25f);
    EXPECT_FLOAT_EQ(well->level(), 0.0f);
    // The quarter second left over from the last step is not credited: the level becomes 0.75 and
    // not 1.0.
    well->advance(0.75f);
    EXPECT_FLOAT_EQ(well->level(), 0.75f);
    // It never fills beyond full, and the night fills it.
    for (int i = 0; i < 20; ++i)
        well->advance(1.0f);
    // Twenty more seconds from 0.75 would pass 20, but the level stops at the fill time.
    EXPECT_FLOAT_EQ(well->level(), 10.0f);
    EXPECT_EQ(well->pails_available(), 4);
    // The well is put in the middle of a rest and nearly empty, so that fill_up has both values to
    // change. The checks on it stand at the end of the test.
    hooks::set_well_state(*well.well, 3.0f, 1.0f);
    well->fill_up();
    // A well item without a fill time is always full instead of dividing by zero.
    FarmWell instant(farm, "pail_1", 2, 0, 4, 40);
    instant.advance(1.0f);
    EXPECT_EQ(instant.pails_available(), 4);
    EXPECT_FLOAT_EQ(instant.picture()->fill(), 1.0f);
    EXPECT_FLOAT_EQ(well->level(), 10.0f);
    EXPECT_FLOAT_EQ(well->delay_left(), 0.0f);
    EXPECT_FLOAT_EQ(well->picture()->fill(), 1.0f);
}

TEST_F(Well, PouringGivesWhatTheStockHasRoomFor)
{
    start();
    write_properties(well_layout, "");
    const int capacity = farm->water_capacity();
    // The well's 4 pails must be more than the room of 2 used below, and the stock large enough to
    // leave that room.
    ASSERT_GE(capacity, 4);
    auto well = make_well();
    well->fill_up();
    // Leaves exactly the given room free: with a capacity of 10, an empty stock and room 2 it adds
    // 8. The stock must not already be above that mark, or the amount would be negative, hence the
    // emptying before the second use.
    const auto top_up = [&](int room) { add_water(capacity - room - water_in_stock()); };

    // Full stock: nothing given, still full, silent.
    top_up(0);
    press_at(*well.control, Point2<int>(110, 110));
    EXPECT_EQ(water_in_stock(), capacity);
    EXPECT_FLOAT_EQ(well->level(), 10.0f);
    EXPECT_TRUE(oxlin::kite::testing::played_sounds().empty());

    // Room for 2: exactly 2 given, and the well is emptied and rests.
    empty_water();
    top_up(2);
    press_at(*well.control, Point2<int>(110, 110));
    // Of the 4 pails only 2 fit. The other 2 are not kept in the well, whose level drops to 0.
    EXPECT_EQ(water_in_stock(), capacity);
    EXPECT_FLOAT_EQ(well->level(), 0.0f);
    // The rest starts again at the full delay the well was made with.
    EXPECT_FLOAT_EQ(well->delay_left(), 2.0f);
    EXPECT_FLOAT_EQ(well->picture()->fill(), 0.0f);
    // The whole list is compared, so it also proves that the earlier press on a full stock added
    // no sound.
    EXPECT_EQ(oxlin::kite::testing::played_sounds(), std::vector<std::string>{"data/sounds/well_use"});

    // A press outside the pail does nothing.
    empty_water();
    well->fill_up();
    press_at(*well.control, Point2<int>(10, 10));
    EXPECT_EQ(water_in_stock(), 0);
    EXPECT_FLOAT_EQ(well->level(), 10.0f);
}

TEST_F(Well, HandCursorOverAWellWithWater)
{
    start();
    write_properties(well_layout, "");
    auto well = make_well();
    // No rest and a full level, so a pail is available and the cursor has a reason to change.
    hooks::set_well_state(*well.well, 0.0f, 10.0f);
    move_to(*well.control, Point2<int>(110, 110));
    EXPECT_TRUE(hooks::well_hovering(*well.control));
    EXPECT_EQ(app.CurrentCursor(), 1);
    move_to(*well.control, Point2<int>(300, 300));
    EXPECT_FALSE(hooks::well_hovering(*well.control));
    EXPECT_EQ(app.CurrentCursor(), 0);
    // Emptied under the cursor: off at the next cursor event.
    move_to(*well.control, Point2<int>(110, 110));
    press_at(*well.control, Point2<int>(110, 110));
    // The press empties the well but leaves the hover state alone; only the next move looks at the
    // pails again.
    EXPECT_TRUE(hooks::well_hovering(*well.control));
    move_to(*well.control, Point2<int>(111, 111));
    EXPECT_FALSE(hooks::well_hovering(*well.control));
    EXPECT_EQ(app.CurrentCursor(), 0);
    // No pail: no hand.
    move_to(*well.control, Point2<int>(112, 112));
    // The point is inside the well, so only the missing pail can keep the hand away.
    EXPECT_FALSE(hooks::well_hovering(*well.control));
}

TEST_F(Well, DrawsItsPictureHalfFull)
{
    start();
    write_properties(well_layout, "");
    tables().add_image("root/pail_1/pail", flat_image(40, 60, 0xFF806040u));
    tables().add_image("root/pail_1/water", flat_image(40, 60, 0xFF2040E0u));
    auto well = make_well();
    hooks::set_well_state(*well.well, 0.0f, 0.0f);
    // Five seconds of a fill time of 10 make the picture half full.
    well->advance(5.0f);
    auto picture = std::make_shared<Kite::MemoryImage>();
    picture->Create(200, 200);
    Kite::Graphics g(picture.get());
    well->draw(&g);
    // Half of the 40-pixel column holds water at the bottom; the pail shows above it.
    EXPECT_TRUE(near(pixel(*picture, 120, 158), 0xFF2040E0u));
    EXPECT_TRUE(near(pixel(*picture, 120, 102), 0xFF806040u));
    EXPECT_EQ(pixel(*picture, 50, 50), 0u);
    screenshot(*picture, "well_half_full");
}

using item_bytes::f32;
using item_bytes::i32;
using item_bytes::str;
using item_bytes::u32;

std::string record(const FarmWell& well)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    oxlin::brackenfold::write_well(stream, well);
    return buffer.str();
}

// A refused record shows only in the state of the stream, so that is what is returned. Reading a
// whole record to its last byte must still leave the stream good.
bool read(const std::string& bytes, FarmWell& well)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream;
    stream.init(&buffer);
    oxlin::brackenfold::read_well(stream, well);
    return stream.good();
}

TEST_F(Well, SavedRecordIsExact)
{
    start();
    add_hud_images({"pail"});
    FarmWell well(farm, "pail", 2, 10, 4, 40);
    hooks::set_well_state(well, 0.5f, 3.0f);
    // After the name come delay, fill time, capacity and pail height as integers, then the rest
    // left and the level as floats. Changing this order would make existing saves unreadable.
    const std::string expected = u32(0) + str("pail") + i32(2) + i32(10) + i32(4) + i32(40) + f32(0.5f) + f32(3.0f);
    // Pins the byte order with the low byte first: 0.5f is 3F000000 and 3.0f is 40400000. The
    // length 8 is passed because the zero bytes would otherwise end the string at once.
    EXPECT_EQ(expected.substr(expected.size() - 8), std::string("\x00\x00\x00\x3F\x00\x00\x40\x40", 8));
    EXPECT_EQ(record(well), expected);

    // A well made from the farm alone has no picture until a record is read into it.
    FarmWell back(farm);
    EXPECT_EQ(back.picture(), nullptr);
    ASSERT_TRUE(read(expected, back));
    EXPECT_EQ(back.name(), "pail");
    EXPECT_EQ(back.delay(), 2);
    EXPECT_EQ(back.fill_time(), 10);
    EXPECT_EQ(back.water_capacity(), 4);
    EXPECT_EQ(back.pail_height(), 40);
    EXPECT_FLOAT_EQ(back.delay_left(), 0.5f);
    EXPECT_FLOAT_EQ(back.level(), 3.0f);
    ASSERT_NE(back.picture(), nullptr);
    EXPECT_FLOAT_EQ(back.picture()->fill(), 0.3f);
    EXPECT_EQ(record(back), expected);
}

TEST_F(Well, DamagedRecordsFailTheRead)
{
    start();
    add_hud_images({"pail"});
    // Builds a record with the right shape, so each row below can spoil one value of an otherwise
    // good well.
    const auto body = [](std::int32_t delay, std::int32_t fill_time, std::int32_t capacity, std::int32_t height,
                         float delay_left, float level) {
        return u32(0) + str("pail") + i32(delay) + i32(fill_time) + i32(capacity) + i32(height) + f32(delay_left) +
               f32(level);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1e38 is a finite number, so a check for NaN and infinity alone would let it in; the range
    // has to be checked too. The cut to 20 bytes ends the record before its floats.
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"fill time 0", body(2, 0, 4, 40, 0, 0)},         {"negative fill time", body(2, -1, 4, 40, 0, 0)},
        {"negative delay", body(-1, 10, 4, 40, 0, 0)},    {"negative capacity", body(2, 10, -4, 40, 0, 0)},
        {"negative height", body(2, 10, 4, -40, 0, 0)},   {"rest not finite", body(2, 10, 4, 40, nan, 0)},
        {"level not finite", body(2, 10, 4, 40, 0, inf)}, {"cut short", body(2, 10, 4, 40, 0, 1).substr(0, 20)},
        {"rest far out", body(2, 10, 4, 40, 1e38f, 0)},   {"level far out", body(2, 10, 4, 40, 0, -1e38f)},
    };
    for (const auto& c : refused) {
        // Each row gets a new well, so the checks for no picture and fill time 0 show that a
        // refused record left nothing behind.
        FarmWell well(farm);
        EXPECT_FALSE(read(c.bytes, well)) << c.what;
        EXPECT_EQ(well.picture(), nullptr) << c.what;
        EXPECT_EQ(well.fill_time(), 0) << c.what;
    }
    // A level only a little out of range is accepted and brought back to the nearest limit: 12
    // becomes the fill time 10, and -3 becomes 0.
    FarmWell high(farm);
    ASSERT_TRUE(read(body(2, 10, 4, 40, 0, 12.0f), high));
    EXPECT_FLOAT_EQ(high.level(), 10.0f);
    FarmWell low(farm);
    ASSERT_TRUE(read(body(2, 10, 4, 40, 0, -3.0f), low));
    EXPECT_FLOAT_EQ(low.level(), 0.0f);
}

} // namespace
