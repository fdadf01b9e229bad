// The default sound host: "dsound.dll" loaded on first use and kept for the run.
#include "appframework/sound/sound_host.h"

#include <atomic>

#include "appframework/music/music_interface.h"
#include "appframework/sound/sound_manager.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// Supplies the sound code with its host: an installed one, or this default, which loads the
// DirectSound library once. The volume setters keep the value they are given but pass on 0 while
// muted, so the real volume is not lost.
class DefaultSoundHost final : public SoundHost {
public:
    HMODULE DSoundLibrary() override
    {
        static const HMODULE library = LoadLibraryA("dsound.dll");
        return library;
    }
};

DefaultSoundHost default_host;
std::atomic<SoundHost*> installed{nullptr};

} // namespace

void SoundHost::SetSfxVolume(double volume)
{
    sfx_volume_ = volume;
    // Muting is looked at only here and in SetMusicVolume, so a change of SetMuted is heard at the
    // next volume call.
    if (SoundManager* manager = GetSoundManager())
        manager->SetVolume(muted_ ? 0.0 : volume);
}

void SoundHost::SetMusicVolume(double volume)
{
    music_volume_ = volume;
    if (MusicInterface* music = GetMusicInterface())
        music->SetVolume(muted_ ? 0.0 : volume);
}

SoundHost& GetSoundHost()
{
    // Read once, so the test and the use see the same host.
    SoundHost* host = installed.load();
    return host != nullptr ? *host : default_host;
}

void SetSoundHost(SoundHost* host) { installed.store(host); }

} // namespace Kite
