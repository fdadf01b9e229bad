#pragma once
// What the sound code needs of the application that owns it: the handle of the DirectSound system library,
// which the application loads once at its start and keeps for the whole run, and for the sound API its sound
// manager, music interface, resource registry and the two volumes. Until the application base fills this in,
// the default host loads "dsound.dll" itself on first use and has no managers; tests install their own host.
#include "platform/win32/types.h"

namespace oxlin::resources {
class ResourceManager;
}

namespace Kite {

class SoundManager;
class MusicInterface;

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // The loaded "dsound.dll", or null when it is missing.
    virtual HMODULE DSoundLibrary() = 0;
    // The application's managers and registry; null while there are none.
    virtual SoundManager* GetSoundManager() { return nullptr; }
    virtual MusicInterface* GetMusicInterface() { return nullptr; }
    virtual oxlin::resources::ResourceManager* GetResourceRegistry() { return nullptr; }
    // The application's effects and music volumes (0..1): stored and passed to the manager's or the music
    // interface's SetVolume, 0 while muted.
    virtual void SetSfxVolume(double volume);
    virtual void SetMusicVolume(double volume);
    double GetSfxVolume() const { return sfx_volume_; }
    double GetMusicVolume() const { return music_volume_; }
    void SetMuted(bool muted) { muted_ = muted; }

private:
    double sfx_volume_ = 1.0;
    double music_volume_ = 1.0;
    bool muted_ = false;
};

// The host in use (the default one unless another is installed). Null restores the default; the caller keeps
// an installed host alive while it is installed.
SoundHost& GetSoundHost();
void SetSoundHost(SoundHost* host);

} // namespace Kite
