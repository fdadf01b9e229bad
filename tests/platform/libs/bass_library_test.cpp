// The "bass.dll" table through LoadLibrary and GetProcAddress: handles, activity, attributes, flags, positions and
// the global volumes, heard through the null output.
#include <gtest/gtest.h>

#include "platform/audio/wav_file.h"
#include "platform/libs/bass/bass_library.h"
#include "platform/libs/bass/bass_library_testing.h"
#include "platform/win32.h"
#include "tests/platform/libs/music_files.h"

namespace {

using ox_test::level_of;
using ox_test::silent;

// Gives each test a freshly reset table that is already initialised. The tests reach the library
// by entry name through get(), and judge what it plays by pulling milliseconds of output from
// heard_.
class BassTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the load: the table's form and its hidden entries are shared state
        // that another test may have changed.
        platform::testing::reset_bass_table();
        module_ = LoadLibraryA(".\\bass.dll");
        ASSERT_NE(module_, nullptr);
        auto init = reinterpret_cast<BASS_Init_t>(GetProcAddress(module_, "BASS_Init"));
        ASSERT_TRUE(init(1, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The entry is looked up through module_, so it has to be called before the library is
        // released.
        get<BASS_Free_t>("BASS_Free")();
        FreeLibrary(module_);
    }
    // The cast is unchecked: Fn must match the entry's real signature, and a missing name gives a
    // null pointer that the callers here would call straight away.
    template <class Fn>
    Fn get(const char* name)
    {
        return reinterpret_cast<Fn>(GetProcAddress(module_, name));
    }
    // TRUE says that the source is memory. The stream keeps reading that memory, so bytes must
    // outlive it. Returns 0 when the data isn't a sound that can be opened.
    DWORD stream_of(const std::string& bytes, DWORD flags = 0)
    {
        return get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile")(TRUE, bytes.data(), 0, bytes.size(), flags);
    }
    DWORD active(DWORD handle) { return get<BASS_ChannelIsActive_t>("BASS_ChannelIsActive")(handle); }

    ox_test::HeardSound heard_;
    HMODULE module_ = nullptr;
};

TEST_F(BassTable, StreamsPlayPauseAndStopWithTheirActivityValues)
{
    std::string wav = platform::audio::wav_file(ox_test::tone(441, 44100, 44100 * 2), 1, 44100);
    DWORD a = stream_of(wav);
    DWORD b = stream_of(wav);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(active(a), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(a, TRUE));
    EXPECT_EQ(active(a), BASS_ACTIVE_PLAYING);
    EXPECT_FALSE(silent(heard_.listen(100)));
    EXPECT_TRUE(get<BASS_ChannelPause_t>("BASS_ChannelPause")(a));
    EXPECT_EQ(active(a), BASS_ACTIVE_PAUSED);
    // The first 20 ms after the pause are thrown away, so only the output after them has to be
    // silent.
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(100)));
    // FALSE resumes from where the pause left off instead of restarting.
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(a, FALSE);
    EXPECT_EQ(active(a), BASS_ACTIVE_PLAYING);
    get<BASS_ChannelStop_t>("BASS_ChannelStop")(a);
    EXPECT_EQ(active(a), BASS_ACTIVE_STOPPED);
    // A handle that was never given out reads as stopped, while trying to play it reports failure.
    EXPECT_EQ(active(12345), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(12345, TRUE));
    EXPECT_EQ(stream_of("not a sound at all"), 0u);
    // The rejected data must leave no channel behind, and stopping a stream doesn't release it.
    // Only BASS_StreamFree brings the count down to 1.
    EXPECT_EQ(platform::testing::bass_channel_count(), 2);
    EXPECT_TRUE(get<BASS_StreamFree_t>("BASS_StreamFree")(a));
    EXPECT_EQ(platform::testing::bass_channel_count(), 1);
}

