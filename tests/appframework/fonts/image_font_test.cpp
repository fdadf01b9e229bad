// Image fonts: choosing and preparing active layers, metrics and measuring.
#include <gtest/gtest.h>

#include <string>

#include "appframework/fonts/image_font.h"
#include "tests/appframework/fonts/font_support.h"

using font_test::Descriptor;
using Kite::ImageFont;

namespace {

// A font over the descriptor text, glyph image "glyphs.png" of 64 x 16 available.
struct FontFile : Descriptor {
    // The image is registered before the font is constructed, because constructing the font loads
    // the descriptor, and that asks the host for the image. On failure the first host error is
    // printed, so a typo in a descriptor shows up directly.
    std::unique_ptr<ImageFont> font(const std::string& text)
    {
        host.add_image((dir.path() / "glyphs.png").string(), 64, 16);
        auto f = std::make_unique<ImageFont>(&host, write(text));
        EXPECT_TRUE(f->mFontData->mInitialized) << (host.errors.empty() ? "" : host.errors[0]);
        return f;
    }
};

// Prepare comes first because the active list may be stale after a point size or tag change. The
// result holds pointers into the font data's own layers, so tests compare identity and order, not
// contents.
std::vector<const Kite::FontLayer*> active_layers(ImageFont& font)
{
    font.Prepare();
    std::vector<const Kite::FontLayer*> layers;
    for (const Kite::ActiveFontLayer& a : font.mActiveLayerList)
        layers.push_back(a.mBaseFontLayer);
    return layers;
}

TEST(ImageFont, LayersFollowPointRanges)
{
    // A limit of -1 means that side is open: "Big" takes 12 and up, "Small" takes 10 and down, and
    // "All" has no range.
    FontFile f;
    auto font = f.font("CreateLayer Big; LayerPointRange Big 12 -1;\n"
                       "CreateLayer Small; LayerPointRange Small -1 10;\n"
                       "CreateLayer All;");
    auto* big = font_test::layer_named(*font->mFontData, L"BIG");
    auto* small = font_test::layer_named(*font->mFontData, L"SMALL");
    auto* all = font_test::layer_named(*font->mFontData, L"ALL");
    struct Case {
        int point_size;
        std::vector<const Kite::FontLayer*> layers;
    } cases[] = {{12, {big, all}}, {40, {big, all}}, {11, {all}}, {10, {small, all}}, {-1, {small, all}}};
    // Both limits are inclusive: 12 selects Big and 10 selects Small, while 11 falls between them
    // and leaves only All. A point size of -1 is compared like any other number, so it fails Big's
    // minimum of 12 and passes Small's maximum of 10.
    for (const Case& c : cases) {
        font->SetPointSize(c.point_size);
        EXPECT_EQ(active_layers(*font), c.layers) << c.point_size;
    }
}

TEST(ImageFont, LayersFollowTags)
{
    FontFile f;
    auto font = f.font("CreateLayer Bold; LayerRequireTags Bold (\"bold\");\n"
                       "CreateLayer Plain; LayerExcludeTags Plain (\"bold\" \"outline\");\n"
                       "CreateLayer Outline; LayerRequireTags Outline (\"bold\" \"outline\");");
    auto* bold = font_test::layer_named(*font->mFontData, L"BOLD");
    auto* plain = font_test::layer_named(*font->mFontData, L"PLAIN");
    auto* outline = font_test::layer_named(*font->mFontData, L"OUTLINE");
    // With no tags set, Bold and Outline both miss a required tag, while Plain only needs its
    // excluded tags to be absent.
    EXPECT_EQ(active_layers(*font), std::vector<const Kite::FontLayer*>{plain});
    EXPECT_TRUE(font->AddTag("bold"));
    // Tags ignore case, so "BOLD" is already present and the call returns false to say nothing was
    // added.
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_TRUE(font->HasTag("Bold"));
    // Adding a tag only marks the active list as out of date; the Prepare inside active_layers
    // rebuilds it.
    EXPECT_FALSE(font->mActiveListValid);
    EXPECT_EQ(active_layers(*font), std::vector<const Kite::FontLayer*>{bold});
    EXPECT_TRUE(font->AddTag("Outline"));
    // Active layers keep the order in which the descriptor created them.
    EXPECT_EQ(active_layers(*font), (std::vector<const Kite::FontLayer*>{bold, outline}));
    EXPECT_TRUE(font->RemoveTag("BOLD"));
    EXPECT_FALSE(font->RemoveTag("bold"));
    // Only "Outline" is left as a tag. Bold lacks its tag, Outline requires both tags, and Plain
    // is shut out by either one, so no layer is active and every width below comes out as 0.
    EXPECT_EQ(active_layers(*font), std::vector<const Kite::FontLayer*>{});
    EXPECT_EQ(font->CharWidth(L'a'), 0);
}

// The default point size equals the layer's own, so the font starts at scale 1. The glyphs touch
// in the image: "a" covers columns 0 to 6 and "b" columns 7 to 11, one row shorter.
const char* const two_sizes = "SetDefaultPointSize 12;\n"
                              "CreateLayer A; LayerSetImage A \"glyphs.png\"; LayerSetPointSize A 12;\n"
                              "LayerSetImageMap A (\"a\" \"b\") ((0 0 7 10) (7 0 5 9));\n"
                              "LayerSetCharWidths A (\"a\" \"b\") (7 5); LayerSetAscent A 9;\n"
                              "LayerSetAscentPadding A 1; LayerSetLineSpacingOffset A 3;";

TEST(ImageFont, TheLayersOwnPointSizeSharesItsImage)
{
    FontFile f;
    auto font = f.font(two_sizes);
    EXPECT_EQ(font->GetPointSize(), 12);
    EXPECT_EQ(font->GetDefaultPointSize(), 12);
    const Kite::ActiveFontLayer& active = font->mActiveLayerList.front();
    // At scale 1 nothing has to be stretched, so the active layer points at the layer's image
    // instead of building its own, and its rectangles are the ones from the descriptor.
    EXPECT_FALSE(active.mOwnsImage);
    EXPECT_EQ(active.mScaledImage, font->mFontData->mFontLayerList.front().mImage);
    EXPECT_EQ(*active.GetRect(L'b'), Kite::Rect(7, 0, 5, 9));
    EXPECT_EQ(font->GetAscent(), 9);
    EXPECT_EQ(font->GetHeight(), 10); // the image map's default height
    EXPECT_EQ(font->GetAscentPadding(), 1);
    // Height 10 plus the line spacing offset 3; the ascent padding of 1 is not part of it.
    EXPECT_EQ(font->GetLineSpacing(), 13);
    EXPECT_EQ(font->StringWidth(L"ab"), 12);
}

// The glyphs of "a" (red) and "b" (blue) painted into the served image, on transparent black.
std::unique_ptr<ImageFont> painted_font(FontFile& f)
{
    // This registers the image itself instead of going through FontFile::font, which would call
    // add_image again for the same path. The cast below relies on the host serving a MemoryImage.
    auto image = f.host.add_image((f.dir.path() / "glyphs.png").string(), 64, 16);
    auto* memory = static_cast<Kite::MemoryImage*>(image.get());
    std::uint32_t* bits = memory->GetBits();
    // Rows are 64 pixels apart. The painted areas match the image map in two_sizes exactly, so a
    // scaled glyph that picks up a neighbour's colour or the transparent background shows up in
    // the pixel checks.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            bits[y * 64 + x] = x < 7 && y < 10 ? 0xFFFF0000u : x >= 7 && x < 12 && y < 9 ? 0xFF0000FFu : 0u;
    // The pixels were written through the raw pointer, so the image has to be told that they
    // changed.
    memory->BitsChanged();
    auto font = std::make_unique<ImageFont>(&f.host, f.write(two_sizes));
    EXPECT_TRUE(font->mFontData->mInitialized);
    return font;
}

// A pixel of a scaled (palettized) glyph image.
std::uint32_t scaled_pixel(const Kite::ActiveFontLayer& active, int x, int y)
{
    auto* image = static_cast<Kite::MemoryImage*>(active.mScaledImage.get());
    EXPECT_TRUE(image->IsPalettized());
    // The scaled image stores one palette index per pixel, row by row, and the palette entry holds
    // the colour with alpha in the top byte.
    return image->GetPalette()[image->GetColorIndices()[y * image->GetWidth() + x]];
}

TEST(ImageFont, ScaledGlyphImageHoldsTheStretchedGlyphs)
{
    FontFile f;
    auto font = painted_font(f);
    font->SetPointSize(24);
    font->Prepare();
    const Kite::ActiveFontLayer& active = font->mActiveLayerList.front();
    ASSERT_TRUE(active.mOwnsImage);
    // Going from 12 to 24 points doubles the glyph widths: 2 * 7 + 2 * 5 = 24.
    ASSERT_EQ(active.mScaledImage->GetWidth(), 24);
    // "a" fills its 14 x 20 cell, "b" its 10 x 18 cell; below "b" the cell stays empty. The glyphs are blended
    // over transparent black, which takes 255 to 254.
    for (const auto& [x, y] : {std::pair{0, 0}, {7, 10}, {13, 19}})
        EXPECT_EQ(scaled_pixel(active, x, y), 0xFFFE0000u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{14, 0}, {19, 9}, {23, 17}})
        EXPECT_EQ(scaled_pixel(active, x, y), 0xFF0000FEu) << x << "," << y;
    // Column 19 lies in the cell of "b" (14 to 23), but row 19 is below its 18 rows. Only the
    // alpha is checked, because the colour of an empty pixel does not matter.
    EXPECT_EQ(scaled_pixel(active, 19, 19) >> 24, 0u);

