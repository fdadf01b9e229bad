/*
 * Draws a 16 x 16 texture onto a blank picture in many ways and compares the boxes reported for
 * resampled draws with the expected ones. The reports go to a vector registered through
 * set_resampled_draw_list, a setting outside the Graphics object, so a test registers its vector
 * before drawing and passes null before the vector goes away. One test walks a table of draws, the
 * other draws with no vector registered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/graphics_testing.h"
#include "appframework/image/memory_image.h"

using Kite::Graphics;
using Kite::MemoryImage;
using Kite::Rect;
using Kite::TriangleVertex;

namespace {

// Two triangles covering (x, y, w, h) on screen with the whole 16 x 16 texture.
std::vector<TriangleVertex> quad(float x, float y, float w, float h)
{
    // Texture coordinates run from 0 to 1 over the picture whatever its size, so a quad's scale is
    // w / 16 by h / 16.
    auto v = [](float px, float py, float u, float tv) {
        TriangleVertex t;
        t.x = px;
        t.y = py;
        t.u = u;
        t.v = tv;
        t.color = 0xFFFFFFFFu;
        return t;
    };
    return {v(x, y, 0, 0),     v(x + w, y, 1, 0),     v(x, y + h, 0, 1),
            v(x + w, y, 1, 0), v(x + w, y + h, 1, 1), v(x, y + h, 0, 1)};
}

struct Case {
    std::string name;
    std::function<void(Graphics&, MemoryImage&)> draw;
    std::vector<Rect> expected;
};

// Only draws that resample the picture are named, each by its clipped destination box in the destination's pixels
// (the translation included); draws at the picture's own size stay out.
TEST(ResampledDraws, OnlyResamplingDrawsAreReportedWhereTheyLand)
{
    // A quarter turn about (8, 8) carries the 16 x 16 square onto itself, so the rotated box stays
    // at (10, 10), while the angle 0.0 counts as a plain draw and reports nothing.
    const std::vector<Case> cases = {
        {"plain blit", [](Graphics& g, MemoryImage& t) { g.DrawImage(&t, 5, 6); }, {}},
        {"blit at its own size through a rectangle",
         [](Graphics& g, MemoryImage& t) { g.DrawImage(&t, Rect(5, 6, 16, 16), Rect(0, 0, 16, 16)); },
         {}},
        {"stretched, translated",
         [](Graphics& g, MemoryImage& t) {
             // The translation is added to the destination: 5 + 10 = 15 and 6 + 20 = 26.
             g.Translate(10, 20);
             g.DrawImage(&t, 5, 6, 32, 8);
         },
         {Rect(15, 26, 32, 8)}},
        {"stretched past the clip",
         [](Graphics& g, MemoryImage& t) {
             g.ClipRect(0, 0, 40, 40);
             // The box spans 30 to 50 both ways and the clip ends at 40, which leaves 10 x 10.
             g.DrawImage(&t, Rect(30, 30, 20, 20), Rect(0, 0, 16, 16));
         },
         {Rect(30, 30, 10, 10)}},
        {"mirrored and stretched",
         [](Graphics& g, MemoryImage& t) { g.DrawImageMirror(&t, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), true); },
         {Rect(0, 0, 8, 8)}},
        {"not rotated", [](Graphics& g, MemoryImage& t) { g.DrawImageRotated(&t, 10, 10, 0.0, 8, 8); }, {}},
        {"rotated a quarter about its centre",
         [](Graphics& g, MemoryImage& t) { g.DrawImageRotated(&t, 10, 10, 1.5707963, 8, 8); },
         {Rect(10, 10, 16, 16)}},
        {"triangles at the texture's size",
         [](Graphics& g, MemoryImage& t) {
             auto q = quad(4, 4, 16, 16);
             g.DrawTrianglesTex(&t, q.data(), 2);
         },
         {}},
        {"triangles stretched",
         [](Graphics& g, MemoryImage& t) {
             // Stretching the width alone, 40 over 16, is enough. Each triangle is reported with
             // its own bounding box, and both boxes equal the whole quad.
             auto q = quad(4, 4, 40, 16);
             g.DrawTrianglesTex(&t, q.data(), 2);
         },
         {Rect(4, 4, 40, 16), Rect(4, 4, 40, 16)}},
    };
    for (const Case& c : cases) {
        MemoryImage dest;
        dest.Create(100, 100);
        MemoryImage texture;
        texture.Create(16, 16);
        std::vector<Rect> reported;
        Kite::testing::set_resampled_draw_list(&reported);
        {
            Graphics g(&dest);
            c.draw(g, texture);
        }
        Kite::testing::set_resampled_draw_list(nullptr);
        EXPECT_EQ(reported, c.expected) << c.name;
    }
}

TEST(ResampledDraws, NothingIsCollectedWithoutAList)
{
    MemoryImage dest;
    dest.Create(50, 50);
    MemoryImage texture;
    texture.Create(16, 16);
    std::vector<Rect> reported;
    Kite::testing::set_resampled_draw_list(&reported);
    Kite::testing::set_resampled_draw_list(nullptr);
    Graphics g(&dest);
    // 16 to 40 pixels is a resampling draw, so the vector would get a box if it were still
    // registered.
    g.DrawImage(&texture, 0, 0, 40, 40);
    EXPECT_TRUE(reported.empty());
}

} // namespace
