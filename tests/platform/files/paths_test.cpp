// Path translation, the case-insensitive lookup, folders, special folders and shell open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/shell/shell_testing.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Restores an environment variable and the current folder when a test ends.
class EnvGuard {
public:
    // The value is copied into a string because the pointer from getenv may stop being valid at
    // the next setenv or unsetenv. The name is kept only as a pointer, so it must outlive the
    // guard; the tests pass string literals.
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (const char* v = std::getenv(name))
            old_ = v;
    }
    ~EnvGuard()
    {
        // An unset variable and an empty one are told apart by the optional. Writing "" back for a
        // variable that was unset would leave it set for the tests that follow.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Puts the current folder back on destruction. It must be destroyed before the TempDir that the
// test moved into, so declare it after that object; then the process has left the folder by the
// time the TempDir goes.
class CwdGuard {
public:
    CwdGuard() : old_(fs::current_path()) {}
    ~CwdGuard() { fs::current_path(old_); }

private:
    fs::path old_;
};

// A letter and a colon at the start are dropped, even before a relative path: "d:relative\\x"
// gives "relative/x". A digit is no drive, so "1:" stays and only the backslash behind it is
// turned.
TEST(PathTranslation, SeparatorsAndDrivePrefix)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Games\\save.dat", "/Games/save.dat"}, {"d:relative\\x", "relative/x"},
        {"dir\\sub/file", "dir/sub/file"},          {"/already/native", "/already/native"},
        {"1:\\not-a-drive", "1:/not-a-drive"},      {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::translate_path(c.in), c.out) << c.in;
}

class CaseLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree holds "Same" and "same" side by side, so the fixture needs a file system that
        // tells case apart. The Cyrillic folder makes the lookup fold letters beyond ASCII.
        dir.write("Data/Sub/File.TXT", "x");
        dir.write("Same/a", "");
        dir.write("same/b", "");
        fs::create_directories(dir.path() / "Данные");
        root = dir.str();
    }
    ox_test::TempDir dir;
    std::string root;
};

// Elements are matched one after another. For "\\data\\Missing\\More\\x", "data" becomes "Data",
// "Missing" has no match, and it and what follows stay as given. For "/SAME" there is no exact
// match, and "Same" comes before "same" because S is byte 0x53 and s is 0x73.
TEST_F(CaseLookup, FindsEachElementWithoutRegardToCase)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {root + "/Data/Sub/File.TXT", root + "/Data/Sub/File.TXT"},
        {root + "\\DATA\\sub\\file.txt", root + "/Data/Sub/File.TXT"},
        {"C:" + root + "\\data\\SUB\\File.txt", root + "/Data/Sub/File.TXT"},
        // To be created: the existing folders are found, the new name is kept as given.
        {root + "\\data\\sub\\NewFile.Txt", root + "/Data/Sub/NewFile.Txt"},
        {root + "\\data\\Missing\\More\\x", root + "/Data/Missing/More/x"},
        {root + "\\data\\SUB\\", root + "/Data/Sub/"},
        // An exact match wins; otherwise the first match in byte order.
        {root + "/same/b", root + "/same/b"},
        {root + "/SAME", root + "/Same"},
        {root + "/данные", root + "/Данные"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::native_path(c.in), c.out) << c.in;
}

