// What the layer commands of a font descriptor store.
#include <gtest/gtest.h>

#include <string>

#include "appframework/fonts/font_data.h"
#include "tests/appframework/fonts/font_support.h"

using font_test::Descriptor;
using font_test::layer_named;
using Kite::FontLayer;

namespace {

// The host finds images by full path, and a relative name in a descriptor resolves against the
// descriptor's directory, so the key must be built the same way.
std::string glyphs(const Descriptor& d) { return (d.dir.path() / "glyphs.png").string(); }

TEST(FontLayers, LayerWideValues)
{
    Descriptor d;
    auto data = d.load("CreateLayer A;\n"
                       "LayerSetColorMult A (1 1 1 0.5); LayerSetColorAdd A (0 0.25 1.0 0);\n"
                       "LayerPointRange A 12 -1; LayerSetPointSize A 12; LayerSetDefaultHeight A 20;\n"
                       "LayerSetDrawMode A 1; LayerSetAscentPadding A 2; LayerSetLineSpacingOffset A -3;\n"
                       "LayerSetSpacing A 1; LayerSetBaseOrder A -1;\n"
                       "LayerRequireTags A (\"bold\" \"BOLD\"); LayerExcludeTags A (small);\n"
                       "Define Small \"Tiny\";");
    // "small" is not defined when the tags are read.
    EXPECT_FALSE(data->mInitialized);
    const FontLayer& a = *layer_named(*data, L"A");
    // Colour factors are multiplied by 255 and truncated: 0.5 gives 127.5 and is stored as 127,
    // 0.25 gives 63.75 and is stored as 63.
    EXPECT_EQ(std::vector<int>(a.mColorMult, a.mColorMult + 4), (std::vector<int>{255, 255, 255, 127}));
    EXPECT_EQ(std::vector<int>(a.mColorAdd, a.mColorAdd + 4), (std::vector<int>{0, 63, 255, 0}));
    EXPECT_EQ(a.mMinPointSize, 12);
    EXPECT_EQ(a.mMaxPointSize, -1);
    EXPECT_EQ(a.mPointSize, 12);
    EXPECT_EQ(a.mDefaultHeight, 20);
    EXPECT_EQ(a.mDrawMode, 1);
    EXPECT_EQ(a.mAscentPadding, 2);
    EXPECT_EQ(a.mLineSpacingOffset, -3);
    EXPECT_EQ(a.mSpacing, 1);
    EXPECT_EQ(a.mBaseOrder, -1);
    // Tags are stored in upper case and duplicates are kept, so the two spellings give two equal
    // entries.
    EXPECT_EQ(a.mRequiredTags, (std::vector<std::wstring>{L"BOLD", L"BOLD"}));
    EXPECT_TRUE(a.mExcludedTags.empty());
}

TEST(FontLayers, ImageMapBoundsAndDefaultHeight)
{
    Descriptor d;
    d.host.add_image(glyphs(d), 20, 10);
    // The offset of "b" is set before the first image map because the map's default height counts
    // each character's vertical offset at that moment. The second map fails at "d", whose right
    // edge is 16 + 5 = 21 in an image 20 pixels wide.
    auto data = d.load("CreateLayer A; LayerSetImage A \"glyphs.png\";\n"
                       "LayerSetCharOffsets A (\"b\") ((1 3));\n"
                       "LayerSetImageMap A (\"a\" \"b\") ((15 0 5 10) (0 0 4 6));\n"
                       "LayerSetImageMap A (\"c\" \"d\" \"e\") ((0 0 1 1) (16 0 5 10) (0 0 2 2));");
    EXPECT_FALSE(data->mInitialized);
    // The command stops at the first bad rectangle, so there is a single error and "e" is never
    // looked at.
    ASSERT_EQ(d.host.errors.size(), 1u);
    EXPECT_NE(d.host.errors[0].find("Image rectangle out of bounds on Line 4"), std::string::npos) << d.host.errors[0];
    const FontLayer& a = *layer_named(*data, L"A");
    EXPECT_EQ(a.GetCharData(L'a')->mImageRect, Kite::Rect(15, 0, 5, 10)); // touching the right edge
    EXPECT_EQ(a.GetCharData(L'c')->mImageRect, Kite::Rect(0, 0, 1, 1));   // before the bad one: kept
    // The entry exists, because its page was created for the other characters, but its rectangle
    // is still the default one.
    EXPECT_EQ(a.GetCharData(L'd')->mImageRect, Kite::Rect());
    EXPECT_EQ(a.GetCharData(L'e')->mImageRect, Kite::Rect());
    EXPECT_EQ(a.mDefaultHeight, 10); // max(10 + 0, 6 + 3) from the successful map

    // Rectangles of negative size or past the int range never pass the bounds check.
    for (const char* rect : {"(0 0 -1 4)", "(2147483647 0 1 1)", "(0 -1 1 1)", "(0 0 20 11)"}) {
        // A fresh descriptor and host for each rectangle keep one failure from affecting the next.
        // In the second case x + width exceeds the largest int, so a plain sum would overflow; the
        // last case is one row too tall.
        Descriptor e;
        e.host.add_image(glyphs(e), 20, 10);
        auto bad = e.load(std::string("CreateLayer A; LayerSetImage A \"glyphs.png\"; LayerSetImageMap A (\"a\") (") +
                          rect + ");");
        EXPECT_FALSE(bad->mInitialized) << rect;
        // The pointer is null rather than an empty entry: the layer has no page yet, and a
        // rejected rectangle must not create one.
        EXPECT_EQ(layer_named(*bad, L"A")->GetCharData(L'a'), nullptr) << rect;
    }
}

TEST(FontLayers, CharacterListsApplyGoodItemsAndFailOnBadOnes)
{
    Descriptor d;
    // U+1F600 arrives as a surrogate pair in a UTF-16 file: one character above U+FFFF, refused.
    auto data = d.load(
        font_test::utf16le(u"CreateLayer A; LayerSetCharWidths A (\"a\" \"bc\" \"\U0001F600\" \"\u0416\") (1 2 3 4);"));
    EXPECT_FALSE(data->mInitialized);
    // Two items are bad, the two-character "bc" and the one above U+FFFF, yet the command reports
    // once. The good items before and after them are still applied.
    ASSERT_EQ(d.host.errors.size(), 1u);
    EXPECT_NE(d.host.errors[0].find("Invalid Paramater Type"), std::string::npos);
    const FontLayer& a = *layer_named(*data, L"A");
    EXPECT_EQ(a.GetCharData(L'a')->mWidth, 1);
    EXPECT_EQ(a.GetCharData(L'\u0416')->mWidth, 4);
    // A page holds 256 characters and its number is the character's upper byte, so U+0416 lands on
    // page 4. Pages are created only when a character needs them.
    EXPECT_TRUE(a.HasPage(4));
    EXPECT_FALSE(a.HasPage(1));
    EXPECT_EQ(a.GetCharData(static_cast<wchar_t>(0x1F600)), nullptr);

    Descriptor o;
    auto offsets =
        o.load("CreateLayer A; LayerSetCharOffsets A (\"a\" \"b\") ((1 2) (3)); LayerSetCharOrders A (\"a\") (5);");
    // The offset list fails at "b", whose item has one number instead of two, after "a" was
    // stored. The failure ends the descriptor, so the order command never runs.
    EXPECT_FALSE(offsets->mInitialized);
    EXPECT_EQ(layer_named(*offsets, L"A")->GetCharData(L'a')->mOffsetY, 2);
    EXPECT_EQ(layer_named(*offsets, L"A")->GetCharData(L'a')->mOrder, 0); // not reached
}

TEST(FontLayers, KerningPairs)
{
    Descriptor d;
    // The width command comes first because it creates page 0, and the kerning command only writes
    // to pages that exist. "x" is on that page too, so "xy" works although "x" never got a width.
    auto data = d.load(font_test::utf16le(u"CreateLayer A; LayerSetCharWidths A (\"a\") (5);\n"
                                          u"LayerSetKerningPairs A (\"ab\" \"ac\" \"xy\") (200 -3 0x17F);\n"
                                          // page 4 has no data: the command ends quietly there
                                          u"LayerSetKerningPairs A (\"abc\" \"\u0416x\" \"ad\") (1 2 3);"));
    EXPECT_TRUE(data->mInitialized) << (d.host.errors.empty() ? "" : d.host.errors[0]);
    const FontLayer& a = *layer_named(*data, L"A");
    const auto& kerning = a.GetCharData(L'a')->mKerningOffsets;
    // Kerning is kept as a signed byte: 200 wraps to 200 - 256 = -56, and 0x17F keeps its low byte
    // 0x7F, which is 127.
    EXPECT_EQ(kerning.at(L'b'), -56);
    EXPECT_EQ(kerning.at(L'c'), -3);
    // The command ended at the item on page 4, so "ad" was never reached. Ending there also passes
    // over the malformed "abc" before it, which is why the load still succeeds.
    EXPECT_EQ(kerning.count(L'd'), 0u);
    EXPECT_EQ(a.GetCharData(L'x')->mKerningOffsets.at(L'y'), 127);

    auto bad =
        d.load("CreateLayer A; LayerSetCharWidths A (\"a\") (5); LayerSetKerningPairs A (\"abc\" \"ad\") (1 2);");
    EXPECT_FALSE(bad->mInitialized);
    // Here nothing ends the list early: the three-character item makes the command fail, but the
    // good pair after it is stored first.
    EXPECT_EQ(layer_named(*bad, L"A")->GetCharData(L'a')->mKerningOffsets.at(L'd'), 2);
}

TEST(FontLayers, ImagesAreResolvedBesideTheDescriptorAndShared)
{
    Descriptor d;
    const std::string shared = (d.dir.path() / "art" / "glyphs.png").string();
    d.host.add_image(shared, 4, 4);
    // The two layers spell the same file differently. Both must reduce to one path, or the image
    // would be requested twice.
    const std::string path = d.dir.write("fonts/font.txt", "CreateLayer A; LayerSetImage A \"../art/glyphs.png\";\n"
                                                           "CreateLayer B; LayerSetImage B \"./../art/glyphs.png\";");
    Kite::FontData data;
    data.Load(&d.host, path);
    ASSERT_TRUE(data.mInitialized) << (d.host.errors.empty() ? "" : d.host.errors[0]);
    // Exactly one request: layer B gets the image that was already loaded for A.
    EXPECT_EQ(d.host.requested, std::vector<std::string>{shared});
    EXPECT_EQ(layer_named(data, L"A")->mImage, d.host.images[shared]);
    EXPECT_EQ(layer_named(data, L"B")->mImage, d.host.images[shared]);
}

TEST(FontLayers, CreateLayerFromCopiesDeeply)
{
    Descriptor d;
    d.host.add_image(glyphs(d), 8, 8);
    // B is changed after the copy in its widths, kerning and ascent. If any of these were shared
    // between the layers, the checks on A below would see B's values.
    auto data = d.load("CreateLayer A; LayerSetImage A \"glyphs.png\"; LayerSetCharWidths A (\"a\") (5);\n"
                       "LayerSetKerningPairs A (\"ab\") (1); LayerSetAscent A 6;\n"
                       "CreateLayerFrom B A; LayerSetCharWidths B (\"a\" \"\xE9\") (9 2); LayerSetAscent B 1;\n"
                       "LayerSetKerningPairs B (\"ab\") (3);");
    ASSERT_TRUE(data->mInitialized);
    const FontLayer& a = *layer_named(*data, L"A");
    const FontLayer& b = *layer_named(*data, L"B");
    EXPECT_EQ(a.GetCharData(L'a')->mWidth, 5);
    EXPECT_EQ(a.GetCharData(L'a')->mKerningOffsets.at(L'b'), 1);
    // The byte 0xE9 is read as U+00E9. A has page 0, so the entry exists there, with its width
    // untouched.
    EXPECT_EQ(a.GetCharData(L'\u00E9')->mWidth, 0);
    EXPECT_EQ(a.mAscent, 6);
    EXPECT_EQ(b.GetCharData(L'a')->mWidth, 9);
    EXPECT_EQ(b.GetCharData(L'a')->mKerningOffsets.at(L'b'), 3);
    // The image is the exception to the deep copy: both layers point at the same one.
    EXPECT_EQ(b.mImage, a.mImage);
    EXPECT_EQ(b.mFontData, data.get());
}

TEST(FontLayers, MissingPagesReadPageZero)
{
    Kite::FontData data;
    FontLayer layer(&data);
    // With no page 0 to fall back on, a lookup returns null, so callers must check the result.
    EXPECT_EQ(layer.GetCharData(L'a'), nullptr);
    layer.GetOrCreateCharData(L'a')->mWidth = 3;
    EXPECT_EQ(layer.GetCharData(L'\u0461')->mWidth, 3); // page 4 missing: entry 0x61 of page 0
    // Creating the entry also creates page 4, and from then on U+0461 no longer reads the entry of
    // "a".
    layer.GetOrCreateCharData(L'\u0461')->mWidth = 8;
    EXPECT_EQ(layer.GetCharData(L'\u0461')->mWidth, 8);
    EXPECT_EQ(layer.GetCharData(static_cast<wchar_t>(0x10061)), nullptr);
    // Even the creating lookup refuses characters above U+FFFF and returns null.
    EXPECT_EQ(layer.GetOrCreateCharData(static_cast<wchar_t>(0x10061)), nullptr);
}

} // namespace
