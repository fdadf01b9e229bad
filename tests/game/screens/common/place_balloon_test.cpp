#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "game/screens/common/place_balloon.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::brackenfold::place_balloon;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

class PlaceBalloon : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("<root/>", "<root/>");
        app.mWidth = 800;
        app.mHeight = 600;
    }
    Kite::KiteAppBase app;
};

TEST_F(PlaceBalloon, QuadrantsClampsAndFlips)
{
    const struct {
        int w, h, x, y;
        Point2<int> first;   // where the balloon stands after the call
        bool flip_h, flip_v; // and how it is mirrored
        Point2<int> again;   // after a second call with the same arguments
    } cases[] = {
        // Left of the window: flipped to the right of the point.
        {200, 100, 100, 300, {80, 200}, true, false, {80, 200}},
        // Above the window: flipped below the point.
        {200, 100, 780, 50, {600, 50}, false, true, {600, 50}},
        // Both ways at the top-left corner.
        {200, 100, 10, 10, {-10, 10}, true, true, {-10, 10}},
        // Fits as it is.
        {300, 100, 770, 590, {490, 490}, false, false, {490, 490}},
        // The right edge passes the window: x is pulled back.
        {300, 100, 790, 590, {500, 490}, false, false, {500, 490}},
        // A clamp rules out the flips.
        {300, 100, 900, 50, {500, -50}, false, false, {500, -50}},
        // The bottom clamp ends the placement: no flip to the right follows.
        {300, 100, 10, 650, {-270, 500}, false, false, {-270, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at (" << c.x << ", " << c.y << ")");
        oxlin::kite::Tooltip balloon;
        balloon.set_dimensions(Dimensions2<int>(c.w, c.h));
        place_balloon(balloon, c.x, c.y, 20);
        EXPECT_EQ(balloon.position(), c.first);
        EXPECT_EQ(balloon.is_flipped_horizontally(), c.flip_h);
        EXPECT_EQ(balloon.is_flipped_vertically(), c.flip_v);
        place_balloon(balloon, c.x, c.y, 20);
        EXPECT_EQ(balloon.position(), c.again);
        EXPECT_EQ(balloon.is_flipped_horizontally(), c.flip_h) << "a flipped balloon keeps its side";
    }
}

TEST_F(PlaceBalloon, FlippedQuadrantsAreNeverClamped)
{
    oxlin::kite::Tooltip balloon;
    balloon.set_dimensions(Dimensions2<int>(200, 100));
    balloon.flip_horizontally();
    place_balloon(balloon, 790, 650, 20);
    EXPECT_EQ(balloon.position(), Point2<int>(770, 550));
    balloon.flip_vertically();
    place_balloon(balloon, 790, 650, 20);
    EXPECT_EQ(balloon.position(), Point2<int>(770, 650));
    balloon.flip_horizontally();
    place_balloon(balloon, -50, 650, 20);
    EXPECT_EQ(balloon.position(), Point2<int>(-230, 650));
}

} // namespace
