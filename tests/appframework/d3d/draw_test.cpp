// Fills, lines and blits as the vertices they draw.
#include <cmath>

#include "oxlin/utils/matrix.h"
#include "tests/appframework/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using V = _D3DTLVERTEX;

// Each test starts with an 800 x 600 interface, a Graphics on its screen image and a 300 x 200
// image. It draws through d3d and then reads the recorded calls, so the expected numbers are the
// vertices handed to the device, not pixels.
class DrawTest : public D3DTest {
protected:
    void SetUp() override
    {
        // The base goes first so that start() makes its window and application under the headless
        // mode, the manual clock and the emptied recorder.
        D3DTest::SetUp();
        start();
        // These limits are globals, written after start() so that they are the ones in force when
        // a test draws. Under them the 300-pixel width splits into textures 256 and 64 wide.
        pow2_limits();
        g = std::make_unique<Kite::Graphics>(d3d->GetScreenImage());
        image = keep(make_image(300, 200));
    }
    void TearDown() override
    {
        // d3d is still null if start() never ran. A frame the test left open is presented while
        // the images and the interface still exist.
        if (d3d != nullptr && d3d->mFrameBegun)
            d3d->Present();
        // g was made on the interface's screen image, so it goes before the base destroys the
        // application.
        g.reset();
        D3DTest::TearDown();
    }

    // Copies out the vertices of the latest draw of either kind. The result is empty when nothing
    // has been drawn since the log was cleared, so indexing it needs a recorded draw.
    std::vector<V> last_draw()
    {
        const auto all = draws();
        return all.empty() ? std::vector<V>{} : vertices_of<V>(all.back());
    }

    std::unique_ptr<Kite::Graphics> g;
    Kite::MemoryImage* image = nullptr;
};

// Direct3D 9 puts pixel centres on whole coordinates, so the edges of a rectangle lie half a pixel
// lower: x 10 with width 5 runs from 9.5 to 14.5. Primitive type 5 is a triangle strip, here of 2
// triangles.
TEST_F(DrawTest, FillRectCornersSitOnPixelEdges)
{
    d3d->FillRect(Kite::Rect(10, 20, 5, 5), Kite::Color(1, 2, 3, 4), 0, g.get());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].text.substr(0, 21), "DrawPrimitiveUP(5, 2,");
    const auto v = last_draw();
    ASSERT_EQ(v.size(), 4u);
    const float want[4][2] = {{9.5f, 19.5f}, {14.5f, 19.5f}, {9.5f, 24.5f}, {14.5f, 24.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, want[i][1]);
        // Color takes red, green, blue, alpha while the vertex packs ARGB, so the alpha of 4 moves
        // to the top byte.
        EXPECT_EQ(v[i].diffuse, 0x04010203u);
        EXPECT_EQ(v[i].rhw, 1.0f);
    }
    EXPECT_EQ(device().texture(0), nullptr);
    // 0x2C4 combines transformed position (0x004), diffuse (0x040), specular (0x080) and two sets
    // of texture coordinates (0x200).
    EXPECT_EQ(device().fvf(), 0x2C4u);
}

// Primitive type 3 is a line strip. Unlike the corners of a fill, the ends get no half-pixel
// shift: 0 and 10 arrive as they were passed.
TEST_F(DrawTest, LineIsOneSegmentBetweenItsEnds)
{
    d3d->DrawLine(0, 0, 10, 0, Kite::Color::White, 0, g.get());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].text.substr(0, 21), "DrawPrimitiveUP(3, 1,");
    const auto v = last_draw();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[1].x, 10.0f);
    EXPECT_EQ(v[1].y, 0.0f);
}

// Two points make no call at all, not even a state change. Four points become a triangle fan (type
// 6) of 2 triangles.
TEST_F(DrawTest, PolygonsNeedThreePointsAndClip)
{
    const Kite::Point3D points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    d3d->FillPolygon(points, 2, nullptr, Kite::Color::White, 0, 0, 0, g.get());
    EXPECT_TRUE(t::calls().empty());
    d3d->FillPolygon(points, 4, nullptr, Kite::Color::White, 0, 5, 1, g.get());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].text.substr(0, 21), "DrawPrimitiveUP(6, 2,");
    // Point 2 is (10, 10); the offset of (5, 1) moves it to (15, 11), again without a half-pixel
    // shift.
    EXPECT_EQ(last_draw()[2].x, 15.0f);
    EXPECT_EQ(last_draw()[2].y, 11.0f);
    // The polygon ends at 10 and the clip starts at 100, so nothing is left and the count stays at
    // the one earlier draw.
    const Kite::Rect clip(100, 100, 10, 10);
    d3d->FillPolygon(points, 4, &clip, Kite::Color::White, 0, 0, 0, g.get());
    EXPECT_EQ(draws().size(), 1u);
}

