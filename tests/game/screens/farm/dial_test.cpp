// The weather dial, the clock text and the start-new-day button.
#include <cmath>

#include "game/screens/farm/time_controls.h"
#include "game/screens/farm/whether_time_control.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::StartNewDayControl;
using oxlin::brackenfold::TimeControl;
using oxlin::brackenfold::WhetherTimeControl;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Builds farm-screen controls from small XML layouts and checks angles, texts, sounds and single
// pixels. Each test calls start first, with its own layout or with none, and only then constructs
// the control, since the dial and the clock are found by their path under root. Pictures have to
// be registered before the draw that is to show them. Time goes in through setters, so no real
// clock takes part and the expected values can be worked out by hand.
class Dial : public hud_test::Hud {};

// The dial sits at 10, 20 and is 100 x 40, so the pixel checks add that offset and its right edge
// falls at x = 110. The angle range starts at 1, not 0, so a pointer that ignored min_angle would
// show up.
const char* const dial_layout =
    R"(<game_screen><whether_time_ctrl position="10; 20" dimensions="100; 40"/></game_screen>
<controls><time min_angle="1" max_angle="3" rotate_pos="5; 6" rotate_center="2; 2"/></controls>)";

TEST_F(Dial, PointerRunsFromMinToMaxAngle)
{
    start(dial_layout);
    WhetherTimeControl dial(*root, "root/game_screen/whether_time_ctrl");
    EXPECT_EQ(dial.position(), Point2<int>(10, 20));
    EXPECT_EQ(dial.dimensions(), Dimensions2<int>(100, 40));
    dial.set_day_length(60.0f);
    const struct {
        float left;
        float angle;
    } cases[] = {{60.0f, 1.0f}, {30.0f, 2.0f}, {0.0f, 3.0f}};
    for (const auto& c : cases) {
        // The angle grows as the time runs out: min + (max - min) * (1 - left / length). With 30
        // of 60 left that is 1 + 2 * 0.5 = 2.
        dial.set_time_left(c.left);
        EXPECT_FLOAT_EQ(dial.pointer_angle(), c.angle) << c.left;
    }
    // Without a day length the pointer rests at its start instead of dividing by zero.
    dial.set_day_length(0.0f);
    EXPECT_FLOAT_EQ(dial.pointer_angle(), 1.0f);
}

TEST_F(Dial, WithoutPropertiesThePointerMakesOneTurn)
{
    start();
    WhetherTimeControl plain(*root, "root/game_screen/whether_time_ctrl");
    plain.set_day_length(10.0f);
    plain.set_time_left(10.0f);
    EXPECT_FLOAT_EQ(plain.pointer_angle(), 0.0f);
    plain.set_time_left(0.0f);
    // With no angles in the layout the range is 0 to two pi; the tolerance allows for float
    // rounding.
    EXPECT_NEAR(plain.pointer_angle(), 6.2831855f, 1e-5f);
}

TEST_F(Dial, TicksFourTimesInTheLastSeconds)
{
    start();
    WhetherTimeControl dial(*root, "root/game_screen/whether_time_ctrl");
    dial.set_day_length(30.0f);
    // 187 steps of 0.032 bring 6.0 down to about 0.016 and the next would pass below zero, which
    // ends the loop, so zero itself is set separately below.
    for (float t = 6.0f; t > 0.0f; t -= 0.032f)
        dial.set_time_left(t);
    dial.set_time_left(0.0f);
    // Comparing the whole list fixes the number of ticks and also rules out any other sound.
    EXPECT_EQ(oxlin::kite::testing::played_sounds(), std::vector<std::string>(4, "data/sounds/tick"));
}

TEST_F(Dial, WeatherPictureFollowsTheKind)
{
    start(dial_layout);
    const auto sun = flat_image(30, 10, 0xFFFFFF00u);
    tables().add_image("root/whether_time_ctrl/sun", sun);
    WhetherTimeControl dial(*root, "root/game_screen/whether_time_ctrl");
    dial.set_day_length(30.0f);
    dial.set_time_left(30.0f);
    dial.set_weather(1);
    // Choosing a kind loads nothing yet; the picture is there only after the next draw.
    EXPECT_FALSE(dial.weather_image());
    auto picture = draw(dial, 200, 100);
    ASSERT_EQ(dial.weather_image(), sun);
    // Right-aligned over the back and under the fore, which covers it here (both 20 x 20 at the origin).
    EXPECT_TRUE(near(pixel(*picture, 10 + 100 - 30, 20), 0xFFFFFF00u));
    EXPECT_TRUE(near(pixel(*picture, 10 + 99, 29), 0xFFFFFF00u));
    // The 30-wide sun starts at 110 - 30 = 80, so x = 79 is the first column outside it and must
    // stay empty.
    EXPECT_EQ(pixel(*picture, 10 + 100 - 31, 29), 0u);
    screenshot(*picture, "weather_dial");
    // The same kind keeps the picture; another drops it until the next draw; an unknown kind shows none.
    dial.set_weather(1);
    EXPECT_EQ(dial.weather_image(), sun);
    dial.set_weather(3);
    EXPECT_FALSE(dial.weather_image());
    picture = draw(dial, 200, 100);
    EXPECT_FALSE(dial.weather_image());
    EXPECT_EQ(pixel(*picture, 10 + 99, 29), 0u);
}