    // White images keep the alpha and whiten the colour.
    font->SetScaledImagesWhite(true);
    // The image was built in colour, so it has to be prepared again before the white setting
    // shows.
    font->Prepare();
    EXPECT_EQ(scaled_pixel(font->mActiveLayerList.front(), 7, 10), 0xFFFFFFFFu);
}

TEST(ImageFont, OtherPointSizesBuildAScaledImage)
{
    FontFile f;
    auto font = f.font(two_sizes);
    font->SetPointSize(24);
    // SetPointSize leaves the old metrics in place. CharWidth on the next line prepares the font
    // as a side effect, which is why the same GetHeight call then returns 20.
    EXPECT_EQ(font->GetHeight(), 10); // metrics wait for Prepare
    EXPECT_EQ(font->CharWidth(L'a'), 14);
    EXPECT_EQ(font->GetHeight(), 20);
    // Each metric is the layer's value times 24 / 12: ascent 9 becomes 18, padding 1 becomes 2 and
    // the spacing offset 3 becomes 6.
    EXPECT_EQ(font->GetAscent(), 18);
    EXPECT_EQ(font->GetAscentPadding(), 2);
    EXPECT_EQ(font->GetLineSpacingOffset(), 6);
    const Kite::ActiveFontLayer& active = font->mActiveLayerList.front();
    ASSERT_TRUE(active.mOwnsImage);
    // Every entry of page 0 gets a cell in a row; "a" is entry 0x61 and "b" follows it.
    EXPECT_EQ(*active.GetRect(L'a'), Kite::Rect(0, 0, 14, 20));
    EXPECT_EQ(*active.GetRect(L'b'), Kite::Rect(14, 0, 10, 18));
    EXPECT_EQ(active.mScaledImage->GetWidth(), 24);
    EXPECT_EQ(active.mScaledImage->GetHeight(), 20);
    EXPECT_NE(active.mScaledImage, font->mFontData->mFontLayerList.front().mImage);
    EXPECT_TRUE(static_cast<Kite::MemoryImage*>(active.mScaledImage.get())->IsPalettized());

    // Scale 0.5 truncates: 7 becomes 3.
    font->SetPointSize(12);
    // The point size matches the layer again, so the scale alone now forces an image of its own.
    font->SetScale(0.5);
    EXPECT_EQ(font->CharWidth(L'a'), 3);
    // Each width is truncated before adding: 3 for "a" and 2 for "b" make 5, where halving the
    // whole 12 would give 6. The rectangle of "b" follows the same rule, with its height going
    // from 4.5 to 4.
    EXPECT_EQ(font->StringWidth(L"ab"), 5);
    EXPECT_TRUE(font->mActiveLayerList.front().mOwnsImage);
    EXPECT_EQ(*font->mActiveLayerList.front().GetRect(L'b'), Kite::Rect(3, 0, 2, 4));
}