// A folder read once is not read again while it is unchanged, and a name added to it since is found all the same.
TEST_F(CaseLookup, NamesAddedToAFolderReadBeforeAreFound)
{
    // Changed long ago, so that its listing is kept.
    const fs::path data = dir.path() / "Data";
    // The first entry is the access time and the second the modification time, both in 2001. A
    // folder changed only a moment ago could change again within the same timestamp, so a fresh
    // one would not exercise the kept listing.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), old_times, 0), 0);
    // This lookup reads the folder and finds no match, so the name comes back as typed while
    // "data" is corrected. The next one asks for another name in the same folder.
    EXPECT_EQ(platform::native_path(root + "/data/NEW.txt"), root + "/Data/NEW.txt");
    EXPECT_EQ(platform::native_path(root + "/data/sub"), root + "/Data/Sub");
    // Creating an entry updates the folder's modification time, so what was learnt from the two
    // lookups above no longer holds.
    dir.write("Data/New.txt", "y");
    EXPECT_EQ(platform::native_path(root + "/data/NEW.txt"), root + "/Data/New.txt");
    // Removal has to be noticed too: a stale listing would still answer "New.txt" for a file that
    // is gone.
    fs::remove(data / "New.txt");
    EXPECT_EQ(platform::native_path(root + "/data/NEW.txt"), root + "/Data/NEW.txt");
}

