// The FMOD music interface over the "fmod.dll" table, which a sound manager made to use FMOD initialises: sample
// songs on the channel of their id, fades, the sample cache and joined samples; and the manager's MP3 sounds.
#include <gtest/gtest.h>

#include "appframework/music/fmod_music_interface.h"
#include "appframework/sound/dsound_manager.h"
#include "platform/libs/fmod/fmod_library.h"
#include "platform/libs/fmod/fmod_library_testing.h"
#include "tests/appframework/music/music_test_support.h"

namespace {

using ox_test::level_of;

// Gives each test a sound manager and an FMOD music interface over it, with two short Ogg songs
// that differ in pitch, length and loudness.
class FmodMusic : public ox_test::MusicFixture {
protected:
    void SetUp() override
    {
        MusicFixture::SetUp();
        // Made before the music interface, which relies on the manager having initialised FMOD.
        manager_ = std::make_unique<Kite::DSoundManager>(ox_test::music_window(), true);
        manager_->SetCacheFolder(dir_.str() + "/cache");
        music_ = std::make_unique<Kite::FModMusicInterface>(ox_test::music_window());
        // A fatal failure in SetUp keeps the test body from running, so the tests may use gFMOD
        // without checking it.
        ASSERT_NE(Kite::gFMOD, nullptr);
        a_ = ox_test::tone(441, 22050, 2205);          // 0.1 s
        // The amplitude of 8000 is half that of the first tone, which lets the joined sample's
        // parts be told apart by loudness.
        b_ = ox_test::tone(882, 22050, 4410, 1, 8000); // 0.2 s
        dir_.write("music/a.ogg", ox_test::ogg_file_bytes(a_, 1, 22050));
        dir_.write("music/b.ogg", ox_test::ogg_file_bytes(b_, 1, 22050));
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so the interface never outlives the manager
        // that set FMOD up.
        music_.reset();
        manager_.reset();
        MusicFixture::TearDown();
    }