TEST_F(BassTable, ALongStreamIsDecodedAsItPlaysAndEndsUnlessItLoops)
{
    std::string wav = platform::audio::wav_file(ox_test::tone(441, 44100, 44100 * 3), 1, 44100);
    DWORD once = stream_of(wav);
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(once, TRUE);
    for (int step = 0; step < 14; ++step) // 2.8 seconds heard in steps, never a gap
        EXPECT_GT(level_of(heard_.listen(200)).both(), 0.1) << step;
    // 2800 ms have been heard, so 400 more pass the end of the three-second sound.
    heard_.listen(400);
    EXPECT_EQ(active(once), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(silent(heard_.listen(100)));

    DWORD looping = stream_of(wav, BASS_SAMPLE_LOOP);
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(looping, TRUE);
    // More than two full turns of three seconds, so the stream must have come back to its start at
    // least twice.
    heard_.listen(7000);
    EXPECT_EQ(active(looping), BASS_ACTIVE_PLAYING);
    EXPECT_GT(level_of(heard_.listen(200)).both(), 0.1);
    // Clears the loop flag while the stream plays. The pass in progress runs out within three
    // seconds wherever it stands, so 3500 ms are enough to see it end.
    get<BASS_ChannelSetFlags_t>("BASS_ChannelSetFlags")(looping, 0);
    heard_.listen(3500);
    EXPECT_EQ(active(looping), BASS_ACTIVE_STOPPED);
}

// A stream made on a block of memory reads the caller's block as it plays (the caller keeps it until the stream
// is freed); a loop opens the Ogg stream again on that same block.
TEST_F(BassTable, AnOggStreamPlaysFromTheCallersBlockAndLoopsOnIt)
{
    const std::string ogg = ox_test::ogg_file_bytes(ox_test::tone(441, 44100, 44100), 1, 44100);
    DWORD looping = stream_of(ogg, BASS_SAMPLE_LOOP);
    ASSERT_NE(looping, 0u);
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(looping, TRUE);
    // The sound lasts one second, so this crosses the loop point twice.
    heard_.listen(2500);
    EXPECT_EQ(active(looping), BASS_ACTIVE_PLAYING);
    EXPECT_GT(level_of(heard_.listen(200)).both(), 0.1);
    EXPECT_TRUE(get<BASS_StreamFree_t>("BASS_StreamFree")(looping));
    EXPECT_EQ(stream_of(ogg.substr(0, 64)), 0u); // a block cut inside its headers opens no stream
}

TEST_F(BassTable, AttributesAndGlobalVolumesSetTheHeardGain)
{
    std::string wav = platform::audio::wav_file(ox_test::tone(441, 44100, 44100 * 4), 1, 44100);
    DWORD h = stream_of(wav, BASS_SAMPLE_LOOP);
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, TRUE);
    // The level at full volume is the reference. Later checks compare ratios to it, so they don't
    // depend on the tone's own amplitude.
    double full = level_of(heard_.listen(300), 5000).both();
    ASSERT_GT(full, 0.1);
    auto set = get<BASS_ChannelSetAttributes_t>("BASS_ChannelSetAttributes");
    // The arguments after the handle are frequency, volume and pan; -1 leaves the frequency alone
    // and -101 the pan.
    EXPECT_TRUE(set(h, -1, 50, -101));
    EXPECT_NEAR(level_of(heard_.listen(300), 5000).both() / full, 0.5, 0.02);
    // -1 leaves the volume as it was.
    set(h, -1, -1, -101);
    EXPECT_EQ(platform::testing::bass_channel_volume(h), 50);
    auto config = get<BASS_SetConfig_t>("BASS_SetConfig");
    EXPECT_TRUE(config(BASS_CONFIG_GVOL_STREAM, 50));
    // The two volumes multiply: 50% of the channel times 50% for all streams gives a quarter of
    // the reference.
    EXPECT_NEAR(level_of(heard_.listen(300), 5000).both() / full, 0.25, 0.02);
    // The modules' global volume does not touch a stream.
    config(BASS_CONFIG_GVOL_MUSIC, 0);
    EXPECT_NEAR(level_of(heard_.listen(300), 5000).both() / full, 0.25, 0.02);
    EXPECT_EQ(get<BASS_GetConfig_t>("BASS_GetConfig")(BASS_CONFIG_GVOL_STREAM), 50u);
    EXPECT_FALSE(config(99, 1));
}

