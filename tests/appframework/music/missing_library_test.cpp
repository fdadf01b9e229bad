// A missing "bass.dll" or "fmod.dll", or one without an entry point, is shown in a box and leaves a silent
// interface that answers every call.
#include <gtest/gtest.h>

#include "appframework/music/bass_music_interface.h"
#include "appframework/music/fmod_music_interface.h"
#include "appframework/sound/fmod_instance_testing.h"
#include "platform/audio/wav_file.h"
#include "platform/libs/fmod/fmod_library_testing.h"
#include "platform/win32.h"
#include "tests/appframework/music/music_test_support.h"

namespace {

// Adds nothing to the base; the BASS and FMOD interfaces are made inside the tests, after the
// library has been hidden.
class MissingLibrary : public ox_test::MusicFixture {};

// Takes the common base class, so both libraries go through the same calls. None of them may crash
// without a library, and the song must count as not playing at the end.
void use_silently(Kite::MusicInterface& music)
{
    EXPECT_FALSE(music.LoadMusic(1, "music\\tone.wav"));
    music.PlayMusic(1, 0, false);
    music.FadeIn(1, 0, 0.1, false);
    music.SetVolume(0.5);
    music.Update();
    music.FadeOutAll(true, 0.1);
    music.UnloadAllMusic();
    EXPECT_FALSE(music.IsPlaying(1));
}

TEST_F(MissingLibrary, BassShowsWhatIsMissingAndPlaysNothing)
{
    // The file is a real one, so the failing loads come from the missing library; the load at the
    // end of the test succeeds with the same file.
    dir_.write("music/tone.wav", platform::audio::wav_file(ox_test::tone(441, 44100, 4410), 1, 44100));
    struct Case {
        // Null hides the whole library, while a name hides just that entry point.
        const char* hidden;
        const char* text;
    } cases[] = {
        {nullptr, "Can't find bass.dll"},
        {"BASS_ChannelPlay", "BASS_ChannelPlay function not found in bass.dll"},
        {"BASS_SetVolume", "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared each round, so that the count of one box below covers this case alone.
        platform::testing::clear_shown_message_boxes();
        if (c.hidden == nullptr)
            platform::testing::set_library_enabled("bass.dll", false);
        else
            platform::testing::hide_bass_entry(c.hidden, true);
        {
            // The inner scope ends the interface before the table is reset and the library's load
            // count is read.
            Kite::BassMusicInterface music(ox_test::music_window());
            // Either no table at all or a table without a library handle will do.
            EXPECT_EQ(Kite::gBASS != nullptr && Kite::gBASS->mHandle != nullptr, false);
            use_silently(music);
        }
        platform::testing::set_library_enabled("bass.dll", true);
        // The hidden entry is not restored by a call of its own, so this reset has to bring it
        // back, or the next case would report the wrong function.
        platform::testing::reset_bass_table();
        EXPECT_EQ(Kite::gBASS, nullptr);
        // A library that loads but lacks an entry point must be let go again, so the count is 0 in
        // all three cases.
        EXPECT_EQ(platform::testing::library_load_count("bass.dll"), 0);
        auto boxes = platform::testing::shown_message_boxes();
        // Fatal on a mismatch, because the next lines index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Error");
        // Masked, as the type may carry other flags beside the icon.
        EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
    }
    // With everything back the library plays again.
    Kite::BassMusicInterface music(ox_test::music_window());
    EXPECT_TRUE(music.LoadMusic(1, "music\\tone.wav"));
}

TEST_F(MissingLibrary, FmodShowsWhatIsMissingAndPlaysNothing)
{
    struct Case {
        const char* hidden;
        const char* text;
    } cases[] = {
        {nullptr, "Can't find fmod.dll."},
        {"_FSOUND_Init@12", "\"_FSOUND_Init@12\" function not found in fmod.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::testing::clear_shown_message_boxes();
        if (c.hidden == nullptr)
            platform::testing::set_library_enabled("fmod.dll", false);
        else
            platform::testing::hide_fmod_entry(c.hidden, true);
        {
            // No sound manager is made here, so the interface itself meets the missing library and
            // shows the box.
            Kite::FModMusicInterface music(ox_test::music_window());
            use_silently(music);
            EXPECT_FALSE(music.LoadSampleMusic(2, "music\\a", true));
        }
        platform::testing::set_library_enabled("fmod.dll", true);
        // Unlike the BASS test, this one has no table reset, so the hidden entry is restored by
        // hand.
        if (c.hidden != nullptr)
            platform::testing::hide_fmod_entry(c.hidden, false);
        // A failed start must not leave a user counted, or later users would find the count wrong.
        EXPECT_EQ(Kite::testing::FMODUsers(), 0);
        auto boxes = platform::testing::shown_message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Error");
    }
}

} // namespace
