/*
 * Checks the file class, the whole-file helpers and the stream buffer built over a file handle.
 * Most tests write a small file with known bytes, open it in one mode, and compare what was read,
 * where the position ended up, or what is on disk after closing. Text mode turns line ends around
 * while reading, so its tests work with exact bytes and block sizes. The stream buffer tests pass
 * through standard streams to cover buffering, seeking between reads and writes, put-back, and who
 * closes the handle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

#include "oxlin/files/file.h"
#include "oxlin/files/file_system.h"
#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin;
namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override { oxlin::testing::reset_log_filters(); }
    std::string path(const char* name) const { return dir_.str() + "/" + name; }
    ox_test::TempDir dir_;
};

TEST_F(Files, OpenModeTable)
{
    struct Case {
        int mode;
        bool opens;
        const char* after_writing_xy;
    };
    // Appending or truncating without open_out is refused and leaves the file alone. Plain
    // open_out keeps the old contents and writes over them from the start: "hello world" becomes
    // "XYllo world".
    const Case cases[] = {
        {open_in, true, "hello world"},
        {open_out, true, "XYllo world"},
        {open_out | open_append, true, "hello worldXY"},
        {open_in | open_out, true, "XYllo world"},
        {open_out | open_truncate, true, "XY"},
        {open_in | open_out | open_truncate, true, "XY"},
        {open_out | open_at_end | open_binary, true, "hello worldXY"},
        {open_append, false, "hello world"},
        {open_truncate, false, "hello world"},
        {open_in | open_append, false, "hello world"},
        {open_in | open_truncate, false, "hello world"},
    };
    for (const Case& c : cases) {
        // Written afresh for each row, because the row before may have changed it.
        const std::string p = dir_.write("f.txt", "hello world");
        File file;
        EXPECT_EQ(file.open(p.c_str(), c.mode), c.opens) << c.mode;
        EXPECT_EQ(file.mode(), c.opens ? c.mode : 0);
        // The result is ignored on purpose: for a refused or read-only open the write must simply
        // leave the contents as they were.
        file.write("XY", 2);
        file.close();
        EXPECT_EQ(dir_.read("f.txt"), c.after_writing_xy) << c.mode;
    }
}

TEST_F(Files, AppendWritesEveryBlockAtTheEnd)
{
    const std::string p = dir_.write("a.txt", "12");
    File file;
    ASSERT_TRUE(file.open(p.c_str(), open_out | open_append | open_binary));
    file.write("ab", 2);
    // Append mode overrides the position: "cd" still goes after "ab", not over "12".
    file.seek(0, 0);
    file.write("cd", 2);
    file.close();
    EXPECT_EQ(dir_.read("a.txt"), "12abcd");
}

TEST_F(Files, MissingFileForReadingWarns)
{
    ox_test::DefaultLogTail log;
    const std::string p = path("missing.txt");
    File file;
    EXPECT_FALSE(file.open(p.c_str(), open_in));
    EXPECT_EQ(static_cast<const SystemErrorInfo*>(file.last_error())->code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(
        log.text().find("[oxlin.io] warning: '" + p + "' open failed: The system cannot find the file specified."),
        std::string::npos);

    // A failed open leaves the object closed, so it can be used again; this mode creates the
    // missing file.
    EXPECT_TRUE(file.open(p.c_str(), open_out | open_truncate));
    EXPECT_NE(log.text().find("'" + p + "' file opened."), std::string::npos);
    EXPECT_TRUE(fs::exists(p));
}

TEST_F(Files, OpenTwiceAndCloseTwice)
{
    const std::string p = dir_.write("x.bin", "x");
    File file;
    ASSERT_TRUE(file.open(p.c_str(), open_in | open_binary));
    // The second open is refused and the first stays in force, which the successful close then
    // confirms.
    EXPECT_FALSE(file.open(p.c_str(), open_in | open_binary));
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.close());
    EXPECT_TRUE(file.open(p.c_str(), open_in | open_binary));
}

TEST_F(Files, TextModeReads)
{
    struct Case {
        const char* bytes;
        DWORD block;
        std::string first;
        std::string rest;
    };
    // Each row gives the block size of the first read. In the third, four bytes end in CR, so the
    // read has to look one byte further, finds LF and returns "abc\n"; the next read then starts
    // at "d". The Ctrl-Z literal is split in two because c and d are hex digits and would
    // otherwise join the escape.
    const Case cases[] = {
        {"a\r\nb", 10, "a\nb", ""},
        {"a\rb", 10, "a\rb", ""},
        {"abc\r\nd", 4, "abc\n", "d"}, // CR at the end of a block, LF in the file
        {"abc\rd", 4, "abc\r", "d"},   // a lone CR there is stepped back over
        {"ab\x1a"
         "cd",
         10, "ab", ""}, // Ctrl-Z ends the data of the read
    };
    for (const Case& c : cases) {
        const std::string p = dir_.write("t.txt", c.bytes);
        File file;
        ASSERT_TRUE(file.open(p.c_str(), open_in));
        char buffer[16] = {};
        const DWORD n = file.read(buffer, c.block);
        EXPECT_EQ(std::string(buffer, n), c.first) << c.bytes;
        const DWORD m = file.read(buffer, sizeof buffer);
        // What a further read returns after Ctrl-Z is deliberately left open.
        if (std::string(c.bytes).find('\x1a') == std::string::npos) {
            EXPECT_EQ(std::string(buffer, m), c.rest) << c.bytes;
        }
        // In text mode a line feed counts as two bytes, since it is stored as CR LF: 3 characters
        // need 4. The binary file of the next test counts 3.
        EXPECT_EQ(file.text_size("a\nb", "a\nb" + 3), 4);
    }
}

TEST_F(Files, Seeking)
{
    const std::string p = dir_.write("s.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open(p.c_str(), open_in | open_binary));
    EXPECT_EQ(file.seek(4, 0), 4);
    // Eleven back from the end of ten bytes would be before the start. This and the next two calls
    // are refused with -1, the last for an unknown origin.
    EXPECT_EQ(file.seek(-11, 2), -1);
    EXPECT_EQ(file.seek(-1, 0), -1);
    EXPECT_EQ(file.seek(0, 3), -1);
    // A zero move from the current position reports it: still 4, so the refused seeks moved
    // nothing.
    EXPECT_EQ(file.seek(0, 1), 4);
    EXPECT_EQ(file.seek(-3, 2), 7);
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.text_size("a\nb", "a\nb" + 3), 3);
}

TEST_F(Files, WholeFileHelpers)
{
    const std::string p = dir_.write("w.txt", "12345");
    EXPECT_TRUE(file_exists(p.c_str()));
    EXPECT_TRUE(file_exists(dir_.str().c_str()));
    EXPECT_EQ(file_size(p.c_str()), 5);
    // A missing file has size 0 just as an empty one does; file_exists tells them apart.
    EXPECT_EQ(file_size(path("none").c_str()), 0);

    const std::string copy = path("deep/er/copy.txt");
    // The missing folders deep/er are created on the way. The last argument says whether an
    // existing target may be replaced.
    EXPECT_TRUE(duplicate_file(p.c_str(), copy.c_str(), false));
    EXPECT_FALSE(duplicate_file(p.c_str(), copy.c_str(), false));
    EXPECT_TRUE(duplicate_file(p.c_str(), copy.c_str(), true));
    const std::string moved = path("other/moved.txt");
    // Renaming creates the missing target folder as well.
    EXPECT_TRUE(rename_file(copy.c_str(), moved.c_str()));
    EXPECT_EQ(dir_.read("other/moved.txt"), "12345");
    EXPECT_TRUE(delete_file(moved.c_str()));
    EXPECT_FALSE(file_exists(moved.c_str()));
    EXPECT_FALSE(delete_file(moved.c_str()));
}

// ---- stream buffer --------------------------------------------------------------------------------------------

TEST_F(Files, BufferRoundTripAcrossBlocks)
{
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>('a' + i % 26);
    const std::string p = path("buf.bin");
    {
        // The inner scope ends the buffer's life, so what it still holds is written and the file
        // closed before it is opened again below.
        io::FileBuf buffer;
        ASSERT_TRUE(buffer.open(p.c_str(), open_out | open_truncate | open_binary));
        std::ostream out(&buffer);
        out << data;
        // The position has to count characters still waiting in the buffer as well as those
        // already written.
        EXPECT_EQ(static_cast<std::streamoff>(out.tellp()), 10000);
        EXPECT_STREQ(buffer.file_name(), p.c_str());
    }
    io::FileBuf buffer;
    ASSERT_TRUE(buffer.open(p.c_str(), open_in | open_out | open_binary));
    std::istream in(&buffer);
    std::string first(5000, '\0');
    in.read(first.data(), 5000);
    EXPECT_EQ(first, data.substr(0, 5000));
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 5000);

    // A switch from reading to writing goes through a seek.
    buffer.pubseekoff(0, std::ios_base::cur);
    std::ostream out(&buffer);
    out << "ZZ" << std::flush;
    // Back to one byte before the change, so that the read spans both edges: offsets 4999 to 5002
    // give "hZZk", as 4999 % 26 is 7 and 5002 % 26 is 10.
    buffer.pubseekpos(4999);
    in.clear();
    std::string around(4, '\0');
    in.read(around.data(), 4);
    EXPECT_EQ(around, data.substr(4999, 1) + "ZZ" + data.substr(5002, 1));
    EXPECT_TRUE(buffer.close());
    EXPECT_FALSE(buffer.close());
}

TEST_F(Files, BufferPutBackAndRefusals)
{
    const std::string p = dir_.write("pb.bin", "abc");
    io::FileBuf buffer;
    // A buffer without an open file answers a seek with -1.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), std::streampos(-1));
    ASSERT_TRUE(buffer.open(p.c_str(), open_in | open_binary));
    EXPECT_FALSE(buffer.open(p.c_str(), open_in | open_binary));
    EXPECT_EQ(buffer.sputc('x'), std::char_traits<char>::eof()); // not opened for writing
    EXPECT_EQ(buffer.sbumpc(), 'a');
    EXPECT_EQ(buffer.sputbackc('a'), 'a');
    EXPECT_EQ(buffer.sbumpc(), 'a');
    // Nothing before the start of the area: the character is kept aside until the next read.
    buffer.pubseekpos(1);
    EXPECT_EQ(buffer.sputbackc('Q'), 'Q');
    EXPECT_EQ(buffer.sbumpc(), 'Q');
    // The character put back was never part of the file, so reading goes on with the byte at
    // offset 1.
    EXPECT_EQ(buffer.sbumpc(), 'b');
    EXPECT_EQ(buffer.sbumpc(), 'c');
    EXPECT_EQ(buffer.sbumpc(), std::char_traits<char>::eof());
}

TEST_F(Files, BufferOverAnExistingHandleDoesNotCloseIt)
{
    const std::string p = dir_.write("h.bin", "hi");
    File owner;
    ASSERT_TRUE(owner.open(p.c_str(), open_in | open_binary));
    {
        io::FileBuf buffer(owner.handle(), open_in | open_binary);
        EXPECT_EQ(buffer.sbumpc(), 'h');
    }
    char c = 0;
    // The buffer shares the handle and may have read ahead, so the owner sets its position before
    // reading.
    EXPECT_EQ(owner.seek(1, 0), 1);
    EXPECT_EQ(owner.read(&c, 1), 1u);
    EXPECT_EQ(c, 'i');
}

} // namespace