// The first tile covers 256 of the 300 columns and the second the other 44. The second quad starts
// at 255.5, exactly where the first ends, so there is no gap or overlap between them.
TEST_F(DrawTest, BltOfTwoTilesDrawsTwoQuads)
{
    d3d->Blt(image, 0, 0, Kite::Rect(0, 0, 300, 200), Kite::Color::White, 0, g.get(), false);
    const auto all = draws();
    ASSERT_EQ(all.size(), 2u);
    const auto a = vertices_of<V>(all[0]);
    const auto b = vertices_of<V>(all[1]);
    EXPECT_FLOAT_EQ(a[0].x, -0.5f);
    EXPECT_FLOAT_EQ(a[3].x, 255.5f);
    EXPECT_FLOAT_EQ(a[3].y, 199.5f);
    EXPECT_FLOAT_EQ(a[3].tu, 1.0f);
    // The 200 rows lie in a texture 256 high, so the lower edge stops at 200/256 rather than 1.
    EXPECT_FLOAT_EQ(a[3].tv, 200.0f / 256);
    EXPECT_FLOAT_EQ(a[3].tu2, a[3].tu);
    EXPECT_FLOAT_EQ(b[0].x, 255.5f);
    // The remaining 44 columns lie in a texture 64 wide.
    EXPECT_FLOAT_EQ(b[3].tu, 44.0f / 64);
    const auto set = t::call_texts("SetTexture");
    EXPECT_EQ(set.size(), 2u);
}

// Cutting the source also moves the destination: the source (-4, -2, 10, 10) loses 4 columns and 2
// rows, so the quad drawn at (5, 5) starts at (9, 7), less the half pixel (8.5, 6.5), and still
// ends at 14.5.
TEST_F(DrawTest, BltFromOneTextureDrawsOneQuadOfItsRectangle)
{
    Kite::MemoryImage* small = keep(make_image(100, 60)); // one texture of 128 x 64
    struct Case {
        Kite::Rect src;
        int x, y;
        float x0, y0, x1, y1, u0, v0, u1, v1;
    } cases[] = {
        {Kite::Rect(0, 0, 100, 60), 10, 20, 9.5f, 19.5f, 109.5f, 79.5f, 0, 0, 100.0f / 128, 60.0f / 64},
        {Kite::Rect(30, 10, 20, 8), 0, 0, -0.5f, -0.5f, 19.5f, 7.5f, 30.0f / 128, 10.0f / 64, 50.0f / 128, 18.0f / 64},
        // Cut to the image where it lies.
        {Kite::Rect(90, 50, 20, 20), 5, 5, 4.5f, 4.5f, 14.5f, 14.5f, 90.0f / 128, 50.0f / 64, 100.0f / 128, 60.0f / 64},
        {Kite::Rect(-4, -2, 10, 10), 5, 5, 8.5f, 6.5f, 14.5f, 14.5f, 0, 0, 6.0f / 128, 8.0f / 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src.x) + ", " + std::to_string(c.src.y));
        // Emptied for each case so that the count of one draw belongs to this case alone.
        t::clear_calls();
        d3d->Blt(small, static_cast<float>(c.x), static_cast<float>(c.y), c.src, Kite::Color::White, 0, g.get(), false);
        ASSERT_EQ(draws().size(), 1u);
        const auto v = last_draw();
        ASSERT_EQ(v.size(), 4u);
        // A strip: top left, top right, bottom left, bottom right.
        const float xs[2] = {c.x0, c.x1}, ys[2] = {c.y0, c.y1}, us[2] = {c.u0, c.u1}, vs[2] = {c.v0, c.v1};
        // i % 2 picks the column and i / 2 the row: vertex 2 is x0 with y1. Exact comparison works
        // because the values are halves and fractions over 64 or 128, which a float holds exactly.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, xs[i % 2]) << i;
            EXPECT_EQ(v[i].y, ys[i / 2]) << i;
            EXPECT_EQ(v[i].tu, us[i % 2]) << i;
            EXPECT_EQ(v[i].tv, vs[i / 2]) << i;
        }
    }
}

