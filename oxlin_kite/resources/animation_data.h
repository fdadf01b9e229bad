#pragma once
// Frame data of cell-animated images: where each frame lies in the one picture that holds them all, and where
// inside the common frame size it is drawn. Regular data cuts the picture into an even grid (frames run down
// each column first: index = column x rows + row); optimised data is read from a companion "_anim.dat" file and
// lets each frame be a trimmed rectangle drawn at an offset, so that the picture can be packed tightly.
//
// The "_anim.dat" file, little-endian, without magic or version: u8 marker (0), u32 count (0xFFFFFFFE: the real
// count follows as a second u32), count records of 25 bytes (u8 marker, left, top, right, bottom, offset x,
// offset y as i32), then the frame width and height as i32. On file the rectangle comes before the offset.
#include <cstdint>
#include <string>
#include <vector>

namespace Kite {
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

struct FrameRecord {
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;  // exclusive
    std::int32_t bottom = 0; // exclusive
};
static_assert(sizeof(FrameRecord) == 24);

class AnimationData {
public:
    virtual ~AnimationData() = default;
    virtual std::int32_t frame_count() const = 0;
    // Width and height of a whole frame.
    virtual const std::int32_t* frame_size() const = 0;
    // The frame, or a record of zeros past the last one.
    virtual const FrameRecord* frame(unsigned index) const = 0;
};

class AnimationOptimizedData : public AnimationData {
public:
    AnimationOptimizedData() = default;

    std::int32_t frame_count() const override { return static_cast<std::int32_t>(frames_.size()); }
    const std::int32_t* frame_size() const override { return frame_size_; }
    const FrameRecord* frame(unsigned index) const override;

    // Reads the file through the pak layer; false when it does not exist or cannot be opened. A short file keeps
    // the whole records read before its end, and is still true.
    bool load(const std::string& path);
    // Writes the file (the plain count, never the escape), beside its target first and then renamed into place;
    // false when it cannot be written.
    bool save(const std::string& path) const;
    void add_frame(const FrameRecord& record) { frames_.push_back(record); }
    void set_frame_size(std::int32_t width, std::int32_t height)
    {
        frame_size_[0] = width;
        frame_size_[1] = height;
    }

private:
    std::vector<FrameRecord> frames_;
    std::int32_t frame_size_[2] = {0, 0};
};

class AnimationRegularData : public AnimationData {
public:
    // The image's size, cut into its columns and rows.
    explicit AnimationRegularData(const Kite::MemoryImage* image);
    // size = {width, height}, grid = {columns, rows}; a grid of 0 (or fewer) columns or rows counts as 1.
    AnimationRegularData(const std::int32_t size[2], const std::int32_t grid[2]);

    std::int32_t frame_count() const override { return static_cast<std::int32_t>(frames_.size()); }
    const std::int32_t* frame_size() const override { return frame_size_; }
    const FrameRecord* frame(unsigned index) const override;

private:
    void build(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows);

    std::vector<FrameRecord> frames_;
    std::int32_t frame_size_[2] = {0, 0};
};

} // namespace oxlin::kite
