// The BASS music interface over the "bass.dll" table: what loads as a stream or a module, the heard level, fades,
// pause and resume, repeated loads and the older form's volumes.
#include <gtest/gtest.h>

#include "appframework/music/bass_music_interface.h"
#include "platform/audio/wav_file.h"
#include "platform/libs/bass/bass_library.h"
#include "tests/appframework/music/music_test_support.h"

namespace {

using ox_test::level_of;
using ox_test::silent;

// Gives each test a fresh BASS interface and a two-second tone in music/tone.wav, on top of the
// scratch folder and the reset BASS table of the base fixture.
class BassMusic : public ox_test::MusicFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it makes the scratch folder current, which the relative song paths
        // depend on, and resets the table before the interface is built.
        MusicFixture::SetUp();
        // 88200 samples at 44100 a second are two seconds, long enough to outlast the few short
        // listens of a volume test.
        tone_ = ox_test::tone(441, 44100, 44100 * 2);
        dir_.write("music/tone.wav", platform::audio::wav_file(tone_, 1, 44100));
        music_ = std::make_unique<Kite::BassMusicInterface>(ox_test::music_window());
    }
    void TearDown() override
    {
        // The interface has to be gone before the base resets the table it works through.
        music_.reset();
        MusicFixture::TearDown();
    }
    DWORD active(int id)
    {
        // Asks the library itself through its table, so a test can tell paused from stopped, which
        // IsPlaying reports alike as false.
        auto is_active = reinterpret_cast<BASS_ChannelIsActive_t>(Kite::gBASS->BASS_ChannelIsActive);
        return is_active(music_->GetSongChannel(id));
    }
    // Listening moves playback on, so two calls measure successive stretches of the song and not
    // the same one twice.
    double heard() { return level_of(heard_.listen(300), 5000).both(); }

    std::vector<std::int16_t> tone_;
    std::unique_ptr<Kite::BassMusicInterface> music_;
};

TEST_F(BassMusic, StreamsAndModulesAreToldApartByTheExtension)
{
    // Half a second of the tone, 22050 of its samples, for the compressed files.
    std::vector<std::int16_t> shortened(tone_.begin(), tone_.begin() + 22050);
    dir_.write("music/a.ogg", ox_test::ogg_file_bytes(shortened, 1, 44100));
    dir_.write("music/b.OGG", ox_test::ogg_file_bytes(shortened, 1, 44100));
    // The same module bytes go under a name with a module extension and under one with no
    // extension; both must load as modules.
    dir_.write("music/c.xm", ox_test::mod_bytes());
    dir_.write("music/d", ox_test::mod_bytes());
    ASSERT_TRUE(ox_test::write_mp3(dir_.str() + "/music/e.mp3", shortened));
    struct Case {
        const char* path;
        bool module;
    } cases[] = {{"music\\tone.wav", false}, {"music\\a.ogg", false}, {"music\\b.OGG", false},
                 {"music/e.mp3", false},     {"music\\c.xm", true},   {"music\\d", true}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(music_->LoadMusic(id, c.path));
        EXPECT_EQ(platform::testing::bass_is_module(music_->GetSongChannel(id)), c.module);
        music_->PlayMusic(id, 0, false);
        EXPECT_TRUE(music_->IsPlaying(id));
        EXPECT_GT(heard(), 0.05);
        // Stopped before the next round, so that the level heard there comes from the next song
        // alone.
        music_->StopMusic(id);
        EXPECT_FALSE(music_->IsPlaying(id));
        ++id;
    }
    // The loop has left id at 6, one past the last loaded song, so the failed load meets an unused
    // id. An id that was never loaded, such as 99, simply counts as not playing.
    EXPECT_FALSE(music_->LoadMusic(id, "music\\missing.ogg"));
    EXPECT_FALSE(music_->IsPlaying(99));
}

TEST_F(BassMusic, TheHeardLevelFollowsTheSongAndTheGlobalVolume)
{
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    music_->PlayMusic(1, 0, false);
    // The level at full volume is the yardstick; the checks below compare ratios, so they don't
    // depend on the tone's own loudness.
    double full = heard();
    ASSERT_GT(full, 0.1);
    music_->SetSongVolume(1, 0.5);
    EXPECT_NEAR(heard() / full, 0.5, 0.02);
    // The two volumes multiply: 0.5 for the song times 0.5 for all gives 0.25 of the full level.
    music_->SetVolume(0.5);
    EXPECT_NEAR(heard() / full, 0.25, 0.02);
    music_->SetVolume(0.0);
    EXPECT_TRUE(silent(heard_.listen(300)) || heard() < 1e-4);
}

TEST_F(BassMusic, TheMaximumVolumeLowersOnlyALouderSong)
{
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    ASSERT_TRUE(music_->LoadMusic(2, "music\\tone.wav"));
    music_->SetSongVolume(1, 0.8);
    music_->SetSongVolume(2, 0.3);
    // A maximum of 0.5 pulls 0.8 down to 0.5 at once but leaves 0.3 as it is.
    music_->SetSongMaxVolume(1, 0.5);
    music_->SetSongMaxVolume(2, 0.5);
    EXPECT_DOUBLE_EQ(music_->GetSongVolume(1), 0.5);
    EXPECT_DOUBLE_EQ(music_->GetSongVolume(2), 0.3);
    // The channel's volume is on a scale of 100, so 0.5 must arrive as 50.
    EXPECT_EQ(platform::testing::bass_channel_volume(music_->GetSongChannel(1)), 50);
}