// Opaque white on an image with the texture draw flag switches the source blend to ONE just for
// the draw. State 19 is D3DRS_SRCBLEND; the first SRCALPHA in the list comes before that switch.
TEST_F(DrawTest, RenderTargetsWithOpaqueWhiteBlendFromOneAndRestore)
{
    image->SetTextureDrawFlag(true);
    d3d->Blt(image, 0, 0, Kite::Rect(0, 0, 10, 10), Kite::Color::White, 0, g.get(), false);
    const auto calls = t::calls();
    std::vector<std::string> blends;
    // Keeps the source blend changes and the draws in one list, so that their order is checked as
    // well as their values.
    for (const t::Call& c : calls)
        if (c.text.rfind("SetRenderState(19,", 0) == 0 || c.method == "DrawPrimitiveUP")
            blends.push_back(c.method == "DrawPrimitiveUP" ? "draw" : c.text);
    EXPECT_EQ(blends, (std::vector<std::string>{rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), rs(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                                "draw", rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)}));
    t::clear_calls();
    // An alpha of 254 is enough to lose the special case: the source blend is not touched at all.
    d3d->Blt(image, 0, 0, Kite::Rect(0, 0, 10, 10), Kite::Color(255, 255, 255, 254), 0, g.get(), false);
    for (const std::string& text : t::call_texts("SetRenderState"))
        EXPECT_NE(text.rfind("SetRenderState(19,", 0), 0u) << text;
}

// Without centring, (30, 40) is the top left corner, less the half pixel. With it, (30, 40) is the
// middle of the 20 x 10 source, so the quad runs from (20, 35) to (40, 45) with no half-pixel
// shift.
TEST_F(DrawTest, MatrixBlitsCentredAndNot)
{
    Kite::Matrix3x3 identity;
    identity.SetIdentity();
    d3d->BltMatrix(image, nullptr, Kite::Color::White, 0, Kite::Rect(0, 0, 20, 10), identity, false, g.get(), 30, 40,
                   false);
    auto v = last_draw();
    EXPECT_FLOAT_EQ(v[0].x, 29.5f);
    EXPECT_FLOAT_EQ(v[0].y, 39.5f);
    d3d->BltMatrix(image, nullptr, Kite::Color::White, 0, Kite::Rect(0, 0, 20, 10), identity, false, g.get(), 30, 40,
                   true);
    v = last_draw();
    EXPECT_FLOAT_EQ(v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(v[0].y, 35.0f);
    EXPECT_FLOAT_EQ(v[3].x, 40.0f);
    EXPECT_FLOAT_EQ(v[3].y, 45.0f);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
}

// Vertices 0 and 2 differ in x here, not 0 and 1 as in Blt. The vertex with tu 0 sits at 50 + 20 -
// 0.5 = 69.5, the right edge.
TEST_F(DrawTest, MirrorPutsTheLeftColumnOnTheRight)
{
    d3d->BltMirror(image, 50, 0, Kite::Rect(0, 0, 20, 10), Kite::Color::White, 0, g.get(), false);
    const auto v = last_draw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].tu, 0.0f);
    EXPECT_FLOAT_EQ(v[0].x, 69.5f);
    EXPECT_FLOAT_EQ(v[2].x, 49.5f);
}

// The same stretch is drawn twice and only the fast flag differs: false gives linear filtering,
// true gives point sampling.
TEST_F(DrawTest, StretchFiltersFollowFastStretch)
{
    const Kite::Rect clip(0, 0, 800, 600);
    d3d->StretchBlt(image, Kite::Rect(0, 0, 40, 20), Kite::Rect(0, 0, 20, 10), clip, Kite::Color::White, 0, false,
                    g.get(), false);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_FLOAT_EQ(last_draw()[3].x, 39.5f);
    d3d->StretchBlt(image, Kite::Rect(0, 0, 40, 20), Kite::Rect(0, 0, 20, 10), clip, Kite::Color::White, 0, true,
                    g.get(), false);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
}

