// The font descriptor language: reading, cutting, values, defines and the error reports.
#include <gtest/gtest.h>

#include <string>

#include "appframework/fonts/font_data.h"
#include "tests/appframework/fonts/font_support.h"

using font_test::Descriptor;
using Kite::DescParserW;
using Kite::FontData;

namespace {

// A missing define comes back as a marker text, so a comparison fails with a readable message
// instead of following a null pointer.
std::wstring define_text(FontData& data, const std::wstring& name)
{
    const Kite::DataElement* value = data.FindDefine(name);
    return value == nullptr ? L"<none>" : DescParserW::ElementToString(*value);
}

// The byte-order mark goes first, then two bytes for a unit: U+00E9 becomes 00 E9 in big-endian
// and E9 00 in little-endian. The result has to be a std::string with its own length, because
// ASCII characters give zero bytes that would end a C string.
std::string utf16(const std::u16string& text, bool big_endian)
{
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

TEST(FontDescriptor, ReadsEveryEncoding)
{
    // All three inputs must give the same define. The first has no byte-order mark, and its byte
    // E9 is read as U+00E9.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bytes", "Define Name \"\xE9\";"},
        {"utf16le", utf16(u"Define Name \"\u00E9\";", false)},
        {"utf16be", utf16(u"Define Name \"\u00E9\";", true)},
    };
    for (const Case& c : cases) {
        Descriptor d;
        auto data = d.load(c.bytes);
        EXPECT_TRUE(data->mInitialized) << c.name;
        // The quotes belong to the expected text, since a single value is stored as it was
        // written.
        EXPECT_EQ(define_text(*data, L"name"), L"\"\u00E9\"") << c.name;
    }
}

TEST(FontDescriptor, CutsCommandsAtSemicolonsAroundCommentsAndBlankCommands)
{
    Descriptor d;
    // The second semicolon after "CreateLayer A" makes a blank command, which is skipped without a
    // report. The comment holds both a list and a semicolon; if either were read, LayerSetOffset
    // would get (9 9) or end before its real list (1 2).
    auto data = d.load("CreateLayer A;;\r\n"
                       "LayerSetOffset A\n"
                       "   # a comment inside the command (9 9);\n"
                       "  (1 2);\n"
                       "Define Semi \"a;b\";\n"
                       "LayerSetAscent A 7");
    ASSERT_TRUE(data->mInitialized) << (d.host.errors.empty() ? "" : d.host.errors[0]);
    const Kite::FontLayer* a = font_test::layer_named(*data, L"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mOffsetX, 1);
    EXPECT_EQ(a->mOffsetY, 2);
    EXPECT_EQ(a->mAscent, 7); // the last command needs no ";"
    EXPECT_EQ(define_text(*data, L"SEMI"), L"\"a;b\"");
    EXPECT_TRUE(d.host.errors.empty());
}

TEST(FontDescriptor, EmptyAndMissingFiles)
{
    Descriptor d;
    auto empty = d.load("");
    EXPECT_TRUE(empty->mInitialized);
    EXPECT_TRUE(empty->mFontLayerList.empty());
    // The same object refuses a second Load and returns false, even though the first file was
    // empty.
    EXPECT_FALSE(empty->Load(&d.host, d.write(""))); // loads once

    FontData missing;
    // Load returns true for a file that does not exist and reports nothing. Callers have to look
    // at mInitialized to learn whether the font can be used.
    EXPECT_TRUE(missing.Load(&d.host, (d.dir.path() / "nothing.txt").string()));
    EXPECT_FALSE(missing.mInitialized);
    EXPECT_TRUE(d.host.errors.empty());
}

TEST(FontDescriptor, IntegerParametersFollowTheIntegerRuleAndNeverTakeDefines)
{
    // Hexadecimal takes 0x or 0X but no minus sign, and a leading zero does not mean octal: 017 is
    // 17, not 15. A plus sign, an exponent, trailing letters, quotes and a list are all refused.
    struct Case {
        const char* text;
        bool valid;
        int value;
    } cases[] = {
        {"0x1F", true, 31}, {"0X1f", true, 31},  {"-12", true, -12}, {"017", true, 17},
        {"-0x1", false, 0}, {"+1", false, 0},    {"1e3", false, 0},  {"1x2", false, 0},
        {"X", false, 0},    {"\"3\"", false, 0}, {"(3)", false, 0},
    };
    for (const Case& c : cases) {
        Descriptor d;
        // X is defined as 5 beforehand, so the case "X" shows that a plain integer parameter does
        // not look up defines: it must give an error, not an ascent of 5.
        auto data = d.load(std::string("Define X 5; CreateLayer A; LayerSetAscent A ") + c.text + ";");
        EXPECT_EQ(data->mInitialized, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(font_test::layer_named(*data, L"A")->mAscent, c.value) << c.text;
        } else {
            ASSERT_EQ(d.host.errors.size(), 1u) << c.text;
            EXPECT_NE(d.host.errors[0].find("Invalid Paramater Type on Line 1:"), std::string::npos) << c.text;
        }
    }
    // Inside a list a define is replaced by its value.
    Descriptor d;
    auto data = d.load("Define X 5; CreateLayer A; LayerSetOffset A (X -2);");
    ASSERT_TRUE(data->mInitialized);
    EXPECT_EQ(font_test::layer_named(*data, L"A")->mOffsetX, 5);
    EXPECT_EQ(font_test::layer_named(*data, L"A")->mOffsetY, -2);
}

TEST(FontDescriptor, DefinesResolveListsAndKeepSinglesAsWritten)
{
    Descriptor d;
    // Five is already 6 when List is read, so both its plain and its nested use become 6. Items in
    // a list lose their quotes, and commas separate items just as spaces do, as Digits shows.
    auto data = d.load("Define Five 5;\n"
                       "define five 6;\n" // names are case-insensitive; redefining replaces
                       "Define Quoted 'it''s';\n"
                       "Define List (Five \"a,b\" 'c' (Five));\n"
                       "Define Copy List;\n"
                       "Define Digits (\"0\" \"1\", '2');\n"
                       "CreateLayer A; LayerRequireTags A (Quoted \"say \"\"hi\"\"\");\n");
    ASSERT_TRUE(data->mInitialized) << (d.host.errors.empty() ? "" : d.host.errors[0]);
    EXPECT_EQ(define_text(*data, L"FIVE"), L"6");
    EXPECT_EQ(define_text(*data, L"quoted"), L"'it''s'");
    // The list has four items. The comma in "a,b" is part of the second one and looks like a
    // separator here because the quotes are gone.
    EXPECT_EQ(define_text(*data, L"LIST"), L"(6, a,b, c, (6))");
    EXPECT_EQ(define_text(*data, L"COPY"), L"(6, a,b, c, (6))");
    EXPECT_EQ(define_text(*data, L"DIGITS"), L"(0, 1, 2)");
    const auto& tags = font_test::layer_named(*data, L"A")->mRequiredTags;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], L"'IT''S'"); // a define's value is used as stored inside a list
    // Tags are compared in upper case, and a doubled quote inside a quoted string stands for one
    // quote.
    EXPECT_EQ(tags[1], L"SAY \"HI\"");
}

