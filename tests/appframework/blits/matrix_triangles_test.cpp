/*
 * Checks what matrix blits and textured triangles pass to the polygon rasteriser, and finally the
 * pixels the software rasteriser makes of it. The fixture swaps the installed rasteriser for a
 * function that draws nothing and stores its arguments in the global g_handed, then puts the old
 * one back. Tests call BltMatrix or BltTrianglesTex, then read positions, texture coordinates,
 * clip and format from the stored entry. Tests that make several calls empty g_handed between
 * checks so that index 0 is the latest call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "appframework/raster/rasterizer.h"
#include "blit_support.h"

using namespace blit_test;

namespace {

// What the rasteriser was handed; the fake replaces the installed one for one test.
struct Handed {
    // Copied out of the caller's array, which need not outlive the call. The texture and bits
    // pointers are just borrowed and compared with images the test still holds.
    std::vector<Kite::PolygonVertex> vertices;
    MemoryImage* texture = nullptr;
    Color color;
    int mode = 0;
    Rect clip;
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    int format = 0;
    bool blend = false;
    bool vertex_colors = false;
};
// Global because the rasteriser is a plain function pointer without a context argument, so the
// fake has no other place to report to.
std::vector<Handed> g_handed;

int counting_rasteriser(const Kite::PolygonVertex* v, int count, MemoryImage* texture, const Color& color, int mode,
                        const Rect& clip, std::uint32_t* bits, int pitch, int format, bool blend, bool vertexColors)
{
    // The values must follow the field order of Handed. The two trailing flags have the same type,
    // so swapping them would compile without complaint.
    g_handed.push_back({std::vector<Kite::PolygonVertex>(v, v + count), texture, color, mode, clip, bits, pitch, format,
                        blend, vertexColors});
    return 0;
}

// Saves the installed rasteriser before replacing it and restores it after each test, so tests
// that need real drawing are unaffected by the order they run in.
class FakeRasteriser : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Kite::GetPolygonRasteriser();
        Kite::SetPolygonRasteriser(&counting_rasteriser);
        // The records outlive a test, so entries from the previous one have to go before index 0
        // can be trusted to mean this test's call.
        g_handed.clear();
    }
    void TearDown() override { Kite::SetPolygonRasteriser(saved_); }

private:
    Kite::PolygonRasteriser saved_ = nullptr;
};

} // namespace

TEST_F(FakeRasteriser, MatrixBlitHandsACentredQuad)
{
    auto src = filled(40, 20, argb(255, 1, 2, 3));
    auto dest = filled(100, 100, argb(255, 0, 0, 0));
    Kite::Matrix3x3 identity;
    const int before = dest->GetChangeCount();
    // The position is the centre of the quad, less half a pixel: 50.5 becomes 50 and the 20 wide
    // rectangle spans 40 to 60. In the 40 wide texture its columns 10 to 30 give u from 0.25 to
    // 0.75.
    dest->BltMatrix(src.get(), 50.5f, 40.5f, identity, Rect(0, 0, 100, 100), Color(9, 8, 7, 6), 0, Rect(10, 5, 20, 10),
                    false);
    ASSERT_EQ(g_handed.size(), 1u);
    // Refers into g_handed, so it must not be used once the vector is cleared for the rotated
    // blit.
    const Handed& h = g_handed[0];
    ASSERT_EQ(h.vertices.size(), 4u);
    // Top-left, top-right, bottom-left, bottom-right; texture coordinates are fractions of the source image.
    const float expected[4][4] = {
        {40, 35, 0.25f, 0.25f}, {60, 35, 0.75f, 0.25f}, {40, 45, 0.25f, 0.75f}, {60, 45, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(h.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(h.vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(h.vertices[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(h.vertices[i].v, expected[i][3]) << i;
        EXPECT_EQ(h.vertices[i].color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(h.texture, src.get());
    EXPECT_EQ(h.color, Color(9, 8, 7, 6));
    EXPECT_EQ(h.bits, dest->GetBits());
    // The pitch is in bytes: 100 pixels of 4 bytes each.
    EXPECT_EQ(h.pitch, 400);
    EXPECT_EQ(h.format, 0x8888); // never forced: 32-bit even though opaque
    EXPECT_FALSE(h.vertex_colors);
    EXPECT_EQ(dest->GetChangeCount(), before + 1);

    // A rotating matrix turns the quad about the position.
    g_handed.clear();
    Kite::Matrix3x3 turn;
    // Changing these four entries alone leaves the matrix without a translation. The top-left
    // corner's offset gives x = -1 * -5 = 5 and y = 1 * -10 = -10, which are added to the centre
    // (50, 40).
    turn.m00 = 0;
    turn.m01 = -1;
    turn.m10 = 1;
    turn.m11 = 0;
    dest->BltMatrix(src.get(), 50.5f, 40.5f, turn, Rect(0, 0, 100, 100), Color::White, 0, Rect(10, 5, 20, 10), true);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_FLOAT_EQ(g_handed[0].vertices[0].x, 55); // (-10, -5) -> (5, -10)
    EXPECT_FLOAT_EQ(g_handed[0].vertices[0].y, 30);
    EXPECT_TRUE(g_handed[0].blend);
}

TEST_F(FakeRasteriser, MatrixBlitFormatViewsAndOutsideSources)
{
    auto parent = std::shared_ptr<MemoryImage>(filled(64, 64, argb(255, 1, 1, 1)));
    auto view = std::make_shared<Image>();
    view->SetParentRect(parent, Rect(32, 0, 32, 32));
    auto dest = filled(50, 50, argb(255, 0, 0, 0));
    // Clearing both flags is what selects format 0x888 below, where the untouched destination of
    // the previous test was handed over as 0x8888.
    dest->SetImageMode(false, false);
    Kite::Matrix3x3 identity;
    dest->BltMatrix(view.get(), 0, 0, identity, Rect(-10, -10, 500, 500), Color::White, 1, Rect(0, 0, 32, 32), true);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].texture, parent.get());
    EXPECT_EQ(g_handed[0].format, 0x888);
    EXPECT_EQ(g_handed[0].mode, 1);
    EXPECT_EQ(g_handed[0].clip, Rect(0, 0, 50, 50)); // kept inside the frame buffer
    // The view starts at column 32 of a 64 wide parent, so its left edge is 32 / 64 and its right
    // edge 64 / 64; the parent is the texture handed over.
    EXPECT_FLOAT_EQ(g_handed[0].vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(g_handed[0].vertices[3].u, 1.0f);

    // A source rectangle reaching past the image is cut; the quad keeps the part that exists where it was.
    g_handed.clear();
    auto small = filled(10, 10, argb(255, 1, 1, 1));
    // The centre is that of the uncut 20 wide rectangle. Its left half does not exist, so the quad
    // keeps offsets 0 to 10 and its texture coordinates still cover the whole image.
    dest->BltMatrix(small.get(), 20, 20, identity, Rect(0, 0, 50, 50), Color::White, 0, Rect(-10, 0, 20, 10), false);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_FLOAT_EQ(g_handed[0].vertices[0].x, 19.5f); // -10 + 10 cut, then + 20 - 0.5
    EXPECT_FLOAT_EQ(g_handed[0].vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(g_handed[0].vertices[1].x, 29.5f);
    EXPECT_FLOAT_EQ(g_handed[0].vertices[1].u, 1.0f);

    // Not a memory image, or nothing of the source left: only marked changed.
    g_handed.clear();
    const int before = dest->GetChangeCount();
    RecordingImage other(8, 8);
    dest->BltMatrix(&other, 0, 0, identity, Rect(0, 0, 50, 50), Color::White, 0, Rect(0, 0, 8, 8), false);
    dest->BltMatrix(small.get(), 0, 0, identity, Rect(0, 0, 50, 50), Color::White, 0, Rect(20, 0, 8, 8), false);
    EXPECT_TRUE(g_handed.empty());
    // Both calls count as a change although the rasteriser is not reached.
    EXPECT_EQ(dest->GetChangeCount(), before + 2);
}

TEST_F(FakeRasteriser, TrianglesMapViewTexturesIntoTheirParent)
{
    auto parent = std::shared_ptr<MemoryImage>(filled(64, 64, argb(255, 1, 1, 1)));
    auto view = std::make_shared<Image>();
    view->SetParentRect(parent, Rect(32, 0, 32, 32));
    auto dest = filled(40, 40, argb(255, 0, 0, 0));
    Kite::TriangleVertex tri[3];
    tri[0].x = 1;
    tri[0].u = 0;
    tri[1].x = 5;
    tri[1].u = 1;
    tri[1].v = 1;
    tri[2].y = 7;
    // Just the third vertex is given a colour, and the triangle must still be handed over with
    // vertex colours on.
    tri[2].color = 0x80FF0000;
    const int before = dest->GetChangeCount();
    // One triangle means three vertices. The offsets 2 and 3 are added to the positions, so x 1
    // becomes 3 and y 7 becomes 10. A v of 1 ends at 0.5 because the view is half as high as its
    // parent.
    dest->BltTrianglesTex(view.get(), tri, 1, Rect(0, 0, 40, 40), Color::White, 0, 2.0f, 3.0f, true);
    ASSERT_EQ(g_handed.size(), 1u);
    const Handed& h = g_handed[0];
    EXPECT_EQ(h.texture, parent.get());
    EXPECT_FLOAT_EQ(h.vertices[0].x, 3.0f);
    EXPECT_FLOAT_EQ(h.vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(h.vertices[1].u, 1.0f);
    EXPECT_FLOAT_EQ(h.vertices[1].v, 0.5f);
    EXPECT_FLOAT_EQ(h.vertices[2].y, 10.0f);
    EXPECT_TRUE(h.vertex_colors);
    EXPECT_EQ(dest->GetChangeCount(), before + 1);
}

// With the real rasteriser: an identity matrix blit of an opaque source fills the quad and nothing around it.
TEST(MatrixBlits, IdentityBlitFillsTheQuad)
{
    // Installed explicitly so that the test does not depend on what was set before it.
    Kite::install_software_rasteriser();
    auto src = filled(8, 8, argb(255, 200, 30, 40));
    auto dest = filled(20, 20, argb(255, 0, 0, 0));
    Kite::Matrix3x3 identity;
    dest->BltMatrix(src.get(), 10.0f, 10.0f, identity, Rect(0, 0, 20, 20), Color::White, 0, Rect(0, 0, 8, 8), false);
    // The quad covers 5.5 to 13.5 in both directions, so 7 and 10 are inside while 2 and 17 are
    // clear of the edges. The opaque colour must arrive without any rounding loss.
    EXPECT_EQ(at(*dest, 10, 10), argb(255, 200, 30, 40));
    EXPECT_EQ(at(*dest, 7, 7), argb(255, 200, 30, 40));
    EXPECT_EQ(at(*dest, 2, 2), argb(255, 0, 0, 0));
    EXPECT_EQ(at(*dest, 17, 10), argb(255, 0, 0, 0));
}
