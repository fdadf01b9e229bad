/*
 * Checks the drawing context on its own, using images that draw nothing and only record when
 * drawing begins and ends. A Graphics starts drawing when it is constructed and finishes when it
 * is destroyed, and meanwhile it is the image's current context. Its colour, font, translation,
 * clip and matrices form a state that can be pushed and popped as a whole. The clip is the part
 * that depends on others: it is moved by the translation, truncated to whole pixels and cut to the
 * image. The last test covers the metrics that the base font derives from ascent, height and
 * offset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "tests/support/test_font.h"

using Kite::Color;
using Kite::Graphics;
using Kite::Image;
using Kite::Rect;

namespace {

// Counts begin_draw and end_draw, and remembers which context was current at each.
class RecordingImage : public Image {
public:
    RecordingImage(int w, int h)
    {
        mWidth = w;
        mHeight = h;
    }
    void begin_draw() override
    {
        // The current context is sampled inside the callback, so the tests can tell whether it was
        // set before the image was notified.
        ++begins;
        current_at_begin = GetCurrentGraphics();
    }
    void end_draw() override
    {
        ++ends;
        current_at_end = GetCurrentGraphics();
    }
    int begins = 0;
    int ends = 0;
    Graphics* current_at_begin = nullptr;
    Graphics* current_at_end = nullptr;
};

// Strings are 7 pixels a character plus 1.
struct FixedFont : test_support::TestFont {
    // The order changes here: this constructor takes ascent before height, while TestFont takes
    // height before ascent.
    FixedFont(int ascent, int height, int offset) : TestFont(7, height, ascent, 0, offset, 1) {}
};

} // namespace

TEST(Graphics, Defaults)
{
    RecordingImage image(30, 20);
    Graphics g(&image);
    EXPECT_EQ(g.GetDestImage(), &image);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 30, 20));
    EXPECT_EQ(g.GetFloatClipRect(), Kite::FRect(0, 0, 30, 20));
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.GetFogColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_EQ(g.GetTransX(), 0);
    EXPECT_EQ(g.mScaleX, 1);
    EXPECT_EQ(g.mScaleY, 1);
    EXPECT_EQ(g.GetTextureColorOp(), 4);
    EXPECT_EQ(g.GetTextureAlphaOp(), 4);
    EXPECT_EQ(g.GetSrcBlend(), 5);
    EXPECT_EQ(g.GetDestBlend(), 6);
    EXPECT_TRUE(g.GetNoCulling());
    EXPECT_TRUE(g.GetLinearBlend());
    EXPECT_TRUE(g.GetWriteColoredString());
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_FALSE(g.GetFastStretch());
    EXPECT_FALSE(g.GetFogEnabled());
    EXPECT_FALSE(g.GetWrapU() || g.GetWrapV() || g.GetWrapU1() || g.GetWrapV1());
    EXPECT_FALSE(g.GetAlphaTestEnabled());
    EXPECT_EQ(g.GetAlphaRef(), 0);
    EXPECT_EQ(g.GetAlphaFunc(), 8); // always
    EXPECT_EQ(g.GetStage1Texture(), nullptr);
    EXPECT_FALSE(g.IsScreenImage());
    EXPECT_EQ(g.GetViewport().right, 30);
    EXPECT_EQ(g.GetViewport().bottom, 20);
    for (const oxlin::math::Matrix4* m :
         {g.GetViewMatrix(), g.GetProjectionMatrix(), g.GetWorldMatrix(), g.GetTextureMatrix0(), g.GetTextureMatrix1()})
        EXPECT_EQ(*m, oxlin::math::Matrix4::identity());

    RecordingImage screen(8, 8);
    screen.mScreenImage = true;
    Graphics on_screen(&screen);
    EXPECT_TRUE(on_screen.IsScreenImage());
}

TEST(Graphics, WithoutAnImageNothingIsInsideTheClip)
{
    // A null destination is replaced by an image of size 0 x 0, so callers can use GetDestImage
    // without a check. Clipping intersects with that empty area and stays empty whatever is asked
    // for.
    Graphics g(nullptr);
    ASSERT_NE(g.GetDestImage(), nullptr);
    EXPECT_EQ(g.GetDestImage()->GetWidth(), 0);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 0, 0));
    g.ClipRect(0, 0, 10, 10);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 0, 0));
}

TEST(Graphics, StateStack)
{
    RecordingImage image(100, 100);
    Graphics g(&image);
    auto font = std::make_shared<FixedFont>(10, 14, 2);
    g.SetFont(font);
    g.SetColor(Color(1, 2, 3, 4));
    g.Translate(5, 6);
    g.ClipRect(0, 0, 50, 50);
    oxlin::math::Matrix4 world;
    world.translate(1, 2, 3);
    g.SetWorldMatrix(world);

    g.PushState();
    EXPECT_EQ(g.GetStateDepth(), 1u);
    // The three owners are the local variable, the live state and the pushed copy.
    EXPECT_EQ(font.use_count(), 3); // the pushed copy shares the font
    // Everything set before the push is now changed, so a field that PopState failed to restore
    // would show up below.
    g.SetFont(std::make_shared<FixedFont>(1, 1, 1));
    g.SetColor(Color(9, 9, 9));
    g.Translate(1.5f, 2.5f);
    g.ClipRect(10, 10, 5, 5);
    g.SetWorldMatrix(oxlin::math::Matrix4());
    g.SetDrawMode(1);
    g.PopState();

    EXPECT_EQ(g.GetStateDepth(), 0u);
    EXPECT_EQ(g.GetFont(), font);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetTransX(), 5);
    EXPECT_EQ(g.GetTransY(), 6);
    // The rectangle 0, 0, 50, 50 was moved by the translation (5, 6) when it was set, and the
    // moved result is what gets saved.
    EXPECT_EQ(g.GetClipRect(), Rect(5, 6, 50, 50));
    EXPECT_EQ(*g.GetWorldMatrix(), world);
    EXPECT_EQ(g.GetDrawMode(), 0);

    g.PopState(); // empty stack: nothing changes
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    // The local variable and the live state remain; the stack no longer holds the font.
    EXPECT_EQ(font.use_count(), 2);
}

TEST(Graphics, ClipRectTruncatesTheTranslatedRectangle)
{
    struct Case {
        float tx;
        int x;
        Rect expected;
    };
    // The translation is added first and the sum is truncated toward zero: 10.7 + 1 = 11.7 gives
    // 11, and -0.5 gives 0, so no column is lost. With -1 the rectangle spans -1 to 4, and the
    // image edge cuts it to a width of 4. In the last case 98 + 5 runs past 100 and leaves 2.
    const Case cases[] = {
        {10.7f, 1, {11, 2, 5, 5}},
        {-0.5f, 0, {0, 2, 5, 5}},
        {-1.5f, 0, {0, 2, 4, 5}}, // -1.5 truncates to -1
        {0.0f, 98, {98, 2, 2, 5}},
    };
    for (const Case& c : cases) {
        RecordingImage image(100, 100);
        Graphics g(&image);
        g.Translate(c.tx, 0.0f);
        g.ClipRect(c.x, 2, 5, 5);
        EXPECT_EQ(g.GetClipRect(), c.expected) << c.tx;
    }
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.ClipRect(10, 10, 5, 5);
    g.ClearClipRect();
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 100));
    g.SetFloatClipRect(1.5f, 2, 3, 4);
    // The floating-point clip keeps its fraction, unlike ClipRect.
    EXPECT_EQ(g.GetFloatClipRect(), Kite::FRect(1.5f, 2, 3, 4));
}

TEST(Graphics, BeginAndEndDraw)
{
    RecordingImage image(10, 10);
    {
        Graphics g(&image);
        EXPECT_EQ(image.begins, 1);
        EXPECT_EQ(image.current_at_begin, &g);
        g.BeginDraw();
        // The constructor already began the drawing, so another BeginDraw does not notify the
        // image again.
        EXPECT_EQ(image.begins, 1);

        {
            std::unique_ptr<Graphics> copy(g.Create());
            // A copy takes over as the image's current context although it is not drawing.
            EXPECT_EQ(image.GetCurrentGraphics(), copy.get());
            EXPECT_FALSE(copy->IsDrawing());
        }
        EXPECT_EQ(image.ends, 0); // a copy never began, so it never ends
        // Destroying the copy clears the current context and does not hand it back to `g`.
        EXPECT_EQ(image.GetCurrentGraphics(), nullptr);

        g.EndDraw();
        g.EndDraw();
        EXPECT_EQ(image.ends, 1);
        // `g` was not current after the copy went away, so EndDraw has to make it current again
        // before it notifies the image.
        EXPECT_EQ(image.current_at_end, &g);
        // Drawing is begun again on purpose, to leave the destructor something to end.
        g.BeginDraw();
        EXPECT_EQ(image.begins, 2);
    }
    EXPECT_EQ(image.ends, 2); // the destructor ends the drawing begun again
    EXPECT_EQ(image.GetCurrentGraphics(), nullptr);
}

TEST(Font, BaseMetricsAndWidths)
{
    FixedFont font(11, 15, 3);
    // Descent is height less ascent, 15 - 11 = 4, and line spacing is height plus offset, 15 + 3 =
    // 18.
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), 18);
    EXPECT_EQ(font.GetAscentPadding(), 0);
    // One character measures 7 + 1 = 8. The base class has no kerning, so a previous character
    // changes nothing.
    EXPECT_EQ(font.CharWidth(L'a'), 8);
    EXPECT_EQ(font.CharWidthKern(L'a', L'V'), font.CharWidth(L'a'));
    EXPECT_EQ(font.CharWidthKern(L'a', 0), 8);
    std::unique_ptr<Kite::Font> copy(font.Duplicate());
    EXPECT_EQ(copy->GetLineSpacing(), 18);
}
