// TGA reader: uncompressed true-colour files of 32 bits per pixel (blue, green, red, alpha), whose bytes are
// already the pixel format in memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"

namespace ImageLib {

namespace {

constexpr std::uint8_t tga_true_colour = 2;
constexpr std::uint8_t tga_top_down = 0x20; // descriptor bit: the first row stored is the top row

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

} // namespace

Image* GetTGAImage(const std::string& path)
{
    ImageFile file;
    if (!file.open(path))
        return nullptr;

    // ID length, colour map type, image type, map first entry, map length, map entry size, x origin,
    // y origin, width, height, pixel depth, descriptor.
    std::uint8_t header[18];
    if (!file.read_exact(header, sizeof header)) {
        image_log() << path << ": TGA header cut short" << std::endl;
        return nullptr;
    }
    const std::uint8_t id_length = header[0];
    const std::uint8_t map_type = header[1];
    const std::uint8_t image_type = header[2];
    const std::uint16_t map_length = u16(header + 5);
    const std::uint8_t map_entry_bits = header[7];
    const int width = u16(header + 12);
    const int height = u16(header + 14);
    const std::uint8_t depth = header[16];
    const std::uint8_t descriptor = header[17];

    if (depth != 32) {
        image_log() << path << ": TGA depth " << int(depth) << " is not read, only 32" << std::endl;
        return nullptr;
    }
    if (image_type != tga_true_colour) {
        image_log() << path << ": TGA image type " << int(image_type) << " is not read, only uncompressed" << std::endl;
        return nullptr;
    }
    // The pixels follow the image ID and any colour map.
    long skip = id_length;
    if (map_type != 0)
        skip += static_cast<long>(map_length) * ((map_entry_bits + 7) / 8);
    if (skip > 0 && file.seek(skip, SEEK_CUR) != 0) {
        image_log() << path << ": TGA cut short" << std::endl;
        return nullptr;
    }

    std::unique_ptr<Image> image(make_image(width, height, path));
    if (!image)
        return nullptr;
    const bool top_down = (descriptor & tga_top_down) != 0;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> row(row_bytes);
    for (int i = 0; i < height; ++i) {
        if (!file.read_exact(row.data(), row_bytes)) {
            image_log() << path << ": TGA pixel data cut short at row " << i << std::endl;
            return nullptr;
        }
        int y = top_down ? i : height - 1 - i;
        std::uint32_t* out = image->pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * 4;
            out[x] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    }
    return image.release();
}

} // namespace ImageLib
