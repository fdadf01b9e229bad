// Music as the game plays it through its BASS-shaped library on the null output: the input is a song file whose
// kind (WAV, Ogg Vorbis or MP3 stream, or a tracker module) the first byte chooses by its extension; the song is
// loaded, played for a second of the manual clock with a fade, and unloaded.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <string>

#include "appframework/music/bass_music_interface.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "platform/audio/audio_testing.h"
#include "platform/core/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static platform::ManualClock* clock = [] {
        ox_fuzz::scratch_folder();
        auto* made = new platform::ManualClock(1000000000ull);
        platform::set_clock(made);
        platform::audio::testing::use_backend("null");
        return made;
    }();
    static Kite::BassMusicInterface* music =
        new Kite::BassMusicInterface(reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)));
    static const char* const kinds[] = {"wav", "ogg", "mp3", "xm", "mod", "it", "s3m"};
    const std::string path = ox_fuzz::write_input(data + 1, size - 1, std::string("song.") + kinds[data[0] % 7]);
    ox_fuzz::refusing([&] {
        if (!music->LoadMusic(1, path))
            return;
        music->FadeIn(1, 0, 0.1, false);
        for (int step = 0; step < 10; ++step) {
            music->Update();
            clock->advance(100);
            platform::audio::testing::heard_frames();
        }
        music->StopMusic(1);
        music->UnloadMusic(1);
    });
    return 0;
}