// A positive angle turns anticlockwise on the screen: about the pivot at (99.5, 99.5) the source
// point one to the right goes one up. The tolerance covers the cosine of M_PI / 2, which is not
// exactly 0.
TEST_F(DrawTest, RotationByAQuarterTurn)
{
    const Kite::Rect clip(0, 0, 800, 600);
    d3d->BltRotated(image, 100, 100, Kite::Rect(0, 0, 1, 1), Kite::Color::White, 0, M_PI / 2, 0, 0, clip, g.get());
    const auto v = last_draw();
    ASSERT_EQ(v.size(), 4u);
    // Corner 2 is the source point (1, 0), corner 1 the point (0, 1).
    EXPECT_NEAR(v[2].x, 99.5f, 1e-4);
    EXPECT_NEAR(v[2].y, 98.5f, 1e-4);
    EXPECT_NEAR(v[1].x, 100.5f, 1e-4);
    EXPECT_NEAR(v[1].y, 99.5f, 1e-4);
}

// A quad wholly inside the clip stays a strip of 2 triangles.
TEST_F(DrawTest, FloatBlitClippedAndPlain)
{
    d3d->BltF(image, 10, 10, Kite::Rect(0, 0, 20, 20), Kite::Rect(0, 0, 100, 100), Kite::Color::White, 0, g.get());
    EXPECT_EQ(draws().back().text.substr(0, 21), "DrawPrimitiveUP(5, 2,");
    // From 90 the quad would reach 110, past the clip's edge at 100, so the cut polygon goes out
    // as a fan.
    d3d->BltF(image, 90, 10, Kite::Rect(0, 0, 20, 20), Kite::Rect(0, 0, 100, 100), Kite::Color::White, 0, g.get());
    EXPECT_EQ(draws().back().text.substr(0, 18), "DrawPrimitiveUP(6,");
    for (const V& v : last_draw())
        EXPECT_LE(v.x, 100.0f); // the cut lies on the clip's right edge
}

// (-10, -5, 40, 20) keeps 30 x 15 of its size and starts 10 right and 5 down, giving 9.5, 4.5 and
// a right edge of 39.5.
TEST_F(DrawTest, SourceRectanglesAreCutToTheImage)
{
    d3d->Blt(image, 0, 0, Kite::Rect(-10, -5, 40, 20), Kite::Color::White, 0, g.get(), false);
    ASSERT_EQ(draws().size(), 1u);
    auto v = last_draw();
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 4.5f);
    EXPECT_FLOAT_EQ(v[3].x, 39.5f);
    EXPECT_FLOAT_EQ(v[0].tu, 0.0f);
    // Only columns 290 to 299 exist, so the quad is 10 wide and its right edge is at 9.5.
    d3d->Blt(image, 0, 0, Kite::Rect(290, 0, 100, 10), Kite::Color::White, 0, g.get(), false);
    EXPECT_FLOAT_EQ(last_draw()[3].x, 9.5f);
    t::clear_calls();
    // Both sources miss the image entirely, one beyond its lower right corner and one ending at x
    // -30, so neither blit may draw.
    d3d->Blt(image, 0, 0, Kite::Rect(400, 400, 10, 10), Kite::Color::White, 0, g.get(), false);
    d3d->BltMatrix(image, nullptr, Kite::Color::White, 0, Kite::Rect(-50, 0, 20, 10), Kite::Matrix3x3(), false, g.get(),
                   0, 0, false);
    EXPECT_TRUE(draws().empty());
    // A null image draws nothing either.
    d3d->Blt(nullptr, 0, 0, Kite::Rect(0, 0, 10, 10), Kite::Color::White, 0, g.get(), false);
    EXPECT_TRUE(draws().empty());
}

// The whole log has to stay empty, so a minimised application sets no state either.
TEST_F(DrawTest, MinimisedDrawsNothing)
{
    app->mMinimized = true;
    d3d->FillRect(Kite::Rect(0, 0, 5, 5), Kite::Color::White, 0, g.get());
    d3d->Blt(image, 0, 0, Kite::Rect(0, 0, 10, 10), Kite::Color::White, 0, g.get(), false);
    EXPECT_TRUE(t::calls().empty());
}

} // namespace
} // namespace d3d_test