TEST(ImageFont, KerningSpacingAndLayerMaximum)
{
    FontFile f;
    auto font = f.font("CreateLayer A; LayerSetCharWidths A (\"a\" \"b\" \"c\") (10 8 6);\n"
                       "LayerSetKerningPairs A (\"ab\" \"ba\") (-2 3); LayerSetSpacing A 1;\n"
                       "CreateLayer Wide; LayerSetCharWidths Wide (\"c\") (9);");
    // The second argument is the character before this one. With 0 there is none, so neither
    // kerning nor layer spacing applies.
    EXPECT_EQ(font->CharWidthKern(L'b', 0), 8);
    // The pair "ab" is looked up under the previous character "a", giving -2, and the layer's
    // spacing of 1 is added because there is a previous character.
    EXPECT_EQ(font->CharWidthKern(L'b', L'a'), 8 - 2 + 1);
    EXPECT_EQ(font->CharWidthKern(L'a', L'b'), 10 + 3 + 1);
    // "Wide" has page 0, so it measures "a" (width 0) too; the larger candidate wins, never the sum.
    EXPECT_EQ(font->StringWidth(L"abc"), 10 + (8 - 2 + 1) + std::max(6 + 1, 9));
    // The sum above is 10 + 7 + 9 = 26: for "c" the layer "A" offers 6 + 1 = 7 and "Wide" offers
    // 9, having no spacing of its own.
    EXPECT_EQ(font->StringWidth(L""), 0);
    // A character of a missing page reads page 0: U+0461 measures as "a"; above U+FFFF nothing.
    EXPECT_EQ(font->CharWidth(L'\u0461'), 10);
    // The low 16 bits of this character are 0x61, so a lookup that dropped the upper bits would
    // wrongly return the 10 of "a".
    EXPECT_EQ(font->CharWidth(static_cast<wchar_t>(0x10061)), 0);
    EXPECT_EQ(font->StringWidthNarrow("ab"), font->StringWidth(L"ab"));
    EXPECT_EQ(font->CharWidthKernNarrow('b', 'a'), 7);
}

