#pragma once
// Video files for the tests, made with the libvpx and libtheora encoders from frames of flat colours: IVF files
// whose header fields the test chooses, and Ogg Theora files of a chosen size, rate and length.
#include <cstdint>
#include <string>
#include <vector>

namespace ox_test {

// A flat Y'CbCr colour, studio range.
struct YuvColour {
    std::uint8_t y = 16;
    std::uint8_t u = 128;
    std::uint8_t v = 128;
};

struct IvfOptions {
    int width = 16;
    int height = 16;
    // Header fields as written; the encoder itself always runs at 30 frames a second.
    std::uint32_t rate = 60;
    std::uint32_t scale = 1;
    // -1: the number of frames encoded.
    std::int64_t frame_count = -1;
    std::uint16_t version = 0;
    // When not 0, the first frame header claims this size (a frame running past the end of the file).
    std::uint32_t first_frame_size = 0;
};

// The bytes of an IVF file with one VP8 frame per colour.
std::string encode_ivf(const IvfOptions& options, const std::vector<YuvColour>& frames);

struct TheoraOptions {
    int width = 16;
    int height = 16;
    int fps_numerator = 25;
    int fps_denominator = 1;
    // Frames between key frames (at most 64).
    int keyframe_interval = 64;
};

// The bytes of an Ogg file with one Theora stream, one frame per colour.
std::string encode_ogg_theora(const TheoraOptions& options, const std::vector<YuvColour>& frames);

// n frames of one colour.
inline std::vector<YuvColour> flat_frames(int n, YuvColour colour = {})
{
    return std::vector<YuvColour>(static_cast<std::size_t>(n), colour);
}

} // namespace ox_test