TEST_F(BassTable, ModulesPlayFromAnOrderAndRefuseOrdersTheyLack)
{
    std::string mod = ox_test::mod_bytes();
    auto load = get<BASS_MusicLoad_t>("BASS_MusicLoad");
    EXPECT_EQ(load(TRUE, mod.data(), 0, 0, 0, 0), 0u); // memory without a length
    HMUSIC music = load(TRUE, mod.data(), 0, DWORD(mod.size()), 0x204, 0);
    ASSERT_NE(music, 0u);
    EXPECT_TRUE(platform::testing::bass_is_module(music));
    auto position = get<BASS_ChannelSetPosition_t>("BASS_ChannelSetPosition");
    // The cast through a signed 32-bit value extends the sign, so the entry receives
    // 0xFFFFFFFF80000000 and has to accept it despite the set upper half. The next call passes
    // 0x80000005 without extension and is refused, as the module has no order 5.
    EXPECT_TRUE(position(music, QWORD(std::int64_t(std::int32_t(0x80000000u)))));
    EXPECT_FALSE(position(music, 0x80000005u));
    get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(music, FALSE);
    EXPECT_GT(level_of(heard_.listen(300)).both(), 0.05);
    EXPECT_TRUE(get<BASS_MusicFree_t>("BASS_MusicFree")(music));
    // The handle is already freed, and it was a module's, so freeing it as a stream must fail.
    EXPECT_FALSE(get<BASS_StreamFree_t>("BASS_StreamFree")(music));
    EXPECT_EQ(load(TRUE, "garbage", 0, 7, 0, 0), 0u);
}

// Runs without the fixture, so nothing resets the table or calls BASS_Init first. The test picks
// the form before it looks up entries and resets the table itself afterwards.
TEST(BassTableForms, TheOlderFormHasItsOwnEntriesAndHiddenOnesAreMissing)
{
    platform::testing::use_bass_older_form(true);
    platform::testing::hide_bass_entry("BASS_ChannelPlay", true);
    HMODULE m = LoadLibraryA("bass.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetProcAddress(m, "BASS_SetConfig"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "BASS_PluginLoad"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "BASS_ChannelPlay"), nullptr);
    EXPECT_NE(GetProcAddress(m, "BASS_SetGlobalVolumes"), nullptr);
    auto volumes = reinterpret_cast<BASS_SetGlobalVolumes_t>(GetProcAddress(m, "BASS_SetGlobalVolumes"));
    // The order is music, samples, streams. The -1 leaves the sample volume at its 100.
    volumes(20, -1, 30);
    EXPECT_EQ(platform::testing::bass_global_volume(BASS_CONFIG_GVOL_MUSIC), 20);
    EXPECT_EQ(platform::testing::bass_global_volume(BASS_CONFIG_GVOL_SAMPLE), 100);
    EXPECT_EQ(platform::testing::bass_global_volume(BASS_CONFIG_GVOL_STREAM), 30);
    FreeLibrary(m);
    // Brings back the usual form and the hidden entry, for the checks below and for tests that run
    // later.
    platform::testing::reset_bass_table();
    m = LoadLibraryA("bass.dll");
    EXPECT_NE(GetProcAddress(m, "BASS_SetConfig"), nullptr);
    EXPECT_NE(GetProcAddress(m, "BASS_ChannelPlay"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "BASS_SetGlobalVolumes"), nullptr);
    // Entry points nothing calls answer failure.
    EXPECT_EQ(reinterpret_cast<BASS_Unused_t>(GetProcAddress(m, "BASS_GetVersion"))(), 0u);
    FreeLibrary(m);
}

} // namespace
