// Textured triangle lists: one texture, tiles, colours, offsets, the 3D path, wireframe, long lists and masks.
#include "tests/appframework/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using Kite::TriangleVertex;

// Both coordinate sets get the same u and v, so where a test finds tu and tu2 apart, the drawing
// code made the difference. Colour 0 is the default because it stands for "use the draw colour".
TriangleVertex tv(float x, float y, float u, float v, std::uint32_t colour = 0)
{
    TriangleVertex out;
    out.x = x;
    out.y = y;
    out.u = u;
    out.v = v;
    out.u2 = u;
    out.v2 = v;
    out.color = colour;
    return out;
}

class TrianglesTest : public D3DTest {
protected:
    // The base class goes first, since the Graphics is built on the screen image that d3d hands
    // out.
    void SetUp() override
    {
        D3DTest::SetUp();
        start();
        pow2_limits();
        g = std::make_unique<Kite::Graphics>(d3d->GetScreenImage());
    }
    // A frame left open by a test is presented while d3d still exists. The Graphics then goes
    // before the base class takes down the device whose screen image it was built on.
    void TearDown() override
    {
        if (d3d != nullptr && d3d->mFrameBegun)
            d3d->Present();
        g.reset();
        D3DTest::TearDown();
    }

    // One triangle over the whole image, its corners at the image's corners.
    std::vector<TriangleVertex> cover(float w, float h, std::uint32_t colour = 0)
    {
        // u reaches 1 at vertex 1 alone and v at vertex 2 alone, which is why the tests read
        // v[1].tu and v[2].tv.
        return {tv(0, 0, 0, 0, colour), tv(w, 0, 1, 0, colour), tv(0, h, 0, 1, colour)};
    }

    std::unique_ptr<Kite::Graphics> g;
};

TEST_F(TrianglesTest, OneTileIsNeverSplit)
{
    Kite::MemoryImage* image = keep(make_image(256, 256));
    const auto tri = cover(256, 256, 0xFF00FF00u);
    // The count is in triangles, not vertices: 1 here stands for the three entries of tri.
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color(1, 2, 3, 4), 0, image, g.get(), 0, 0, false, nullptr, nullptr);
    const auto all = draws();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].method, "DrawPrimitive");
    const auto v = vertices_of<_D3DTLVERTEX>(all[0]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
    EXPECT_FLOAT_EQ(v[2].tv, 1.0f);
    EXPECT_EQ(v[0].diffuse, 0xFF00FF00u);
}

TEST_F(TrianglesTest, ColourZeroTakesTheDrawColour)
{
    Kite::MemoryImage* image = keep(make_image(64, 64));
    std::vector<TriangleVertex> tri = cover(64, 64);
    // Alpha is zero here but the whole value is not, so the vertex keeps its own colour. The rule
    // looks at all 32 bits, not at alpha.
    tri[1].color = 0x00FFFFFFu;
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color(1, 2, 3, 4), 0, image, g.get(), 10, 5, false, nullptr, nullptr);
    const auto v = vertices_of<_D3DTLVERTEX>(draws().back());
    // Color(1, 2, 3, 4) is red, green, blue, alpha, and packs with alpha on top: 04 01 02 03.
    EXPECT_EQ(v[0].diffuse, 0x04010203u);
    EXPECT_EQ(v[1].diffuse, 0x00FFFFFFu);
    EXPECT_EQ(v[1].specular, 0u);
    // Moved by (dx, dy) in screen space.
    EXPECT_FLOAT_EQ(v[1].x, 74.0f);
    EXPECT_FLOAT_EQ(v[1].y, 5.0f);
}

// A width of 300 is cut at 256, which leaves 44 pixels for a second tile 64 texels wide. The
// triangle crosses that border and so gives a piece to both tiles.
TEST_F(TrianglesTest, TilesGetTheirPiecesWithOneTextureAndOneDrawEach)
{
    Kite::MemoryImage* image = keep(make_image(300, 200));
    const auto tri = cover(300, 200);
    // Calls recorded during set-up are dropped, so the SetTexture count below belongs to this one
    // blit.
    t::clear_calls();
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color::White, 0, image, g.get(), 0, 0, false, nullptr, nullptr);
    const auto all = draws();
    ASSERT_EQ(all.size(), 2u);
    // The second tile's u values are in its own 64 texels: (u - 1) x 256 / 64.
    const auto second = vertices_of<_D3DTLVERTEX>(all[1]);
    ASSERT_GE(second.size(), 3u);
    float max_u = 0;
    for (const auto& v : second) {
        EXPECT_GE(v.tu, 0.0f);
        EXPECT_LE(v.tu, 1.0f);
        max_u = std::max(max_u, v.tu);
    }
    // The right corner lies at pixel 300, 44 texels into the second tile, so u ends at 44 / 64 =
    // 0.6875 and not at 1.
    EXPECT_FLOAT_EQ(max_u, 44.0f / 64);
    std::vector<std::string> textures;
    for (const t::Call& c : t::calls())
        if (c.method == "SetTexture" && c.text.rfind("SetTexture(0,", 0) == 0)
            textures.push_back(c.text);
    EXPECT_EQ(textures.size(), 2u);
    // With clamping, filtering at a tile's edge does not fetch texels from its opposite side.
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
}

