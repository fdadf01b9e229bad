// The developer aids over images: the HTML dump of every live memory image, the "Video Stats" box and the two
// debug overlays, with images whose memory is made up for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "appframework/codecs/image_files.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "tests/appframework/app/app_fixture.h"

using namespace app_test;
using Kite::KiteAppBase;
using Kite::MemoryImage;

namespace {

// An application whose renderer holds the texture memory the test says, per image.
struct FakeTextureApp : KiteAppBase {
    // bytes is the texture size to report and kind its format: 1 is listed as A8R8G8B8, 2 as
    // A4R4G4B4, 4 as R5G6B5 and 8 as Palette8.
    struct Texture {
        int bytes;
        int kind;
    };
    // An image without an entry reports no memory, and kind is written in that case too, so the
    // caller never reads an unset value.
    int ImageTextureMemory(MemoryImage* image, int* kind) override
    {
        const auto it = textures.find(image);
        *kind = it == textures.end() ? 0 : it->second.kind;
        return it == textures.end() ? 0 : it->second.bytes;
    }
    // The pointers serve only as keys. The images belong to the fixture, which frees them before
    // the app.
    std::map<MemoryImage*, Texture> textures;
};

// Binary mode keeps line ends as written, since the dump test compares exact text. A missing file
// gives an empty string, which fails the first check on the page.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds four images whose sizes add up to 1,234,567 bytes, each with a different mix of extra
// buffers and flags, so that every column of the dump has a known total.
class ImageDumpTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app = std::make_unique<FakeTextureApp>();
        app->mAppDataFolder = dir.str() + "/appdata/";
        // The dump and the statistics cover all live images, so one left over from elsewhere would
        // spoil every exact total below.
        ASSERT_EQ(app->CountMemoryImages(), 0u);
        // a: 256 x 256 with bits and an A8R8G8B8 texture: 262,144 + 524,288 = 786,432.
        a = make(256, 256, 0xFF336699u);
        app->textures[a.get()] = {524288, 1};
        // b: 100 x 50, palettised with native alpha: 20,000 + 6,024 + 1,024 + 4,096 (Palette8) = 31,144.
        b = make(100, 50, 0xFF00FF00u);
        // Only the flag is set; the test makes no palette. The size is worked out as one byte for
        // each of 5,000 pixels plus 256 colours of four bytes: 6,024. Native alpha likewise counts
        // as 256 * 4 = 1,024 here, not as the 20,000 bytes allocated.
        b->mPalettized = true;
        b->mNativeAlphaData.reset(new std::uint32_t[5000]());
        b->mIsVolatile = true;
        b->mHasAlpha = true;
        app->textures[b.get()] = {4096, 8};
        // c: 64 x 32 with run lengths and a packed copy: 8,192 + 2,048 + 2,048 + 3,703 + 400,000 (R5G6B5) = 415,991.
        c = make(64, 32, 0xFFFF0000u);
        // One byte per pixel: 64 * 32 = 2,048, for each of the two tables.
        c->mRLAlphaData.reset(new std::uint8_t[2048]());
        c->mRLAdditiveData.reset(new std::uint8_t[2048]());
        c->mCompressedBits.reset(new char[3703]());
        // The size has to be set by hand, since the array does not know its length and the
        // PackedMemory column shows this number.
        c->mCompressedSize = 3703;
        c->mForcedMode = true;
        c->mHasTrans = true;
        app->textures[c.get()] = {400000, 4};
        // d: 10 x 10 with an A4R4G4B4 texture: 400 + 600 = 1,000. All four: 1,234,567.
        d = make(10, 10, 0xFFFFFFFFu);
        app->textures[d.get()] = {600, 2};
    }
    // The images were created with a pointer to the app, so they go first, then the app, and the
    // base fixture last.
    void TearDown() override
    {
        a.reset();
        b.reset();
        c.reset();
        d.reset();
        app.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<MemoryImage> make(int w, int h, std::uint32_t colour)
    {
        auto image = std::make_unique<MemoryImage>(app.get());
        image->Create(w, h);
        std::fill(image->GetBits(), image->GetBits() + w * h, colour);
        // Cleared after Create(), so only the flags a test sets itself show up in the dump.
        image->mHasAlpha = image->mHasTrans = false;
        return image;
    }
    std::unique_ptr<FakeTextureApp> app;
    std::unique_ptr<MemoryImage> a, b, c, d;
};

