/*
 * Checks pak archives from the name lookup up to the writer. Most cases write a small archive into
 * a temporary folder, add it to a local PakInterface and compare what is then read, or the reason
 * kept for a refusal. One archive is built byte by byte, so that reader and writer are held to a
 * fixed layout and not only to each other. The last two tests concern the process-wide instance:
 * they empty its slot through Published, which puts the earlier instance back at the end of the
 * scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/appframework/pak/pak_test_support.h"

using pak_test::read_file;
using pak_test::write_archive;

namespace {

// Each ".." takes away one folder before it: "data/x/y/../../foo.png" loses "y", then "x", and
// leaves "DATA\FOO.PNG". Runs of mixed separators shrink to a single backslash.
TEST(PakNames, NormalisedAsTheEntryTableLooksThemUp)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"data/Foo.PNG", "DATA\\FOO.PNG"},
        {"DATA\\foo.png", "DATA\\FOO.PNG"},
        {"data//foo.png", "DATA\\FOO.PNG"},
        {"data/\\/foo.png", "DATA\\FOO.PNG"},
        {"data/x/../foo.png", "DATA\\FOO.PNG"},
        {"data/x/y/../../foo.png", "DATA\\FOO.PNG"},
        {"x/../foo.png", "FOO.PNG"}, // never "XFOO.PNG": two names are not joined
        {"a/b/../../c", "C"},
        {"x/..", ""},
        {"\\x\\..\\..\\y", "\\Y"},              // a root separator stays
        {"data/./foo.png", "DATA\\.\\FOO.PNG"}, // a single "." is kept as written
        {"../foo.png", "..\\FOO.PNG"},          // so is a ".." at the start
        {"data/..foo/a", "DATA\\..FOO\\A"},     // not a ".." step: a name that begins with two dots
        {"data/.../a", "DATA\\...\\A"},
        {"Ärger/ä.png", "ÄRGER\\ä.PNG"}, // only ASCII letters change
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalise_pak_name(c.name), c.expected) << c.name;

    // 400 letters exceed the 255 that a directory record can hold, yet the name must come back at
    // full length, neither cut nor refused.
    std::string long_name(400, 'a');
    EXPECT_EQ(normalise_pak_name(long_name.c_str()), std::string(400, 'A'));
}

TEST(PakNames, AbsoluteNameInsideTheCurrentFolderFindsTheEntry)
{
    // The order of these two matters: in is destroyed before dir, so the process has left the
    // folder by the time dir goes.
    ox_test::TempDir dir;
    pak_test::CurrentFolder in(dir.str());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "main.pak", {{"data\\foo.png", "png", 0}})));

    // Forward slashes, backslashes, a drive letter in front and a relative name with a ".." step
    // must all come to the one key "DATA\FOO.PNG".
    for (std::string name : {dir.str() + "/data/Foo.png", dir.str() + "\\DATA\\foo.png",
                             "C:" + dir.str() + "/data/foo.png", std::string("data/x/../FOO.png")})
        EXPECT_EQ(read_file(pak, name), "png") << name;
    // A folder that merely begins like the current one is not inside it.
    EXPECT_FALSE(pak.IsInPak((dir.str() + "x/data/foo.png").c_str()));
}

TEST(PakArchive, LaterArchiveWinsAndEarlierEntriesStay)
{
    // The three contents of s.txt differ, and the last is longer (6 bytes against 3), so an entry
    // that kept an older start or size would show in the text read.
    ox_test::TempDir dir;
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "xml.pak", {{"xml\\a.xml", "xml-a", 0}, {"data\\s.txt", "one", 0}})));
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "main.pak", {{"data\\s.txt", "two", 5}, {"data\\t.txt", "tt", 0}})));
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "patch1.pak", {{"DATA\\S.TXT", "three!", 0}})));

    EXPECT_EQ(read_file(pak, "data/s.txt"), "three!");
    EXPECT_EQ(read_file(pak, "xml/a.xml"), "xml-a");
    EXPECT_EQ(read_file(pak, "data/t.txt"), "tt");
    // Each archive is an entry of its own, covering the whole file.
    ASSERT_TRUE(pak.IsInPak("main.pak"));
    // The key is the bare file name in upper case, although AddPakFile was given the full path.
    // The cast is there because an entry's size is a signed 32-bit number.
    EXPECT_EQ(pak.entries().at("MAIN.PAK").size,
              static_cast<std::int32_t>(std::filesystem::file_size(dir.path() / "main.pak")));
}

TEST(PakArchive, ScramblesEveryByteWithTheKey)
{
    // Made by hand, so that the reader does not merely mirror the writer.
    const unsigned char plain[] = {0xC0, 0x4A, 0xC0, 0xBA, 0,   0, 0, 0, // signature, version
                                   0x00, 3,    'a',  '\\', 'b', 2, 0, 0, 0,
                                   1,    2,    3,    4,    5,   6, 7, 8, // record: name "a\b", size 2, time
                                   0x80,                                 // end of the directory
                                   'h',  'i'};
    // XOR with 0x3A is its own inverse, so the same step scrambles and unscrambles: 0xC0 is stored
    // as 0xFA. Header (8), record (17) and end byte (1) put the data "hi" at offset 26 of 28
    // bytes. Size and time have their lowest byte first, so 1 to 8 reads as 0x0807060504030201.
    std::string bytes;
    for (unsigned char c : plain)
        bytes += static_cast<char>(c ^ 0x3A);
    ox_test::TempDir dir;
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir.write("hand.pak", bytes)));
    EXPECT_EQ(read_file(pak, "A/B"), "hi");
    EXPECT_EQ(pak.entries().at("A\\B").file_time, 0x0807060504030201ull);

    std::string written;
    // The writer must give the same 28 bytes, which ties it to the hand-made layout as well.
    ASSERT_TRUE(make_pak_archive({{"a\\b", "hi", 0x0807060504030201ull}}, written));
    EXPECT_EQ(written, bytes);
}

// Archives that must be refused whole: nothing of them may be entered.
TEST(PakArchive, RefusesBrokenArchivesWithoutEnteringAnything)
{
    // Layout of good: header 8, two records of 24 (flag 1, length 1, name 10, size 4, time 8), end
    // byte 1. The data begins at 57 and the archive ends at 67.
    std::string good;
    ASSERT_TRUE(make_pak_archive({{"data\\a.txt", "aaaa", 0}, {"data\\b.txt", "bbbbbb", 0}}, good));
    // Works on a fresh copy each time and scrambles the new byte, so the cases below can give
    // offsets and values in plain form.
    auto patched = [&](std::size_t offset, unsigned char plain_value) {
        std::string bytes = good;
        bytes[offset] = static_cast<char>(plain_value ^ 0x3A);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason; // what the player reads about the archive
    };
    // Offset 8 + 2 + 10 + 3 = 23 is the top byte of a.txt's size, which 0x7F turns from 4 into
    // 0x7F000004. Cut to 66 bytes, a.txt (57 to 60) still fits and b.txt (61 to 66) does not, so
    // b.txt is named. Cut to 37 bytes, the second record is incomplete, and the reason names
    // a.txt, whose record is whole but whose data is gone.
    const Case cases[] = {
        {"version 1", patched(4, 1), "is not an archive of this game"},
        {"wrong signature", patched(0, 0xC1), "is not an archive of this game"},
        {"shorter than a header", good.substr(0, 6), "is cut short before the end of its header"},
        {"empty", std::string(), "is empty"},
        {"data cut short", good.substr(0, good.size() - 1), "its entry \"data\\b.txt\" lies beyond the end"},
        {"size past the end", patched(8 + 2 + 10 + 3, 0x7F), "its entry \"data\\a.txt\" lies beyond the end"},
        {"directory cut inside a record", good.substr(0, 8 + 24 + 5), "its entry \"data\\a.txt\" lies beyond"},
        {"a folder in its place", std::string(), "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ox_test::TempDir dir;
        PakInterface pak;
        // The comma operator makes the folder first and then yields its path; bytes is not used
        // for that case. One side of the comparison is a std::string because two const char* would
        // compare addresses.
        const std::string path =
            c.reason == std::string("is a folder")
                ? (std::filesystem::create_directories(dir.path() / "bad.pak"), (dir.path() / "bad.pak").string())
                : dir.write("bad.pak", c.bytes);
        EXPECT_FALSE(pak.AddPakFile(path));
        // Holds even where an earlier record was in order, as a.txt is when only the last data
        // byte is missing.
        EXPECT_TRUE(pak.entries().empty());
        // Kept with its reason, so that what goes missing later is put down to it.
        ASSERT_EQ(pak.refused_archives().size(), 1u);
        EXPECT_EQ(pak.refused_archives()[0].path, path);
        EXPECT_NE(pak.refused_archives()[0].reason.find(c.reason), std::string::npos)
            << pak.refused_archives()[0].reason;
    }
    // An archive that is not there is no damage: the data may lie in loose folders.
    PakInterface pak;
    EXPECT_FALSE(pak.AddPakFile("no/such/archive.pak"));
    EXPECT_TRUE(pak.refused_archives().empty());
}

TEST(PakArchive, DirectoryOfOnlyTheEndByteAddsOnlyTheArchive)
{
    ox_test::TempDir dir;
    PakInterface pak;
    // The file is just the 8-byte header and the end byte. The archive's own entry starts at 0
    // because it covers the header too.
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "Empty.pak", {})));
    ASSERT_EQ(pak.entries().size(), 1u);
    EXPECT_EQ(pak.entries().begin()->first, "EMPTY.PAK");
    EXPECT_EQ(pak.entries().begin()->second.start, 0);
}

TEST(PakWriter, RefusesNamesTheFormatCannotHold)
{
    // A record stores the name's length in one byte, so 255 is the longest that fits; 256 would
    // wrap to 0.
    std::string bytes;
    std::string error;
    EXPECT_FALSE(make_pak_archive({{std::string(256, 'n'), "x", 0}}, bytes, &error));
    EXPECT_NE(error.find("255"), std::string::npos);
    EXPECT_FALSE(make_pak_archive({{"", "x", 0}}, bytes, &error));
    EXPECT_TRUE(make_pak_archive({{std::string(255, 'n'), "x", 0}}, bytes, &error));

    // A refused archive leaves an older one of the same name untouched.
    ox_test::TempDir dir;
    // The names must be checked before the file on disk is replaced, or "old" would be lost to a
    // failed write.
    std::string path = dir.write("keep.pak", "old");
    EXPECT_FALSE(write_pak_archive(path, {{std::string(300, 'n'), "x", 0}}, &error));
    EXPECT_EQ(dir.read("keep.pak"), "old");
}

TEST(PakWriter, PacksAFolderUnderRelativeBackslashNames)
{
    ox_test::TempDir source;
    source.write("data/B.png", "bee");
    source.write("data/sub/c.txt", "sea");
    source.write("xml/a.xml", "<a/>");
    std::vector<PakWriterEntry> entries;
    std::string error;
    // With true the file times are stored as 0, so they do not depend on when the files were
    // written; with false the real times are taken. Names keep their case here, unlike the keys of
    // the entry table.
    ASSERT_TRUE(collect_pak_entries(source.str(), {"data"}, true, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "data\\B.png");
    EXPECT_EQ(entries[1].name, "data\\sub\\c.txt");
    EXPECT_EQ(entries[1].data, "sea");
    EXPECT_EQ(entries[1].file_time, 0u);

    entries.clear();
    ASSERT_TRUE(collect_pak_entries(source.str(), {}, false, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_GT(entries[0].file_time, unix_time_to_file_time(1600000000, 0));
    // A folder that does not exist is a failure. The entries collected before it must survive that
    // call, since they are packed just below.
    EXPECT_FALSE(collect_pak_entries(source.str(), {"missing"}, false, entries, &error));

    ox_test::TempDir out;
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(out, "all.pak", entries)));
    EXPECT_EQ(read_file(pak, "data/sub/C.TXT"), "sea");
    EXPECT_EQ(read_file(pak, "xml/a.xml"), "<a/>");
}

TEST(PakWriter, FileTimesCountFrom1601)
{
    EXPECT_EQ(unix_time_to_file_time(0, 0), 116444736000000000ull);
    // The unit is 100 nanoseconds: one second adds 10,000,000, and 250 nanoseconds add 2, the
    // remaining 50 being dropped.
    EXPECT_EQ(unix_time_to_file_time(1, 250), 116444736010000002ull);
}

TEST(PakPublication, FirstInstancePublishedAndWithdrawnWhenDestroyed)
{
    PakInterface* process = get_pak_interface();
    ASSERT_NE(process, nullptr); // made before main
    {
        // A second instance neither takes the place of the published one nor is published beside
        // it.
        PakInterface second;
        EXPECT_EQ(get_pak_interface(), process);
    }
    // Empties the slot so that the next instance made counts as the first; the process's own
    // instance returns when none is destroyed.
    pak_test::Published none(nullptr);
    {
        PakInterface first;
        EXPECT_EQ(get_pak_interface(), &first);
    }
    EXPECT_EQ(get_pak_interface(), nullptr);
}

TEST(PakPublication, OpenWithoutAnInstanceUsesTheDisk)
{
    ox_test::TempDir dir;
    std::string path = dir.write("Loose.txt", "loose");
    pak_test::Published none(nullptr);
    PakFile* file = p_fopen((dir.str() + "/loose.TXT").c_str(), "rb"); // found without regard to case
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->file, nullptr);
    EXPECT_EQ(file->entry, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file->file), 5u);
    // No PakInterface exists to call FClose on, so the test closes the stream and deletes the
    // record itself.
    std::fclose(file->file);
    delete file;
    EXPECT_EQ(p_fopen((dir.str() + "/none.txt").c_str(), "rb"), nullptr);
}

} // namespace
