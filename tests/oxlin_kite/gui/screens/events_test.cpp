/*
 * Checks that input events are views of one shared Input and that a transformed image lands where
 * its matrix puts it. An event keeps a pointer to the Input, so later changes to position or keys
 * show through events made earlier, while key code, character and delta belong to the event. The
 * drawing test reads canvas pixels directly, and also feeds in matrices and arguments that must
 * leave the canvas untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_images.h"

namespace {

using namespace oxlin::kite;
using oxlin::math::Point2;

TEST(InputEvents, ClassesCarryTheInputState)
{
    Input input;
    input.set_position(Point2<int>(3, 4));
    input.move_by(oxlin::math::Vector2<int>(1, 1));

    const SelectPressEvent press(&input);
    const events::Event& event = press;
    EXPECT_EQ(event.is_handled(), nullptr);
    EXPECT_NE(dynamic_cast<const CursorEvent*>(&event), nullptr);
    EXPECT_EQ(dynamic_cast<const KeyboardEvent*>(&event), nullptr);
    EXPECT_EQ(dynamic_cast<const SelectReleaseEvent*>(&event), nullptr);
    EXPECT_EQ(press.position(), Point2<int>(4, 5));
    input.set_position(Point2<int>(9, 9)); // the event reads the state, not a copy
    EXPECT_EQ(press.position(), Point2<int>(9, 9));

    // Only the address matters, as a marker to compare; no Control exists there. The mark is set
    // through a const reference, so handlers can claim an event they may not otherwise change.
    Control* someone = reinterpret_cast<Control*>(&input);
    event.set_handled_by(someone);
    EXPECT_EQ(press.is_handled(), someone);

    const WheelEvent wheel(&input, -240);
    EXPECT_EQ(wheel.delta(), -240);
    const PositionEvent moved(&input, Point2<int>(-2, 7));
    EXPECT_EQ(moved.delta(), Point2<int>(-2, 7));
}

TEST(InputEvents, KeysAndCharacters)
{
    Input input;
    const KeyPressEvent first(&input, 13);
    EXPECT_EQ(first.key_code(), 13);
    EXPECT_TRUE(first.is_down());
    // Being a press event does not enter the key in the Input's table; is_key_down() reads that
    // table, which set_key() fills.
    EXPECT_FALSE(first.is_key_down(13));
    input.set_key(13, true);
    EXPECT_TRUE(first.is_key_down(13));
    const KeyReleaseEvent released(&input, 27);
    EXPECT_FALSE(released.is_down());

    // Codes outside the table are never stored nor read as down.
    input.set_key(300, true);
    input.set_key(-1, true);
    EXPECT_FALSE(input.is_key_down(300));
    EXPECT_FALSE(input.is_key_down(-1));

    // The whole 16-bit unit survives.
    const CharEvent cyrillic(&input, L'\u0416');
    EXPECT_EQ(cyrillic.character(), L'\u0416');
}

TEST(ScreenImages, DrawImageTransform3F)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(4, 4);
    for (int i = 0; i < 16; ++i)
        image->GetBits()[i] = 0xFFFF0000u;
    image->BitsChanged();

    Kite::MemoryImage canvas;
    canvas.Create(16, 16);
    Kite::Graphics g(&canvas);
    oxlin::math::Matrix4 m;
    m.translate(6, 5, 0);
    DrawImageTransform3F(g, image.get(), Kite::FRect(0, 0, 4, 4), m);
    // The 4 by 4 image moved by (6,5) covers x 6 to 9 and y 5 to 8, so (7,6) is inside and (1,1)
    // outside. Rows are 16 pixels wide.
    EXPECT_NE(canvas.GetBits()[7 + 16 * 6] >> 24, 0u);
    EXPECT_EQ(canvas.GetBits()[1 + 16 * 1], 0u);

    // A corner at infinity, or nothing to draw: the canvas stays as it is.
    Kite::MemoryImage untouched;
    untouched.Create(16, 16);
    Kite::Graphics u(&untouched);
    oxlin::math::Matrix4 flat;
    // Without this element the corners get a w of zero, and dividing by it gives no finite point.
    flat.m[3][3] = 0;
    DrawImageTransform3F(u, image.get(), Kite::FRect(0, 0, 4, 4), flat);
    oxlin::math::Matrix4 nan;
    nan.m[0][3] = std::numeric_limits<float>::quiet_NaN();
    DrawImageTransform3F(u, image.get(), Kite::FRect(0, 0, 4, 4), nan);
    // A rectangle of zero width, then a null image: both must return without drawing.
    DrawImageTransform3F(u, image.get(), Kite::FRect(0, 0, 0, 4), oxlin::math::Matrix4());
    DrawImageTransform3F(u, nullptr, Kite::FRect(0, 0, 4, 4), oxlin::math::Matrix4());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(untouched.GetBits()[i], 0u) << i;
}

} // namespace
