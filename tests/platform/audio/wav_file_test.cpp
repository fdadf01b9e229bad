// The WAV writer every tool and test shares: the header laid out byte for byte (for 16-bit stereo and for 8-bit
// mono, whose block and byte rate differ), and a written file read back by the layer's own decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/pcm_source.h"
#include "platform/audio/wav_file.h"

namespace {

using platform::audio::wav_file;
using platform::audio::wav_header;

// Writes the lowest byte first and cuts off whatever lies above the given width: le(44100, 4),
// which is 0xAC44, gives 44 AC 00 00.
std::string le(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

TEST(WavFile, TheHeaderIsTheFortyFourBytesOfPlainPcm)
{
    // The expected rates stand as plain numbers, so the writer's arithmetic is checked and not
    // repeated. Block is channels times bytes per sample and byte rate is block times rate: 2 * 2
    // = 4, and 4 * 44100 = 176400.
    struct Case {
        int channels;
        int rate;
        int bits;
        std::uint32_t data;
        std::uint32_t byte_rate;
        std::uint32_t block;
    };
    for (const Case& c :
         {Case{2, 44100, 16, 400, 176400, 4}, Case{1, 11025, 8, 7, 11025, 1}, Case{1, 22050, 16, 0, 44100, 2}}) {
        SCOPED_TRACE(c.bits);
        // The RIFF size leaves out the first eight bytes, its tag and itself, so it is 44 - 8 = 36
        // plus the data: 436 for 400 bytes. The case with 7 bytes gives 43, with no padding
        // counted.
        const std::string expected = "RIFF" + le(36 + c.data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                                     le(c.channels, 2) + le(c.rate, 4) + le(c.byte_rate, 4) + le(c.block, 2) +
                                     le(c.bits, 2) + "data" + le(c.data, 4);
        EXPECT_EQ(wav_header(c.channels, c.rate, c.bits, c.data), expected);
    }
}

TEST(WavFile, AWrittenFileReadsBackSampleForSample)
{
    // Both ends of the 16-bit range are here, and neighbours differ, so swapped channels or bytes
    // would show.
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 256};
    const std::string file = wav_file(samples, 2, 22050);
    ASSERT_EQ(file.size(), 44u + samples.size() * 2);
    EXPECT_EQ(file.substr(0, 44), wav_header(2, 22050, 16, static_cast<std::uint32_t>(samples.size() * 2)));
    // The explicit length is needed because the bytes contain zeros, which would otherwise end the
    // literal early.
    EXPECT_EQ(file.substr(44, 4), std::string("\x00\x00\x01\x00", 4)) << "little-endian samples";

    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    EXPECT_EQ(platform::audio::wav_bits(bytes), 16);
    std::unique_ptr<platform::audio::PcmSource> source = platform::audio::open_sampled(bytes);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->channels(), 2);
    EXPECT_EQ(source->rate(), 22050);
    std::vector<std::int16_t> read;
    ASSERT_TRUE(platform::audio::read_all(*source, read));
    EXPECT_EQ(read, samples);
}

} // namespace
