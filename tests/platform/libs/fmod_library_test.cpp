// The "fmod.dll" table through its decorated names: samples from the disk and in memory, numbered channels, loop
// modes and modules, heard through the null output.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/wav_file.h"
#include "platform/libs/fmod/fmod_library.h"
#include "platform/libs/fmod/fmod_library_testing.h"
#include "platform/win32.h"
#include "tests/platform/libs/music_files.h"
#include "tests/support/temp_dir.h"

namespace {

using ox_test::level_of;
using ox_test::silent;

// Loads and starts the library for each test. The tests leave their samples and modules loaded,
// and TearDown checks that closing the library releases them.
class FmodTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA("fmod.dll");
        ASSERT_NE(module_, nullptr);
        // The number after @ is the size of the arguments in bytes on 32-bit Windows: three of 4
        // bytes each give 12. A signature passed to get() has to agree with it.
        ASSERT_TRUE(get<signed char (*)(int, int, unsigned)>("_FSOUND_Init@12")(44100, 64, 2));
    }
    void TearDown() override
    {
        // Closing has to come before the counts are read, since it is what brings them to zero.
        get<void (*)()>("_FSOUND_Close@0")();
        EXPECT_EQ(platform::testing::fmod_sample_count(), 0);
        EXPECT_EQ(platform::testing::fmod_module_count(), 0);
        FreeLibrary(module_);
    }
    // A missing name is reported with the name itself, but null is still returned, so a call
    // through it would crash.
    template <class Fn>
    Fn get(const char* name)
    {
        auto entry = reinterpret_cast<Fn>(GetProcAddress(module_, name));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    // The index -1 lets the library choose the sample slot. Returns null when the file is missing.
    FSOUND_SAMPLE* load(const std::string& path)
    {
        return get<FSOUND_SAMPLE* (*)(int, const char*, unsigned, int)>("_FSOUND_Sample_Load@16")(-1, path.c_str(), 0,
                                                                                                  0);
    }
    signed char playing(int channel) { return get<signed char (*)(int)>("_FSOUND_IsPlaying@4")(channel); }

    ox_test::HeardSound heard_;
    ox_test::TempDir dir_;
    HMODULE module_ = nullptr;
};

TEST_F(FmodTable, SamplesLoadFromTheDiskWithTheirModeLengthAndBytes)
{
    // 2205 samples of 16 bits make 4410 bytes, the size that the lock checks below rely on.
    std::vector<std::int16_t> tone = ox_test::tone(441, 22050, 2205);
    dir_.write("a.wav", platform::audio::wav_file(tone, 1, 22050));
    dir_.write("b.ogg", ox_test::ogg_file_bytes(ox_test::tone(441, 22050, 22050, 2), 2, 22050));
    FSOUND_SAMPLE* a = load(dir_.str() + "/a.wav");
    FSOUND_SAMPLE* b = load(dir_.str() + "/b.ogg");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(load(dir_.str() + "/missing.wav"), nullptr);
    auto mode = get<unsigned (*)(FSOUND_SAMPLE*)>("_FSOUND_Sample_GetMode@4");
    auto length = get<unsigned (*)(FSOUND_SAMPLE*)>("_FSOUND_Sample_GetLength@4");
    // The mask keeps just the width and channel bits. The first sample has to be 16-bit mono, the
    // second 16-bit stereo, which sets neither bit.
    EXPECT_EQ(mode(a) & (FSOUND_8BITS | FSOUND_MONO), FSOUND_MONO);
    EXPECT_EQ(mode(b) & (FSOUND_8BITS | FSOUND_MONO), 0u);
    EXPECT_EQ(length(a), 2205u);
    // Length counts frames, not single values, so the stereo sample isn't reported as twice as
    // long.
    EXPECT_EQ(length(b), 22050u);
    int frequency = 0;
    // Outputs the caller doesn't want may be null.
    get<signed char (*)(FSOUND_SAMPLE*, int*, int*, int*, int*)>("_FSOUND_Sample_GetDefaults@20")(
        a, &frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 22050);

    auto lock =
        get<signed char (*)(FSOUND_SAMPLE*, int, int, void**, void**, unsigned*, unsigned*)>("_FSOUND_Sample_Lock@28");
    void* first = nullptr;
    void* second = nullptr;
    unsigned first_length = 0;
    unsigned second_length = 0;
    ASSERT_TRUE(lock(a, 0, 100000, &first, &second, &first_length, &second_length));
    EXPECT_EQ(first_length, 4410u); // cut to what the sample holds
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(std::memcmp(first, tone.data(), 4410), 0);
    // Offsets are in bytes. 4410 is just past the last byte, so nothing is left to lock, and a
    // negative offset is refused as well.
    EXPECT_FALSE(lock(a, 4410, 2, &first, &second, &first_length, &second_length));
    EXPECT_FALSE(lock(a, -2, 2, &first, &second, &first_length, &second_length));
}

