/*
 * Reads files through a stream that takes them from a published pak archive, or from disk when no
 * interface is published. The fixture writes a small archive, opens it and publishes it, and
 * TearDown() puts the earlier interface back. Opening an object stream skips its header, while a
 * file without that header is read from its first byte. The buffer underneath has its own rules
 * for block reads and for seeks from the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "kite_base/files/pak_stream.h"
#include "tests/support/temp_dir.h"

namespace {

// Appends the lowest byte first, so 0x01020304 becomes the bytes 04 03 02 01, whatever the byte
// order of the machine.
std::string u32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An object stream: the header, then a u32 and a counted string.
const std::string object_file = std::string("oxlin::io::Stream") + u32(0) + u32(0x01020304) + u32(5) + "hello";
// Without the header: read from its first byte.
const std::string legacy_file = u32(77) + u32(2) + "ok";

class PakStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        std::string archive = (dir.path() / "main.pak").string();
        ASSERT_TRUE(write_pak_archive(
            archive,
            {{"data\\obj.dat", object_file, 0}, {"data\\legacy.dat", legacy_file, 0}, {"data\\five.bin", "12345", 0}},
            &error))
            << error;
        ASSERT_TRUE(pak.AddPakFile(archive));
        // The interface published before is kept so that TearDown() can restore it; the pointer
        // published here refers to a fixture member.
        previous = publish_pak_interface(&pak);
    }
    void TearDown() override { publish_pak_interface(previous); }

    ox_test::TempDir dir;
    // Declared after dir and so destroyed before it: the archive is let go before its folder is.
    PakInterface pak;
    PakInterface* previous = nullptr;
};

TEST_F(PakStreamTest, ReadsAnObjectStreamFromAnArchive)
{
    // The archive holds "data\obj.dat": neither the case nor the kind of separator has to match.
    oxlin::kite::PakIFStream stream("DATA/obj.dat");
    ASSERT_TRUE(stream.is_open());
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.read_pod<std::uint32_t>(), 0x01020304u);
    std::string text;
    oxlin::io::read_string(stream, text);
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(stream.good());
    stream.close();
    EXPECT_FALSE(stream.is_open());
}

TEST_F(PakStreamTest, FileWithoutTheMagicIsReadAsALegacyStream)
{
    oxlin::kite::PakIFStream stream("data/legacy.dat");
    ASSERT_TRUE(stream.is_open());
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.read_pod<std::uint32_t>(), 77u);
    std::string text;
    oxlin::io::read_string(stream, text);
    EXPECT_EQ(text, "ok");
}

TEST_F(PakStreamTest, MissingFileLeavesTheStreamClosedWithoutThrowing)
{
    std::unique_ptr<oxlin::kite::PakIFStream> stream;
    EXPECT_NO_THROW(stream = std::make_unique<oxlin::kite::PakIFStream>("data/none.dat"));
    EXPECT_FALSE(stream->is_open());
    char c;
    EXPECT_EQ(stream->rdbuf()->sgetn(&c, 1), 0);
}

TEST_F(PakStreamTest, BlockReadsAreAllOrNothingAndSeeksAreRelative)
{
    oxlin::kite::PakIFStreamBuf buffer;
    ASSERT_TRUE(buffer.open("data/five.bin"));
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::end), 5);
    EXPECT_EQ(buffer.pubseekoff(-2, std::ios_base::end), 5); // counts back from the end, clamped
    // An offset from the end is subtracted: 5 - 2 = 3. The next seek adds to the current position
    // as usual, 3 - 3 = 0.
    EXPECT_EQ(buffer.pubseekoff(2, std::ios_base::end), 3);
    EXPECT_EQ(buffer.pubseekoff(-3, std::ios_base::cur), 0);
    char bytes[8] = {};
    EXPECT_EQ(buffer.sgetn(bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "12");
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 2);
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 2); // asking does not move
    buffer.pubseekoff(0, std::ios_base::beg);
    // The refused read copies nothing but still moves the position from 0 to the end, as the next
    // line shows.
    EXPECT_EQ(buffer.sgetn(bytes, 8), 0); // 5 left
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur), 5);
    EXPECT_EQ(buffer.pubseekpos(1), 1);
}

TEST_F(PakStreamTest, ReadsLooseFilesWhenNoInterfaceIsPublished)
{
    std::string path = dir.write("loose.dat", object_file);
    publish_pak_interface(nullptr);
    oxlin::kite::PakIFStream stream(path.c_str());
    ASSERT_TRUE(stream.is_open());
    EXPECT_EQ(stream.read_pod<std::uint32_t>(), 0x01020304u);
    // The size covers the whole file, header included: 17 + 4 + 4 + 4 + 5 = 34 bytes, though
    // reading began after the header.
    EXPECT_EQ(stream.rdbuf()->pubseekoff(0, std::ios_base::end), static_cast<std::streamoff>(object_file.size()));
}

} // namespace
