/*
 * Checks how the program's own folder, the user's product folder and localised resource paths are
 * derived, and how folders are listed and GUIDs written as text. The path functions share
 * process-wide state: an executable path, a user folder, a postfix, a language and a resource
 * root. Each path test therefore starts from reset_application_paths() with made-up locations,
 * then sets the postfix or language, and only then asks for paths. The product folder stays as
 * first computed until the next reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "kite_base/files/application_paths.h"
#include "kite_base/files/directory_listing.h"
#include "kite_base/files/guid_text.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin/core/log.h"
#include "tests/support/temp_dir.h"
#include "kite_base/files/application_paths_testing.h"

namespace {

class ApplicationPathsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The paths and the language outlive a fixture, so both are put back for the next test.
        oxlin::kite::testing::reset_application_paths();
        set_skin_language("");
    }
    ox_test::TempDir user;
};

TEST_F(ApplicationPathsTest, ProductFolderIsMadeOnceFromThePostfix)
{
    oxlin::kite::testing::reset_application_paths("/opt/brackenfold/game.exe", user.str());
    set_path_postfix("Maker/Product");
    EXPECT_EQ(process_path(), "/opt/brackenfold/");
    EXPECT_EQ(system_user_path(), user.str() + "/");
    EXPECT_EQ(make_user_data_path("grm.dat"), user.str() + "/Maker/Product/grm.dat");
    EXPECT_TRUE(std::filesystem::is_directory(user.path() / "Maker" / "Product"));

    // Fixed by the first computation.
    set_path_postfix("Other/");
    EXPECT_EQ(make_user_data_path("grm.dat"), user.str() + "/Maker/Product/grm.dat");
}

TEST_F(ApplicationPathsTest, PostfixGetsOneTrailingSeparator)
{
    oxlin::kite::testing::reset_application_paths("/opt/game/game", user.str());
    set_path_postfix("Maker/Product/");
    EXPECT_EQ(system_product_path(), user.str() + "/Maker/Product/");
}

TEST_F(ApplicationPathsTest, WithoutAProductFolderFilesGoBesideTheProgram)
{
    // No postfix is set after this reset, so there is no product folder. The program folder is cut
    // at the last backslash even where the platform separates with "/".
    oxlin::kite::testing::reset_application_paths("C:\\Games\\Vira\\vira.exe", user.str());
    EXPECT_EQ(make_user_data_path("cached"), "C:\\Games\\Vira\\cached");
    EXPECT_EQ(system_product_path(), "");

    // No application-data folder: nothing is written at the root of the file system.
    oxlin::kite::testing::reset_application_paths("/opt/game/game", "");
    set_path_postfix("Maker/Product/");
    EXPECT_EQ(make_user_data_path("grm.dat"), "/opt/game/grm.dat");
}

TEST_F(ApplicationPathsTest, ResourceLocalPath)
{
    struct Case {
        const char* exe;
        const char* language;
        const char* path;
        const char* expected;
    };
    // The "data" part that counts is the one below the program folder. With the program in
    // /games/data/vira/, "/games/data/vira/data/a.png" loses that folder, and "fr" goes in after
    // the remaining "data/". The rest is lowercased and keeps its own separator, hence
    // "data/de\a.png". An empty language still leaves its place, giving "data//x.png".
    const Case cases[] = {
        {"/opt/game/game", "de", "data/Images/Menu.png", "data/de/images/menu.png"},
        {"/opt/game/game", "de", "DATA/x.png", "data/de/x.png"},
        {"/opt/game/game", "", "data/x.png", "data//x.png"},
        {"C:\\Games\\data\\Vira\\vira.exe", "de", "C:\\Games\\data\\Vira\\data\\a.png", "data/de\\a.png"},
        {"/games/data/vira/vira", "fr", "/games/data/vira/data/a.png", "data/fr/a.png"},
        {"/opt/game/game", "de", "xml/skin.xml", "xml/skin.xml"}, // nothing to localise
    };
    for (const Case& c : cases) {
        oxlin::kite::testing::reset_application_paths(c.exe, user.str());
        make_user_data_path("");
        set_skin_language(c.language);
        EXPECT_EQ(resource_local_path(c.path), c.expected) << c.path;
    }
    // A custom root replaces "data" and its language part: "de" is still set from the last case,
    // yet the result is "custom/x.png".
    set_resource_root("custom/");
    EXPECT_EQ(resource_root(), "custom");
    EXPECT_EQ(resource_local_path("data/X.png"), "custom/x.png");
}

TEST(DirectoryListing, ListsOnlyWhatPassesTheFilter)
{
    ox_test::TempDir dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    std::filesystem::create_directory(dir.path() / "sub");

    // Collects into a set, so the order in which the folder is read does not matter. Each entry
    // must also report the folder without a trailing separator.
    auto names = [&](const std::string& pattern, std::int32_t filter) {
        DirectoryListing listing(pattern.c_str(), filter);
        std::set<std::string> found;
        for (auto it = listing.begin(); it != listing.end(); ++it) {
            found.insert(it.name());
            EXPECT_EQ(it.folder(), dir.str());
        }
        return found;
    };
    // The upper-case pattern finds the lower-case names, so matching ignores case on any file
    // system.
    EXPECT_EQ(names(dir.str() + "/*.TXT", DirectoryListing::files), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(names(dir.str() + "/*", DirectoryListing::files), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(names(dir.str() + "/s*", DirectoryListing::folders), (std::set<std::string>{"sub"}));
    EXPECT_TRUE(names(dir.str() + "/s*", DirectoryListing::files).empty());
    EXPECT_TRUE(names(dir.str() + "/none*", DirectoryListing::files | DirectoryListing::folders).empty());
}

TEST(GuidText, RegistryFormInUpperCase)
{
    std::ostringstream zero;
    write_guid_text(zero, GUID{});
    EXPECT_EQ(zero.str(), "{00000000-0000-0000-0000-000000000000}");
    std::ostringstream some;
    // Every field is padded to its full width, so 0x0a0b becomes "0A0B" and the byte 1 becomes
    // "01". The first two of the eight last bytes form the fourth group.
    write_guid_text(some, GUID{0x12AB34CD, 0x5E6F, 0x0a0b, {1, 2, 3, 4, 5, 6, 0xfe, 0xff}});
    EXPECT_EQ(some.str(), "{12AB34CD-5E6F-0A0B-0102-03040506FEFF}");
}

} // namespace

namespace {

TEST(ApplicationPathsRegistration, LogChannelIsMadeBeforeMain)
{
    EXPECT_NE(oxlin::find_log_filter("KiteWrapper.PathManager"), nullptr);
}

} // namespace