    std::vector<std::int16_t> a_;
    std::vector<std::int16_t> b_;
    std::unique_ptr<Kite::DSoundManager> manager_;
    std::unique_ptr<Kite::FModMusicInterface> music_;
};

TEST_F(FmodMusic, ASampleSongPlaysOnTheChannelOfItsIdAndLoopsOnlyByItsLoadFlag)
{
    ASSERT_TRUE(music_->LoadSampleMusic(5, "music\\a", false));
    music_->PlayMusic(5, 0, false); // asks for looping, but the sample was loaded without
    EXPECT_TRUE(music_->IsPlaying(5));
    EXPECT_TRUE(Kite::gFMOD->FSOUND_IsPlaying(5));
    // Stopped behind the interface's back: IsPlaying must then say false, so it has to reflect the
    // channel's real state and not just the last PlayMusic.
    Kite::gFMOD->FSOUND_StopSound(5);
    EXPECT_FALSE(music_->IsPlaying(5));
    music_->PlayMusic(5, 0, false);
    // The listen outlasts the 0.1 s sample, so a song that doesn't loop has ended by now.
    heard_.listen(300);
    EXPECT_FALSE(music_->IsPlaying(5));

    ASSERT_TRUE(music_->LoadSampleMusic(6, "music\\a", true));
    // The reverse case: the call asks for no looping, yet the sample was loaded to loop and still
    // plays after the same listen.
    music_->PlayMusic(6, 0, true);
    heard_.listen(300);
    EXPECT_TRUE(music_->IsPlaying(6));
    EXPECT_FALSE(music_->IsPlaying(5));
}

TEST_F(FmodMusic, FadeOutAllStopsEverySong)
{
    // One module and one sample song, so that the fade is tried on both kinds.
    dir_.write("music/song.mod", ox_test::mod_bytes());
    ASSERT_TRUE(music_->LoadMusic(1, "music/song.mod"));
    ASSERT_TRUE(music_->LoadSampleMusic(2, "music\\a", true));
    music_->PlayMusic(1, 0, false);
    music_->PlayMusic(2, 0, false);
    EXPECT_TRUE(music_->IsPlaying(1));
    EXPECT_TRUE(music_->IsPlaying(2));
    // From 1.0 in steps of 0.01, 99 updates leave about 0.01 and the song still plays; three more
    // pass zero whatever the rounding.
    music_->FadeOutAll(true, 0.01);
    for (int i = 0; i < 99; ++i)
        music_->Update();
    EXPECT_TRUE(music_->IsPlaying(1));
    for (int i = 0; i < 3; ++i)
        music_->Update();
    EXPECT_FALSE(music_->IsPlaying(1));
    EXPECT_FALSE(music_->IsPlaying(2));
}

TEST_F(FmodMusic, TheCachedPlainWavWinsOverTheOggSource)
{
    ASSERT_TRUE(music_->LoadSampleMusic(1, "music\\a", false));
    std::string cached = dir_.read("cached/a.wav");
    // A plain header of 44 bytes and two bytes a sample: 44 + 2205 * 2 = 4454. The data chunk at
    // offset 36 leaves no room for another chunk before it.
    ASSERT_EQ(cached.size(), 44u + a_.size() * 2);
    EXPECT_EQ(cached.substr(0, 4), "RIFF");
    EXPECT_EQ(cached.substr(36, 4), "data");
    EXPECT_EQ(cached.find("dep "), std::string::npos);
    // The source is gone and another file now stands under its name: the cache still answers.
    dir_.write("music/a.ogg", "not an ogg file");
    // Another folder but the same file name finds the cached file, so the folder plays no part in
    // the lookup. The length of 2205 samples shows that it is the first song.
    ASSERT_TRUE(music_->LoadSampleMusic(2, "elsewhere\\a", false));
    EXPECT_EQ(Kite::gFMOD->FSOUND_Sample_GetLength(music_->GetSongSample(2)), 2205u);
    EXPECT_FALSE(music_->LoadSampleMusic(3, "music\\missing", false));
}

TEST_F(FmodMusic, AJoinedSampleHoldsBothInOrderWithTheirLengthsAsLoopPoints)
{
    ASSERT_TRUE(music_->LoadJoinedMusic(4, "music\\a", "music\\b", true));
    FSOUND_SAMPLE* joined = music_->GetSongSample(4);
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(Kite::gFMOD->FSOUND_Sample_GetLength(joined), 2205u + 4410u);
    void* p = nullptr;
    void* q = nullptr;
    unsigned n = 0;
    unsigned m = 0;
    // Offset and length are in bytes: 6615 samples of two bytes are 13230. FMOD can split a lock
    // in two parts; n equal to the full length means that p reaches all of it.
    ASSERT_TRUE(Kite::gFMOD->FSOUND_Sample_Lock(joined, 0, (2205 + 4410) * 2, &p, &q, &n, &m));
    ASSERT_EQ(n, (2205u + 4410u) * 2);
    const auto* samples = static_cast<const std::int16_t*>(p);
    // The Ogg round trip is close to the tones, not exact: compare the halves by their loudness.
    auto rms = [&](std::size_t from, std::size_t count) {
        double sum = 0;
        for (std::size_t i = from; i < from + count; ++i)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(count));
    };
    EXPECT_NEAR(rms(200, 2000), 16000 / std::sqrt(2.0), 1500);
    // The second part starts at 2205, and as in the first, its first 200 samples are skipped: 2205
    // + 200 = 2405. Both ranges also end short of their part's end.
    EXPECT_NEAR(rms(2405, 4000), 8000 / std::sqrt(2.0), 1000);
    Kite::gFMOD->FSOUND_Sample_Unlock(joined, p, q, n, m);
    int start = 0;
    int end = 0;
    ASSERT_TRUE(platform::testing::fmod_loop_points(joined, start, end));
    // The pair holds the lengths of the two parts, 2205 and 4410 samples, and not two positions in
    // the joined sample.
    EXPECT_EQ(start, 2205);
    EXPECT_EQ(end, 4410);
    EXPECT_NE(Kite::gFMOD->FSOUND_Sample_GetMode(joined) & FSOUND_LOOP_NORMAL, 0u);
    // The parts were given back: the cache's two samples are not held.
    EXPECT_EQ(platform::testing::fmod_sample_count(), 1);
}

TEST_F(FmodMusic, TheSoundManagerDecodesAnMp3OnlySoundThroughFmodAndCachesIt)
{
    std::vector<std::int16_t> tone = ox_test::tone(441, 44100, 22050);
    // Writing this file puts the sfx folder in place before write_mp3 is given a path inside it.
    dir_.write("sfx/other.txt", "");
    ASSERT_TRUE(ox_test::write_mp3(dir_.str() + "/sfx/boom.mp3", tone));
    ASSERT_TRUE(manager_->LoadSound(1, "sfx\\boom"));
    // The tone lasts 0.5 s; the bound is a little lower because an MP3 doesn't keep the exact
    // length.
    EXPECT_GT(manager_->GetSoundLength(1), 0.45f);
    std::string cached = dir_.read("cache/sfx/boom.wav");
    std::string dep = "sfx\\boom.mp3";
    std::size_t at = cached.find("dep ");
    ASSERT_NE(at, std::string::npos);
    // The name starts 10 bytes into the chunk: four for the chunk's id, four for its size and two
    // more before the text.
    EXPECT_EQ(cached.substr(at + 10, dep.size()), dep);
    Kite::SoundInstance* instance = manager_->GetSoundInstance(1);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(false, false));
    EXPECT_GT(level_of(heard_.listen(200), 2000).both(), 0.05);
}

} // namespace
