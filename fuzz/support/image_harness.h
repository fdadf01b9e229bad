#pragma once
// The shared body of the image codecs' harnesses: the input is written under the codec's extension and read
// through the framework's image loader, as the resources load images.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/codecs/image_files.h"
#include "fuzz/support/fuzz_input.h"

namespace ox_fuzz {

inline int read_image(const std::uint8_t* data, std::size_t size, const char* extension)
{
    static const bool codec_loaded = (ImageLib::LoadJ2kCodec(), true);
    (void)codec_loaded;
    const std::string path = write_input(data, size, std::string("input.") + extension);
    std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(path, false));
    if (image) {
        // Every pixel the decoder claims to have made is there and was written.
        std::uint32_t sum = 0;
        for (std::int64_t i = 0; i < std::int64_t(image->width) * image->height; ++i)
            sum += image->pixels[i];
        volatile std::uint32_t keep = sum;
        (void)keep;
    }
    return 0;
}

} // namespace ox_fuzz
