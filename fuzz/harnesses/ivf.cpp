// IVF files of VP8 video as the video images open them: the header, then frames read and converted into a memory
// image until the stream ends.
// Links: video
#include <cstddef>
#include <cstdint>
#include <string>

#include "appframework/image/memory_image.h"
#include "fuzz/support/fuzz_input.h"
#include "video/image/video_image.h"
#include "video/vp8/vp8_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "input.ivf");
    try {
        Kite::VP8Stream stream(path);
        stream.set_alpha_mode(size % 2 == 1);
        // Every copy commits the whole image, so a legal but huge frame size (VP8 allows 16383 x 16383) would spend
        // seconds per input on pixels alone: above 4M pixels the frames are read and decoded but not copied.
        const std::int64_t pixels = std::int64_t(stream.GetWidth()) * stream.GetHeight();
        const bool copied = pixels <= (std::int64_t(1) << 22);
        Kite::MemoryImage image;
        if (copied)
            image.Create(stream.GetWidth(), stream.GetHeight());
        for (int frame = 0; frame < 64 && stream.ReadFrame(); ++frame)
            if (copied)
                stream.CopyFrame(&image);
    } catch (const Kite::VideoError&) {
    }
    return 0;
}
