// The words for damaged game data: they name the archive that holds the name, or the archive refused at start-up
// when the name went missing; a loose file that is simply missing keeps its own words.
#include <gtest/gtest.h>

#include "appframework/pak/damaged_data.h"
#include "tests/appframework/pak/pak_test_support.h"

namespace {

using Kite::damaged_data_message;
using Kite::damaged_document_message;

TEST(DamagedData, NamesTheArchiveThatHoldsTheNameOrLostIt)
{
    ox_test::TempDir dir;
    PakInterface pak;
    pak_test::Published published(&pak);
    const std::string main_pak =
        pak_test::write_archive(dir, "main.pak", {{"data\\loading\\progress.png", "not a picture", 0}});
    ASSERT_TRUE(pak.AddPakFile(main_pak));
    // Resource names come without their extension.
    EXPECT_EQ(pak.archive_holding("data/loading/progress"), main_pak);
    EXPECT_EQ(pak.archive_holding("DATA\\Loading\\progress.png"), main_pak);
    EXPECT_EQ(pak.archive_holding("data/loading/prog"), "");
    EXPECT_EQ(pak.archive_holding("data/loading"), "");

    const std::string symptom = "Failed to load image: data/loading/progress";
    const std::string held = damaged_data_message("data/loading/progress", symptom);
    EXPECT_EQ(held.rfind("The game data archive \"" + main_pak + "\" is damaged: data/loading/progress", 0), 0u)
        << held;
    EXPECT_NE(held.find(symptom), std::string::npos);
    // Nothing else to blame: a missing loose file, and a loose document that is there but cut short.
    EXPECT_EQ(damaged_data_message("data/other", "Failed to load image: data/other"),
              "Failed to load image: data/other");
    EXPECT_EQ(
        damaged_document_message("xml/skin.xml", "cut").rfind("The game data file \"xml/skin.xml\" is damaged", 0), 0u);

    // Once an archive was refused, what goes missing is put down to it.
    const std::string xml_pak = dir.write("xml.pak", std::string(5, '\x3A'));
    ASSERT_FALSE(pak.AddPakFile(xml_pak));
    const std::string lost = damaged_document_message("xml/skin.xml", "cut");
    EXPECT_EQ(lost.rfind("The game data archive \"" + xml_pak +
                             "\" is cut short before the end of its header, so xml/skin.xml is missing.",
                         0),
              0u)
        << lost;
}

} // namespace
