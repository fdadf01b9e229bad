/*
 * Holds the frame rectangles of a picture, either read from a companion file or computed from an
 * even grid, and hands them out by index. Records are taken apart and put together field by field,
 * because their order in the file differs from that of FrameRecord. Both kinds of data answer an
 * index past the end with the same shared zero record, so callers get a valid pointer either way.
 */
#include "oxlin_kite/resources/animation_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "appframework/image/memory_image.h"
#include "appframework/resources/linked_textures.h"
#include "kite_base/files/pak_stream.h"
#include "kite_base/files/stored_files.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::kite {

namespace {

constexpr std::uint32_t long_count_escape = 0xFFFFFFFEu;
// One marker byte and six fields of four bytes: 1 + 6 x 4 = 25.
constexpr std::size_t record_bytes = 25;

const FrameRecord zero_record{};

std::int32_t get_i32(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. The bytes FE FF FF FF give -2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

void put_u32(std::string& out, std::uint32_t value)
{
    // Lowest byte first: a count of 258 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_i32(std::string& out, std::int32_t value) { put_u32(out, static_cast<std::uint32_t>(value)); }

} // namespace

// The pointer leads into the vector, so it holds only until frames are added or the data is loaded
// again.
const FrameRecord* AnimationOptimizedData::frame(unsigned index) const
{
    return index < frames_.size() ? &frames_[index] : &zero_record;
}

bool AnimationOptimizedData::load(const std::string& path)
{
    if (!Kite::ResourceFileExists(path))
        return false;
    PakIFStream in(path.c_str());
    if (!in.is_open())
        return false;

    std::uint8_t marker = 0;
    in.read_guarded(&marker, 1);
    frames_.clear();
    std::uint32_t count = 0;
    if (in.read_guarded(&count, 4) && count == long_count_escape)
        in.read_guarded(&count, 4);
    if (in.good()) {
        // The count is not trusted: records are read until it is reached or the file ends.
        for (std::uint32_t i = 0; i < count; ++i) {
            unsigned char bytes[record_bytes];
            if (!in.read_guarded(bytes, record_bytes))
                break;
            FrameRecord record;
            // The fields start at 1 because byte 0 is the record's marker, which is read but not
            // used.
            record.left = get_i32(bytes + 1);
            record.top = get_i32(bytes + 5);
            record.right = get_i32(bytes + 9);
            record.bottom = get_i32(bytes + 13);
            record.offset_x = get_i32(bytes + 17);
            record.offset_y = get_i32(bytes + 21);
            frames_.push_back(record);
        }
    }
    unsigned char size[8];
    if (in.read_guarded(size, 8)) {
        frame_size_[0] = get_i32(size);
        frame_size_[1] = get_i32(size + 4);
    }
    in.close();
    return true;
}

bool AnimationOptimizedData::save(const std::string& path) const
{
    std::string bytes(1, '\0');
    put_u32(bytes, static_cast<std::uint32_t>(frames_.size()));
    for (const FrameRecord& record : frames_) {
        bytes.push_back('\0');
        put_i32(bytes, record.left);
        put_i32(bytes, record.top);
        put_i32(bytes, record.right);
        put_i32(bytes, record.bottom);
        put_i32(bytes, record.offset_x);
        put_i32(bytes, record.offset_y);
    }
    put_i32(bytes, frame_size_[0]);
    put_i32(bytes, frame_size_[1]);

    return write_whole_file(path, bytes, false);
}

AnimationRegularData::AnimationRegularData(const Kite::MemoryImage* image)
{
    build(image->GetWidth(), image->GetHeight(), image->mColumns, image->mRows);
}

AnimationRegularData::AnimationRegularData(const std::int32_t size[2], const std::int32_t grid[2])
{
    build(size[0], size[1], grid[0], grid[1]);
}

void AnimationRegularData::build(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows)
{
    // A grid without columns or rows would divide by zero; it is one cell wide or high instead.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // Whole-number division: a picture 100 wide in 3 columns gets cells of 33, and the last pixel
    // column belongs to no frame.
    frame_size_[0] = width / columns;
    frame_size_[1] = height / rows;
    frames_.clear();
    frames_.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    // A 256 x 128 picture of 4 columns and 2 rows has cells of 64 x 64. Index 5 is column 2, row
    // 1: left 128, top 64, right 192, bottom 128. The offsets stay 0, as each cell fills the whole
    // frame.
    for (std::int32_t c = 0; c < columns; ++c) {
        for (std::int32_t r = 0; r < rows; ++r) {
            FrameRecord record;
            record.left = c * frame_size_[0];
            record.top = r * frame_size_[1];
            record.right = (c + 1) * frame_size_[0];
            record.bottom = (r + 1) * frame_size_[1];
            frames_.push_back(record);
        }
    }
}

const FrameRecord* AnimationRegularData::frame(unsigned index) const
{
    return index < frames_.size() ? &frames_[index] : &zero_record;
}

} // namespace oxlin::kite