TEST_F(CaseLookup, OpenFileFindsFilesAndRefusesFolders)
{
    std::FILE* file = platform::open_file((root + "\\DATA\\sub\\file.txt").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The last error is cleared so that the code checked below can only come from the refused
    // open.
    SetLastError(0);
    // On Linux, fopen with "rb" succeeds on a folder and only the later reads fail, so the refusal
    // has to be made before a stream is handed out.
    EXPECT_EQ(platform::open_file((root + "\\data\\SUB").c_str(), "rb"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(platform::open_file((root + "/missing.txt").c_str(), "rb"), nullptr);
}

TEST_F(CaseLookup, RelativePathsStayRelative)
{
    CwdGuard cwd;
    fs::current_path(dir.path());
    EXPECT_EQ(platform::native_path("data\\SUB\\file.txt"), "Data/Sub/File.TXT");
    // The dots are kept, not resolved: "." and ".." pass through as elements, and the two
    // spellings of the folder around them are each corrected to "Data".
    EXPECT_EQ(platform::native_path(".\\DATA\\..\\data"), "./Data/../Data");
    char buffer[MAX_PATH];
    ASSERT_TRUE(SetCurrentDirectoryA("DATA\\sub"));
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, buffer), 0u);
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // made canonical before comparing.
    EXPECT_EQ(fs::path(buffer), fs::canonical(dir.path() / "Data/Sub"));

    // The current folder is now Data/Sub. With only the last element missing the error is "file
    // not found"; with its parent missing as well it is "path not found".
    EXPECT_FALSE(SetCurrentDirectoryA("nothing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("nothing\\deeper"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The dot rules differ from a plain glob: "*.*" also takes names without a dot, "*." takes only
// those, and "file.*" takes "file" itself. Square brackets are ordinary characters. "?" stands for
// one character, not one byte, so it matches "д", which is two bytes in UTF-8. In "*a*b" against
// "xaxxb" the stars take "x" and "xx"; with a "c" at the end nothing is left to match it.
TEST(Wildcards, MatchAsWindowsDoes)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.*", ".", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?", "д", true},
        {"*.", "noext", true},
        {"*.", "a.b", false},
        {"file.*", "file", true},
        {"file.*", "file.x", true},
        {"[a].txt", "[a].txt", true},
        {"[a].txt", "a.txt", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"ДАННЫЕ*", "данные.bin", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::match_wildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(WidePaths, RoundTripEveryName)
{
    // The last name is not valid UTF-8, yet its bytes must come back unchanged, since Linux file
    // names may hold such bytes. Its literal is split because "\xFE" directly followed by "b"
    // would be read as one longer hex escape.
    const std::string names[] = {"plain", "Данные/файл", "emoji \xF0\x9F\x98\x80",
                                 "bad\xFF\xFE"
                                 "byte"};
    for (const std::string& name : names)
        EXPECT_EQ(platform::path_to_utf8(platform::path_from_utf8(name)), name);
    // A surrogate pair from 16-bit text becomes one character.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    // The pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is the four bytes F0 9F
    // 98 80 in UTF-8. Encoding each half by itself would give six bytes that are no valid UTF-8.
    EXPECT_EQ(platform::path_to_utf8(pair), "\xF0\x9F\x98\x80");
}

TEST(FullPath, ResolvesDotsAgainstTheCurrentFolder)
{
    ox_test::TempDir dir;
    CwdGuard cwd;
    fs::current_path(dir.path());
    // Read back from the system rather than taken from the TempDir, so that a symbolic link in the
    // temporary path cannot make the comparison fail.
    const std::string here = fs::current_path().string();

    char buffer[MAX_PATH];
    char* file_part = nullptr;
    // Neither "a" nor "b" exists, so the dots are resolved in the text alone: "b\\.." cancels out
    // and "a/c.txt" is left. The file part points into the caller's buffer, at the last element.
    DWORD n = GetFullPathNameA("a\\.\\b\\..\\c.txt", MAX_PATH, buffer, &file_part);
    EXPECT_EQ(std::string(buffer, n), here + "/a/c.txt");
    ASSERT_NE(file_part, nullptr);
    EXPECT_STREQ(file_part, "c.txt");

    // A path that ends in a separator has no file part. The pointer still holds the value of the
    // call above, so this also shows that it is reset to null.
    n = GetFullPathNameA("C:\\x\\y\\", MAX_PATH, buffer, &file_part);
    EXPECT_STREQ(buffer, "/x/y/");
    EXPECT_EQ(file_part, nullptr);

    // Too small: the size needed, NUL included.
    EXPECT_EQ(GetFullPathNameA("/abc", 4, buffer, nullptr), 5u);
}

TEST(Folders, TempPathEndsWithASeparator)
{
    EnvGuard guard("TMPDIR");
    setenv("TMPDIR", "/some/tmp/", 1);
    char buffer[MAX_PATH];
    // The value already ends in a slash and gets no second one: ten characters. With room for only
    // 5 the answer is 11, the size with the NUL.
    EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 10u);
    EXPECT_STREQ(buffer, "/some/tmp/");
    EXPECT_EQ(GetTempPathA(5, buffer), 11u);
    // Without the variable the answer falls back to "/tmp/", five characters in the wide form too.
    unsetenv("TMPDIR");
    wchar_t wide[MAX_PATH];
    EXPECT_EQ(GetTempPathW(MAX_PATH, wide), 5u);
    EXPECT_STREQ(wide, L"/tmp/");
}

TEST(Folders, ShortPathIsThePathOfAnExistingFile)
{
    ox_test::TempDir dir;
    std::wstring path = platform::path_from_utf8(dir.write("Long Name.txt", "x"));
    wchar_t buffer[MAX_PATH];
    // An existing file is answered with its own path, with no 8.3 name made up. The count excludes
    // the NUL, and 0 means failure, with the reason in the last error.
    EXPECT_EQ(GetShortPathNameW(path.c_str(), buffer, MAX_PATH), path.size());
    EXPECT_EQ(std::wstring(buffer), path);
    std::wstring missing = path + L".none";
    EXPECT_EQ(GetShortPathNameW(missing.c_str(), buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Folders, RootsFollowTheEnvironment)
{
    EnvGuard data("XDG_DATA_HOME");
    EnvGuard config("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    // The trailing slash is dropped, so callers can append "/name" without doubling it.
    setenv("XDG_DATA_HOME", "/d/", 1);
    setenv("XDG_CONFIG_HOME", "/c", 1);
    EXPECT_EQ(platform::user_root(), "/d");
    EXPECT_EQ(platform::config_root(), "/c");
    unsetenv("XDG_DATA_HOME");
    // An empty variable counts as unset, so the config root falls back to a folder under HOME just
    // as the unset data root does.
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(platform::user_root(), "/home/player/.local/share");
    EXPECT_EQ(platform::config_root(), "/home/player/.config");
}

TEST(Folders, CacheAndStateRootsFollowTheEnvironment)
{
    EnvGuard cache("XDG_CACHE_HOME");
    EnvGuard state("XDG_STATE_HOME");
    EnvGuard home("HOME");
    setenv("XDG_CACHE_HOME", "/k/", 1);
    setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(platform::cache_root(), "/k");
    EXPECT_EQ(platform::state_root(), "/s");
    // One variable is unset and the other unusable; both roots then come from HOME, each with its
    // own default folder.
    unsetenv("XDG_CACHE_HOME");
    setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored, as the base-directory rules say
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(platform::cache_root(), "/home/player/.cache");
    EXPECT_EQ(platform::state_root(), "/home/player/.local/state");
}

// What an older run kept under the data root is moved under the new root and used there; nothing is
// overwritten or lost on the way, and a path outside the data root is left as it is.
TEST(Folders, FilesOfAnOlderRunAreMovedOutOfTheDataRootNeverLost)
{
    ox_test::TempDir dir;
    EnvGuard data("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
    const fs::path old_root = dir.path() / "data", new_root = dir.path() / "state";
    // Joins the name under the old root and asks for its place under the new one. A trailing slash
    // in the name is passed on, which the folder cases below rely on.
    const auto moved = [&](const std::string& relative) {
        return platform::moved_out_of_user_root((old_root / relative).string(), new_root.string());
    };

    // Nothing there yet: the new place, and nothing made.
    EXPECT_EQ(moved("Game/kiteapp.dmo"), (new_root / "Game/kiteapp.dmo").string());
    // Asking for a path must not create even its parent folder, or merely looking up a name would
    // leave empty folders behind.
    EXPECT_FALSE(fs::exists(new_root / "Game"));

    // A file of an older run: moved, its bytes with it.
    dir.write("data/Game/kiteapp.dmo", "old demo");
    EXPECT_EQ(moved("Game/kiteapp.dmo"), (new_root / "Game/kiteapp.dmo").string());
    EXPECT_EQ(dir.read("state/Game/kiteapp.dmo"), "old demo");
    EXPECT_FALSE(fs::exists(old_root / "Game/kiteapp.dmo"));

    // A file at both places: the new one stays in use, the old one is left as it was.
    dir.write("data/Game/kiteapp.dmo", "older still");
    EXPECT_EQ(moved("Game/kiteapp.dmo"), (new_root / "Game/kiteapp.dmo").string());
    EXPECT_EQ(dir.read("state/Game/kiteapp.dmo"), "old demo");
    EXPECT_EQ(dir.read("data/Game/kiteapp.dmo"), "older still");

    // A folder: merged entry by entry; what clashes stays in the old folder, which goes only once empty.
    dir.write("data/Game/logs/game.log.ini", "asks for the log");
    dir.write("data/Game/logs/game.log", "old log");
    dir.write("state/Game/logs/game.log", "new log");
    // The slash at the end comes back in the result, so a caller that appends a file name to it
    // keeps working.
    EXPECT_EQ(moved("Game/logs/"), (new_root / "Game/logs/").string());
    EXPECT_EQ(dir.read("state/Game/logs/game.log.ini"), "asks for the log");
    EXPECT_EQ(dir.read("state/Game/logs/game.log"), "new log");
    EXPECT_EQ(dir.read("data/Game/logs/game.log"), "old log");
    // With the clashing file gone nothing is left to keep, so the next call can remove the old
    // folder.
    fs::remove(old_root / "Game/logs/game.log");
    EXPECT_EQ(moved("Game/logs"), (new_root / "Game/logs").string());
    EXPECT_FALSE(fs::exists(old_root / "Game/logs"));

    // Where the new place cannot be made, the old one stays in use.
    dir.write("data/Game/cached/a.wav", "sound");
    // A regular file stands where a parent folder is needed, so creating "blocked/x" fails for
    // every user, root included, which permission bits would not ensure.
    dir.write("blocked", "a file where the root would be a folder");
    EXPECT_EQ(platform::moved_out_of_user_root((old_root / "Game/cached").string(), dir.str() + "/blocked/x"),
              (old_root / "Game/cached").string());
    EXPECT_EQ(dir.read("data/Game/cached/a.wav"), "sound");

    // Outside the data root: as it is.
    EXPECT_EQ(platform::moved_out_of_user_root("/opt/game/grm.dat", new_root.string()), "/opt/game/grm.dat");
}

TEST(Folders, SpecialFoldersAreTheUserRootAndExist)
{
    ox_test::TempDir dir;
    EnvGuard data("XDG_DATA_HOME");
    // Two levels are missing, so the whole chain has to be created, not just the last folder.
    const std::string root = dir.str() + "/not/yet";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    // The create flag is or-ed into the folder id, so it has to be separated from the id before
    // the folder is chosen.
    for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, CSIDL_PERSONAL}) {
        char path[MAX_PATH] = "junk";
        EXPECT_EQ(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << csidl;
        EXPECT_EQ(path, root);
    }
    EXPECT_TRUE(fs::is_directory(root));
    wchar_t wide[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, wide, CSIDL_APPDATA, FALSE));
    EXPECT_EQ(platform::path_to_utf8(wide), root);

    // The buffer starts with text so that the check can see it emptied on failure; a caller that
    // ignores the result then gets "" and not leftovers.
    char path[MAX_PATH] = "junk";
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0014 /* fonts */, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    EXPECT_STREQ(path, "");
}

TEST(Folders, CreateDirectoryExMakesEveryLevel)
{
    ox_test::TempDir dir;
    dir.write("Top/file", "");
    // "top" must resolve to the existing "Top", so only "a" and "b" are new. Without the lookup a
    // second folder named "top" would appear beside it.
    const std::string deep = dir.str() + "\\top\\a\\b";
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, deep.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(dir.path() / "Top/a/b"));
    EXPECT_FALSE(fs::exists(dir.path() / "top"));
    // The codes tell the obstacles apart: a folder already there, a file in the place of the last
    // element, a file in the place of a parent, and a path that is not absolute.
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, deep.c_str(), nullptr), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, (dir.str() + "/Top/file").c_str(), nullptr), ERROR_FILE_EXISTS);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, (dir.str() + "/Top/file/below").c_str(), nullptr), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "relative\\dir", nullptr), ERROR_BAD_PATHNAME);
}

