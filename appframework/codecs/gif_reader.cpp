// GIF reader: the first picture of a GIF file, opaque except for the transparent colour index. Extensions other
// than the graphic control extension are skipped, and reading stops after the first image.
//
// Damaged data never reads or writes past a table: indices beyond the colour table are transparent black, code
// chains are bounded by the pixel stack, and pixels the data does not reach stay transparent black.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"

namespace ImageLib {

namespace {

// Must stay equal to 1 << max_code_bits: the decoder stops widening codes when the table is full,
// so the widest code can index the last entry but none beyond it.
constexpr int lzw_table_size = 4096;
constexpr int max_code_bits = 12;

// Buffered byte reads over the pak layer.
class GifInput {
public:
    // Keeps only a reference, so the file must outlive this object. Because refill reads ahead,
    // the file's own position runs past what has been consumed; all later reads have to go through
    // the same GifInput.
    explicit GifInput(ImageFile& file) : file_(file) {}

    // Copies across buffer refills until n bytes are delivered. A zero n succeeds without touching
    // the file, which lets sub_block accept the empty terminating block. On failure the bytes
    // already copied stay consumed.
    bool read(void* out, std::size_t n)
    {
        auto* bytes = static_cast<std::uint8_t*>(out);
        while (n > 0) {
            if (position_ == length_ && !refill())
                return false;
            std::size_t chunk = std::min(n, length_ - position_);
            std::memcpy(bytes, buffer_.data() + position_, chunk);
            position_ += chunk;
            bytes += chunk;
            n -= chunk;
        }
        return true;
    }
    bool byte(std::uint8_t& out) { return read(&out, 1); }

    // Reads one data sub-block (count byte, then count bytes) into block; false on a failed read.
    bool sub_block(std::array<std::uint8_t, 256>& block, std::uint8_t& count)
    {
        // The count is at most 255, so it always fits the 256-byte block. Bytes beyond the count
        // keep whatever an earlier block left there.
        return byte(count) && read(block.data(), count);
    }

private:
    bool refill()
    {
        int n = file_.read(buffer_.data(), 1, static_cast<int>(buffer_.size()));
        if (n <= 0)
            return false;
        position_ = 0;
        length_ = static_cast<std::size_t>(n);
        return true;
    }

    ImageFile& file_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
};

// Bit 7 of flags says whether a table follows, and the low three bits give its size. Without a
// table the result is empty and still a success, which the caller uses to fall back to the global
// one.
bool read_colour_table(GifInput& in, std::uint8_t flags, std::vector<std::uint32_t>& table)
{
    table.clear();
    if ((flags & 0x80) == 0)
        return true;
    // Size bits of 7 give 2 << 7 = 256 entries, or 768 bytes of colour triples; size bits of 0
    // give 2 entries.
    std::size_t entries = std::size_t(2) << (flags & 7);
    std::vector<std::uint8_t> bytes(entries * 3);
    if (!in.read(bytes.data(), bytes.size()))
        return false;
    table.resize(entries);
    for (std::size_t i = 0; i < entries; ++i)
        table[i] =
            0xFF000000u | std::uint32_t(bytes[3 * i]) << 16 | std::uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    return true;
}

// The LZW decoder of one image: codes from the data sub-blocks, pixel indices out of a stack.
class LzwDecoder {
public:
    // The constructor writes 1 << minimum_code_size suffix entries unchecked, so the caller must
    // have limited the value to below max_code_bits.
    LzwDecoder(GifInput& in, int minimum_code_size) : in_(in), minimum_(minimum_code_size)
    {
        clear_ = 1 << minimum_;
        end_ = clear_ + 1;
        for (int i = 0; i < clear_; ++i)
            suffix_[i] = static_cast<std::uint8_t>(i);
        reset();
    }

    // The next pixel index; false when the data ends (or is invalid).
    bool next(std::uint8_t& index)
    {
        if (sp_ == 0 && !fill_stack())
            return false;
        index = stack_[--sp_];
        return true;
    }

private:
    // Leaves the suffixes of the plain indices alone, as they never change. Older entries need no
    // wiping, because codes above available_ are refused and each slot is rewritten before
    // available_ passes it.
    void reset()
    {
        code_size_ = minimum_ + 1;
        mask_ = (1 << code_size_) - 1;
        available_ = clear_ + 2;
        previous_ = -1;
    }