TEST_F(FmodTable, ChannelsAreNumberedAndLoopByTheirMode)
{
    dir_.write("a.wav", platform::audio::wav_file(ox_test::tone(441, 44100, 4410), 1, 44100));
    FSOUND_SAMPLE* a = load(dir_.str() + "/a.wav");
    auto play = get<int (*)(int, FSOUND_SAMPLE*)>("_FSOUND_PlaySound@8");
    auto loop_mode = get<signed char (*)(int, unsigned)>("_FSOUND_SetLoopMode@8");
    // -1 takes a free channel, so the first two calls get 0 and 1. A channel given by number is
    // used as asked, and -2 is refused with -1.
    EXPECT_EQ(play(-1, a), 0);
    EXPECT_EQ(play(-1, a), 1);
    EXPECT_EQ(play(7, a), 7);
    EXPECT_EQ(play(-2, a), -1);
    // The mode is set on the channel, not on the sample, so channel 0 plays the same sample just
    // once.
    loop_mode(7, FSOUND_LOOP_NORMAL);
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(3));
    // The sample lasts 100 ms, so by now channel 0 has ended and channel 7 has looped.
    heard_.listen(300);
    EXPECT_FALSE(playing(0));
    EXPECT_TRUE(playing(7));
    get<signed char (*)(int, int)>("_FSOUND_SetVolume@8")(7, 50);
    // Both levels are taken from the same looping channel, so their ratio reflects the volume
    // alone.
    double half = level_of(heard_.listen(300), 5000).both();
    get<signed char (*)(int, int)>("_FSOUND_SetVolume@8")(7, 100);
    EXPECT_NEAR(half / level_of(heard_.listen(300), 5000).both(), 0.5, 0.03);
    get<signed char (*)(int, signed char)>("_FSOUND_SetPaused@8")(7, 1);
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(100)));
    // A paused channel still counts as playing; only stopping it changes the answer.
    EXPECT_TRUE(playing(7));
    get<signed char (*)(int)>("_FSOUND_StopSound@4")(7);
    EXPECT_FALSE(playing(7));
}

TEST_F(FmodTable, ModulesPlayLoopAndStop)
{
    dir_.write("song.mod", ox_test::mod_bytes());
    auto load_song = get<FMUSIC_MODULE* (*)(const char*)>("_FMUSIC_LoadSong@4");
    FMUSIC_MODULE* song = load_song((dir_.str() + "/song.mod").c_str());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(load_song((dir_.str() + "/missing.mod").c_str()), nullptr);
    get<signed char (*)(FMUSIC_MODULE*, signed char)>("_FMUSIC_SetLooping@8")(song, 1);
    get<signed char (*)(FMUSIC_MODULE*)>("_FMUSIC_PlaySong@4")(song);
    auto is_playing = get<signed char (*)(FMUSIC_MODULE*)>("_FMUSIC_IsPlaying@4");
    EXPECT_TRUE(is_playing(song));
    EXPECT_GT(level_of(heard_.listen(300)).both(), 0.05);
    // With looping set to 1 the song still ends, within the 8300 ms heard so far.
    heard_.listen(8000);
    EXPECT_FALSE(is_playing(song)); // once through its one pattern
    get<signed char (*)(FMUSIC_MODULE*, signed char)>("_FMUSIC_SetLooping@8")(song, 2);
    get<signed char (*)(FMUSIC_MODULE*)>("_FMUSIC_PlaySong@4")(song);
    // With looping set to 2, the song must still be playing after 9000 ms, longer than the time in
    // which the single pass ended.
    heard_.listen(9000);
    EXPECT_TRUE(is_playing(song));
    get<signed char (*)(FMUSIC_MODULE*)>("_FMUSIC_StopSong@4")(song);
    EXPECT_FALSE(is_playing(song));
    // Entry points nothing calls answer failure.
    EXPECT_EQ(get<FSOUND_STREAM* (*)(const char*, unsigned, int)>("_FSOUND_Stream_OpenFile@12")("x", 0, 0), nullptr);
}

} // namespace
