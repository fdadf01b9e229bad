// Frame data of cell-animated images: regular grids and the "_anim.dat" files.
#include "oxlin_kite/resources/animation_data.h"

#include <gtest/gtest.h>

#include "appframework/image/memory_image.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::AnimationOptimizedData;
using oxlin::kite::AnimationRegularData;
using oxlin::kite::FrameRecord;

// Checks frame records and file bytes against values written out by hand, for frames cut from a
// grid and for frames kept in a file. The fields helper flattens a record with the offset first
// and then the rectangle, the order frame expectations use, whereas put and put_record build file
// bytes with the rectangle first. The file tests save or write such bytes in a temporary folder,
// load them and compare the frames, their count and the frame size.
std::vector<std::int32_t> fields(const FrameRecord* r)
{
    return {r->offset_x, r->offset_y, r->left, r->top, r->right, r->bottom};
}

// Appends the low byte first, so 2 becomes 02 00 00 00. Negative numbers arrive already cast to
// unsigned, so -3 is written as FD FF FF FF. More than 4 bytes must not be asked for, because
// shifting a 32-bit value by 32 or more is undefined.
void put(std::string& out, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One record as the file lays it out: marker, rectangle, offset.
void put_record(std::string& out, const std::vector<std::int32_t>& rect_then_offset)
{
    // The one marker byte makes a record 1 + 6 * 4 = 25 bytes long, so the numbers in the file are
    // not aligned to four bytes.
    out.push_back('\0');
    for (std::int32_t v : rect_then_offset)
        put(out, static_cast<std::uint32_t>(v));
}

TEST(AnimationRegularData, CutsTheImageIntoColumnsFirst)
{
    const std::int32_t size[2] = {256, 128};
    const std::int32_t grid[2] = {4, 2};
    AnimationRegularData data(size, grid);
    EXPECT_EQ(data.frame_count(), 8);
    EXPECT_EQ(data.frame_size()[0], 64);
    EXPECT_EQ(data.frame_size()[1], 64);
    // Indices run down a column before moving right. With two rows, frame 1 is column 0, row 1
    // (top 64), and frame 2 is column 1, row 0 (left 64).
    EXPECT_EQ(fields(data.frame(1)), (std::vector<std::int32_t>{0, 0, 0, 64, 64, 128}));
    EXPECT_EQ(fields(data.frame(2)), (std::vector<std::int32_t>{0, 0, 64, 0, 128, 64}));
    // An index equal to the count gives a record of zeros, not a null pointer; fields would
    // dereference null.
    EXPECT_EQ(fields(data.frame(8)), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));

    const std::int32_t wide[2] = {100, 10};
    const std::int32_t three[2] = {3, 1};
    AnimationRegularData thirds(wide, three);
    // The cell width is rounded down: 100 / 3 = 33, so the third cell ends at 3 * 33 = 99.
    EXPECT_EQ(thirds.frame_size()[0], 33);
    EXPECT_EQ(thirds.frame(2)->right, 99); // the last pixel column is in no frame

    // No columns or rows: one cell, not a division by zero.
    const std::int32_t none[2] = {0, -1};
    AnimationRegularData single(wide, none);
    EXPECT_EQ(single.frame_count(), 1);
    EXPECT_EQ(fields(single.frame(0)), (std::vector<std::int32_t>{0, 0, 0, 0, 100, 10}));

    Kite::BasicMemoryImageHost host;
    Kite::MemoryImage image(&host);
    image.Create(256, 128);
    // The grid comes from the image's own columns and rows, so they are set before the data is
    // built. Frame 7 is then column 3, row 1, which starts at 192, 64.
    image.mColumns = 4;
    image.mRows = 2;
    AnimationRegularData from_image(&image);
    EXPECT_EQ(fields(from_image.frame(7)), (std::vector<std::int32_t>{0, 0, 192, 64, 256, 128}));
}

