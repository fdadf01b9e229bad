// Image fonts drawing strings, seen through the glyph draws that reach the destination image.
#include <gtest/gtest.h>

#include <string>

#include "appframework/image/graphics.h"
#include "appframework/fonts/image_font.h"
#include "tests/appframework/fonts/font_support.h"

using font_test::Draw;
using font_test::RecordingImage;
using Kite::Color;
using Kite::Graphics;
using Kite::ImageFont;
using Kite::Rect;

namespace {

// Member order matters: g is built on screen, so screen comes first. The font is destroyed before
// them and before the host in the base class, to which it was given a pointer.
struct Scene : font_test::Descriptor {
    RecordingImage screen{400, 200};
    Graphics g{&screen};
    std::unique_ptr<ImageFont> font;

    // The sheets are registered before the font is built, because reading the descriptor already
    // asks the host for them.
    void load(const std::string& text)
    {
        host.add_image((dir.path() / "glyphs.png").string(), 64, 16);
        host.add_image((dir.path() / "shadow.png").string(), 64, 16);
        font = std::make_unique<ImageFont>(&host, write(text));
        ASSERT_TRUE(font->mFontData->mInitialized) << (host.errors.empty() ? "" : host.errors[0]);
    }
    // Layer names are stored in upper case, so callers pass L"FACE" for a layer written as Face.
    // The layer must exist, as the result is followed without a check.
    Kite::Image* image_of(const std::wstring& layer)
    {
        return font_test::layer_named(*font->mFontData, layer)->mImage.get();
    }
};

// The measures are chosen so that each one shows in the results: widths 9, 4 and 3, spacing 2,
// kerning -1 between H and i, and an offset of (1, -2) for i. Tests add their own commands before
// or after this text.
const char* const face = "CreateLayer Face; LayerSetImage Face \"glyphs.png\";\n"
                         "LayerSetImageMap Face (\"H\" \"i\" \"!\") ((0 0 8 12) (8 0 3 12) (11 0 2 12));\n"
                         "LayerSetCharWidths Face (\"H\" \"i\" \"!\") (9 4 3);\n"
                         "LayerSetCharOffsets Face (\"i\") ((1 -2));\n"
                         "LayerSetKerningPairs Face (\"Hi\") (-1); LayerSetSpacing Face 2; LayerSetAscent Face 10;\n";

TEST(ImageFontDrawing, OneLayerDrawsLeftToRightAndMovesLikeItMeasures)
{
    Scene s;
    s.load(face);
    // This colour differs from the text colour passed below, so a state that was not restored
    // would show.
    s.g.SetColor(Color(1, 2, 3, 4));
    s.g.SetDrawMode(0);
    std::list<Rect> rects;
    int width = -1;
    s.font->DrawStringEx(&s.g, 20, 50, L"Hi!", Color(10, 20, 30, 200), Rect(0, 0, 1, 1), &rects, &width);
    EXPECT_EQ(width, s.font->StringWidth(L"Hi!"));
    EXPECT_EQ(width, 9 + (-1 + 2) + 4 + 2 + 3);
    ASSERT_EQ(s.screen.draws.size(), 3u); // the clip argument is not used
    Kite::Image* glyphs = s.image_of(L"FACE");
    // y = 50 is the baseline, and glyphs start 10 above it at 40, the i 2 higher still. The pen
    // goes 20, then 20 + 9 - 1 + 2 = 30, then 30 + 4 + 2 = 36. The i is drawn at 31, but its
    // offset does not move the pen.
    const struct {
        int x, y;
        Rect source;
    } expected[] = {{20, 40, Rect(0, 0, 8, 12)}, {31, 38, Rect(8, 0, 3, 12)}, {36, 40, Rect(11, 0, 2, 12)}};
    auto rect = rects.begin();
    for (std::size_t i = 0; i < 3; ++i, ++rect) {
        const Draw& d = s.screen.draws[i];
        EXPECT_EQ(d.source, glyphs);
        EXPECT_EQ(d.x, expected[i].x) << i;
        EXPECT_EQ(d.y, expected[i].y) << i;
        EXPECT_EQ(d.rect, expected[i].source) << i;
        EXPECT_EQ(d.color, Color(10, 20, 30, 200));
        EXPECT_EQ(d.mode, 0);
        EXPECT_EQ(*rect, Rect(expected[i].x, expected[i].y, expected[i].source.width, expected[i].source.height));
    }
    // The drawing state is as it was.
    EXPECT_EQ(s.g.GetColor(), Color(1, 2, 3, 4));
    EXPECT_FALSE(s.g.GetColorizeImages());
    EXPECT_EQ(s.g.GetDrawMode(), 0);

    s.screen.draws.clear();
    // rects and width still hold the results of the first call, so this also checks that an empty
    // string clears the list and sets the width to 0.
    s.font->DrawStringEx(&s.g, 0, 0, L"", Color::White, Rect(), &rects, &width);
    EXPECT_TRUE(s.screen.draws.empty());
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(width, 0);
}

TEST(ImageFontDrawing, OrdersDrawShadowsBeforeFaces)
{
    Scene s;
    // Both extra layers copy Face, so they share its measures and differ in what is set
    // afterwards. The shadow's H lands at x = 0 + 2 and y = 20 - 10 + 2 = 12, and its alpha is 255
    // x 0.5, cut to 127.
    s.load(std::string(face) +
           "CreateLayerFrom Shadow Face; LayerSetImage Shadow \"shadow.png\"; LayerSetBaseOrder Shadow -1;\n"
           "LayerSetOffset Shadow (2 2); LayerSetDrawMode Shadow 1; LayerSetColorMult Shadow (0 0 0 0.5);\n"
           "CreateLayerFrom Top Face; LayerSetCharOrders Top (\"H\") (1);");
    s.g.SetDrawMode(0);
    s.font->DrawString(&s.g, 0, 20, L"Hi", Color(255, 255, 255, 255), Rect());
    ASSERT_EQ(s.screen.draws.size(), 6u);
    Kite::Image* shadow = s.image_of(L"SHADOW");
    Kite::Image* glyphs = s.image_of(L"FACE");
    // Bucket 127: both shadow glyphs; bucket 128: the faces of H and i, then i of Top; bucket 129: H of Top.
    const Kite::Image* sources[] = {shadow, shadow, glyphs, glyphs, glyphs, glyphs};
    // Face and Top use the same sheet, so the source cannot tell them apart; the rectangles
    // checked below show which character was drawn when.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.screen.draws[i].source, sources[i]) << i;
    EXPECT_EQ(s.screen.draws[0].x, 2);
    EXPECT_EQ(s.screen.draws[0].y, 12);
    EXPECT_EQ(s.screen.draws[0].mode, 1);
    EXPECT_EQ(s.screen.draws[0].color, Color(0, 0, 0, 127));
    EXPECT_EQ(s.screen.draws[2].x, 0);                    // H of Face
    EXPECT_EQ(s.screen.draws[3].rect, Rect(8, 0, 3, 12)); // i of Face
    EXPECT_EQ(s.screen.draws[4].rect, Rect(8, 0, 3, 12)); // i of Top
    EXPECT_EQ(s.screen.draws[5].rect, Rect(0, 0, 8, 12)); // H of Top, last
    // Face sets no draw mode of its own, so it must get the mode of the Graphics back after the
    // shadow's mode 1.
    EXPECT_EQ(s.screen.draws[2].mode, 0);
    EXPECT_EQ(s.g.GetDrawMode(), 0);
}

TEST(ImageFontDrawing, TintsAndNoColourCharacters)
{
    // The expected colours are those of H, i and "!" in turn. A character in the no-colour list is
    // drawn white but keeps the text's alpha, as the 200 in the first case shows. Layer colours
    // run from 0 to 1, so adding 1 to red adds 255.
    struct Case {
        const char* layer_colours;
        const char* no_color;
        Color text;
        Color expected[3];
    } cases[] = {
        {"",
         "Define nocolorcharlist (\"!\");",
         Color(255, 0, 0, 200),
         {Color(255, 0, 0, 200), Color(255, 0, 0, 200), Color(255, 255, 255, 200)}},
        {"LayerSetColorMult Face (1 1 1 0.5);",
         "",
         Color(255, 0, 0, 255),
         {Color(255, 0, 0, 127), Color(255, 0, 0, 127), Color(255, 0, 0, 127)}},
        {"LayerSetColorAdd Face (1 0 0 0);",
         "",
         Color(0, 9, 0, 99),
         {Color(255, 9, 0, 99), Color(255, 9, 0, 99), Color(255, 9, 0, 99)}},
        // A comma item and spaces in the list: "H" and "," keep their colours, the space does not.
        {"",
         "Define nocolorcharlist (\",\" \"H\");",
         Color(0, 0, 0, 255),
         {Color(255, 255, 255, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255)}},
    };
    for (const Case& c : cases) {
        Scene s;
        // The layer colours come after the face text because they name a layer that has to exist
        // by then.
        s.load(std::string(c.no_color) + face + c.layer_colours);
        s.font->DrawString(&s.g, 0, 20, L"Hi!", c.text, Rect());
        ASSERT_EQ(s.screen.draws.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.screen.draws[i].color, c.expected[i]) << c.layer_colours << c.no_color << i;
    }
}

TEST(ImageFontDrawing, ScaledFontsScalePositionsAndAdvances)
{
    Scene s;
    s.load(std::string(face) + "LayerSetPointSize Face 10; SetDefaultPointSize 10;");
    // 15 over the layer's point size of 10 gives the scale of 1.5 used in the numbers below.
    s.font->SetPointSize(15);
    int width = 0;
    std::list<Rect> rects;
    s.font->DrawStringEx(&s.g, 100, 50, L"Hi", Color::White, Rect(), &rects, &width);
    // Each part is cut to a whole number before adding: H and its kerning give 13 + 1 = 14,
    // whereas scaling their sum of 10 would give 15. The drawn width of i is cut too, from 4.5 to
    // 4.
    EXPECT_EQ(width, s.font->StringWidth(L"Hi"));
    // Advance of H: trunc(1.5 * 9) = 13, kerning trunc(1.5 * (-1 + 2)) = 1; i's offset trunc(1.5 * 1) = 1.
    EXPECT_EQ(width, 13 + 1 + 6);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects.front(), Rect(100, 50 - 15, 12, 18));
    EXPECT_EQ(rects.back(), Rect(100 + 14 + 1, 50 - 18, 4, 18)); // y - trunc(1.5 * (10 + 2))
    ASSERT_EQ(s.screen.draws.size(), 2u);
    // The glyphs come from the layer's scaled sheet, not from the image the host served.
    EXPECT_EQ(s.screen.draws[0].source, s.font->mActiveLayerList.front().mScaledImage.get());
}