TEST(FontDescriptor, HorizontalSpanRectangles)
{
    Descriptor d;
    // The first list gives x, y, an unused width and the height; the second gives the widths. Each
    // rectangle starts where the one before ends: 10, then 10 + 3 = 13, then 13 + 4 = 17.
    auto data = d.load("CreateHorzSpanRectList Row (10 20 0 8) (3 4 5);");
    ASSERT_TRUE(data->mInitialized);
    EXPECT_EQ(define_text(*data, L"ROW"), L"((10, 20, 3, 8), (13, 20, 4, 8), (17, 20, 5, 8))");
    // Three numbers instead of four in the first list make the command fail.
    auto bad = d.load("CreateHorzSpanRectList Row (10 20 8) (3);");
    EXPECT_FALSE(bad->mInitialized);
}

TEST(FontDescriptor, ReportsNameTheFileTheLineAndTheCommand)
{
    Descriptor d;
    auto data = d.load("# header\n\n\n\n\n\n\n\n\n\n\nBogus 1\n  (2 3);\nCreateLayer Never;");
    EXPECT_FALSE(data->mInitialized);
    ASSERT_EQ(d.host.errors.size(), 1u);
    EXPECT_EQ(d.host.errors[0], d.header() + "Unknown Command on Line 12:\r\n\r\nBogus 1\n(2 3)");
    EXPECT_TRUE(data->mFontLayerList.empty()); // reading stopped

    // Without an application nothing is shown, but the text is kept.
    FontData silent;
    silent.Load(nullptr, d.write("Bogus;"));
    // The kept text is the bare message, without the file, line and command that the host gets to
    // show.
    EXPECT_EQ(silent.GetErrorText(), L"Unknown Command");
    EXPECT_EQ(d.host.errors.size(), 1u);
}