TEST(AnimationOptimizedData, SavesTheRecordLayoutAndLoadsItBack)
{
    ox_test::TempDir dir;
    AnimationOptimizedData data;
    // The offset leads here but ends the record in the file: this frame is expected there as 10,
    // 20, 30, 40, 1, 2.
    data.add_frame({1, 2, 10, 20, 30, 40});
    data.add_frame({-3, 0, 0, 0, 5, 6});
    data.set_frame_size(48, 50);
    const std::string path = (dir.path() / "walk_anim.dat").string();
    ASSERT_TRUE(data.save(path));

    std::string expected(1, '\0');
    put(expected, 2);
    put_record(expected, {10, 20, 30, 40, 1, 2});
    put_record(expected, {0, 0, 5, 6, -3, 0});
    put(expected, 48);
    put(expected, 50);
    EXPECT_EQ(expected.size(), 1u + 4u + 2u * 25u + 8u);
    EXPECT_EQ(dir.read("walk_anim.dat"), expected);
    // A successful save leaves no temporary file beside the result.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    AnimationOptimizedData loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.frame_count(), 2);
    EXPECT_EQ(fields(loaded.frame(0)), (std::vector<std::int32_t>{1, 2, 10, 20, 30, 40}));
    EXPECT_EQ(fields(loaded.frame(1)), (std::vector<std::int32_t>{-3, 0, 0, 0, 5, 6}));
    EXPECT_EQ(fields(loaded.frame(2)), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(loaded.frame_size()[0], 48);
    EXPECT_EQ(loaded.frame_size()[1], 50);

    EXPECT_FALSE(loaded.load((dir.path() / "none_anim.dat").string()));
    EXPECT_FALSE(data.save((dir.path() / "no/such/folder/x_anim.dat").string()));
}

TEST(AnimationOptimizedData, ReadsCountsAndStopsAtTheEndOfTheFile)
{
    ox_test::TempDir dir;
    std::string empty(1, '\0');
    put(empty, 0);
    put(empty, 64);
    put(empty, 32);
    AnimationOptimizedData none;
    ASSERT_TRUE(none.load(dir.write("empty_anim.dat", empty)));
    EXPECT_EQ(none.frame_count(), 0);
    EXPECT_EQ(none.frame_size()[0], 64);
    EXPECT_EQ(none.frame_size()[1], 32);

    std::string escaped(1, '\0');
    // This value in the count's place is not taken as a count: the next four bytes hold the real
    // one, 3.
    put(escaped, 0xFFFFFFFEu);
    put(escaped, 3);
    for (int i = 0; i < 3; ++i)
        put_record(escaped, {i, 0, i + 1, 1, 0, 0});
    put(escaped, 8);
    put(escaped, 9);
    AnimationOptimizedData three;
    ASSERT_TRUE(three.load(dir.write("long_anim.dat", escaped)));
    EXPECT_EQ(three.frame_count(), 3);
    EXPECT_EQ(three.frame(2)->left, 2);
    // The size follows the records, so a correct 9 also shows that the reader consumed exactly the
    // escape, the count and three records.
    EXPECT_EQ(three.frame_size()[1], 9);

    // A count far past the records: the whole records are kept and the read stops.
    std::string truncated(1, '\0');
    put(truncated, 0x7FFFFFFFu);
    put_record(truncated, {1, 2, 3, 4, 5, 6});
    put_record(truncated, {7, 8, 9, 10, 11, 12});
    // These 7 bytes are fewer than the 25 of a record, so they add no frame. The load still
    // succeeds, and the frame size stays 0 because the read never gets to it.
    truncated += "partial";
    AnimationOptimizedData cut;
    ASSERT_TRUE(cut.load(dir.write("cut_anim.dat", truncated)));
    EXPECT_EQ(cut.frame_count(), 2);
    EXPECT_EQ(fields(cut.frame(1)), (std::vector<std::int32_t>{11, 12, 7, 8, 9, 10}));
    EXPECT_EQ(cut.frame_size()[0], 0);
}

} // namespace