    // The next code; -1 when the sub-blocks end.
    int read_code()
    {
        while (bits_ < code_size_) {
            if (block_position_ == block_count_) {
                if (!in_.sub_block(block_, block_count_) || block_count_ == 0)
                    return -1;
                block_position_ = 0;
            }
            // Codes are packed from the lowest bit up, so new bytes go above the bits still
            // waiting. At most 11 bits wait when a byte is added, so datum_ never holds more than
            // 19.
            datum_ |= std::uint32_t(block_[block_position_++]) << bits_;
            bits_ += 8;
        }
        int code = static_cast<int>(datum_ & static_cast<std::uint32_t>(mask_));
        datum_ >>= code_size_;
        bits_ -= code_size_;
        return code;
    }

    bool push(std::uint8_t value)
    {
        if (sp_ >= stack_.size())
            return false;
        stack_[sp_++] = value;
        return true;
    }

    // Expands one code onto the stack, last index first, so that popping yields the picture order.
    // Each prefix is smaller than the code it belongs to, so a chain always ends at a plain index.
    bool fill_stack()
    {
        for (;;) {
            int code = read_code();
            if (code < 0 || code > available_ || code == end_)
                return false;
            if (code == clear_) {
                reset();
                continue;
            }
            if (previous_ < 0) {
                // A first code must be a plain index.
                if (code >= clear_)
                    return false;
                first_ = suffix_[code];
                previous_ = code;
                return push(first_);
            }
            const int incoming = code;
            // The code may be the very entry this step is about to add. Its string is the previous
            // one followed by that string's first index. With a minimum size of 2, codes 4, 1, 6
            // clear the table, give 1, and then give 1 1, since 6 is the first free entry.
            if (code >= available_) {
                if (!push(first_))
                    return false;
                code = previous_;
            }
            while (code >= clear_) {
                if (!push(suffix_[code]))
                    return false;
                code = prefix_[code];
            }
            first_ = suffix_[code];
            if (!push(first_))
                return false;
            // A full table takes no new entries until the next clear code.
            if (available_ < lzw_table_size) {
                prefix_[available_] = static_cast<std::uint16_t>(previous_);
                suffix_[available_] = first_;
                ++available_;
                // Codes widen once the next free entry no longer fits: with 9 bits the mask is
                // 511, and reaching 512 moves to 10 bits. At 4096 the width stays at 12.
                if ((available_ & mask_) == 0 && available_ < lzw_table_size) {
                    ++code_size_;
                    mask_ = 2 * mask_ + 1;
                }
            }
            // Uses the code as read, since the loop above has reduced code to a plain index.
            previous_ = incoming;
            return true;
        }
    }

    GifInput& in_;
    int minimum_;
    int clear_ = 0;
    int end_ = 0;
    int code_size_ = 0;
    int mask_ = 0;
    int available_ = 0;
    int previous_ = -1;
    std::uint8_t first_ = 0;

    std::array<std::uint8_t, 256> block_{};
    std::uint8_t block_count_ = 0;
    std::uint8_t block_position_ = 0;
    std::uint32_t datum_ = 0;
    int bits_ = 0;