TEST(FontDescriptor, EveryErrorText)
{
    // Two messages mean that the inner cause is reported first and then the parameter that failed
    // because of it. A list of the wrong length, such as three numbers for LayerSetColorMult,
    // counts as a wrong type and not as a wrong number of parameters.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"CreateLayer;", {"Invalid Number of Parameters"}},
        {"(a b);", {"Missing Command"}},
        {"Define X a(b);", {"Unexpected List Start"}},
        {"Define X a);", {"Unexpected List End"}},
        {"Define X 'a;", {"Unterminated Single Quotes"}},
        {"Define X \"a;", {"Unterminated Double Quotes"}},
        {"Define X (a;", {"Unterminated List"}},
        {"Define X (Nope);", {"Unable to Dereference \"Nope\"", "Invalid Paramater Type"}},
        {"Define 5X 1;", {"Invalid Paramater Type"}},
        {"LayerSetAscent Ghost 1;", {"Undefined Layer", "Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetCharWidths A (\"a\" \"b\") (1);", {"List Size Mismatch"}},
        {"CreateLayer A; LayerSetImageMap A (\"a\") ((0 0 1 1));", {"Layer image not set"}},
        {"CreateLayer A; LayerSetImage A \"glyphs.png\"; LayerSetImageMap A (\"a\") ((0 0 9 1));",
         {"Image rectangle out of bounds"}},
        {"CreateLayer A; LayerSetImage A \"missing.png\";", {"Failed to Load Image"}},
        {"CreateLayer A; LayerSetDrawMode A 2;", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetColorMult A (1 1 1);", {"Invalid Paramater Type"}},
        {"CreateLayer A; LayerSetOffset A 3;", {"Unable to Dereference \"3\"", "Invalid Paramater Type"}},
        {"CreateLayer A; LayerPointRange A 1;", {"Invalid Number of Parameters"}},
        {"Whatever;", {"Unknown Command"}},
    };
    for (const Case& c : cases) {
        Descriptor d;
        // The sheet is 8 pixels wide, so the rectangle (0 0 9 1) reaches one pixel too far. No
        // image is registered for missing.png, so the host returns null for it.
        d.host.add_image((d.dir.path() / "glyphs.png").string(), 8, 8);
        auto data = d.load(c.text);
        EXPECT_FALSE(data->mInitialized) << c.text;
        ASSERT_EQ(d.host.errors.size(), c.messages.size()) << c.text;
        // Order matters, and the comparison covers the start of the report up to the blank line;
        // the quoted command after it is not checked.
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(d.host.errors[i].rfind(d.header() + c.messages[i] + " on Line 1:\r\n\r\n", 0), 0u)
                << c.text << " gave " << d.host.errors[i];
    }
}

TEST(FontDescriptor, DuplicateLayerNamesAreReportedAndReadingGoesOn)
{
    Descriptor d;
    // A taken name still adds a layer to the list, but the name keeps pointing to the first one.
    // That gives three layers, and the last command changes the first of them. The copy was made
    // while the ascent was 3 and keeps that value.
    auto data = d.load("CreateLayer A; LayerSetAscent A 3;\nCreateLayer a;\nCreateLayerFrom A a;\nLayerSetAscent A 4;");
    EXPECT_TRUE(data->mInitialized);
    ASSERT_EQ(d.host.errors.size(), 2u);
    EXPECT_EQ(d.host.errors[0], d.header() + "Layer Already Exists on Line 2:\r\n\r\nCreateLayer a");
    ASSERT_EQ(data->mFontLayerList.size(), 3u);
    EXPECT_EQ(font_test::layer_named(*data, L"A"), &data->mFontLayerList.front());
    EXPECT_EQ(data->mFontLayerList.front().mAscent, 4);
    EXPECT_EQ(data->mFontLayerList.back().mAscent, 3); // the unnamed copy
}

TEST(FontDescriptor, DefaultPointSizeAndLongCommandsReportWhole)
{
    Descriptor d;
    const std::string long_name(600, 'Q');
    auto data = d.load("SetDefaultPointSize 14;\nBogus " + long_name + ";");
    // Commands read before the failing one keep their effect.
    EXPECT_EQ(data->mDefaultPointSize, 14);
    ASSERT_EQ(d.host.errors.size(), 1u);
    EXPECT_EQ(d.host.errors[0], d.header() + "Unknown Command on Line 2:\r\n\r\nBogus " + long_name);
}

} // namespace
