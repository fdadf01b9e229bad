/*
 * Checks how file paths are cut into folder, name and extension, and how the running executable's
 * own names are derived and stored in fixed-size buffers. The splitting and searching cases work
 * on ranges that point into a string held by the test. The name cases run twice, once against the
 * real module and once with it switched off, to pin down the fallback.
 */
#include <gtest/gtest.h>

#include <string>

#include "oxlin/core/module_names.h"
#include "platform/win32.h"
#include "platform/files/paths.h"
#include "platform/module/module_testing.h"

using oxlin::CharRange;

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
};

class SplitFilePath : public ::testing::TestWithParam<SplitCase> {};

std::string text(CharRange r) { return std::string(r.view()); }

// Keeps the executable's module unavailable for the life of the object.
struct ModuleUnavailable {
    ModuleUnavailable() { platform::testing::set_module_unavailable(true); }
    ~ModuleUnavailable() { platform::testing::set_module_unavailable(false); }
};

} // namespace

TEST_P(SplitFilePath, SplitsAtLastSeparatorAndLastDot)
{
    // The case text is copied into a named string because the ranges hold pointers, so their
    // characters must outlive the split.
    const SplitCase& c = GetParam();
    const std::string path = c.path;
    CharRange folder, name, extension;
    oxlin::split_file_path(CharRange(path), folder, name, extension);
    EXPECT_EQ(text(folder), c.folder);
    EXPECT_EQ(text(name), c.name);
    EXPECT_EQ(text(extension), c.extension);
}

// Both slash kinds separate: in "a/b\\c.tar.gz" the backslash comes last, so the folder is "a/b",
// and the last dot leaves "c.tar" and ".gz". A dot inside the folder doesn't count, so
// "/opt/my.games/game" has no extension.
INSTANTIATE_TEST_SUITE_P(Cases, SplitFilePath,
                         ::testing::Values(SplitCase{"game.exe", "", "game", ".exe"}, SplitCase{"game", "", "game", ""},
                                           SplitCase{".log", "", "", ".log"},
                                           SplitCase{"c:\\my.games\\game.exe", "c:\\my.games", "game", ".exe"},
                                           SplitCase{"/opt/my.games/game", "/opt/my.games", "game", ""},
                                           SplitCase{"a/b\\c.tar.gz", "a/b", "c.tar", ".gz"},
                                           SplitCase{"folder/", "folder", "", ""}, SplitCase{"", "", "", ""}));

TEST(SplitFilePath, BareNameHasAnEmptyFolderRange)
{
    const std::string path = "save.game";
    // The folder starts out one character long, so the check passes only if the split overwrites
    // it.
    CharRange folder(path.data(), path.data() + 1), name, extension;
    oxlin::split_file_path(CharRange(path), folder, name, extension);
    EXPECT_TRUE(folder.empty());
}

TEST(FindLastOf, ReturnsPositionAfterLastMatchOrBegin)
{
    const std::string s = "a/b.c/d";
    const CharRange all(s);
    // The last slash is at index 5, so the result is 6; the last dot is at 3, giving 4. An empty
    // default range begins at null, hence the null result.
    EXPECT_EQ(oxlin::find_last_of(all, CharRange(std::string_view("/"))), s.data() + 6);
    EXPECT_EQ(oxlin::find_last_of(all, CharRange(std::string_view("."))), s.data() + 4);
    EXPECT_EQ(oxlin::find_last_of(all, CharRange(std::string_view("x"))), s.data());
    EXPECT_EQ(oxlin::find_last_of(CharRange(), CharRange(std::string_view("x"))), nullptr);
}

TEST(ModuleNames, NameTheRunningExecutable)
{
    oxlin::PathBuffer full, base, log;
    ASSERT_GT(oxlin::get_module_file_name(full), 0);
    ASSERT_GT(oxlin::get_module_base_name(base), 0);
    EXPECT_EQ(std::string(base.view()), "oxlin_tests");
    EXPECT_NE(std::string(full.view()).find("oxlin_tests"), std::string::npos);

    oxlin::make_exe_file_name(log, ".log");
    EXPECT_EQ(std::string(log.view()), "oxlin_tests.log");
    // The same buffer is reused, so the name must replace the old text, not be added to it.
    oxlin::make_exe_file_name(log, ".log.ini");
    EXPECT_EQ(std::string(log.c_str()), "oxlin_tests.log.ini");
}

TEST(ModuleNames, FallBackWhenTheModuleIsUnavailable)
{
    ModuleUnavailable unavailable;
    oxlin::PathBuffer full, base, log;
    // Old text is put in first to show that a failed lookup clears the buffer.
    full.assign("stale");
    EXPECT_EQ(oxlin::get_module_file_name(full), 0);
    EXPECT_EQ(full.length, 0);
    EXPECT_STREQ(full.c_str(), "");
    EXPECT_EQ(oxlin::get_module_base_name(base), 0);
    oxlin::make_exe_file_name(log, ".log");
    EXPECT_STREQ(log.c_str(), "_oxlin.log");
}

TEST(PathBuffer, CutsWhatDoesNotFitAndStaysTerminated)
{
    oxlin::PathBuffer b;
    b.assign(std::string(300, 'x'));
    EXPECT_EQ(b.length, oxlin::PathBuffer::capacity - 1);
    EXPECT_EQ(b.text[b.length], '\0');
    b.append("more");
    EXPECT_EQ(b.length, oxlin::PathBuffer::capacity - 1);

    // A multi-byte character that would straddle the end is left out whole.
    b.assign(std::string(258, 'x') + "\xD0\x96");
    // The second byte would need index 259, which the terminator takes, so both bytes are dropped.
    EXPECT_EQ(b.length, 258);

    oxlin::PathBuffer temp;
    ASSERT_GT(oxlin::get_temp_path(temp), 0);
    const char last = temp.text[temp.length - 1];
    EXPECT_TRUE(last == '/' || last == '\\');
}
