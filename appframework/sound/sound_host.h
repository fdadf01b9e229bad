#pragma once
// What the sound manager needs of the application that owns it: the handle of the DirectSound system library,
// which the application loads once at its start and keeps for the whole run. Until the application base fills
// this in, the default host loads "dsound.dll" itself on first use; tests install their own host.
#include "platform/win32/types.h"

namespace Kite {

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // The loaded "dsound.dll", or null when it is missing.
    virtual HMODULE DSoundLibrary() = 0;
};

// The host in use (the default one unless another is installed). Null restores the default; the caller keeps
// an installed host alive while it is installed.
SoundHost& GetSoundHost();
void SetSoundHost(SoundHost* host);

} // namespace Kite