TEST_F(BassMusic, AFadeOutStopsOnTheStepBelowZeroOrPlaysOnSilently)
{
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    ASSERT_TRUE(music_->LoadMusic(2, "music\\tone.wav"));
    music_->PlayMusic(1, 0, false);
    music_->PlayMusic(2, 0, false);
    // From 1.0 in steps of 0.002 the fade takes about 500 updates. The flag decides the end: true
    // stops the song, false lets it play on at volume 0.
    music_->FadeOut(1, true, 0.002);
    music_->FadeOut(2, false, 0.002);
    int steps = 0;
    // The limit of 1000 keeps a fade that never ends from hanging the test.
    while (music_->IsPlaying(1) && steps < 1000) {
        EXPECT_GT(music_->GetSongVolume(1), 0.0) << steps;
        music_->Update();
        ++steps;
    }
    // 0.002 has no exact binary form, so after 500 steps the rest may lie just above zero and need
    // one more.
    EXPECT_GE(steps, 500);
    EXPECT_LE(steps, 501);
    EXPECT_EQ(music_->GetSongVolume(1), 0.0);
    EXPECT_TRUE(music_->IsPlaying(2));
    EXPECT_EQ(music_->GetSongVolume(2), 0.0);
    // A short stretch is thrown away first, so that sound from before the volume reached zero
    // doesn't count.
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(200)));
}

TEST_F(BassMusic, AFadeInRisesFromTheCurrentVolume)
{
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    music_->PlayMusic(1, 0, false);
    // With the song stopped, the fade has to start it again, from volume 0; one update then adds a
    // single step of 0.01.
    music_->StopMusic(1);
    music_->FadeIn(1, 0, 0.01, false);
    EXPECT_TRUE(music_->IsPlaying(1));
    EXPECT_EQ(music_->GetSongVolume(1), 0.0);
    music_->Update();
    EXPECT_NEAR(music_->GetSongVolume(1), 0.01, 1e-12);

    // On a song already playing, the fade goes on from 0.6. It needs 40 steps to reach 1.0, and
    // the other 60 updates show that the volume stays at exactly 1.0.
    music_->SetSongVolume(1, 0.6);
    music_->FadeIn(1, 0, 0.01, false);
    EXPECT_DOUBLE_EQ(music_->GetSongVolume(1), 0.6);
    for (int i = 0; i < 100; ++i)
        music_->Update();
    EXPECT_EQ(music_->GetSongVolume(1), 1.0);
}

TEST_F(BassMusic, PauseAndResumeShowTheActivityValues)
{
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    ASSERT_TRUE(music_->LoadMusic(2, "music\\tone.wav"));
    music_->PlayMusic(1, 0, false);
    music_->PauseMusic(1);
    EXPECT_EQ(active(1), BASS_ACTIVE_PAUSED);
    EXPECT_FALSE(music_->IsPlaying(1));
    music_->ResumeMusic(1);
    EXPECT_EQ(active(1), BASS_ACTIVE_PLAYING);
    // Song 2 was loaded but never played, so pausing everything must leave it stopped, not paused.
    music_->PauseAllMusic();
    EXPECT_EQ(active(1), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(active(2), BASS_ACTIVE_STOPPED);
    music_->ResumeAllMusic();
    EXPECT_EQ(active(1), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(active(2), BASS_ACTIVE_STOPPED); // a stopped song is not resumed
}

TEST_F(BassMusic, ASecondLoadOfAnIdKeepsTheFirstAndFreesTheSecond)
{
    dir_.write("music/mod.xm", ox_test::mod_bytes());
    ASSERT_TRUE(music_->LoadMusic(1, "music\\tone.wav"));
    DWORD first = music_->GetSongChannel(1);
    // The load reports success although the id is taken: the channel stays the first one, and a
    // count of 1 shows that no second channel is left over.
    EXPECT_TRUE(music_->LoadMusic(1, "music\\mod.xm"));
    EXPECT_EQ(music_->GetSongChannel(1), first);
    EXPECT_EQ(platform::testing::bass_channel_count(), 1);
    music_->UnloadMusic(1);
    EXPECT_EQ(platform::testing::bass_channel_count(), 0);
    EXPECT_FALSE(music_->IsPlaying(1));
}

TEST_F(BassMusic, TheOlderFormSetsItsGlobalVolumesOnAScaleOfForty)
{
    // The interface from SetUp is dropped and a new one made after the switch, so that it meets
    // the older form; mNewerForm is read back to prove it.
    music_.reset();
    platform::testing::use_bass_older_form(true);
    music_ = std::make_unique<Kite::BassMusicInterface>(ox_test::music_window());
    ASSERT_NE(Kite::gBASS, nullptr);
    EXPECT_FALSE(Kite::gBASS->mNewerForm);
    music_->SetVolume(0.5);
    // 0.5 times 40 is 20, and the one call must set the music, sample and stream volumes alike.
    for (DWORD option : {BASS_CONFIG_GVOL_MUSIC, BASS_CONFIG_GVOL_SAMPLE, BASS_CONFIG_GVOL_STREAM})
        EXPECT_EQ(platform::testing::bass_global_volume(option), 20);
    dir_.write("music/mod.xm", ox_test::mod_bytes());
    ASSERT_TRUE(music_->LoadMusic(1, "music\\mod.xm"));
    music_->PlayMusic(1, 0, true);
    EXPECT_TRUE(music_->IsPlaying(1));
}

} // namespace
