// Loading sounds: the WAV, Ogg Vorbis and Sun AU readers, the cache of decoded sounds and the placeholder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utime.h>

#include "appframework/pak/pak_interface.h"
#include "appframework/sound/sound_loading.h"
#include "platform/audio/audio_testing.h"
#include "platform/audio/wav_file.h"
#include "platform/win32.h"
#include "tests/appframework/sound/sound_test_support.h"

namespace {

std::string u16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string u32(unsigned v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string u64(std::uint64_t v) { return u32(unsigned(v)) + u32(unsigned(v >> 32)); }
std::string sound_be32(unsigned v)
{
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

class SoundLoadingTest : public ox_test::SoundFixture {
protected:
    std::string make_ogg(const std::string& relative)
    {
        std::vector<std::uint8_t> ogg =
            platform::audio::testing::encode_ogg(ox_test::tone(441, 22050, 11025), 1, 22050);
        return dir_.write(relative, std::string(ogg.begin(), ogg.end()));
    }
    std::string cache_entry(const std::string& relative_wav) { return dir_.read("cache/" + relative_wav); }
};

TEST_F(SoundLoadingTest, APlainWavLoadsAndIsNeverCached)
{
    std::vector<std::int16_t> tone = ox_test::tone(441, 22050, 500);
    dir_.write("sfx/plain.wav", platform::audio::wav_file(tone, 1, 22050));
    ASSERT_TRUE(manager_->LoadSound(4, "sfx\\plain"));
    std::vector<std::uint8_t> loaded = samples_of(4);
    ASSERT_EQ(loaded.size(), 1000u);
    EXPECT_EQ(std::memcmp(loaded.data(), tone.data(), 1000), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "cache/sfx/plain.wav"));

    // A "data" size beyond the end of the file fails cleanly.
    std::string damaged = platform::audio::wav_file(tone, 1, 22050);
    damaged.replace(40, 4, u32(0x0FFFFFF0));
    dir_.write("sfx/damaged.wav", damaged);
    EXPECT_FALSE(manager_->LoadSound(5, "sfx\\damaged"));
    EXPECT_EQ(manager_->GetSoundBuffer(5), nullptr);
    EXPECT_EQ(manager_->GetSoundPath(5), "");

    // Channels and sample sizes whose frame no format holds (the product once overflowed) are refused.
    const struct {
        unsigned channels, bits, rate;
    } frames[] = {{65025, 65518, 22050}, {65535, 16, 22050}, {2, 65535, 22050}, {2, 16, 0xFFFFFFF0u}};
    for (const auto& f : frames) {
        std::string odd = platform::audio::wav_file(tone, 1, 22050);
        odd.replace(22, 2, u16(f.channels));
        odd.replace(24, 4, u32(f.rate));
        odd.replace(34, 2, u16(f.bits));
        dir_.write("sfx/odd.wav", odd);
        EXPECT_FALSE(manager_->LoadSound(6, "sfx\\odd")) << f.channels << " x " << f.bits << " at " << f.rate;
    }
}

TEST_F(SoundLoadingTest, AnOggIsDecodedAndCachedScrambledWithItsSourceAndTime)
{
    std::string source = make_ogg("sfx/beep.ogg");
    ASSERT_TRUE(manager_->LoadSound(9, "sfx\\beep"));
    std::vector<std::uint8_t> decoded = samples_of(9);
    ASSERT_EQ(decoded.size(), 22050u);
    std::vector<std::int16_t> pcm(decoded.size() / 2);
    std::memcpy(pcm.data(), decoded.data(), decoded.size());
    EXPECT_NEAR(ox_test::zero_crossings(pcm, 1), 441, 2);

    // The entry is the cache folder + "\" + path + ".wav", laid out byte for byte.
    std::uint64_t time = Kite::last_write_time("sfx\\beep.ogg");
    EXPECT_NE(time, 0u);
    std::string dep = "sfx\\beep.ogg";
    std::string expected = "RIFF" + u32(63 + unsigned(dep.size()) + 22050) + "WAVE" + "fmt " + u32(16) + u16(1) +
                           u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16) + "dep " +
                           u32(unsigned(dep.size()) + 10) + u16(unsigned(dep.size())) + dep + u64(time) + "xor " +
                           u32(1) + char(0x3A) + "data" + u32(22050);
    for (std::uint8_t b : decoded)
        expected += char(b ^ 0x3A);
    std::string entry = cache_entry("sfx/beep.wav");
    EXPECT_EQ(entry.size(), expected.size());
    EXPECT_TRUE(entry == expected);

    // The next load reads the entry back: the same samples (an entry changed on purpose shows it is read).
    ASSERT_TRUE(manager_->LoadSound(9, "sfx\\beep"));
    EXPECT_EQ(samples_of(9), decoded);
    std::string marked = entry;
    marked[marked.size() - 1] = char(0x3A ^ 0x11);
    dir_.write("cache/sfx/beep.wav", marked);
    ASSERT_TRUE(manager_->LoadSound(9, "sfx\\beep"));
    EXPECT_EQ(samples_of(9).back(), 0x11);

    // A new modification time makes the entry stale: decoded again and written anew.
    struct utimbuf times {
        1000000000, 1000000000
    };
    ASSERT_EQ(utime(source.c_str(), &times), 0);
    ASSERT_TRUE(manager_->LoadSound(9, "sfx\\beep"));
    EXPECT_EQ(samples_of(9), decoded);
    std::string rewritten = cache_entry("sfx/beep.wav");
    std::uint64_t new_time = Kite::last_write_time("sfx\\beep.ogg");
    EXPECT_NE(new_time, time);
    EXPECT_EQ(rewritten.substr(46 + dep.size(), 8), u64(new_time));
}

TEST_F(SoundLoadingTest, CacheEntriesThatCannotBeTrustedAreDecodedAgain)
{
    make_ogg("sfx/beep.ogg");
    ASSERT_TRUE(manager_->LoadSound(2, "sfx\\beep"));
    std::string good = cache_entry("sfx/beep.wav");

    // Format tag 3 (float) is refused; the source is decoded and the entry rewritten.
    std::string float_entry = good;
    float_entry.replace(20, 2, u16(3));
    dir_.write("cache/sfx/beep.wav", float_entry);
    EXPECT_FALSE(manager_->ReadWavFile(2, manager_->GetCacheFolder() + "\\sfx\\beep.wav"));
    ASSERT_TRUE(manager_->LoadSound(2, "sfx\\beep"));
    EXPECT_TRUE(cache_entry("sfx/beep.wav") == good);

    // A "dep " path of 300 bytes is cut to 255 on reading, so the entry never validates.
    std::string long_path(300, 'x');
    std::string entry = "RIFF" + u32(0) + "WAVE" + "dep " + u32(310) + u16(300) + long_path + u64(0) + "data" + u32(4) +
                        std::string(4, '\0');
    dir_.write("cache/long.wav", entry);
    EXPECT_FALSE(manager_->ReadWavFile(3, manager_->GetCacheFolder() + "\\long.wav"));
    std::string short_entry = "RIFF" + u32(0) + "WAVE" + "dep " + u32(20) + u16(10) + std::string(10, 'x') + u64(0) +
                              "data" + u32(4) + std::string(4, '\0');
    dir_.write("cache/short.wav", short_entry);
    EXPECT_TRUE(manager_->ReadWavFile(3, manager_->GetCacheFolder() + "\\short.wav"));

    // Absolute paths never touch the cache.
    std::filesystem::remove_all(dir_.path() / "cache");
    ASSERT_TRUE(manager_->LoadSound(4, dir_.str() + "/sfx/beep"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "cache"));
}

TEST_F(SoundLoadingTest, Mp3AloneFailsWithoutFmod)
{
    dir_.write("music/only.mp3", std::string(1000, 'x'));
    EXPECT_FALSE(manager_->LoadSound(1, "music\\only"));
    EXPECT_EQ(manager_->GetNumSounds(), 0);
}

// The MP3 reader belongs to a manager made with FMOD (the game's never is, so its effects are never MP3): the file
// that the manager without FMOD passes over decodes through FMOD to its tone and is cached like any decoded source.
TEST_F(SoundLoadingTest, AnMp3LoadsOnlyThroughFmodAndIsCached)
{
    if (std::system("command -v lame >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the lame encoder is not installed (Debian package lame); the MP3 reader is not checked";
    const std::vector<std::int16_t> tone = ox_test::tone(441, 22050, 11025);
    const std::string raw = dir_.write(
        "tone.raw", std::string(reinterpret_cast<const char*>(tone.data()), tone.size() * sizeof(std::int16_t)));
    std::filesystem::create_directories(dir_.path() / "sfx");
    const std::string command = "lame --quiet -r -s 22.05 --bitwidth 16 --signed --little-endian -m m -b 64 '" + raw +
                                "' '" + dir_.str() + "/sfx/tone.mp3'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(manager_->LoadSound(1, "sfx\\tone"));

    manager_ = std::make_unique<Kite::DSoundManager>(ox_test::fake_window(), true);
    manager_->SetCacheFolder(dir_.str() + "/cache");
    ASSERT_TRUE(manager_->LoadSound(2, "sfx\\tone"));
    std::vector<std::uint8_t> bytes = samples_of(2);
    std::vector<std::int16_t> decoded(bytes.size() / 2);
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    // The encoder pads the start and the end by up to a few frames of 576 samples at this rate.
    EXPECT_GE(decoded.size(), tone.size());
    EXPECT_LE(decoded.size(), tone.size() + 6 * 576u);
    EXPECT_NEAR(ox_test::zero_crossings(decoded, 1), 441, 6);
    EXPECT_NEAR(manager_->GetSoundLength(2), static_cast<float>(decoded.size()) / 22050, 1e-4);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "cache/sfx/tone.wav"));
}

TEST_F(SoundLoadingTest, AuFilesGiveMuLawAndLinearSamples)
{
    auto au = [](unsigned encoding, unsigned size, const std::string& data) {
        return ".snd" + sound_be32(24) + sound_be32(size) + sound_be32(encoding) + sound_be32(8000) + sound_be32(1) +
               data;
    };
    dir_.write("sfx/mu.au", au(1, 3, std::string("\xFF\x80\x00", 3)));
    ASSERT_TRUE(manager_->LoadSound(1, "sfx\\mu"));
    std::vector<std::uint8_t> mu = samples_of(1);
    ASSERT_EQ(mu.size(), 6u);
    std::int16_t s[3];
    std::memcpy(s, mu.data(), 6);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 1020);
    EXPECT_EQ(s[2], -1020);
    EXPECT_FLOAT_EQ(manager_->GetSoundLength(1), 3.0f / 8000);
    // A mu-law source is cached like any decoded one (paths of two characters or fewer never are).
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "cache/sfx/mu.wav"));

    dir_.write("lin.au", au(2, 4, "\x01\x7F\x80\xFE"));
    ASSERT_TRUE(manager_->LoadSound(2, "lin"));
    EXPECT_EQ(samples_of(2), (std::vector<std::uint8_t>{0x01, 0x7F, 0x80, 0xFE}));

    dir_.write("g721.au", au(3, 4, "abcd"));
    EXPECT_FALSE(manager_->LoadSound(3, "g721"));
    dir_.write("short.au", au(2, 4000, "abcd")); // a block beyond the end of the file
    EXPECT_FALSE(manager_->LoadSound(3, "short"));
    dir_.write("magic.au", ".snX" + au(2, 4, "abcd").substr(4));
    EXPECT_FALSE(manager_->LoadSound(3, "magic"));
}

TEST_F(SoundLoadingTest, ThePlaceholderIsFiftySilentBytesNeverOverwrittenAndLoadable)
{
    PakInterface pak;
    PakInterface* previous = publish_pak_interface(&pak);
    dir_.write("keep.txt", "x");
    build_startup_file_list(dir_.str());

    Kite::create_silent_sound("sfx\\missing.ogg");
    std::string placeholder = dir_.read("sfx/missing.wav");
    std::string expected = "RIFF" + u32(42) + "WAVE" + "fmt " + u32(18) + u16(1) + u16(1) + u32(22050) + u32(44100) +
                           u16(2) + u16(16) + u16(18) + "data" + u32(4) + std::string(4, '\0');
    EXPECT_TRUE(placeholder == expected);
    // The start-up list would hide a file written afterwards; the placeholder is added to it.
    ASSERT_TRUE(manager_->LoadSound(6, "sfx\\missing"));
    EXPECT_EQ(manager_->GetSoundDataSize(6), 4);

    dir_.write("sfx/real.wav", "keep me");
    Kite::create_silent_sound("sfx\\real.mp3");
    EXPECT_EQ(dir_.read("sfx/real.wav"), "keep me");
    clear_startup_file_list();
    publish_pak_interface(previous);
}

} // namespace