TEST(ImageFont, NegativeCandidatesMeasureZero)
{
    FontFile f;
    auto font =
        f.font("CreateLayer A; LayerSetCharWidths A (\"a\" \"b\") (2 1); LayerSetKerningPairs A (\"ab\") (-5);");
    // Width 1 plus kerning -5 gives -4. The maximum over the layers starts at zero, so the pen
    // never moves backwards.
    EXPECT_EQ(font->CharWidthKern(L'b', L'a'), 0);
}

TEST(ImageFont, FontDataIsSharedAndReloaded)
{
    FontFile f;
    auto font = f.font("Define Colors (\"red\" (1 2)); SetDefaultPointSize 9; CreateLayer A;"
                       "LayerSetCharWidths A (\"a\") (4);");
    // Define names ignore case, while the value keeps its spelling and is written out as nested
    // lists. An unknown name gives an empty string rather than an error.
    EXPECT_EQ(font->GetDefine("colors"), L"(red, (1, 2))");
    EXPECT_EQ(font->GetDefine("missing"), L"");
    font->AddTag("x");
    font->Prepare();
    std::unique_ptr<Kite::Font> copy(font->Duplicate());
    auto* image_copy = static_cast<ImageFont*>(copy.get());
    EXPECT_EQ(image_copy->mFontData, font->mFontData);
    // The duplicate shares the font data instead of loading the descriptor again, so there is one
    // reference from each font.
    EXPECT_EQ(font->mFontData->GetRefCount(), 2);
    EXPECT_EQ(image_copy->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(image_copy->HasTag("X"));
    EXPECT_GT(font->GetMemorySize(), static_cast<int>(sizeof(ImageFont)));

    // The descriptor is overwritten in place, so Reload finds new text under the path the font
    // already has.
    f.write("SetDefaultPointSize 11; CreateLayer A; LayerSetCharWidths A (\"a\") (6);");
    font->SetScale(2.0);
    font->Reload();
    EXPECT_EQ(font->GetPointSize(), 11);
    EXPECT_EQ(font->CharWidth(L'a'), 12); // the scale stays
    // Reload gives this font new data and leaves the old object alone. The duplicate still
    // measures with the old width of 4 and is now the sole holder of that data, hence the count of
    // 1.
    EXPECT_EQ(image_copy->CharWidth(L'a'), 4);
    EXPECT_EQ(image_copy->mFontData->GetRefCount(), 1);

    f.write("Bogus;");
    font->Reload();
    // A failed reload does not fall back to the earlier data: the font ends up without active
    // layers and measures 0.
    EXPECT_FALSE(font->mFontData->mInitialized);
    EXPECT_TRUE(font->mActiveLayerList.empty());
    EXPECT_EQ(font->CharWidth(L'a'), 0);
}

TEST(ImageFont, FontOverOneImage)
{
    // The image has to be on the heap, because the layer keeps it in a smart pointer once the font
    // is built. The test must not delete it.
    auto* image = new Kite::MemoryImage();
    image->Create(30, 12);
    ImageFont font(image);
    EXPECT_TRUE(font.mFontData->mInitialized);
    // The list is still invalid here, so the layer can be edited below and the first CharWidth
    // call, which prepares the font, sees the new width.
    EXPECT_FALSE(font.mActiveListValid);
    Kite::FontLayer& layer = font.mFontData->mFontLayerList.front();
    EXPECT_EQ(font.mFontData->mFontLayerMap.at(L""), &layer);
    EXPECT_EQ(layer.mImage.get(), image);
    // Without a descriptor the image's height of 12 serves as both the ascent and the default
    // height.
    EXPECT_EQ(layer.mAscent, 12);
    EXPECT_EQ(layer.mDefaultHeight, 12);
    layer.GetOrCreateCharData(L'x')->mWidth = 5;
    EXPECT_EQ(font.CharWidth(L'x'), 5);
    EXPECT_EQ(font.GetHeight(), 12);
}

} // namespace
