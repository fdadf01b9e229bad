/*
 * Exercises the folder and file helpers on a real temporary folder: creating and deleting trees,
 * and opening a file with fallbacks when the wanted place cannot be used. The fallback tests put
 * obstacles in the way of a name and then check the path that was really opened. One test
 * redirects the process-wide program and output folders and must restore them before it can return
 * early. The last tests cover the base-36 suffix used for unique names and the per-user data
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "oxlin/files/file_system.h"
#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"
#include "oxlin/core/module_names.h"
#include "platform/module/module_testing.h"
#include "platform/module/program_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin;
namespace fs = std::filesystem;

class FileSystem : public ::testing::Test {
protected:
    void SetUp() override { oxlin::testing::reset_log_filters(); }
    std::string path(const std::string& name) const { return dir_.str() + "/" + name; }
    ox_test::TempDir dir_;
};

TEST_F(FileSystem, CreatesTheFoldersOfAFilePath)
{
    EXPECT_TRUE(create_parent_directories(path("a/b/c.txt").c_str()));
    EXPECT_TRUE(fs::is_directory(path("a/b")));
    // Only the folders are made; the last part of the path is left to whoever opens the file.
    EXPECT_FALSE(fs::exists(path("a/b/c.txt")));

    // Backslashes separate parts here too. The y folder is created although the next part steps
    // back out of it, and z lands beside it.
    EXPECT_TRUE(create_directories(path("a\\x\\.\\y\\..\\z\\f").c_str()));
    EXPECT_TRUE(fs::is_directory(path("a/x/y")));
    EXPECT_TRUE(fs::is_directory(path("a/x/z")));

    EXPECT_TRUE(create_directories("plain_name_only.txt"));
    // A regular file stands where a folder is needed, so the call must report failure.
    dir_.write("file", "x");
    EXPECT_FALSE(create_parent_directories(path("file/sub/f.txt").c_str()));
}

TEST_F(FileSystem, DeletesATreeWithReadOnlyFiles)
{
    dir_.write("t/one.txt", "1");
    dir_.write("t/sub/two.txt", "2");
    dir_.write("t/sub/deeper/three.txt", "3");
    // Without write permission for its owner, the file must still go with the tree.
    fs::permissions(path("t/sub/two.txt"), fs::perms::owner_read);
    EXPECT_TRUE(delete_tree((path("t") + "/").c_str()));
    EXPECT_FALSE(fs::exists(path("t")));
    // Deleting what is no longer there is reported as a failure, and so is an empty path.
    EXPECT_FALSE(delete_tree(path("t").c_str()));
    EXPECT_FALSE(delete_tree(""));
}

TEST_F(FileSystem, DeletingATreeLeavesWhatALinkPointsTo)
{
    dir_.write("kept/precious.txt", "p");
    dir_.write("t/f.txt", "f");
    // The link itself has to be removed without being followed, or the file in the kept folder
    // would go too.
    fs::create_directory_symlink(path("kept"), path("t/link"));
    EXPECT_TRUE(delete_tree(path("t").c_str()));
    EXPECT_FALSE(fs::exists(path("t")));
    EXPECT_EQ(dir_.read("kept/precious.txt"), "p");
}

TEST_F(FileSystem, FallbackKeepsThePreviousFile)
{
    dir_.write("x.log", "old");
    dir_.write("x.prev.log", "older");
    File file;
    std::string opened;
    // The existing log is moved to x.prev.log before the new one is created, replacing the older
    // copy there; only one earlier generation survives.
    ASSERT_TRUE(open_fallback(file, CharRange(std::string_view(path("x.log"))), open_out | open_truncate, &opened));
    EXPECT_EQ(opened, path("x.log"));
    file.write("new", 3);
    file.close();
    EXPECT_EQ(dir_.read("x.log"), "new");
    EXPECT_EQ(dir_.read("x.prev.log"), "old");
}

TEST_F(FileSystem, FallbackReadingTriesOnlyOneFolder)
{
    File file;
    EXPECT_FALSE(open_fallback(file, path("absent.ini").c_str(), open_in));
    EXPECT_FALSE(open_fallback(file, "surely_absent_beside_the_program.ini", open_in));
    dir_.write("present.ini", "x");
    EXPECT_TRUE(open_fallback(file, path("present.ini").c_str(), open_in));
    EXPECT_FALSE(open_fallback(file, path("present.ini").c_str(), open_in)); // already open
}

TEST_F(FileSystem, FallbackTriesUniqueNames)
{
    // Folders in the way of the plain name and of the first 100 unique names: the 101st is used.
    fs::create_directory(path("x.log"));
    // Blocks x_1.log to x_2s.log, as 100 is 2 * 36 + 28 and digit 28 is 's'. The next number, 101,
    // ends in digit 29, 't'.
    for (unsigned n = 1; n <= 100; ++n) {
        PathBuffer name;
        name.assign("x_");
        append_base36(n, name, false);
        name.append(".log");
        fs::create_directory(path(std::string(name.view())));
    }
    File file;
    std::string opened;
    ASSERT_TRUE(open_fallback(file, CharRange(std::string_view(path("x.log"))), open_out | open_truncate, &opened));
    EXPECT_EQ(opened, path("x_2t.log"));
    EXPECT_TRUE(fs::is_directory(path("x.log"))); // never moved aside
}

TEST_F(FileSystem, FallbackLeavesAnUnwritableFolder)
{
    // A folder part that cannot be written: the next folders (beside the program, the per-user root...) take
    // the file instead of losing it.
    File file;
    std::string opened;
    const std::string name = path("no/such/folder/h3_fallback_probe.log");
    ASSERT_TRUE(open_fallback(file, CharRange(std::string_view(name)), open_out | open_truncate, &opened));
    EXPECT_NE(opened, name);
    EXPECT_NE(opened.find("h3_fallback_probe.log"), std::string::npos);
    file.close();
    // The file may have landed outside the test's folder, so it is removed by its reported path.
    fs::remove(opened);
}

TEST_F(FileSystem, AnInstalledProgramsBareNamesGoToItsOutputFolderNeverBesideTheExecutable)
{
    // The executable lies in a folder of its own; start-up named the per-user output folder.
    ox_test::TempDir program;
    platform::testing::set_module_file_name((program.path() / "game").string());
    platform::set_output_folder(dir_.str());
    File file;
    std::string opened;
    // The result is kept and checked later: a failed ASSERT here would return and leave the
    // redirected folders in place for the tests that follow.
    const bool written =
        open_fallback(file, CharRange(std::string_view("game.log")), open_out | open_truncate, &opened);
    file.close();
    // The settings a player puts there are read from there too, after the executable's folder.
    dir_.write("game.log.ini", "[!]\n");
    const bool read = open_fallback(file, "game.log.ini", open_in | open_binary);
    file.close();
    platform::set_output_folder("");
    platform::testing::set_module_file_name(std::nullopt);
    ASSERT_TRUE(written);
    EXPECT_EQ(opened, path("game.log"));
    // Neither the write nor the read may leave anything beside the executable.
    EXPECT_TRUE(fs::is_empty(program.path()));
    EXPECT_TRUE(read);
}

TEST(Base36, Digits)
{
    // Padding fills up to six digits, and six is also the most that is written: the last value
    // would be 1000005 in base 36 and loses its leading 1. The product is computed unsigned and
    // still fits in 32 bits.
    struct Case {
        unsigned n;
        bool pad;
        const char* text;
    };
    const Case cases[] = {{0, false, "0"},       {35, false, "z"},
                          {36, false, "10"},     {101, false, "2t"},
                          {101, true, "00002t"}, {36u * 36 * 36 * 36 * 36 * 36 + 5, false, "000005"}};
    for (const Case& c : cases) {
        PathBuffer b;
        // The leading letter shows that the digits are appended to the text already there.
        b.assign("p");
        append_base36(c.n, b, c.pad);
        EXPECT_EQ(std::string(b.view()), std::string("p") + c.text) << c.n;
    }
}

TEST(SpecialFolders, AppDataIsThePerUserRoot)
{
    const char* root = std::getenv("XDG_DATA_HOME");
    // The test needs this variable set in its environment; building a string from a null pointer
    // below would be undefined.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(app_data_folder().view()), root);
}

} // namespace
