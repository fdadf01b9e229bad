// The game's file names, the profile-file copy from the older profile folder and the language localiser.
#include "oxlin_kite/app/app_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin_kite/app/path_localizer.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin/utils/path_utils.h"
#include "platform/files/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::kite;

// Files named with the program's own separators ("\" included), read and written on this machine.
void write_native(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path native = platform::native_path(path);
    std::filesystem::create_directories(native.parent_path());
    std::ofstream(native, std::ios::binary) << bytes;
}

std::string read_native(const std::string& path)
{
    std::ifstream in(platform::native_path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scratch folder as the program's folder, every kept name forgotten.
class AppPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        oxlin::kite::testing::reset_app_paths();
        set_skin_language("");
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_app_paths();
        set_skin_language("");
        std::filesystem::current_path(old_folder_);
    }

    ox_test::TempDir dir;

private:
    std::filesystem::path old_folder_;
};

TEST_F(AppPaths, DocumentNames)
{
    EXPECT_EQ(language_property_path(), "xml/properties_.xml"); // no language document yet
    dir.write("xml/language_id.xml", "<root><language lang=\"de\"/></root>");
    set_skin_language("de");
    EXPECT_EQ(language_property_path(), "xml/properties_de.xml");
    EXPECT_EQ(default_property_path(), "xml/properties.xml");
    EXPECT_EQ(language_skin_path(), "xml/de/skin_de.xml");
    EXPECT_EQ(default_scores_path(), "xml/de/default_scores_de.xml");
    EXPECT_EQ(items_path(), "xml/locations/items.xml");
    EXPECT_EQ(skills_path(), "xml/locations/skills.xml");
    EXPECT_EQ(location_document_path("meadow"), "xml/locations/meadow.xml");
    EXPECT_EQ(location_quests_path("meadow"), "xml/locations/meadow_quests.xml");
    EXPECT_EQ(saved_games_dir("p/anna"), "p/anna/saved_games");
    EXPECT_STREQ(game_play_list, "data/music/game_list.txt");
    // The skin file is kept for the run.
    set_skin_language("fr");
    EXPECT_EQ(language_skin_path(), "xml/de/skin_de.xml");
}

TEST_F(AppPaths, PublisherAndLanguageAreReadAgainWhileEmpty)
{
    EXPECT_EQ(publisher_folder(), "");
    EXPECT_EQ(language_id(), "");
    dir.write("xml/publisher.xml", "<root><path folder=\"bigfish\"/></root>");
    dir.write("xml/language_id.xml", "<root><language lang=\"ru\"/></root>");
    EXPECT_EQ(publisher_folder(), "bigfish");
    EXPECT_EQ(language_id(), "ru");
    // Once found, kept.
    dir.write("xml/publisher.xml", "<root><path folder=\"other\"/></root>");
    dir.write("xml/language_id.xml", "<root><language lang=\"en\"/></root>");
    EXPECT_EQ(publisher_folder(), "bigfish");
    EXPECT_EQ(language_id(), "ru");
}

TEST_F(AppPaths, ProfilesMoveFromTheOldFolderOnce)
{
    Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
    set_publisher_name("bigfish");
    const std::string root = Kite::GetRoamingAppDataPath();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(profiles_dir(), root + "bigfish/profiles");
    EXPECT_EQ(legacy_profiles_dir(), root + "profiles");
    EXPECT_EQ(high_scores_path("easy"), profiles_dir() + "/easy.hs");

    // Only in the old folder: copied, the old file stays, and from then on the new one is used.
    write_native(root + "profiles/users.id", "old list");
    EXPECT_EQ(users_id_path(), profiles_dir() + "/users.id");
    EXPECT_EQ(read_native(users_id_path()), "old list");
    EXPECT_EQ(read_native(root + "profiles/users.id"), "old list");
    write_native(root + "profiles/users.id", "changed old list");
    EXPECT_EQ(read_native(users_id_path()), "old list");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::native_path(profiles_dir())))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // In both places: the new one stays.
    write_native(root + "profiles/last_logged_user.dat", "old user");
    write_native(profiles_dir() + "/last_logged_user.dat", "new user");
    EXPECT_EQ(read_native(last_logged_user_path()), "new user");
    // In neither: nothing is made.
    EXPECT_FALSE(std::filesystem::exists(platform::native_path(high_scores_path("hard"))));
}

TEST_F(AppPaths, LocaliserRedirectsDataToTheLanguageFolder)
{
    const struct {
        const char* folder; // made beside the program; null: none
        const char* path;
        const char* expected;
    } cases[] = {
        {"data_de", "data/images/a.png", "data_de/images/a.png"},
        {"data_de", "data\\images\\a.png", "data_de/images\\a.png"},
        {"data_de", "x/data/a.png", "x/data_de/a.png"},
        {"data_de", "metadata/x", "metadata/x"},
        {"data_de", "images/a.png", "images/a.png"},
        {"data-de", "data/a.png", "data-de/a.png"},
        {"data/de", "data/images/a.png", "data/de/images/a.png"},
        {nullptr, "data/images/a.png", "data/images/a.png"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.path() / "data");
        std::filesystem::remove_all(dir.path() / "data_de");
        std::filesystem::remove_all(dir.path() / "data-de");
        if (c.folder != nullptr)
            std::filesystem::create_directories(dir.path() / c.folder);
        PathLocalizer localizer("de");
        EXPECT_EQ(localizer.localize(c.path), c.expected) << c.folder << " " << c.path;
    }
    // "data/de" wins over "data_de".
    std::filesystem::create_directories(dir.path() / "data/de");
    EXPECT_EQ(PathLocalizer("de").target_folder(), "data/de");
    // Without a language "data" itself is no language folder.
    EXPECT_EQ(PathLocalizer("").localize("data/a.png"), "data/a.png");
}

} // namespace
