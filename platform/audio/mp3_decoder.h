#pragma once
// MP3 decoding through libmpg123, whole files to 16-bit PCM in memory: what the library tables that decode MP3
// (FMOD's samples) hand to the code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

struct DecodedPcm {
    int channels = 0;
    long rate = 0;
    // Interleaved signed 16-bit samples.
    std::vector<std::int16_t> samples;
};

// Null when the bytes are not MP3 or the decoded sound would exceed 0x0FFFFFFF bytes.
std::optional<DecodedPcm> decode_mp3(const std::uint8_t* data, std::size_t size);
// The same for a file named by a Windows path.
std::optional<DecodedPcm> decode_mp3_file(const std::string& path);

} // namespace platform::audio
