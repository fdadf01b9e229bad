// Full screen keeps the picture's shape: where a picture lies in a screen of another shape.
#include <gtest/gtest.h>

#include "platform/window/display.h"

namespace {

TEST(FitKeepingShape, ThePictureIsAsLargeAsFitsCentredBetweenBars)
{
    const struct {
        int width, height, area_width, area_height;
        RECT expected;
    } cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},       // its own size
        {800, 600, 1024, 768, {0, 0, 1024, 768}},     // the same shape, larger
        {800, 600, 1920, 1080, {240, 0, 1680, 1080}}, // a wide screen: bars left and right
        {800, 600, 1280, 1024, {0, 32, 1280, 992}},   // a taller screen: bars above and below
        {800, 600, 1366, 768, {171, 0, 1195, 768}},   // an odd width: the bars differ by a pixel at most
        {800, 600, 0, 768, {0, 0, 0, 768}},           // an empty area (a minimised window)
        {0, 0, 1024, 768, {0, 0, 1024, 768}},         // no picture yet
    };
    for (const auto& c : cases) {
        const RECT r = platform::windows::fit_keeping_shape(c.width, c.height, c.area_width, c.area_height);
        EXPECT_EQ(r.left, c.expected.left) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(r.top, c.expected.top) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(r.right, c.expected.right) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.area_width << "x" << c.area_height;
    }
}

} // namespace
