// WebP reader over libwebp: the whole file is read into memory and decoded straight into the picture's pixels
// (libwebp's BGRA bytes are the pixel words of this machine).
#include <webp/decode.h>

#include <bit>
#include <cstdint>
#include <new>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace ImageLib {

namespace {

// A compressed file larger than the largest picture it could hold uncompressed is refused before it is read.
constexpr long max_webp_file = static_cast<long>(max_image_pixels * 4);

} // namespace

Image* GetWebPImage(const std::string& path)
{
    ImageFile file;
    if (!file.open(path))
        return nullptr;
    long size = -1;
    if (file.seek(0, SEEK_END) == 0)
        size = file.tell();
    if (size <= 0 || size > max_webp_file || file.seek(0, SEEK_SET) != 0) {
        image_log() << path << ": WebP file size " << size << " refused" << std::endl;
        return nullptr;
    }
    std::vector<std::uint8_t> data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        image_log() << path << ": out of memory for the WebP file" << std::endl;
        return nullptr;
    }
    if (file.read(data.data(), static_cast<int>(size), 1) != 1) {
        image_log() << path << ": WebP file cut short" << std::endl;
        return nullptr;
    }
    file.close();

    int width = 0;
    int height = 0;
    if (!WebPGetInfo(data.data(), data.size(), &width, &height)) {
        image_log() << path << ": not a WebP picture" << std::endl;
        return nullptr;
    }
    Image* image = make_image(width, height, path);
    if (image == nullptr)
        return nullptr;
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    if (WebPDecodeBGRAInto(data.data(), data.size(), reinterpret_cast<std::uint8_t*>(image->pixels), bytes,
                           width * 4) == nullptr) {
        image_log() << path << ": WebP data cannot be decoded" << std::endl;
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace ImageLib