TEST_F(TrianglesTest, ThreeDIgnoresTheOffsetAndDisablesTheTextureTransformsAfterwards)
{
    Kite::MemoryImage* image = keep(make_image(64, 64));
    const auto tri = cover(64, 64);
    // The offset is the same (10, 5) as in the 2D colour test, where vertex 1 moved to (74, 5).
    // Here it must stay at (64, 0).
    d3d->BltTrianglesTex3D(tri.data(), 1, Kite::Color::White, 0, image, g.get(), 10, 5, false, nullptr, nullptr);
    const auto all = draws();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].stride, 36u);
    const auto v = vertices_of<_D3DVERTEX>(all[0]);
    EXPECT_FLOAT_EQ(v[1].x, 64.0f);
    EXPECT_FLOAT_EQ(v[1].y, 0.0f);
    EXPECT_EQ(t::call_texts("SetTransform").size(), 4u); // world, projection, view, texture 0
    EXPECT_EQ(device().texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
    EXPECT_EQ(device().texture_stage_state(1, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
    // The flag is back to disabled once the draw is over, so its value during the draw can be
    // found just in the call log.
    const auto stage = t::call_texts("SetTextureStageState");
    EXPECT_NE(std::find(stage.begin(), stage.end(), tss(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3)), stage.end());
}

TEST_F(TrianglesTest, WireframeFillsWithLines)
{
    // The flag is set after the fixture has started, so the fill mode has to follow it at draw
    // time.
    app->mWireframe = true;
    Kite::MemoryImage* image = keep(make_image(64, 64));
    const auto tri = cover(64, 64);
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color::White, 0, image, g.get(), 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(device().render_state(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_WIREFRAME));
}

TEST_F(TrianglesTest, ATileListOfMoreThanSixtyThousandVerticesIsDrawnInPieces)
{
    Kite::MemoryImage* image = keep(make_image(300, 200));
    // 21000 small triangles inside the first tile: 63000 vertices.
    std::vector<TriangleVertex> tris;
    // u from 0.1 to 0.2 is pixel 30 to 60 of 300, far from the border at 256. Nothing is clipped,
    // and the second tile gets no triangles and no draw, so both draws below are pieces of one
    // tile's list: 60000 vertices make 20000 triangles, and 3000 make the other 1000.
    for (int i = 0; i < 21000; ++i) {
        tris.push_back(tv(0, 0, 0.1f, 0.1f));
        tris.push_back(tv(1, 0, 0.2f, 0.1f));
        tris.push_back(tv(0, 1, 0.1f, 0.2f));
    }
    d3d->BltTrianglesTex(tris.data(), 21000, Kite::Color::White, 0, image, g.get(), 0, 0, false, nullptr, nullptr);
    const auto all = draws();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0].text.find(", 20000)"), std::string::npos) << all[0].text;
    EXPECT_NE(all[1].text.find(", 1000)"), std::string::npos) << all[1].text;
}

TEST_F(TrianglesTest, AMaskInALargerTileIsScaledToIt)
{
    Kite::MemoryImage* image = keep(make_image(64, 64));
    Kite::MemoryImage* mask = keep(make_image(200, 200));
    g->SetSecondTexture(mask);
    const auto tri = cover(64, 64);
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color::White, 0, image, g.get(), 0, 0, false, nullptr, nullptr);
    ASSERT_NE(mask->mTextureData, nullptr);
    EXPECT_EQ(device().texture(1), mask->mTextureData->mTiles[0].mTexture);
    const auto v = vertices_of<_D3DTLVERTEX>(draws().back());
    // The mask fills 200 of its tile's 256 texels, so a corner at 1 becomes 0.78125. Unscaled, it
    // would sample the unused rest of the tile. The 64 x 64 image fills its tile and keeps 1.
    EXPECT_FLOAT_EQ(v[1].tu2, 200.0f / 256);
    EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
    // The mask is taken off again so that g does not refer to it during tear-down.
    g->SetSecondTexture(nullptr);
}

TEST_F(TrianglesTest, SubImageMapsOffsetAndScaleTheCoordinates)
{
    Kite::MemoryImage* image = keep(make_image(64, 64));
    // The map holds the u offset, v offset, u scale and v scale. Vertex 1 gets u = 0.5 + 1 x 0.5 =
    // 1, and vertex 2 gets v = 0.25 + 1 x 0.5 = 0.75.
    const float map0[4] = {0.5f, 0.25f, 0.5f, 0.5f};
    const auto tri = cover(64, 64);
    d3d->BltTrianglesTex(tri.data(), 1, Kite::Color::White, 0, image, g.get(), 0, 0, false, map0, nullptr);
    const auto v = vertices_of<_D3DTLVERTEX>(draws().back());
    EXPECT_FLOAT_EQ(v[0].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[0].tv, 0.25f);
    EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.75f);
}

} // namespace
} // namespace d3d_test