// A display counts when either variable is set and not empty. The "dummy" and "offscreen" drivers
// make the run headless even with a display, while "x11" does not.
TEST(Headless, DecidedByTheDisplayAndTheVideoDriver)
{
    EnvGuard display("DISPLAY");
    EnvGuard wayland("WAYLAND_DISPLAY");
    EnvGuard driver("SDL_VIDEODRIVER");
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        bool headless;
    } cases[] = {
        {nullptr, nullptr, nullptr, true}, {":0", nullptr, nullptr, false},    {nullptr, "wayland-0", nullptr, false},
        {":0", nullptr, "dummy", true},    {":0", nullptr, "offscreen", true}, {":0", nullptr, "x11", false},
        {"", "", nullptr, true},
    };
    // A null value unsets the variable, so nothing of the previous case carries over into the
    // next.
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    for (const Case& c : cases) {
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(platform::headless(), c.headless)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.driver ? c.driver : "-");
    }
    // The last case left both displays empty, so the environment says headless. The override wins
    // over it, and clearing the override brings the environment's answer back.
    platform::testing::set_headless(false);
    EXPECT_FALSE(platform::headless());
    platform::testing::set_headless(std::nullopt);
    EXPECT_TRUE(platform::headless());
}

// Shell open with a stand-in for the desktop's opener that records its argument.
class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        record = dir.str() + "/opened.txt";
        // The script writes to a ".part" file and then renames it. The rename is atomic, so the
        // record appears only when complete; opened() reads it as soon as it exists and could
        // otherwise see half an address.
        const std::string script = dir.write("opener.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record +
                                                              ".part'\nmv '" + record + ".part' '" + record + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        platform::testing::set_shell_command(script);
    }
    void TearDown() override
    {
        // Both overrides live outside the fixture and would carry over into later tests if they
        // were not cleared here.
        platform::testing::set_shell_command(std::nullopt);
        platform::testing::set_headless(std::nullopt);
    }
    // The opener runs as a process of its own and may finish after the call that started it has
    // returned, so the record is polled for every 10 ms. The limit is reached only when nothing is
    // written.
    std::string opened(std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        auto until = std::chrono::steady_clock::now() + wait;
        while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(record) ? dir.read("opened.txt") : std::string("(nothing)");
    }
    // ShellExecute returns a number dressed as a handle: above 32 means success, and lower values
    // are error codes.
    static INT_PTR code(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

    ox_test::TempDir dir;
    std::string record;
};