    std::array<std::uint16_t, lzw_table_size> prefix_{};
    std::array<std::uint8_t, lzw_table_size> suffix_{};
    std::array<std::uint8_t, lzw_table_size + 1> stack_{};
    std::size_t sp_ = 0;
};

std::int16_t s16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

Image* fail(const std::string& path, const char* why)
{
    image_log() << path << ": GIF: " << why << std::endl;
    return nullptr;
}

} // namespace

Image* GetGIFImage(const std::string& path)
{
    ImageFile file;
    if (!file.open(path))
        return nullptr;
    GifInput in(file);

    std::uint8_t header[13]; // signature and version, screen width, height, flags, background, aspect
    if (!in.read(header, 6) || (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0))
        return fail(path, "not a GIF file");
    if (!in.read(header + 6, 7))
        return fail(path, "screen descriptor cut short");
    std::vector<std::uint32_t> global_table;
    if (!read_colour_table(in, header[10], global_table))
        return fail(path, "global colour table cut short");

    // -1 matches no 8-bit index, so without a transparent colour the later comparison is never
    // true.
    int transparent = -1;
    std::array<std::uint8_t, 256> block{};
    for (;;) {
        std::uint8_t introducer = 0;
        if (!in.byte(introducer))
            return fail(path, "no image before the end of the file");
        if (introducer == 0x3B)
            return fail(path, "no image before the trailer");
        if (introducer == 0x2C)
            break;
        // Stray bytes between blocks are passed over one by one.
        if (introducer != 0x21)
            continue;
        std::uint8_t label = 0;
        if (!in.byte(label))
            return fail(path, "extension cut short");
        // Sub-blocks up to the empty one; the graphic control extension's last non-empty block counts.
        std::array<std::uint8_t, 256> last{};
        std::uint8_t last_count = 0;
        for (;;) {
            std::uint8_t count = 0;
            if (!in.sub_block(block, count))
                return fail(path, "extension cut short");
            if (count == 0)
                break;
            last = block;
            last_count = count;
        }
        if (label == 0xF9 && last_count >= 4 && (last[0] & 1) != 0)
            transparent = last[3];
    }

    std::uint8_t descriptor[9]; // left, top, width, height, flags
    if (!in.read(descriptor, sizeof descriptor))
        return fail(path, "image descriptor cut short");
    const int width = s16(descriptor + 4);
    const int height = s16(descriptor + 6);
    const std::uint8_t flags = descriptor[8];
    // Sizes above 32767 turn negative in s16 and are refused here as well.
    if (width <= 0 || height <= 0)
        return fail(path, "image without pixels");
    std::vector<std::uint32_t> table;
    if (!read_colour_table(in, flags, table))
        return fail(path, "local colour table cut short");
    // A local table replaces the global one entirely. If both are absent the table stays empty and
    // every pixel comes out transparent.
    if (table.empty())
        table.swap(global_table);
    global_table = std::vector<std::uint32_t>();
    std::uint8_t minimum_code_size = 0;
    if (!in.byte(minimum_code_size))
        return fail(path, "image data missing");
    // Has to come before the decoder is built: a limit of 11 keeps the first code width at 12 bits
    // and the starting entries inside the table.
    if (minimum_code_size >= max_code_bits)
        return fail(path, "LZW code size out of range");

    std::unique_ptr<Image> image(make_image(width, height, path));
    if (!image)
        return nullptr;
    // Rows that are never reached, or are cut off midway, keep this value, so a truncated file
    // still yields a picture.
    std::memset(image->pixels, 0, std::size_t(width) * std::size_t(height) * 4);
    auto decoder = std::make_unique<LzwDecoder>(in, minimum_code_size);

    const bool interlaced = (flags & 0x40) != 0;
    static constexpr int pass_start[4] = {0, 4, 2, 1};
    static constexpr int pass_step[4] = {8, 8, 4, 2};
    int pass = 0;
    int y = 0;
    bool ended = false;
    for (int row = 0; row < height && !ended && y < height; ++row) {
        std::uint32_t* out = image->pixels + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            std::uint8_t index = 0;
            if (!decoder->next(index)) {
                ended = true;
                break;
            }
            // The transparent index is tested before the table, and the size check protects
            // against indices a short table lacks.
            out[x] = (index == transparent || index >= table.size()) ? 0u : table[index];
        }
        if (!interlaced) {
            ++y;
            continue;
        }
        y += pass_step[pass];
        // Passes that have no row in a low picture are skipped. A height of 5 is filled in the
        // order 0, 4, 2, 1, 3; with a height of 2, row 0 is followed directly by row 1 of the last
        // pass.
        while (y >= height && pass < 3) {
            ++pass;
            y = pass_start[pass];
        }
    }
    // Ownership passes to the caller.
    return image.release();
}

} // namespace ImageLib
