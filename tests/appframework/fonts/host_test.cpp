// Where font descriptors and their images come from, and where their errors go, outside the test application.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appframework/fonts/font_host.h"
#include "appframework/codecs/image_files.h"
#include "appframework/fonts/image_font.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "platform/ui/message_box_testing.h"
#include "tests/appframework/fonts/font_support.h"

namespace {

// The archive entry is stored with a backslash and requested with a forward slash, so the load
// succeeds only if both spellings reach the same entry. No host is passed either, which leaves the
// published pak interface as the source of the text.
TEST(FontHost, DescriptorsAreReadFromPaks)
{
    ox_test::TempDir dir;
    const std::string pak = dir.str() + "/fonts.pak";
    ASSERT_TRUE(write_pak_archive(pak, {{"h15fonts\\pakfont.txt", "SetDefaultPointSize 21; CreateLayer A;", 0}}));
    PakInterface paks;
    ASSERT_TRUE(paks.AddPakFile(pak));
    // The previous interface is kept and put back right after the load. Without that, the global
    // pointer would outlive the local `paks` and dangle for later tests.
    PakInterface* previous = publish_pak_interface(&paks);
    Kite::FontData data;
    data.Load(nullptr, "h15fonts/pakfont.txt"); // no such loose file
    publish_pak_interface(previous);
    EXPECT_TRUE(data.mInitialized);
    EXPECT_EQ(data.mDefaultPointSize, 21);
}

TEST(FontHost, TheBuiltInHostLoadsImagesAndShowsErrors)
{
    ox_test::TempDir dir;
    ImageLib::Image picture;
    picture.width = 6;
    picture.height = 4;
    // One 32-bit value for each of the 6 x 4 = 24 pixels, all with full alpha.
    picture.pixels = new std::uint32_t[24];
    for (int i = 0; i < 24; ++i)
        picture.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    ASSERT_TRUE(ImageLib::WritePNGImage(dir.str() + "/art.png", picture));
    const std::string path = dir.write("font.txt", "CreateLayer A; LayerSetImage A \"art.png\";\n"
                                                   "LayerSetImageMap A (\"a\") ((0 0 6 4));\n"
                                                   "Bogus;");
    platform::testing::clear_shown_message_boxes();
    Kite::ImageFont font(Kite::GetGlobalFontHost(), path);
    // The unknown command on the third line fails the load, but the layer and image from the first
    // two lines stay, which is why they can be read below.
    EXPECT_FALSE(font.mFontData->mInitialized);
    const Kite::FontLayer& layer = font.mFontData->mFontLayerList.front();
    ASSERT_TRUE(layer.mImage);
    EXPECT_EQ(layer.mImage->GetWidth(), 6);
    EXPECT_EQ(layer.mImage->GetHeight(), 4);
    EXPECT_EQ(layer.GetCharData(L'a')->mImageRect, Kite::Rect(0, 0, 6, 4));
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "FATAL ERROR");
    EXPECT_EQ(boxes[0].text, "Font Descriptor Error in " + path + "\r\nUnknown Command on Line 3:\r\n\r\nBogus");
}

} // namespace
