/*
 * Checks how clip_polygon cuts one triangle against a rectangle. The clip helper wraps three
 * vertices in a null-terminated list, runs the cut with fixed bounds and returns the resulting
 * pointer list. Kept vertices come back as the caller's own pointers, so is_input can tell them by
 * address from vertices made at a bound. Vertices and scratch must therefore outlive any use of
 * the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "appframework/raster/raster_core.h"

using Kite::ClipScratch;
using Kite::PolygonVertex;

namespace {

// Clip rectangle 0..100 x 0..50 as bounds.
constexpr float L = 0, R = 100, T = 0, B = 50;

// Holds pointers only. Copying a Clipped does not extend the life of the vertices it refers to.
struct Clipped {
    int count;
    const PolygonVertex* out[Kite::CLIP_LIST_SIZE];
};

Clipped clip(const PolygonVertex& a, const PolygonVertex& b, const PolygonVertex& c, ClipScratch& scratch)
{
    const PolygonVertex* in[4] = {&a, &b, &c, nullptr};
    // Value-initialised, so slots that clip_polygon leaves unwritten read as null.
    Clipped r{};
    r.count = Kite::clip_polygon(in, r.out, L, R, T, B, scratch);
    return r;
}

PolygonVertex at(float x, float y, std::uint32_t color = 0) { return PolygonVertex{x, y, 0, 0, color}; }

// Compares addresses, not coordinates: a made vertex that falls exactly on an input still counts
// as made.
bool is_input(const PolygonVertex* p, const PolygonVertex& a, const PolygonVertex& b, const PolygonVertex& c)
{
    return p == &a || p == &b || p == &c;
}

TEST(ClipPolygon, InsideTriangleComesBackAsTheSamePointersInOrder)
{
    ClipScratch s;
    const PolygonVertex a = at(10, 10), b = at(90, 20), c = at(30, 40);
    const Clipped r = clip(a, b, c, s);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.out[0], &a);
    EXPECT_EQ(r.out[1], &b);
    EXPECT_EQ(r.out[2], &c);
    EXPECT_EQ(r.out[3], nullptr);
    // No edge was cut, so no vertex was made in the scratch.
    EXPECT_EQ(s.count, 0);
}

TEST(ClipPolygon, OneAndTwoVerticesOutsideTheLeftBound)
{
    ClipScratch s;
    {
        // Only a is outside. Edge a-b is cut at (0, 10) and c-a at (0, 15); with b and c that
        // makes four vertices.
        const PolygonVertex a = at(-10, 10), b = at(50, 10), c = at(50, 40);
        const Clipped r = clip(a, b, c, s);
        ASSERT_EQ(r.count, 4);
        int made = 0;
        for (int k = 0; k < 4; ++k)
            if (!is_input(r.out[k], a, b, c)) {
                ++made;
                EXPECT_EQ(r.out[k]->x, 0.0f); // on the bound exactly
            }
        EXPECT_EQ(made, 2);
    }
    {
        // Both a and c are outside, so only b survives, joined by the cuts at y = 12.5 and y =
        // 37.5.
        const PolygonVertex a = at(-10, 10), b = at(50, 25), c = at(-10, 40);
        const Clipped r = clip(a, b, c, s);
        ASSERT_EQ(r.count, 3);
        int made = 0;
        for (int k = 0; k < 3; ++k)
            if (!is_input(r.out[k], a, b, c))
                ++made;
        EXPECT_EQ(made, 2);
    }
}

TEST(ClipPolygon, TriangleAroundTheRectangleGivesItsCorners)
{
    ClipScratch s;
    // At y = 50 the sides are still near x = -171 and x = 359, so the whole rectangle lies inside
    // the triangle.
    const PolygonVertex a = at(-200, -10), b = at(400, -10), c = at(50, 500);
    const Clipped r = clip(a, b, c, s);
    ASSERT_EQ(r.count, 4);
    int corners = 0;
    for (int k = 0; k < 4; ++k) {
        const float x = r.out[k]->x, y = r.out[k]->y;
        // Exact comparison: a cut must land on its bound without rounding error.
        if ((x == L || x == R) && (y == T || y == B))
            ++corners;
    }
    EXPECT_EQ(corners, 4);
}

TEST(ClipPolygon, VertexOnABoundIsInsideAndOutsideTrianglesVanish)
{
    ClipScratch s;
    // Touching the right bound at one vertex: three vertices at that point.
    const PolygonVertex a = at(100, 20), b = at(150, 10), c = at(150, 30);
    const Clipped touch = clip(a, b, c, s);
    ASSERT_EQ(touch.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(touch.out[k]->x, 100.0f);
        EXPECT_EQ(touch.out[k]->y, 20.0f);
    }
    // One pixel past the right bound of 100, so no vertex is inside and no edge crosses.
    const PolygonVertex d = at(101, 20), e = at(150, 10), f = at(150, 30);
    const Clipped right = clip(d, e, f, s);
    EXPECT_EQ(right.count, 0);
    EXPECT_EQ(right.out[0], nullptr);
    const PolygonVertex g = at(10, 51), h = at(20, 80), i = at(30, 60);
    EXPECT_EQ(clip(g, h, i, s).count, 0);
}

TEST(ClipPolygon, IntersectionsInterpolateFromTheOutsideVertex)
{
    ClipScratch s;
    // Edge from alpha 255 at x = -10 to alpha 0 at x = 10 crosses x = 0 at t = 0.5: alpha 127 (127.5 truncated).
    const PolygonVertex a = at(-10, 10, 0xFF102030), b = at(10, 10, 0x00305070), c = at(10, 30, 0x00305070);
    PolygonVertex a_uv = a;
    a_uv.u = 1.0f;
    a_uv.v = 0.5f;
    const Clipped r = clip(a_uv, b, c, s);
    ASSERT_EQ(r.count, 4);
    const PolygonVertex* cut = nullptr;
    // Edge c-a is also cut, at (0, 20), so y = 10 singles out the cut on a-b.
    for (int k = 0; k < 4; ++k)
        if (!is_input(r.out[k], a_uv, b, c) && r.out[k]->y == 10.0f)
            cut = r.out[k];
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->x, 0.0f);
    EXPECT_EQ(cut->color, 0x7F203850u); // each channel halfway, truncated
    EXPECT_FLOAT_EQ(cut->u, 0.5f);
    EXPECT_FLOAT_EQ(cut->v, 0.25f);

    // The same edge met in the other direction gives the same point.
    ClipScratch s2;
    // cut is still read below, hence the separate scratch for this call.
    const Clipped back = clip(b, a_uv, c, s2);
    bool found = false;
    for (int k = 0; k < back.count; ++k)
        if (!is_input(back.out[k], a_uv, b, c) && back.out[k]->y == 10.0f) {
            found = true;
            EXPECT_EQ(back.out[k]->color, cut->color);
            EXPECT_EQ(back.out[k]->u, cut->u);
        }
    EXPECT_TRUE(found);
}

TEST(ClipPolygon, NonFinitePositionsDropTheTriangle)
{
    ClipScratch s;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const PolygonVertex b = at(50, 10), c = at(50, 40);
    // The temporary vertex lives until the end of the full expression, which is enough because
    // only the count is read.
    EXPECT_EQ(clip(at(nan, 10), b, c, s).count, 0);
    EXPECT_EQ(clip(at(10, nan), b, c, s).count, 0);
    EXPECT_EQ(clip(at(-inf, 10), b, c, s).count, 0);
}

TEST(ClipPolygon, EmptyRectangleKeepsNothing)
{
    ClipScratch s;
    const PolygonVertex a = at(10, 10), b = at(90, 20), c = at(30, 40);
    const PolygonVertex* in[4] = {&a, &b, &c, nullptr};
    const PolygonVertex* out[Kite::CLIP_LIST_SIZE];
    // Called directly because the helper fixes the bounds. With left 50 and right 40 no x can
    // satisfy both.
    EXPECT_EQ(Kite::clip_polygon(in, out, 50, 40, 0, 50, s), 0);
}

} // namespace