TEST(ImageFontDrawing, TheGlyphPoolEndsLongStrings)
{
    Scene s;
    s.load(face);
    // The last ten characters find no free glyph. They are neither queued nor counted in the
    // width.
    const std::wstring text(ImageFont::GlyphPoolSize + 10, L'i');
    int width = 0;
    std::list<Rect> queued;
    s.font->DrawStringEx(&s.g, 0, 20, text, Color::White, Rect(), &queued, &width);
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(ImageFont::GlyphPoolSize));
    // Glyph k stands at 6k + 1. Glyph 66 is at 397, inside the 400 pixel screen, and glyph 67
    // would be at 403, which gives the 67 draws below. The rectangle list still holds the clipped
    // ones.
    EXPECT_EQ(queued.back().x, (ImageFont::GlyphPoolSize - 1) * 6 + 1); // "i" is offset by 1
    EXPECT_EQ(s.screen.draws.size(), 67u);                              // the rest lies outside the screen's clip
    EXPECT_EQ(width, ImageFont::GlyphPoolSize * (4 + 2));
}

TEST(ImageFontDrawing, UnloadedFontsAndMissingCharactersDrawNothing)
{
    Scene s;
    s.load(face);
    int width = -1;
    // U+10048 lies above the character pages; U+0121 reads page 0 entry 0x21, the "!".
    const std::wstring text{static_cast<wchar_t>(0x10048), L'\u0121'};
    std::list<Rect> rects;
    s.font->DrawStringEx(&s.g, 0, 20, text, Color::White, Rect(), &rects, &width);
    // This is the width of "!" alone: the character without a glyph adds neither width nor
    // spacing.
    EXPECT_EQ(width, 3);
    ASSERT_EQ(s.screen.draws.size(), 1u);
    EXPECT_EQ(s.screen.draws[0].rect, Rect(11, 0, 2, 12));

    // This scene skips load, which insists on a font that initialised. The face is read in full
    // before the bad command, yet the font must draw nothing and set the width from 3 to 0.
    Scene broken;
    broken.host.add_image((broken.dir.path() / "glyphs.png").string(), 64, 16);
    ImageFont unloaded(&broken.host, broken.write(std::string(face) + "Bogus;"));
    unloaded.DrawStringEx(&broken.g, 0, 20, L"Hi", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(broken.screen.draws.empty());
}

TEST(ImageFontDrawing, NarrowStringsUsePageZero)
{
    Scene s;
    s.load("CreateLayer Face; LayerSetImage Face \"glyphs.png\"; LayerSetAscent Face 10;\n"
           "LayerSetImageMap Face (\"\xE9\" \"a\") ((0 0 5 5) (5 0 6 6)); LayerSetCharWidths Face (\"\xE9\" \"a\") (5 "
           "6);");
    int width = 0;
    // Byte E9 is negative where char is signed, and it still has to reach entry 0xE9 of page 0.
    // The second glyph starts at 6, the width of "a", because this layer sets no spacing.
    s.font->DrawStringExNarrow(&s.g, 0, 20, "a\xE9", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(s.font->StringWidthNarrow("a\xE9"), 11);
    ASSERT_EQ(s.screen.draws.size(), 2u);
    EXPECT_EQ(s.screen.draws[1].rect, Rect(0, 0, 5, 5));
    EXPECT_EQ(s.screen.draws[1].x, 6);
}

} // namespace