TEST_F(ImageDumpTest, ThePageListsTheImagesLargestFirstAndEveryImageIsWritten)
{
    // The app data folder ends in a slash, so this names a folder "_dump" inside it.
    const std::filesystem::path folder = app->mAppDataFolder + "_dump";
    std::filesystem::create_directories(folder);
    // A leftover from an earlier dump: the new one has to empty the folder first.
    std::ofstream(folder / "stale.txt") << "old";
    // The handler learns about Shift from the widget manager's key table, not from the key it is
    // given, so the entry is set just for this call.
    app->mWidgetManager->mKeyDown[VK_SHIFT] = true;
    app->mDebugKeysEnabled = true;
    EXPECT_TRUE(app->HandleDebugKey(VK_F11)); // Shift+F11
    app->mWidgetManager->mKeyDown[VK_SHIFT] = false;

    EXPECT_FALSE(std::filesystem::exists(folder / "stale.txt"));
    const std::string page = read_file(folder / "imagelist.html");
    ASSERT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    // Only the text around the bold heading is checked; what the heading itself says is left open.
    EXPECT_NE(page.find("</B></FONT><BR>\nTotal Image Allocation: 1,234,567 bytes<BR>"
                        "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>"),
              std::string::npos);
    // Sorted by total size, the images come out as a, c, b, d, and the file numbers follow that
    // order, not the order of creation. The last entry adds up each column, for example mBits:
    // 262,144 + 8,192 + 20,000 + 400 = 290,736.
    const std::string rows[] = {
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>256 x 256<BR>786,432 bytes</TD><TD>mBits<BR>262,144</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
        "<TD>Texture<BR>A8R8G8B8<BR>524,288</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
        "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD></TR>",
        "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>64 x 32<BR>415,991 bytes</TD><TD>mBits<BR>8,192</TD><TD>PackedMemory<BR>3,703</TD>"
        "<TD>&nbsp;</TD><TD>Texture<BR>R5G6B5<BR>400,000</TD><TD>&nbsp;</TD><TD>Forced</TD><TD>&nbsp;</TD>"
        "<TD>HasTrans</TD><TD>&nbsp;</TD><TD>RLAlpha<BR>2,048</TD><TD>RLAdditive<BR>2,048</TD></TR>",
        "<TD><A HREF=img0002.png><IMG SRC=thumb0002.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>100 x 50<BR>31,144 bytes</TD><TD>mBits<BR>20,000</TD><TD>&nbsp;</TD>"
        "<TD>Palletized<BR>6,024</TD><TD>Texture<BR>Palette8<BR>4,096</TD><TD>Volatile</TD><TD>&nbsp;</TD>"
        "<TD>HasAlpha</TD><TD>&nbsp;</TD><TD>NativeAlpha<BR>1,024</TD><TD>&nbsp;</TD><TD>&nbsp;</TD></TR>",
        "<TD><A HREF=img0003.png><IMG SRC=thumb0003.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>10 x 10<BR>1,000 bytes</TD><TD>mBits<BR>400</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
        "<TD>Texture<BR>A4R4G4B4<BR>600</TD>",
        "<TR><TD>Totals</TD><TD ALIGN=RIGHT>1,234,567 bytes</TD><TD>290,736</TD><TD>3,703</TD><TD>6,024</TD>"
        "<TD>928,984</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>1,024</TD><TD>2,048</TD>"
        "<TD>2,048</TD></TR>\n</TABLE></CENTER></BODY></HTML>",
    };
    // Each search starts where the last match ended, so the rows must appear in this order. Text
    // between them is allowed, but the final check demands that nothing follows the totals.
    std::size_t at = 0;
    for (const std::string& row : rows) {
        const std::size_t found = page.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\n--- in ---\n" << page;
        at = found + row.size();
    }
    EXPECT_EQ(at, page.size());

    // The widths of a, c, b and d, which ties each numbered file to its row.
    const int widths[] = {256, 64, 100, 10};
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d", i);
        std::unique_ptr<ImageLib::Image> full(
            ImageLib::GetPNGImage((folder / ("img" + std::string(name) + ".png")).string()));
        ASSERT_TRUE(full) << i;
        EXPECT_EQ(full->width, widths[i]);
        std::unique_ptr<ImageLib::Image> thumb(
            ImageLib::GetJPEGImage((folder / ("thumb" + std::string(name) + ".jpg")).string()));
        ASSERT_TRUE(thumb) << i;
        // Thumbnails have a fixed size whatever the shape of the image: the 64 x 32 and the 10 x
        // 10 one become 64 x 64 too.
        EXPECT_EQ(thumb->width, 64);
        EXPECT_EQ(thumb->height, 64);
    }
    // The thumbnail of the red image is red.
    std::unique_ptr<ImageLib::Image> red(ImageLib::GetJPEGImage((folder / "thumb0001.jpg").string()));
    // The pixel in the middle. JPEG loses some accuracy, so the colour is checked by range and not
    // for an exact value.
    const std::uint32_t p = red->pixels[32 * 64 + 32];
    EXPECT_GT((p >> 16) & 0xFF, 200u);
    EXPECT_LT((p >> 8) & 0xFF, 60u);
}

