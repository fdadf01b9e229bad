/*
 * Runs the Win32 registry calls against an XML file in a temporary folder and checks both what the
 * calls return and what reaches the disk. The fixture points XDG_CONFIG_HOME at that folder and
 * reloads the registry, which drops the tree held in memory so that later reads must come from the
 * file. Tests write through key handles, often reload, then read back through the calls or search
 * the file's text. The later ones cover failure: corrupt files, blocked writes, held writes and a
 * process killed in the middle of writing. Some fork child processes, so they need a POSIX system.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/registry_file.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"
#include "platform/registry/registry_file_testing.h"

namespace fs = std::filesystem;

namespace {

// Points the registry at a fresh configuration folder for each test.
class Registry : public ::testing::Test {
protected:
    // The variable has to change before the reload; the other way round, the registry could read
    // the old folder again.
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string because the setenv below may make the pointer from getenv invalid.
        saved_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
        platform::testing::reload_registry();
    }
    // The reload keeps this test's tree from being seen, or written, once the old folder is back
    // in force.
    void TearDown() override
    {
        setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        platform::testing::reload_registry();
    }

    // Opens the key or creates it along with any missing parents, and tells which through the
    // disposition. The caller closes the handle. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value, so a failure does not stop the test here.
    HKEY create(const char* path, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // A failed assertion leaves only this helper, and the test goes on; set_string works the same
    // way.
    static void set_dword(HKEY key, const char* name, DWORD value)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    }
    static void set_string(HKEY key, const char* name, const std::string& text)
    {
        // As the application writes it: the characters without the terminating zero.
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                 static_cast<DWORD>(text.size())),
                  ERROR_SUCCESS);
    }
    // Reads the bytes on disk, not the registry's tree, so it shows what has really been saved.
    std::string file() const { return dir_.read("Oxlinworks/registry.xml"); }

    // googletest builds a new fixture object for each test, so each one begins with an empty
    // folder of its own.
    ox_test::TempDir dir_;
    std::string saved_;
};

// Writes values under one spelling, forgets the tree, and reads them back under another. The
// awkward strings test the escaping in the file as much as the registry.
TEST_F(Registry, ValuesSurviveARereadOfTheFileAndNamesIgnoreCase)
{
    DWORD disposition = 0;
    HKEY key = create("SOFTWARE\\Oxlinworks\\Brackenfold", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    set_dword(key, "MusicVolume", 80);
    set_string(key, "DemoJumpTime", "01:30");
    set_string(key, "Test3D\\RuntimeError", "x"); // a backslash in a value name is just a character here
    // An XML parser turns a raw CR LF into a single LF, and the markup characters would break the
    // element, so this text returns whole only if the file escapes it.
    const std::string odd = " a\r\nb <&> \"q\"\t ";
    set_string(key, "Odd", odd);
    // Text made only of spaces is easily lost as layout between XML tags.
    set_string(key, "Blank", "  ");
    RegCloseKey(key);

    const std::string xml = file();
    EXPECT_NE(xml.find("<key name=\"Oxlinworks\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<value name=\"MusicVolume\" type=\"dword\">80</value>"), std::string::npos) << xml;

    // Without this, the reads below could be answered from memory and prove nothing about the
    // file.
    platform::testing::reload_registry();
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\OXLINWORKS\\brackenfold", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    // The size goes in as the buffer's capacity and comes out as the bytes used, so it is set
    // again before each read.
    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(again, "musicvolume", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 80u);
    EXPECT_EQ(size, 4u);

    char text[32] = {};
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(again, "DemoJumpTime", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(text, "01:30");
    EXPECT_EQ(size, 6u); // reads add the terminating zero
    for (const auto& [name, expected] : {std::pair<const char*, std::string>{"Odd", odd}, {"Blank", "  "}}) {
        SCOPED_TRACE(name);
        size = sizeof text;
        ASSERT_EQ(RegQueryValueExA(again, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
        EXPECT_EQ(std::string(text), expected);
    }
    RegCloseKey(again);

    // Creating it again opens it, and the name keeps the case it was first written in.
    HKEY third = create("SOFTWARE\\OXLINWORKS\\Brackenfold", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // The name differs from the stored one only in case, so this must update MusicVolume and not
    // add a second value.
    set_dword(third, "MUSICVOLUME", 55);
    RegCloseKey(third);
    EXPECT_NE(file().find("<value name=\"MusicVolume\" type=\"dword\">55</value>"), std::string::npos);
    // Opening the key in capitals must not rename it in the file.
    EXPECT_EQ(file().find("OXLINWORKS"), std::string::npos);
}

TEST_F(Registry, SubKeysFromBackslashPathsAndTheDefaultValue)
{
    // One call creates the missing keys on the path and sets the default value of the last. The 7
    // counts the characters of "120; 45" without the terminating zero.
    ASSERT_EQ(
        RegSetValueA(HKEY_CURRENT_USER, "Software\\Oxlinworks\\CommonParam\\AppPos\\widescreen", REG_SZ, "120; 45", 7),
        ERROR_SUCCESS);
    platform::testing::reload_registry();

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks\\CommonParam", 0, KEY_READ, &parent),
              ERROR_SUCCESS);
    char text[255];
    LONG size = sizeof text;
    ASSERT_EQ(RegQueryValueA(parent, "AppPos\\widescreen", text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "120; 45");
    // Seven characters plus the terminating zero that reads add.
    EXPECT_EQ(size, 8);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueA(parent, "AppPos\\3x4", text, &size), ERROR_FILE_NOT_FOUND);
    // A key that exists but has no default value.
    size = sizeof text;
    EXPECT_EQ(RegQueryValueA(parent, "AppPos", text, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

TEST_F(Registry, AbsentValuesAndShortBuffers)
{
    // The error cases share one key: "abcdef" needs 7 bytes with its zero, and the buffers below
    // are sized around that number.
    HKEY key = create("SOFTWARE\\Oxlinworks\\Sizes");
    set_string(key, "Name", "abcdef");
    set_dword(key, "Muted", 1);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Oxlinworks\\Nowhere", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves no handle behind that a caller might use or close.
    EXPECT_EQ(missing, nullptr);

    DWORD type = 0, size = 4;
    char buffer[4] = {};
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_FILE_NOT_FOUND);

    // Too small: the size needed comes back.
    size = 4;
    // The 4-byte buffer cannot hold 7 bytes. The type is still reported, so a caller can allocate
    // the size given and ask again.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, REG_SZ);
    // No buffer: only the size.
    size = 0;
    // A null buffer is a question, not a failure, so a size of 0 gives success here and not
    // ERROR_MORE_DATA.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    // The characters fit but the terminating zero does not: never an unterminated string.
    size = 6;
    char six[6];
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(six), &size), ERROR_MORE_DATA);

    // A string read as a string through the wide function: wchar_t units.
    wchar_t wide[8] = {};
    size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
    EXPECT_STREQ(wide, L"abcdef");
    // Sizes are in bytes for the wide function too: 7 units of 4 bytes make 28 where wchar_t is 4
    // bytes wide, as on Linux.
    EXPECT_EQ(size, 7 * sizeof(wchar_t));

    // Bad DWORD sizes are refused rather than stored half.
    const WORD small = 3;
    EXPECT_EQ(RegSetValueExA(key, "Muted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&small), 2),
              ERROR_INVALID_PARAMETER);
    // The refused write must leave the earlier value of 1 in place.
    DWORD muted = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Muted", nullptr, &type, reinterpret_cast<BYTE*>(&muted), &size), ERROR_SUCCESS);
    EXPECT_EQ(muted, 1u);
    RegCloseKey(key);
}

// Cyrillic names check that ignoring case works beyond ASCII, for key names and value names alike,
// after a trip through the file.
TEST_F(Registry, WideNamesAndTextRoundTripThroughTheFile)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Игра", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The last character lies outside the 16-bit range, so it also checks that code points above
    // U+FFFF survive.
    const std::wstring text = L"Привет \U0001F600";
    // The size includes the terminating zero here, while set_string leaves it out; text must read
    // back the same either way.
    ASSERT_EQ(RegSetValueExW(key, L"Имя", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    platform::testing::reload_registry();

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\ИГРА", 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t out[32];
    DWORD size = sizeof out, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"имя", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(out), text);
    // The narrow side sees UTF-8.
    char narrow[32];
    size = sizeof narrow;
    ASSERT_EQ(RegQueryValueExA(key, "Имя", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_SUCCESS);
    // U+1F600 becomes the four bytes F0 9F 98 80.
    EXPECT_STREQ(narrow, "Привет \xF0\x9F\x98\x80");
    RegCloseKey(key);
}

// Follows one key through three handles: a read-only one on the leaf, one on an ancestor that
// deletes it, and one on the key left in between.
TEST_F(Registry, AccessRightsDeletionAndStaleHandles)
{
    HKEY key = create("Software\\Oxlinworks\\Del\\Leaf");
    set_dword(key, "A", 1);
    RegCloseKey(key);

    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks\\Del\\Leaf", 0, KEY_READ, &reader), ERROR_SUCCESS);
    const DWORD one = 1;
    // Rights belong to the handle, not the key: the same key was written above through a handle
    // with full access.
    EXPECT_EQ(RegSetValueExA(reader, "B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(reader, "A"), ERROR_ACCESS_DENIED);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(parent, "Del"), ERROR_ACCESS_DENIED); // still has a sub-key
    EXPECT_EQ(RegDeleteKeyA(parent, "Del\\Nothing"), ERROR_FILE_NOT_FOUND);
    // Sub-key paths are relative to the handle given and ignore case like any other.
    EXPECT_EQ(RegDeleteKeyA(parent, "del\\LEAF"), ERROR_SUCCESS);

    DWORD size = 4, value = 0;
    // The handle outlives its key: using it reports the deletion, yet it must still be closed, and
    // that succeeds just once.
    EXPECT_EQ(RegQueryValueExA(reader, "A", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);

    HKEY del = nullptr;
    // Deleting the leaf leaves its parent "Del" in place.
    ASSERT_EQ(RegOpenKeyExA(parent, "Del", 0, KEY_ALL_ACCESS, &del), ERROR_SUCCESS);
    set_dword(del, "Gone", 7);
    EXPECT_EQ(RegDeleteValueA(del, "gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(del, "gone"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(del);
    RegCloseKey(parent);
    platform::testing::reload_registry();
    // The text search confirms that both deletions reached the disk and not just the tree.
    EXPECT_EQ(file().find("Leaf"), std::string::npos);
    EXPECT_EQ(file().find("Gone"), std::string::npos);
}

// A file that cannot be parsed is kept under another name, and the registry starts again from an
// empty tree.
TEST_F(Registry, WritesLeaveNoTemporaryAndACorruptFileIsMovedAside)
{
    const fs::path folder = dir_.path() / "Oxlinworks";
    // Cut off in the middle of a tag, as an interrupted write might leave it.
    dir_.write("Oxlinworks/registry.xml", "<registry><hive name=\"HKEY_CURRENT_USER\"><key name=");
    platform::testing::reload_registry();

    HKEY key = create("Software\\Oxlinworks");
    set_dword(key, "InProgress", 1);
    RegCloseKey(key);

    EXPECT_EQ(dir_.read("Oxlinworks/registry.xml.bad"), "<registry><hive name=\"HKEY_CURRENT_USER\"><key name=");
    std::vector<std::string> names;
    // Listing the whole folder shows a leftover temporary under any name. The names are sorted
    // because directory order is not fixed.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.xml", "registry.xml.bad"}));

    // A second corrupt file does not replace the first one set aside.
    dir_.write("Oxlinworks/registry.xml", "not xml");
    platform::testing::reload_registry();
    // The key written earlier in this test is gone too, since an unreadable file yields no keys at
    // all.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dir_.read("Oxlinworks/registry.xml.bad.2"), "not xml");
}

// Without a hold, each change is written at once, so the call that made it can report the failure
// and the tree must go back to the old value.
TEST_F(Registry, AFailedWriteReportsAnErrorAndChangesNothing)
{
    HKEY key = create("Software\\Oxlinworks");
    set_dword(key, "Kept", 1);
    // The temporary file's name is taken by a folder, so the file cannot be written.
    fs::create_directories(dir_.path() / "Oxlinworks" / ("registry.xml.tmp" + std::to_string(GetCurrentProcessId())));

    const DWORD two = 2;
    // Any error will do; the checks after it matter more: 1 in memory and 1 in the file.
    EXPECT_NE(RegSetValueExA(key, "Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
    platform::testing::reload_registry();
    EXPECT_NE(file().find(">1</value>"), std::string::npos);
}

// The inode number serves as evidence of a write: saving through a temporary file that is renamed
// into place gives registry.xml a new inode.
TEST_F(Registry, OnlyAChangeWritesTheFileAndDeadWritersTemporariesGo)
{
    HKEY key = create("Software\\Oxlinworks");
    set_dword(key, "InProgress", 1);
    set_string(key, "Name", "Ann");
    const fs::path path = dir_.path() / "Oxlinworks" / "registry.xml";
    // A write of the value it holds leaves the file as it is: a rewrite would give it a new inode.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    set_dword(key, "InProgress", 1);
    set_string(key, "Name", "Ann");
    // Creating a key that already exists is not a change either.
    HKEY again = create("Software\\Oxlinworks");
    RegCloseKey(again);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    set_dword(key, "InProgress", 0);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    RegCloseKey(key);

    // A killed writer's temporary goes at the next first read; a live process's stays.
    const pid_t dead = fork();
    // The child exits at once, only to supply a process id that was real and is now unused.
    if (dead == 0)
        _exit(0);
    // Reaping matters: until then the child is a zombie that still holds its id and could pass for
    // a live process.
    waitpid(dead, nullptr, 0);
    dir_.write("Oxlinworks/registry.xml.tmp" + std::to_string(dead), "<regis");
    dir_.write("Oxlinworks/registry.xml.tmp1", "pid 1 is alive");
    platform::testing::reload_registry();
    // This open is the first read after the reload, and it is what clears the dead process's
    // temporary.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(fs::exists(dir_.path() / "Oxlinworks" / ("registry.xml.tmp" + std::to_string(dead))));
    EXPECT_TRUE(fs::exists(dir_.path() / "Oxlinworks" / "registry.xml.tmp1"));
}

// Changes made under a hold reach the file in one write at the end of the outermost hold, and none when the tree
// ends as it began; a held write that fails keeps the old file whole and the values for the next write.
TEST_F(Registry, HeldChangesReachTheFileInOneWriteAtTheEnd)
{
    const fs::path path = dir_.path() / "Oxlinworks" / "registry.xml";
    // The count may include writes by earlier tests in the same process, so only differences from
    // this value are checked.
    const int before = platform::testing::registry_writes();
    {
        const platform::RegistryWriteHold outer;
        HKEY key = create("Software\\Oxlinworks\\Brackenfold");
        {
            // The inner hold ends first and must write nothing, because the outer one is still
            // open.
            const platform::RegistryWriteHold inner;
            set_dword(key, "MusicVolume", 80);
        }
        set_dword(key, "SfxVolume", 70);
        DWORD value = 0, size = 4;
        // Held changes are visible to reads straight away; only the file lags behind.
        ASSERT_EQ(RegQueryValueExA(key, "MusicVolume", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, 80u);
        RegCloseKey(key);
        EXPECT_EQ(platform::testing::registry_writes(), before);
        // Even the creation of the keys is held, so in this new folder no file exists yet.
        EXPECT_FALSE(fs::exists(path));
    }
    // Three new keys and two values came to a single write.
    EXPECT_EQ(platform::testing::registry_writes(), before + 1);
    EXPECT_NE(file().find("<value name=\"SfxVolume\" type=\"dword\">70</value>"), std::string::npos);
    {
        const platform::RegistryWriteHold unchanged;
        HKEY key = create("Software\\Oxlinworks\\Brackenfold");
        // MusicVolume is already 80, so the tree ends as it began and the count stays put.
        set_dword(key, "MusicVolume", 80);
        RegCloseKey(key);
    }
    EXPECT_EQ(platform::testing::registry_writes(), before + 1);

    const std::string written = file();
    // A folder takes the name that the temporary file would have, so the write cannot start.
    const fs::path blocker = dir_.path() / "Oxlinworks" / ("registry.xml.tmp" + std::to_string(getpid()));
    fs::create_directories(blocker);
    HKEY key = create("Software\\Oxlinworks\\Brackenfold");
    {
        const platform::RegistryWriteHold failing;
        // This call succeeds, because the write is tried only when the hold ends, after the result
        // has been returned. So the value 20 stays in the tree, unlike a failed write without a
        // hold.
        set_dword(key, "MusicVolume", 20);
    }
    EXPECT_EQ(file(), written);
    fs::remove(blocker);
    // With the blocker gone, one ordinary change writes the whole tree, carrying the held 20 to
    // the file along with the new 10.
    set_dword(key, "SfxVolume", 10);
    RegCloseKey(key);
    EXPECT_NE(file().find(">20</value>"), std::string::npos);
    EXPECT_NE(file().find(">10</value>"), std::string::npos);
}

// A kill halfway through a write leaves the old file whole; the dead writer's temporary goes at the next first
// read, and the same change unhindered writes the new bytes.
TEST_F(Registry, AKillHalfwayThroughAWriteLeavesTheOldFileWhole)
{
    HKEY key = create("Software\\Oxlinworks");
    set_dword(key, "MusicVolume", 10);
    RegCloseKey(key);
    const std::string old_bytes = file();
    // The child gets its own copy of the registry's state, so the hook set there never touches the
    // parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so the child has no chance to clean up or finish the file.
        platform::testing::set_write_midway_hook([] { raise(SIGKILL); });
        HKEY open = nullptr;
        const DWORD loud = 90;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks", 0, KEY_WRITE, &open) == ERROR_SUCCESS)
            RegSetValueExA(open, "MusicVolume", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loud), 4);
        // Reached only if the hook did not fire. _exit skips the destructors and googletest's own
        // reporting, which belong to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit means no write got as far as the hook, and the checks below would then pass
    // without testing anything.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write never reached the file";
    EXPECT_EQ(file(), old_bytes);
    // Temporaries carry the id of the process writing them, so this one has the child's id.
    const fs::path temporary = dir_.path() / "Oxlinworks" / ("registry.xml.tmp" + std::to_string(child));
    EXPECT_TRUE(fs::exists(temporary));

    // The parent still holds the tree it read before the fork; only a new first read looks for
    // leftovers.
    platform::testing::reload_registry();
    key = create("Software\\Oxlinworks");
    EXPECT_FALSE(fs::exists(temporary));
    // The same value the child tried to store, now written without interruption.
    set_dword(key, "MusicVolume", 90);
    RegCloseKey(key);
    EXPECT_NE(file(), old_bytes);
    EXPECT_NE(file().find(">90</value>"), std::string::npos);
}

} // namespace