TEST_F(ShellOpen, StartsTheOpenerWithTheAddress)
{
    platform::testing::set_headless(false);
    // The script records only its first argument, so the blank in the address shows that it
    // arrives whole and is not split by a shell.
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", "https://example.org/a b", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_EQ(opened(), "https://example.org/a b");
}

TEST_F(ShellOpen, OpensTheAddressOfAnInternetShortcut)
{
    platform::testing::set_headless(false);
    // The lines end in CR LF, and the CR must not become part of the address. The file is asked
    // for as "play.URL", so the case-insensitive lookup is used here as well.
    const std::string link = dir.write("Play.url", "[InternetShortcut]\r\nURL=https://example.org/play\r\n");
    EXPECT_GT(code(ShellExecuteA(nullptr, "", (dir.str() + "\\play.URL").c_str(), "", "", SW_SHOWNORMAL)), 32);
    EXPECT_EQ(opened(), "https://example.org/play");
}

TEST_F(ShellOpen, ReportsWhatCannotBeOpened)
{
    platform::testing::set_headless(false);
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, (dir.str() + "/none.url").c_str(), nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, (dir.str() + "/no/none.url").c_str(), nullptr, nullptr, 1)),
              SE_ERR_PNF);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "print", "https://example.org", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    // An opener that cannot be started has to be reported to the caller, not lost in the child
    // process.
    platform::testing::set_shell_command("/nonexistent/opener");
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, "https://example.org", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}