TEST_F(ImageDumpTest, VideoStatsCountTextureMemoryByFormatInSixtyFourBits)
{
    // Two textures of almost 2 GB: the total passes what an int holds.
    app->textures[a.get()] = {2000000000, 1};
    // This also moves image c from R5G6B5 to A8R8G8B8, which is why that format counts two images
    // below and R5G6B5 none. Each size fits an int, but the sum of 4,000,000,000 is above its
    // limit of 2,147,483,647.
    app->textures[c.get()] = {2000000000, 1};
    app->mDebugKeysEnabled = true;
    EXPECT_TRUE(app->HandleDebugKey(VK_F8));
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Video Stats");
    EXPECT_EQ(boxes[0].type, 0u);
    // Each figure is rounded down to whole KB by itself: the total is 4,000,004,696 / 1,024 =
    // 3,906,254, and the 600 bytes of A4R4G4B4 become 0. Packed memory is 3,703 bytes and unpacked
    // the 290,736 bytes of mBits, giving 3 and 283.
    EXPECT_EQ(boxes[0].text, "3D-Mode is On (3D is Recommended on this system)\r\n"
                             "VSyncUpdates is Off\r\n\r\n"
                             "Num Images: 4\r\n"
                             "Num Sounds: 0\r\n"
                             "Texture Memory: 3,906,254 KB\r\n"
                             "Usage memmory:\n"
                             "A8R8G8B8: 2 - 3,906,250 KB\r\n"
                             "A4R4G4B4: 1 - 0 KB\r\n"
                             "R5G6B5: 0 - 0 KB\r\n"
                             "Palette8: 1 - 4 KB\r\n"
                             "Texture Packed Memory: 3 KB\r\n"
                             "Texture UnPacked Memory: 283 KB\r\n");
}

