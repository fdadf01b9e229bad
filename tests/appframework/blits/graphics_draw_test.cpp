/*
 * Checks what Graphics does to its arguments before an image receives them: adding the
 * translation, clipping, scaling, finding the parent of a view and choosing the operation. Most
 * tests draw into a RecordingImage and compare the recorded calls, while the box test draws real
 * pixels and reads them back. Views are built over a parent so that source rectangles can be
 * followed into the parent's coordinates. Where a test has several stages, it clears the recorded
 * calls in between so that the indexes start at 0 again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "appframework/image/graphics.h"
#include "blit_support.h"

using namespace blit_test;
using Kite::Graphics;

namespace {

// r is in the parent's coordinates. The view has no pixels of its own here, just its place in the
// parent.
std::shared_ptr<Image> view_of(const std::shared_ptr<Image>& parent, const Rect& r)
{
    auto view = std::make_shared<Image>();
    view->SetParentRect(parent, r);
    return view;
}

} // namespace

TEST(GraphicsDraw, TranslationIsTruncatedPerCall)
{
    struct Case {
        float tx;
        int fill_x;
        int image_x;
    };
    // With 10.5 both forms land on 11. With -0.5 they part: the fill at 1 - 0.5 = 0.5 is cut to 0,
    // while the image lands on 1, as when the offset is cut to 0 before it is added.
    for (const Case c : {Case{10.5f, 11, 11}, Case{-0.5f, 0, 1}}) {
        RecordingImage dest(100, 100);
        auto src = std::make_shared<RecordingImage>(4, 4);
        Graphics g(&dest);
        g.SetColor(Color(1, 2, 3));
        g.Translate(c.tx, 0.0f);
        g.FillRect(1, 0, 5, 5);
        g.DrawImage(src.get(), 1, 0);
        ASSERT_EQ(dest.calls.size(), 2u);
        EXPECT_EQ(dest.calls[0].rect, Rect(c.fill_x, 0, 5, 5)) << c.tx;
        EXPECT_EQ(dest.calls[1].x, c.image_x) << c.tx;
        EXPECT_EQ(dest.current[0], &g);
    }
}

TEST(GraphicsDraw, FillRectClipsAndSkipsTransparentColour)
{
    RecordingImage dest(20, 20);
    Graphics g(&dest);
    g.ClipRect(5, 5, 10, 10);
    g.SetColor(Color(9, 9, 9, 0));
    // Alpha 0 is dropped before the destination is called, in contrast to the fill outside the
    // clip further down, which still arrives.
    g.FillRect(0, 0, 8, 8);
    EXPECT_TRUE(dest.calls.empty());
    g.SetColor(Color(9, 9, 9, 128));
    g.SetDrawMode(1);
    g.FillRect(0, 0, 8, 8);
    g.FillRect(40, 40, 2, 2); // apart from the clip: handed on as the all-zero rectangle
    ASSERT_EQ(dest.calls.size(), 2u);
    // The fill covers 0..7 in both directions and the clip begins at 5, which leaves the pixels 5,
    // 6 and 7.
    EXPECT_EQ(dest.calls[0].rect, Rect(5, 5, 3, 3));
    EXPECT_EQ(dest.calls[0].mode, 1);
    EXPECT_EQ(dest.calls[0].color, Color(9, 9, 9, 128));
    EXPECT_EQ(dest.calls[1].rect, Rect());
}

TEST(GraphicsDraw, DrawRectUsesOneCallOnlyWhenWhollyVisible)
{
    RecordingImage dest(20, 20);
    Graphics g(&dest);
    // An outline reaches one pixel further than its width says: its right edge is at x = 2 + 10 =
    // 12 and its lower edge at y = 13, both still inside the 20 by 20 image.
    g.DrawRect(2, 3, 10, 10);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "DrawRect");
    EXPECT_EQ(dest.calls[0].rect, Rect(2, 3, 10, 10));

    dest.calls.clear();
    g.DrawRect(5, 0, 15, 10); // the right edge at x = 20 lies outside
    ASSERT_EQ(dest.calls.size(), 4u);
    EXPECT_EQ(dest.calls[0].rect, Rect(5, 0, 15, 1));
    EXPECT_EQ(dest.calls[1].rect, Rect(5, 10, 15, 1));
    // The side strips run from y = 1 to 9, between the top and bottom strips. No corner is painted
    // twice, which would show with a translucent colour.
    EXPECT_EQ(dest.calls[2].rect, Rect(5, 1, 1, 9));
    // The empty strip is handed on all the same, so there are four calls even though three are
    // visible.
    EXPECT_EQ(dest.calls[3].rect.width, 0); // the right strip is cut away
    for (const Call& c : dest.calls)
        EXPECT_EQ(c.op, "FillRect");
}

TEST(GraphicsDraw, ClipLine)
{
    struct Case {
        double x1, y1, x2, y2;
        bool accepted;
        double ox1, oy1, ox2, oy2;
    };
    // The image is 10 by 10, so accepted points end at 9. The zeros in the rejected cases are
    // fillers that are not compared.
    const Case cases[] = {
        {-5, 5, 15, 5, true, 0, 5, 9, 5},   // both sides cut; right edge exclusive
        {15, 5, -5, 5, true, 0, 5, 9, 5},   // order does not matter for a horizontal line
        {-8, 2, -1, 7, false, 0, 0, 0, 0},  // wholly left
        {3, -4, 3, -1, false, 0, 0, 0, 0},  // vertical, wholly above: no division by zero
        {4, 20, 4, 12, false, 0, 0, 0, 0},  // vertical, wholly below
        {-2, -2, 12, 12, true, 0, 0, 9, 9}, // diagonal through both corners
        {2, 8, 6, 1, true, 6, 1, 2, 8},     // inside: upper end point first
    };
    RecordingImage dest(10, 10);
    Graphics g(&dest);
    for (const Case& c : cases) {
        // ClipLine writes the cut end points back into its arguments, so each case works on
        // copies.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.accepted) << c.x1 << "," << c.y1;
        if (!c.accepted)
            continue;
        EXPECT_DOUBLE_EQ(x1, c.ox1);
        EXPECT_DOUBLE_EQ(y1, c.oy1);
        EXPECT_DOUBLE_EQ(x2, c.ox2);
        EXPECT_DOUBLE_EQ(y2, c.oy2);
    }

    g.SetColor(Color(1, 1, 1));
    g.DrawLine(-5, 5, 15, 5);
    // Wholly to the left of the image, so it is dropped and the line before it stays the only
    // call.
    g.DrawLine(-9, 0, -3, 9);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].x, 0);
    EXPECT_EQ(dest.calls[0].x2, 9);
}

TEST(GraphicsDraw, DrawImageClipsAndResolvesViews)
{
    RecordingImage dest(50, 50);
    auto parent = std::make_shared<RecordingImage>(64, 64);
    auto view = view_of(parent, Rect(16, 8, 20, 20));
    Graphics g(&dest);
    g.ClipRect(10, 10, 30, 30);
    // Ten columns from x = 5 meet a clip that starts at 10, so the first five are lost. The source
    // moves right by the same five: 16 for the view, 2 for the rectangle and 5 for the cut make
    // 23. The rows 12..21 lie inside the clip and keep their full height.
    g.DrawImage(view.get(), 5, 12, Rect(2, 3, 10, 10));
    ASSERT_EQ(dest.calls.size(), 1u);
    const Call& c = dest.calls[0];
    EXPECT_EQ(c.source, parent.get());
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 12);
    EXPECT_EQ(c.src, Rect(16 + 2 + 5, 8 + 3, 5, 10));
    // Without colorizing, the image is drawn with white whatever colour is set.
    EXPECT_EQ(c.color, Color::White);

    // Source rectangles outside the image are refused: past the right or bottom edge, or before its corner.
    dest.calls.clear();
    // The view is 20 by 20, so 15 + 10 = 25 and 11 + 10 = 21 run over it. These pixels exist in
    // the 64 by 64 parent, which shows that the check is made against the view. Such a rectangle
    // is refused whole, not trimmed.
    for (const Rect& bad : {Rect(15, 0, 10, 10), Rect(0, 11, 10, 10), Rect(-1, 0, 5, 5), Rect(0, -3, 5, 5)})
        g.DrawImage(view.get(), 12, 12, bad);
    EXPECT_TRUE(dest.calls.empty());

    g.SetColorizeImages(true);
    g.SetColor(Color(10, 20, 30, 40));
    g.DrawImage(view.get(), 12, 12);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].src, Rect(16, 8, 20, 20));
    EXPECT_EQ(dest.calls[0].color, Color(10, 20, 30, 40));
}

TEST(GraphicsDraw, ScaledAndStretchedImages)
{
    RecordingImage dest(300, 300);
    auto src = std::make_shared<RecordingImage>(64, 32);
    Graphics g(&dest);
    // The scale applies to the position as well as the size: 10 becomes 20, and 64 by 32 becomes
    // 128 by 64. A plain DrawImage turns into a stretch for this reason, with the clip passed
    // along for the destination to apply.
    g.mScaleX = 2;
    g.mScaleY = 2;
    g.SetFastStretch(true);
    g.DrawImage(src.get(), 10, 10);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "StretchBlt");
    EXPECT_EQ(dest.calls[0].rect, Rect(20, 20, 128, 64));
    EXPECT_EQ(dest.calls[0].src, Rect(0, 0, 64, 32));
    EXPECT_EQ(dest.calls[0].clip, Rect(0, 0, 300, 300));
    EXPECT_TRUE(dest.calls[0].flag);

    // The stretch forms ignore the scale.
    dest.calls.clear();
    // The scale of 2 is still set, yet the sizes below stay as given. Only the translation is
    // added: 3 + 0.5 is cut to 3, and 4 + 1 gives 5.
    g.Translate(0.5f, 1.0f);
    g.DrawImage(src.get(), 3, 4, 7, 8);
    g.DrawImage(src.get(), Rect(1, 2, 30, 40), Rect(4, 4, 8, 8));
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].rect, Rect(3, 5, 7, 8));
    EXPECT_EQ(dest.calls[0].src, Rect(0, 0, 64, 32));
    EXPECT_EQ(dest.calls[1].rect, Rect(1, 3, 30, 40));
    EXPECT_EQ(dest.calls[1].src, Rect(4, 4, 8, 8));
}

TEST(GraphicsDraw, MirroredImageKeepsTheColumnsThatLandInside)
{
    RecordingImage dest(20, 20);
    auto src = std::make_shared<RecordingImage>(10, 4);
    Graphics g(&dest);
    g.ClipRect(0, 0, 15, 20);
    // Ten columns from x = 8 cover 8..17, while the clip ends at 15. Seven remain and the left
    // edge stays where it is.
    g.DrawImageMirror(src.get(), 8, 2, Rect(0, 0, 10, 4), true);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "BltMirror");
    EXPECT_EQ(dest.calls[0].x, 8);
    // Columns 15..17 are cut on the right: in mirrored order they are the source's first three.
    EXPECT_EQ(dest.calls[0].src, Rect(3, 0, 7, 4));

    dest.calls.clear();
    g.DrawImageMirror(src.get(), Rect(0, 0, 10, 4), Rect(0, 0, 10, 4), true);  // same size: the plain mirror
    g.DrawImageMirror(src.get(), Rect(0, 0, 20, 8), Rect(0, 0, 10, 4), true);  // stretched mirror
    g.DrawImageMirror(src.get(), Rect(0, 0, 20, 8), Rect(0, 0, 10, 4), false); // stretch
    ASSERT_EQ(dest.calls.size(), 3u);
    EXPECT_EQ(dest.calls[0].op, "BltMirror");
    EXPECT_EQ(dest.calls[1].op, "StretchBltMirror");
    EXPECT_EQ(dest.calls[2].op, "StretchBlt");
}

TEST(GraphicsDraw, TransformPaths)
{
    RecordingImage dest(200, 200);
    auto src = std::make_shared<RecordingImage>(20, 10);
    Graphics g(&dest);

    // The given point is the middle of the image, so half of its 20 by 10 size is taken off. The y
    // of the first call is 40 - 5 + 0.5 = 35.5, cut to 35. The F form keeps its fraction and uses
    // another operation.
    Kite::Transform2D plain;
    plain.tx = 3;
    g.DrawImageTransform(src.get(), plain, 50.7f, 40.0f);
    g.DrawImageTransformF(src.get(), plain, 50.7f, 40.0f);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].op, "Blt");
    EXPECT_EQ(dest.calls[0].x, 44); // trunc(3 + 50.7 - 10 + 0.5)
    EXPECT_EQ(dest.calls[0].y, 35);
    EXPECT_EQ(dest.calls[1].op, "BltF");
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[1].x), 3 + 50.7f - 10 + 0.5f);

    dest.calls.clear();
    Kite::Transform2D rotated;
    rotated.has_rotation = true;
    rotated.rotation = 0.25f;
    // With a rotation, tx moves the centre of rotation and not simply the position: 10 - 0.5 = 9.5
    // is both the centre and the distance taken off x. The plain form cuts 41.7 to 41 and 9.5 to
    // 9, and the F form keeps both.
    rotated.tx = 0.5f;
    g.DrawImageTransform(src.get(), rotated, 50.7f, 40.0f);
    g.DrawImageTransformF(src.get(), rotated, 50.7f, 40.0f);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].op, "BltRotated");
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[0].x), 41.0f); // trunc(50.7 - 9.5 + 0.5)
    EXPECT_FLOAT_EQ(dest.calls[0].cx, 9.0f);                     // trunc(10 - 0.5)
    EXPECT_FLOAT_EQ(dest.calls[0].cy, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[0].angle), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[1].x), 50.7f - 9.5f + 0.5f);
    EXPECT_FLOAT_EQ(dest.calls[1].cx, 9.5f);

    dest.calls.clear();
    Kite::Transform2D mirrored;
    mirrored.has_scale = true;
    // A scale of -1 across with the height unchanged needs no stretching, so it becomes the
    // mirror. x is 50 - 10 + 0.5 = 40.5, cut to 40.
    mirrored.sx = -1;
    g.DrawImageTransform(src.get(), mirrored, 50.0f, 40.0f);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "BltMirror"); // at the unscaled size
    EXPECT_EQ(dest.calls[0].x, 40);
    EXPECT_EQ(dest.calls[0].src, Rect(0, 0, 20, 10));

    dest.calls.clear();
    Kite::Transform2D doubled;
    doubled.has_scale = true;
    doubled.sx = 2;
    doubled.sy = 2;
    g.DrawImageTransform(src.get(), doubled, 50.0f, 40.0f);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "StretchBlt");
    // The half size is that of the doubled image: 50 - 20 = 30 and 40 - 10 = 30.
    EXPECT_EQ(dest.calls[0].rect, Rect(30, 30, 40, 20));

    dest.calls.clear();
    Kite::Transform2D complex;
    complex.RotateRadians(0.5f);
    complex.Scale(2, 3); // rotation then scale cannot be kept in simple form
    // Makes sure that the transform really is of the complex kind; otherwise the checks below
    // would test one of the simpler paths.
    ASSERT_TRUE(complex.complex);
    g.DrawImageTransform(src.get(), complex, 5.0f, 6.0f);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "BltMatrix");
    EXPECT_FLOAT_EQ(dest.calls[0].matrix.m00, complex.GetMatrix().m00);
    // The position goes through as given, without taking off half the image size as the simple
    // paths do.
    EXPECT_EQ(dest.calls[0].x, 5.0);
}

// DrawImage replaces a view by its parent, but these two forms hand over the view itself, so the
// source rectangle stays in the view's coordinates. The translation keeps its fraction: 10 + 1.5 =
// 11.5.
TEST(GraphicsDraw, MatrixAndTrianglesPassImagesUnresolved)
{
    RecordingImage dest(50, 50);
    auto parent = std::make_shared<RecordingImage>(64, 64);
    auto view = view_of(parent, Rect(32, 0, 32, 32));
    Graphics g(&dest);
    g.Translate(1.5f, 2.0f);
    g.SetLinearBlend(false);
    Kite::Matrix3x3 m;
    g.DrawImageMatrix(view.get(), m, Rect(1, 2, 3, 4), 10.0f, 20.0f);
    // The vertices keep their defaults, because the test compares the pointer and not the
    // contents.
    Kite::TriangleVertex tri[3];
    g.DrawTrianglesTex(view.get(), tri, 1);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].source, view.get());
    EXPECT_EQ(dest.calls[0].src, Rect(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[0].x), 11.5f);
    EXPECT_FALSE(dest.calls[0].flag);
    EXPECT_EQ(dest.calls[1].source, view.get());
    EXPECT_EQ(dest.calls[1].triangles, tri);
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[1].x), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(dest.calls[1].y), 2.0f);
}

TEST(GraphicsDraw, RotatedImageAddsTranslationAndResolves)
{
    RecordingImage dest(50, 50);
    auto parent = std::make_shared<RecordingImage>(64, 64);
    auto view = view_of(parent, Rect(8, 4, 16, 16));
    Graphics g(&dest);
    g.Translate(2.0f, 3.0f);
    // The translation moves the position, 10 + 2 and 20 + 3, but not the centre of rotation, which
    // is relative to the image.
    g.DrawImageRotated(view.get(), 10, 20, 1.0, 4, 5);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].source, parent.get());
    EXPECT_EQ(dest.calls[0].src, Rect(8, 4, 16, 16));
    EXPECT_EQ(dest.calls[0].x, 12.0);
    EXPECT_EQ(dest.calls[0].y, 23.0);
    EXPECT_EQ(dest.calls[0].cx, 4.0f);
    EXPECT_EQ(dest.calls[0].angle, 1.0);
}

// A nine-piece box drawn into a real image: each destination column shows the source column it should.
TEST(GraphicsDraw, ImageBoxTilesEdgesAndKeepsTheClip)
{
    auto src = coded(10, 10);
    MemoryImage dest;
    dest.Create(30, 10);
    dest.SetImageMode(false, false);
    Graphics g(&dest);
    // The 10 pixel source is split into 3 + 4 + 3. The corners take 3 columns at each end of the
    // box, and the 24 between them hold six tiles of 4.
    g.DrawImageBox(Rect(0, 0, 30, 10), src.get());
    // Drawing the tiles must leave the caller's clip as it was.
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 30, 10));
    for (int x = 0; x < 30; ++x) {
        // Column 12 shows source column 3 + 9 % 4 = 4, and column 26 shows 3 + 23 % 4 = 6, the
        // last of a tile. Column 27 starts the right corner with source column 7.
        int expected = x < 3 ? x : x >= 27 ? x - 20 : 3 + (x - 3) % 4;
        EXPECT_EQ(at(dest, x, 0), argb(255, expected, 0, 7)) << x;
        EXPECT_EQ(at(dest, x, 9), argb(255, expected, 9, 7)) << x;
    }
    // Rows 3..6 are the tiled middle rows of the source.
    EXPECT_EQ(at(dest, 12, 5), argb(255, 3 + (12 - 3) % 4, 5, 7));

    // Narrower than two corners: the corners overlap and nothing else is drawn.
    RecordingImage rec(40, 40);
    auto small = std::make_shared<RecordingImage>(10, 10);
    Graphics r(&rec);
    r.DrawImageBox(Rect(0, 0, 4, 4), small.get());
    EXPECT_EQ(rec.calls.size(), 4u);
    // A box without width draws nothing, so the count stays at the four corners from the call
    // before.
    r.DrawImageBox(Rect(0, 0, 0, 10), Rect(0, 0, 30, 30), small.get());
    EXPECT_EQ(rec.calls.size(), 4u);
}

TEST(GraphicsDraw, DrawStringNeedsAFont)
{
    RecordingImage dest(10, 10);
    Graphics g(&dest);
    g.DrawString(L"x", 1, 2); // no font: nothing, no crash
    EXPECT_TRUE(dest.calls.empty());
}
