// mkfont: the image font it makes draws a line pixel for pixel as Kite::SysFont of that face and size does, its
// image stays within 1024 pixels, the shadow layer loads, and a face the platform does not have fails clearly.
#include <gtest/gtest.h>

#include <memory>

#include "appframework/codecs/image_files.h"
#include "appframework/fonts/font_data.h"
#include "appframework/fonts/font_host.h"
#include "appframework/fonts/image_font.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/support/run_tool.h"

namespace {

using tools_test::run_tool;

// Both fonts are drawn at the same spot, in the same colour, on a fresh image of the same size, so
// a difference between two results comes from the font alone. The pixels are returned as a copy
// because the image dies with this call.
std::vector<std::uint32_t> drawn(Kite::Font& font, const std::wstring& line)
{
    Kite::MemoryImage image;
    image.Create(900, 60);
    {
        // The inner scope ends the Graphics before the pixels are read.
        Kite::Graphics g(&image);
        font.DrawString(&g, 5, 40, line, Kite::Color(250, 240, 200, 255), Kite::Rect());
    }
    // The count must match the size given to Create: 900 * 60 is 54000 pixels, row after row.
    const std::uint32_t* bits = image.GetBits();
    return {bits, bits + 900 * 60};
}

class Mkfont : public ::testing::Test {
protected:
    ox_test::TempDir dir;
};

TEST_F(Mkfont, ItsFontDrawsALineAsTheSystemFontDoes)
{
    struct Case {
        const char* face;
        int size;
        bool bold;
    };
    // Quotes, a backslash, commas and brackets sit beside Cyrillic and accented letters, so
    // characters that a text description has to escape are covered too. The escape \x00e9 ends at
    // the t, which is no hex digit.
    const std::wstring line = L"Brackenfold: \"Ромашка\" 1,250 (x\\y) 'ok'; #7 \x00e9t\x00e9";
    for (const Case& c :
         {Case{"DejaVu Sans", 12, false}, Case{"Arial", 16, true}, Case{"Times New Roman", 14, false}}) {
        SCOPED_TRACE(c.face);
        // The size keeps the cases' files apart (font_12, font_16, font_14); a new case with a
        // size already used would overwrite the earlier files.
        const std::string base = (dir.path() / (std::string("font_") + std::to_string(c.size))).string();
        std::vector<std::string> arguments = {c.face, std::to_string(c.size), base};
        if (c.bold)
            arguments.push_back("--bold");
        const tools_test::ToolRun run = run_tool(OX_MKFONT_PATH, arguments, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;

        std::unique_ptr<ImageLib::Image> sheet(ImageLib::GetPNGImage(base + ".png"));
        ASSERT_TRUE(sheet);
        EXPECT_LE(sheet->width, 1024);

        Kite::ImageFont made(Kite::GetGlobalFontHost(), base + ".txt");
        ASSERT_TRUE(made.mFontData->IsLoaded());
        Kite::SysFont system(c.face, c.size, c.bold, false, false);
        EXPECT_EQ(made.GetAscent(), system.GetAscent());
        EXPECT_EQ(made.GetHeight(), system.GetHeight());
        EXPECT_EQ(made.StringWidth(line), system.StringWidth(line));
        const std::vector<std::uint32_t> ours = drawn(made, line), theirs = drawn(system, line);
        EXPECT_TRUE(ours == theirs) << "the drawn lines differ";
        // Two blank images would also compare equal, so this asks for more than 200 pixels that
        // were really drawn.
        EXPECT_GT(std::count_if(ours.begin(), ours.end(), [](std::uint32_t p) { return p != 0; }), 200);
    }
}

TEST_F(Mkfont, TheShadowLayerIsACopyOfTheFirst)
{
    const std::string base = (dir.path() / "shadowed").string();
    ASSERT_EQ(run_tool(OX_MKFONT_PATH, {"Tahoma", "10", base, "--shadow"}, dir.path()).status, 0);
    Kite::ImageFont made(Kite::GetGlobalFontHost(), base + ".txt");
    ASSERT_TRUE(made.mFontData->IsLoaded());
    // Stops the test before front and back are read as two different layers; the shadow is the
    // last in the list.
    ASSERT_EQ(made.mFontData->mFontLayerList.size(), 2u);
    const Kite::FontLayer& shadow = made.mFontData->mFontLayerList.back();
    EXPECT_EQ(shadow.mOffsetX, 1);
    EXPECT_EQ(shadow.mOffsetY, 1);
    EXPECT_EQ(shadow.GetCharData(L'A')->mWidth, made.mFontData->mFontLayerList.front().GetCharData(L'A')->mWidth);
}

TEST_F(Mkfont, AFaceThePlatformLacksFailsWithAClearMessage)
{
    const tools_test::ToolRun run =
        run_tool(OX_MKFONT_PATH, {"Comic Sans MS", "12", (dir.path() / "x").string()}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no face \"Comic Sans MS\""), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.txt"));
    // A size of 0 answers status 2, apart from the 1 of a missing face.
    EXPECT_EQ(run_tool(OX_MKFONT_PATH, {"Arial", "0", (dir.path() / "x").string()}, dir.path()).status, 2);
}

} // namespace
