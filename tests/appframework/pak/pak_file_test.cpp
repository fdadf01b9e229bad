/*
 * Reads, seeks, lists and closes files through PakInterface, both entries packed in an archive and
 * loose files on disk, which answer the same calls. The fixture packs six small entries whose
 * sizes and bytes are chosen for the edge cases: ends of entries, carriage returns, odd lengths.
 * Tests that need relative names move the current folder for their duration. The later ones cover
 * the process-wide list that limits loose reads, the search that joins entries and disk, and the
 * memory pages that an archive gives back when an entry is closed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "platform/files/paths.h"
#include "platform/module/module_testing.h"
#include "tests/appframework/pak/pak_test_support.h"

using pak_test::read_file;
using pak_test::write_archive;

namespace {

// Keeps one archive per test. dir is declared before pak, so the instance that has the archive is
// destroyed before the folder.
class PakFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // odd.u16 contains zero bytes, so its length of 5 is given outright; a plain literal would
        // end at the first zero. next.bin has to stay right behind it, because the wide-character
        // test depends on what follows the odd byte.
        ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "main.pak",
                                                 {{"data\\twenty.bin", "0123456789abcdefghij", 0},
                                                  {"data\\lines.txt", "a\r\nb", 0},
                                                  {"data\\ab.txt", "ab", 0},
                                                  {"data\\cr.txt", "a\rb\r", 0},
                                                  {"data\\odd.u16", std::string("A\0\r\0C", 5), 0},
                                                  {"data\\next.bin", "\x01\x02", 0}})));
    }
    PakFile* open(const char* name)
    {
        PakFile* file = pak.FOpen(name, "rb");
        // EXPECT and not ASSERT, since ASSERT returns without a value and so works only in void
        // functions. A failed open is recorded and null is returned.
        EXPECT_NE(file, nullptr) << name;
        return file;
    }

    ox_test::TempDir dir;
    PakInterface pak;
};

TEST_F(PakFileTest, SeekIsClampedToTheEntry)
{
    struct Case {
        long start, offset;
        int origin;
        long expected;
    };
    // From the end the offset is subtracted, unlike in C's fseek: 10 gives 20 - 10 = 10, and -3
    // gives 23, which is clamped to 20. From position 5, -100 gives -95, which is clamped to 0.
    const Case cases[] = {
        {0, 0, SEEK_END, 20},   {0, 10, SEEK_END, 10}, {0, -5, SEEK_SET, 0}, {0, 25, SEEK_SET, 20}, {5, 3, SEEK_CUR, 8},
        {5, -100, SEEK_CUR, 0}, {5, -3, SEEK_END, 20}, {5, 7, 9, 5}, // an unknown origin leaves the position
    };
    PakFile* file = open("data/twenty.bin");
    for (const Case& c : cases) {
        pak.FSeek(file, c.start, SEEK_SET);
        // Returns 0 even when the target was clamped or the origin is unknown, so the result does
        // not tell where the position ended up.
        EXPECT_EQ(pak.FSeek(file, c.offset, c.origin), 0);
        EXPECT_EQ(pak.FTell(file), c.expected) << c.start << " " << c.offset << " " << c.origin;
        // The end is reported as soon as the position is 20, with no failed read needed first,
        // unlike C's feof.
        EXPECT_EQ(pak.FEof(file) != 0, c.expected == 20);
    }
    pak.FClose(file);
}

TEST_F(PakFileTest, ReadCountsWholeElementsButConsumesThePartialOne)
{
    PakFile* file = open("data/twenty.bin");
    pak.FSeek(file, 10, SEEK_SET);
    char buffer[16] = {};
    // Three elements of 4 ask for 12 bytes and 10 are left: two whole elements are counted, but
    // "ij" is copied as well and the position moves to 20.
    EXPECT_EQ(pak.FRead(buffer, 4, 3, file), 2);
    EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    EXPECT_EQ(pak.FTell(file), 20);
    EXPECT_EQ(pak.FRead(buffer, 1, 1, file), 0);
    pak.FSeek(file, 0, SEEK_SET);
    // A size of zero or a negative count reads nothing and leaves the position alone.
    EXPECT_EQ(pak.FRead(buffer, 0, 5, file), 0);
    EXPECT_EQ(pak.FRead(buffer, 5, -1, file), 0);
    EXPECT_EQ(pak.FTell(file), 0);
    pak.FClose(file);
}

TEST_F(PakFileTest, CharactersSkipCarriageReturns)
{
    PakFile* file = open("data/cr.txt");
    EXPECT_EQ(pak.FGetC(file), 'a');
    EXPECT_EQ(pak.FGetC(file), 'b');
    // The 'b' pushed back is read a second time. After it only the final carriage return is left;
    // it is skipped, so the next call reports the end and not '\r'.
    EXPECT_EQ(pak.UnGetC('b', file), 'b');
    EXPECT_EQ(pak.FGetC(file), 'b');
    EXPECT_EQ(pak.FGetC(file), -1);
    pak.FSeek(file, 0, SEEK_SET);
    EXPECT_EQ(pak.UnGetC('x', file), 'x'); // not below the start
    EXPECT_EQ(pak.FTell(file), 0);
    pak.FClose(file);
}

TEST_F(PakFileTest, GetsStopsAfterLineFeedOrAFullBuffer)
{
    char buffer[16];
    PakFile* file = open("data/lines.txt");
    // The carriage return is dropped and the line feed kept. The last line has no line feed and
    // comes back without one; null follows only once nothing is left.
    EXPECT_STREQ(pak.FGetS(buffer, sizeof buffer, file), "a\n");
    EXPECT_STREQ(pak.FGetS(buffer, sizeof buffer, file), "b");
    EXPECT_EQ(pak.FGetS(buffer, sizeof buffer, file), nullptr);
    pak.FClose(file);

    file = open("data/ab.txt");
    // A size of 2 leaves room for one character and the closing zero, so "ab" takes two calls.
    EXPECT_STREQ(pak.FGetS(buffer, 2, file), "a");
    EXPECT_STREQ(pak.FGetS(buffer, 2, file), "b");
    EXPECT_EQ(pak.FGetS(buffer, 2, file), nullptr);
    pak.FClose(file);
}

TEST_F(PakFileTest, WideCharactersNeverReadPastAnOddSizedEntry)
{
    // The five bytes are 'A' as a 16-bit unit, 0x000D, and a lone 'C'. Reading on into next.bin
    // would pair 0x43 with 0x01 and give 0x0143 in place of the end.
    PakFile* file = open("data/odd.u16");
    EXPECT_EQ(pak.FGetWC(file), u'A');
    // The 0x000D unit is skipped; "C" is a single byte with the next entry's data right behind it.
    EXPECT_EQ(pak.FGetWC(file), 0xFFFF);
    // The lone byte is consumed, so the position stands at the end and the next call gives 0xFFFF
    // again.
    EXPECT_EQ(pak.FTell(file), 5);
    EXPECT_NE(pak.FEof(file), 0);
    EXPECT_EQ(pak.FGetWC(file), 0xFFFF);
    pak.FClose(file);
}

TEST_F(PakFileTest, LooseFilesAnswerThroughTheSameCalls)
{
    pak_test::CurrentFolder in(dir.str());
    dir.write("data/Loose.txt", std::string("x\0y\0z", 5));
    EXPECT_FALSE(pak.IsInPak("data/loose.txt"));
    PakFile* file = pak.FOpen("DATA\\loose.txt", "rb"); // separators and case as on Windows
    ASSERT_NE(file, nullptr);
    // A null entry marks a file that came from disk.
    EXPECT_EQ(file->entry, nullptr);
    EXPECT_EQ(pak.FGetWC(file), u'x');
    EXPECT_EQ(pak.FGetWC(file), u'y');
    // The fifth byte is half a unit, and a loose file answers it with 0xFFFF just as a packed one
    // does.
    EXPECT_EQ(pak.FGetWC(file), 0xFFFF);
    EXPECT_EQ(pak.FSeek(file, 0, SEEK_END), 0);
    EXPECT_EQ(pak.FTell(file), 5);
    EXPECT_EQ(pak.FClose(file), 0);

    EXPECT_EQ(pak.FOpen("data/none.txt", "rb"), nullptr);
    PakFile* written = pak.FOpen("data/new.txt", "wb");
    ASSERT_NE(written, nullptr);
    pak.FClose(written);
    EXPECT_TRUE(pak.FileExists("data/new.txt"));
    EXPECT_TRUE(pak.FileExists("data")); // folders count
    // twenty.bin exists only inside the archive, so FileExists has to ask the entries as well as
    // the disk.
    EXPECT_TRUE(pak.FileExists("DATA/TWENTY.BIN"));
    EXPECT_FALSE(pak.FileExists("data/none.txt"));
}

TEST_F(PakFileTest, NameMatchesEntryWithAnyExtension)
{
    // The extension is ignored on both sides: "Twenty.png" matches twenty.bin. The rest must match
    // whole, so "twent" does not.
    EXPECT_TRUE(pak.NameMatchesEntry("data/twenty"));
    EXPECT_TRUE(pak.NameMatchesEntry("Data\\Twenty.png"));
    EXPECT_FALSE(pak.NameMatchesEntry("data/twent"));
    EXPECT_FALSE(pak.NameMatchesEntry("data/zzz"));
}

TEST(PakStartupList, LimitsLooseReadsToTheFilesPresentAtStartUp)
{
    // Two separate folders, because the list limits only what lies inside the program's own.
    ox_test::TempDir program;
    ox_test::TempDir user;
    program.write("data/old.txt", "old");
    program.write("data/skip.bak", "bak");
    program.write("config/.svn/entries", "svn");
    pak_test::CurrentFolder in(program.str());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(program, "main.pak", {{"data\\packed.txt", "packed", 0}})));

    // The program's folder is the executable's.
    platform::testing::set_module_file_name(program.str() + "/game");
    // The list is built from the module's folder, so the module name must be set before this call
    // and can be reset right after it. main.pak is already written by now and is listed too.
    build_startup_file_list();
    platform::testing::set_module_file_name(std::nullopt);
    // The list belongs to the whole process. Clearing it in a destructor also covers an early
    // return from a failed ASSERT; left in place, it would go on hiding loose files from later
    // tests.
    struct ClearList {
        ~ClearList() { clear_startup_file_list(); }
    } clear;
    const std::set<std::string>& list = startup_file_list();
    EXPECT_TRUE(list.count("DATA\\OLD.TXT"));
    EXPECT_TRUE(list.count("MAIN.PAK"));
    EXPECT_FALSE(list.count("DATA\\SKIP.BAK"));
    EXPECT_FALSE(list.count("CONFIG\\.SVN\\ENTRIES"));

    // Written after the list was built, so it is on disk but must be reported as missing.
    // packed.txt is not on disk as a loose file and is still found, as it comes from the archive.
    program.write("data/new.txt", "new");
    EXPECT_EQ(read_file(pak, "data/old.txt"), "old");
    EXPECT_EQ(read_file(pak, "data/packed.txt"), "packed");
    EXPECT_EQ(read_file(pak, "data/new.txt"), "<missing>");
    EXPECT_FALSE(pak.FileExists("data/new.txt"));
    // Only reading is limited; opening the same hidden name for writing must work.
    PakFile* written = pak.FOpen("data/new.txt", "wb");
    ASSERT_NE(written, nullptr);
    pak.FClose(written);

    // Files the program writes for the player lie outside its folder and are never hidden.
    std::string cached = user.write("cached/sound.wav", "wav");
    EXPECT_EQ(read_file(pak, cached), "wav");
    EXPECT_TRUE(pak.FileExists(cached.c_str()));
    // A file the program made in its own folder is let through once it is added.
    program.write("data/sounds/silent.wav", "silence");
    EXPECT_EQ(read_file(pak, "data/sounds/silent.wav"), "<missing>");
    // Takes the name relative to the program's folder. Being on disk was not enough, as the read
    // just before shows.
    add_startup_file("data\\sounds\\silent.wav");
    EXPECT_EQ(read_file(pak, "data/sounds/silent.wav"), "silence");
}

TEST(PakFind, WalksTheEntriesThenTheDisk)
{
    ox_test::TempDir dir;
    dir.write("data/disk.txt", "d");
    pak_test::CurrentFolder in(dir.str());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "main.pak",
                                             {{"data\\a.png", "aa", 7},
                                              {"data\\sub\\x.png", "x", 0},
                                              {"data\\sub\\y.png", "y", 0},
                                              {"xml\\c.xml", "c", 0}})));

    WIN32_FIND_DATAA data;
    std::vector<std::pair<std::string, DWORD>> found;
    HANDLE search = pak.FindFirstFile("data\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // FindFirstFile has already filled data with the first result, so the body runs before
    // FindNextFile is asked.
    do
        found.emplace_back(data.cFileName, data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (pak.FindNextFile(search, &data));
    EXPECT_TRUE(pak.FindClose(search));

    // Guards the two fixed indexes below. The count is only a minimum because the disk's part may
    // hold further names.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0], (std::pair<std::string, DWORD>("A.PNG", 0)));
    // sub appears once although two entries lie below it, and xml\c.xml does not appear because it
    // is outside data.
    EXPECT_EQ(found[1], (std::pair<std::string, DWORD>("SUB", FILE_ATTRIBUTE_DIRECTORY)));
    // Results from index 2 on come from the disk, whose order is not fixed, so they are compared
    // as a set. Disk names keep their case, while entry names are in upper case.
    std::set<std::string> disk;
    for (std::size_t i = 2; i < found.size(); ++i)
        disk.insert(found[i].first);
    EXPECT_TRUE(disk.count("disk.txt"));
    EXPECT_FALSE(disk.count("SUB"));

    // A prefix before the "*" and a suffix that must occur in the rest of the name.
    search = pak.FindFirstFile("data/a*.png", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // "a" must begin the name and ".png" must occur in what is left, without regard to case. Size
    // 2 and time 7 below come from the packed entry.
    EXPECT_STREQ(data.cFileName, "A.PNG");
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, 7u);
    EXPECT_FALSE(pak.FindNextFile(search, &data));
    pak.FindClose(search);

    // Without "*" only the disk answers.
    search = pak.FindFirstFile("data/a.png", &data);
    // a.png is packed but not on disk, so an exact name does not find it.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    search = pak.FindFirstFile("data/disk.txt", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "disk.txt");
    pak.FindClose(search);

    EXPECT_EQ(pak.FindFirstFile("nothing\\*", &data), INVALID_HANDLE_VALUE);
}

// How many pages of [begin, begin + length) are mapped into the process now (the kernel's page map).
std::size_t mapped_pages(const void* begin, std::size_t length)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the start down and the end up, so partly covered pages count. With 4096-byte pages, 4
    // bytes from address 8190 give first 1 and last 3, that is pages 1 and 2.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) / page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + length + page - 1) / page;
    std::ifstream map("/proc/self/pagemap", std::ios::binary);
    // The page map has one 8-byte record for each virtual page, in order of page number.
    map.seekg(static_cast<std::streamoff>(first * 8));
    std::size_t mapped = 0;
    for (std::uintptr_t p = first; p < last; ++p) {
        // Reset for each page, so a record that cannot be read counts as not mapped.
        std::uint64_t entry = 0;
        map.read(reinterpret_cast<char*>(&entry), 8);
        // Bit 63 of a record says that the page is present in memory.
        mapped += (entry >> 63) & 1;
    }
    return mapped;
}

TEST(PakPages, AClosedEntryGivesBackItsPagesAndReadsTheSameAgain)
{
    ox_test::TempDir dir;
    std::string first(300 * 1024, '\0');
    std::string second(300 * 1024, '\0');
    for (std::size_t i = 0; i < first.size(); ++i) {
        // i * 13 alone repeats every 256 bytes and would make all pages alike; adding i / 4096
        // makes neighbouring pages differ, so a wrong page shows in the comparison.
        first[i] = static_cast<char>(i * 13 + i / 4096);
        second[i] = static_cast<char>(i * 5 + 1);
    }
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(write_archive(dir, "big.pak", {{"first.bin", first, 0}, {"second.bin", second, 0}})));
    const PakEntry& entry = pak.entries().at("FIRST.BIN");
    const PakArchive& archive = *entry.archive;
    EXPECT_EQ(mapped_pages(archive.view, archive.size), 0u) << "the directory's pages stay after it was read";

    // second.bin stays open, half read, while first.bin is read and closed, to show that closing
    // one entry does not disturb another.
    PakFile* open_second = pak.FOpen("second.bin", "rb");
    ASSERT_NE(open_second, nullptr);
    std::string half(second.size() / 2, '\0');
    ASSERT_EQ(pak.FRead(half.data(), 1, static_cast<int>(half.size()), open_second), static_cast<int>(half.size()));
    EXPECT_EQ(read_file(pak, "first.bin"), first);
    // The data of first.bin starts at 56 and ends at 307256, so with 4096-byte pages its last page
    // also holds the start of second.bin. That shared page must go too, although second.bin is
    // still open.
    EXPECT_EQ(mapped_pages(archive.view + entry.start, static_cast<std::size_t>(entry.size)), 0u)
        << "the first entry's pages stay after it was closed";

    std::string rest(second.size() - half.size(), '\0');
    // Continues from the middle; pages dropped in the meantime have to come back from the archive
    // with the same bytes.
    ASSERT_EQ(pak.FRead(rest.data(), 1, static_cast<int>(rest.size()), open_second), static_cast<int>(rest.size()));
    EXPECT_EQ(half + rest, second);
    pak.FClose(open_second);
    EXPECT_EQ(mapped_pages(archive.view, archive.size), 0u) << "pages stay after the last entry closed";
    EXPECT_EQ(read_file(pak, "second.bin"), second);
}

} // namespace
