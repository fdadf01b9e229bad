// MP3 as the program decodes it. The game's sound manager is made without FMOD (as the framework's application is
// unless it asks for FMOD, and the game never does), so its load chain never opens an ".mp3" sound effect: the
// MP3 the game itself decodes is music, streamed through its BASS-shaped library. The input goes both ways: as a
// song through the music interface the game plays, and as a sound effect of a sound manager made with FMOD, whose
// reader (ReadMp3File) decodes through the FMOD-shaped library for an application that asks for it.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframework/music/bass_music_interface.h"
#include "fuzz/support/refusals.h"
#include "fuzz/support/sound_harness.h"
#include "platform/audio/audio_testing.h"
#include "platform/core/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(1));
    static platform::ManualClock* clock = [] {
        ox_fuzz::scratch_folder();
        setenv("BRACKENFOLD_AUDIO", "null", 1);
        auto* made = new platform::ManualClock(1000000000ull);
        platform::set_clock(made);
        platform::audio::testing::use_backend("null");
        return made;
    }();
    static Kite::BassMusicInterface* music = new Kite::BassMusicInterface(window);
    const std::string song = ox_fuzz::write_input(data, size, "song.mp3");
    ox_fuzz::refusing([&] {
        if (!music->LoadMusic(1, song))
            return;
        music->PlayMusic(1, 0, false);
        for (int step = 0; step < 5; ++step) {
            music->Update();
            clock->advance(100);
            platform::audio::testing::heard_frames();
        }
        music->StopMusic(1);
        music->UnloadMusic(1);
    });

    static Kite::DSoundManager* effects = [window] {
        auto* made = new Kite::DSoundManager(window, true);
        made->SetCacheFolder(ox_fuzz::scratch_folder() + "/cache");
        return made;
    }();
    const std::string base = ox_fuzz::scratch_folder() + "/sounds/effect";
    ox_fuzz::write_input(data, size, "sounds/effect.mp3");
    if (effects->LoadSound(1, base)) {
        effects->GetSoundLength(1);
        effects->GetSoundDataSize(1);
    }
    effects->ReleaseSound(1);
    return 0;
}