TEST_F(Dial, SmallFormRightAlignsItsPictures)
{
    start(dial_layout);
    tables().add_image("root/whether_time_ctrl/small_back", flat_image(40, 30, 0xFF0000FFu));
    tables().add_image("root/whether_time_ctrl/normal", flat_image(30, 20, 0xFF00FF00u));
    tables().add_image("root/whether_time_ctrl/small_fore", flat_image(40, 5, 0xFFFF0000u));
    // No weather is set in this test, so the dial shows the picture named normal.
    WhetherTimeControl dial(*root, "root/game_screen/whether_time_ctrl");
    dial.set_small(true);
    const auto picture = draw(dial, 200, 100);
    screenshot(*picture, "weather_dial_small");
    // Width 100: the small back from 60, the weather from 70, the fore over the back's top from 60.
    const int x0 = 10, y0 = 20;
    // Row 25 is below the 20-row weather picture and the 5-row fore, so only the back can show
    // there. Row 10 is clear of the fore but still inside the weather, and row 2 is inside the
    // fore.
    EXPECT_EQ(pixel(*picture, x0 + 59, y0 + 25), 0u);
    EXPECT_TRUE(near(pixel(*picture, x0 + 60, y0 + 25), 0xFF0000FFu));
    EXPECT_TRUE(near(pixel(*picture, x0 + 65, y0 + 10), 0xFF0000FFu));
    EXPECT_TRUE(near(pixel(*picture, x0 + 70, y0 + 10), 0xFF00FF00u));
    EXPECT_TRUE(near(pixel(*picture, x0 + 60, y0 + 2), 0xFFFF0000u));
    EXPECT_TRUE(near(pixel(*picture, x0 + 99, y0 + 2), 0xFFFF0000u));
}

TEST_F(Dial, MissingFrameThrows)
{
    start();
    // The layout stays loaded and only the skins go, so the constructor finds its properties but
    // not its frame.
    oxlin::kite::testing::reset_skins();
    EXPECT_THROW(WhetherTimeControl(*root, "root/game_screen/whether_time_ctrl"), std::exception);
}

TEST_F(Dial, ClockTextIsMinutesAndSecondsCentred)
{
    start(R"(<clock position="0; 0" dimensions="100; 20"/>)");
    TimeControl clock(*root, "root/clock");
    const struct {
        float t;
        const wchar_t* text;
    } cases[] = {{59.9f, L"0:59"}, {125.0f, L"2:05"}, {600.0f, L"10:00"}, {0.0f, L"0:00"}};
    for (const auto& c : cases) {
        clock.set_time(c.t);
        // Fractions are cut off, not rounded: 59.9 gives 0:59. Seconds are padded to two digits,
        // minutes are not.
        EXPECT_EQ(clock.text_spot().text(), c.text) << c.t;
        const int w = clock.text_spot().dimensions().width;
        // The width changes with the text, so it is read again for each case. Halving is integer
        // division: a width of 31 would put the left edge at 50 - 15 = 35.
        EXPECT_EQ(clock.text_spot().rect().left, 50 - w / 2) << c.t;
        EXPECT_EQ(clock.text_spot().color().ToInt(), static_cast<int>(0xFFFFFFFFu));
    }
}

TEST_F(Dial, StartNewDayButtonCallsBack)
{
    start(
        R"(<shop_screen_vira><start_new_day position="5; 5" dimensions="120; 40"><start position="0; 0" dimensions="120; 40"/></start_new_day></shop_screen_vira>)");
    int started = 0;
    // The callback holds the counter by reference, so the counter is declared first and outlives
    // the control. Setting the button pressed is enough to fire it.
    StartNewDayControl control([&] { ++started; });
    EXPECT_EQ(control.dimensions(), Dimensions2<int>(120, 40));
    control.button().set_pressed(true);
    EXPECT_EQ(started, 1);
}

} // namespace