TEST_F(ShellOpen, ALeadingDashNeverReachesTheOpenerAsAnOption)
{
    platform::testing::set_headless(false);
    // An address starting with a dash would be read as an option by the opener, so the shortcut is
    // refused instead of started.
    const std::string link = dir.write("odd.url", "[InternetShortcut]\r\nURL=-x://example.org\r\n");
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, link.c_str(), nullptr, nullptr, 1)), SE_ERR_FNF);

    dir.write("-notes.txt", "x");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // The result is stored first so that the current folder is restored before any check runs. A
    // file name with a dash can be made harmless, unlike an address: "./" in front names the same
    // file.
    const INT_PTR started = code(ShellExecuteA(nullptr, "open", "-notes.txt", nullptr, nullptr, 1));
    fs::current_path(before);
    EXPECT_GT(started, 32);
    EXPECT_EQ(opened(), "./-notes.txt");
}

TEST_F(ShellOpen, HeadlessStartsNothingAndSucceeds)
{
    platform::testing::set_headless(true);
    EXPECT_EQ(code(ShellExecuteW(nullptr, L"open", L"https://example.org", nullptr, nullptr, SW_SHOWNORMAL)), 33);
    // The wait is short because no record is expected, and the default limit would be spent in
    // full.
    EXPECT_EQ(opened(std::chrono::milliseconds(300)), "(nothing)");
}

} // namespace
