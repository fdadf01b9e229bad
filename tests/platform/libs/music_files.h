#pragma once
// Music files that tests write themselves: a four-channel MOD (one looping sample, one pattern), an Ogg Vorbis
// file, and an MP3 made by the lame encoder. WAV files come from the platform's writer (wav_file.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_testing.h"
#include "tests/platform/audio/heard.h"

namespace ox_test {

// One pattern of 64 rows at speed 6 and 125 BPM (7.68 seconds), its first row starting sample 1 on channel 0;
// the sample is a looping square wave of 8-bit samples at full volume.
inline std::string mod_bytes()
{
    std::string out(20, '\0');
    out.replace(0, 4, "test");
    const unsigned words = 1024;
    for (int i = 0; i < 31; ++i) {
        std::string header(30, '\0');
        if (i == 0) {
            header[22] = char(words >> 8);
            header[23] = char(words & 0xFF);
            header[25] = 64;               // volume
            header[28] = char(words >> 8); // loop over the whole sample
            header[29] = char(words & 0xFF);
        } else {
            header[29] = 1;
        }
        out += header;
    }
    out += char(1); // one order
    out += char(127);
    out += std::string(128, '\0');
    out += "M.K.";
    std::string pattern(1024, '\0');
    const unsigned period = 428;
    pattern[0] = char((period >> 8) & 0x0F);
    pattern[1] = char(period & 0xFF);
    pattern[2] = char(1 << 4);
    out += pattern;
    for (unsigned i = 0; i < words * 2; ++i)
        out += char((i / 16) % 2 == 0 ? 100 : -100);
    return out;
}

inline std::string ogg_file_bytes(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    std::vector<std::uint8_t> ogg = platform::audio::testing::encode_ogg(samples, channels, rate);
    return std::string(ogg.begin(), ogg.end());
}

inline bool have_lame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

// Encodes mono 16-bit samples at 44100 Hz into `mp3`; false when lame is missing or fails.
inline bool write_mp3(const std::string& mp3, const std::vector<std::int16_t>& samples)
{
    if (!have_lame())
        return false;
    std::string raw = mp3 + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    }
    std::string command =
        "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 128 '" + raw + "' '" + mp3 + "'";
    bool ok = std::system(command.c_str()) == 0;
    std::remove(raw.c_str());
    return ok;
}

} // namespace ox_test
