// The decoders: Ogg Vorbis through vorbisfile, MP3 through libmpg123, each back to the tone it was made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/audio/audio_testing.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/vorbis_file.h"
#include "tests/platform/audio/heard.h"
#include "tests/support/temp_dir.h"

namespace {

// Turns a generated 441 Hz tone into Ogg and MP3 data, decodes it again and compares channels,
// rate, length and zero crossings with what went in. The Ogg data stays in memory and is read
// through callbacks over this struct, which also records whether the decoder closed its source.
// The MP3 data is made by the external lame program from a raw file in a scratch folder, and that
// test is skipped without lame. Both tests end with bytes that are no audio, which have to be
// refused.
struct Memory {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
    bool closed = false;
};

const platform::audio::VorbisCallbacks memory_callbacks = {
    [](void* buffer, std::size_t size, std::size_t count, void* source) -> std::size_t {
        auto* m = static_cast<Memory*>(source);
        // Cut to what is left, so a read at the end copies nothing and returns 0, the sign of the
        // end of the data. As with fread, the result counts items, not bytes.
        std::size_t n = std::min(size * count, m->bytes->size() - m->at);
        std::memcpy(buffer, m->bytes->data() + m->at, n);
        m->at += n;
        return size != 0 ? n / size : 0;
    },
    [](void* source, std::int64_t offset, int origin) -> int {
        auto* m = static_cast<Memory*>(source);
        std::int64_t base = origin == SEEK_SET   ? 0
                            : origin == SEEK_CUR ? std::int64_t(m->at)
                                                 : std::int64_t(m->bytes->size());
        // The end itself is a valid position, anything beyond it is not. This keeps the position
        // within the size, without which the unsigned subtraction in the read callback would wrap.
        if (base + offset < 0 || base + offset > std::int64_t(m->bytes->size()))
            return -1;
        m->at = std::size_t(base + offset);
        return 0;
    },
    [](void* source) -> int {
        static_cast<Memory*>(source)->closed = true;
        return 0;
    },
    [](void* source) -> long { return long(static_cast<Memory*>(source)->at); },
};

TEST(Decoders, OggDecodesToItsTone)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::vector<std::int16_t> samples = ox_test::tone(441, 22050, 22050, channels);
        std::vector<std::uint8_t> ogg = platform::audio::testing::encode_ogg(samples, channels, 22050);
        ASSERT_GT(ogg.size(), 100u);
        // Declared outside the inner block, so that the closed flag can still be read after the
        // decoder is destroyed.
        Memory memory{&ogg};
        {
            platform::audio::VorbisFile file;
            ASSERT_TRUE(file.open(&memory, memory_callbacks));
            EXPECT_EQ(file.channels(), channels);
            EXPECT_EQ(file.rate(), 22050);
            EXPECT_EQ(file.pcm_total(), 22050);
            std::vector<std::int16_t> decoded(22050 * std::size_t(channels));
            std::size_t bytes = decoded.size() * 2;
            std::size_t got = 0;
            // One read may give less than asked for, so the loop asks for the remainder until the
            // buffer is full or a read returns 0 or an error.
            for (long n;
                 got < bytes && (n = file.read(reinterpret_cast<char*>(decoded.data()) + got, int(bytes - got))) > 0;)
                got += std::size_t(n);
            EXPECT_EQ(got, bytes);
            // A sine crosses zero twice a cycle, so one second of 441 Hz has 882 crossings.
            EXPECT_NEAR(ox_test::zero_crossings(decoded, channels), 882, 2);
            if (channels == 2) { // both sides carry the tone
                // In interleaved stereo, samples 1000 and 1001 are the left and right of frame
                // 500.
                EXPECT_NEAR(double(decoded[1001]), double(decoded[1000]), 200.0);
            }
        }
        EXPECT_TRUE(memory.closed);
    }

    // Not an Ogg stream: refused, and the source stays open for its owner.
    std::vector<std::uint8_t> junk(4000, 0x5A);
    Memory memory{&junk};
    platform::audio::VorbisFile file;
    EXPECT_FALSE(file.open(&memory, memory_callbacks));
    EXPECT_FALSE(memory.closed);
}

TEST(Decoders, Mp3MadeByLameDecodesToItsTone)
{
    if (std::system("command -v lame >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the lame encoder is not installed (Debian package lame); the MP3 decoder is not checked";
    ox_test::TempDir dir;
    std::vector<std::int16_t> samples = ox_test::tone(441, 44100, 44100);
    std::string raw = dir.str() + "/tone.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    }
    std::string mp3 = dir.str() + "/tone.mp3";
    // Raw samples carry no header, so rate (in kHz), width, sign, byte order and mono have to be
    // given here.
    std::string command =
        "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 128 '" + raw + "' '" + mp3 + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto decoded = platform::audio::decode_mp3_file(mp3);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->channels, 1);
    EXPECT_EQ(decoded->rate, 44100);
    // The encoder pads the start and the end by up to a few frames of 1152 samples.
    EXPECT_GE(decoded->samples.size(), 44100u);
    // At most 44100 + 4608 = 48708 samples.
    EXPECT_LE(decoded->samples.size(), 44100u + 4 * 1152u);
    // The tolerance is wider than for Ogg because the padding is counted too.
    EXPECT_NEAR(ox_test::zero_crossings(decoded->samples, 1), 882, 6);

    std::vector<std::uint8_t> junk(4000, 0);
    EXPECT_FALSE(platform::audio::decode_mp3(junk.data(), junk.size()).has_value());
    EXPECT_FALSE(platform::audio::decode_mp3_file(dir.str() + "/missing.mp3").has_value());
}

} // namespace