TEST_F(AppTest, OverlaysShowTheStatisticsOrTheMouseAtTheBottomRight)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    app.mDebugKeysEnabled = true;
    const int font_height = app.GetDebugFont()->GetHeight();
    ASSERT_GT(font_height, 0);
    // Where an overlay lands on a screen of the game's size.
    const auto corner = [&](int w, int h) {
        MemoryImage screen(&app);
        screen.Create(800, 600);
        screen.Clear();
        {
            // The inner block ends the Graphics object before the pixels are read.
            Kite::Graphics g(&screen);
            app.DrawDebugOverlay(&g);
        }
        const std::uint32_t* bits = screen.GetBits();
        const int x = 800 - w - 10, y = 600 - h - 10;
        EXPECT_NE(bits[y * 800 + x], 0u);
        EXPECT_NE(bits[(y + h - 1) * 800 + x + w - 1], 0u);
        EXPECT_EQ(bits[(y - 1) * 800 + x], 0u);
        EXPECT_EQ(bits[y * 800 + x - 1], 0u);
        EXPECT_EQ(bits[(y + h) * 800 + x + w - 1], 0u);
    };

    // False means that the key is passed on even though the overlay was switched.
    EXPECT_FALSE(app.HandleDebugKey(VK_F3)); // the widgets see F3 as well
    ASSERT_TRUE(app.mShowDebugOverlay);
    // The overlay image is looked at only after a draw, which builds it. With no time passed the
    // rate has to be 0 and not the result of a division by zero.
    app.DrawDirtyStuff(); // switched on this very moment: no time has passed
    ASSERT_TRUE(app.DebugOverlayImage());
    EXPECT_EQ(app.DebugOverlayImage()->GetWidth(), 150);
    EXPECT_EQ(app.DebugOverlayImage()->GetHeight(), font_height * 8 + 32);
    ASSERT_EQ(app.mDebugOverlayLines.size(), 9u);
    EXPECT_EQ(app.mDebugOverlayLines[0], "FPS: 0");
    const char* starts[] = {"FPS: ",        "Triangles: ", "RenderStates: ", "VP8 time: ",     "n_dp: ",
                            "c(a, p, f): ", "snds: ",      "memory (MB): ",  "mem free (MB): "};
    // Only the label at the start of each line is compared, as most of the values depend on the
    // run.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(app.mDebugOverlayLines[static_cast<std::size_t>(i)].rfind(starts[i], 0), 0u) << i;
    EXPECT_EQ(app.mDebugOverlayLines[6], "snds: 0/ 512");
    corner(150, font_height * 8 + 32);
    // Four draws over the next second: 4 frames a second.
    for (int i = 0; i < 4; ++i) {
        clock.advance(250);
        app.DrawDirtyStuff();
    }
    EXPECT_EQ(app.mDebugOverlayLines[0], "FPS: 4");

    app.mWidgetManager->mKeyDown[VK_SHIFT] = true;
    // While the overlay is shown, Shift+F3 moves on to the next mode; F3 alone switches it off.
    EXPECT_FALSE(app.HandleDebugKey(VK_F3));
    app.mWidgetManager->mKeyDown[VK_SHIFT] = false;
    EXPECT_EQ(app.mDebugOverlayMode, 1);
    app.mWidgetManager->mLastMouseX = 123;
    app.mWidgetManager->mLastMouseY = 45;
    app.DrawDirtyStuff();
    EXPECT_EQ(app.DebugOverlayImage()->GetWidth(), 50);
    EXPECT_EQ(app.DebugOverlayImage()->GetHeight(), font_height + 4);
    EXPECT_EQ(app.mDebugOverlayLines, std::vector<std::string>{"123,45"});
    // The mouse overlay is a render target: the device draws it (at the corner the statistics took above), and
    // the recording device keeps no pixels to look at.
    EXPECT_NE(dynamic_cast<Kite::RTImage*>(app.DebugOverlayImage()), nullptr);
    // Only x changes, so the new text proves that the position is read again on every draw and not
    // kept from the last one.
    app.mWidgetManager->mLastMouseX = 7;
    app.DrawDirtyStuff(); // every frame
    EXPECT_EQ(app.mDebugOverlayLines, std::vector<std::string>{"7,45"});

    app.HandleDebugKey(VK_F3);
    EXPECT_FALSE(app.mShowDebugOverlay);
    // Shift+F3 from off switches on, in the next mode.
    app.mWidgetManager->mKeyDown[VK_SHIFT] = true;
    app.HandleDebugKey(VK_F3);
    app.mWidgetManager->mKeyDown[VK_SHIFT] = false;
    EXPECT_TRUE(app.mShowDebugOverlay);
    // There are two modes, so the one after 1 is 0 again. The mode was remembered while the
    // overlay was off; otherwise the step would have led to 1.
    EXPECT_EQ(app.mDebugOverlayMode, 0);
}

} // namespace
