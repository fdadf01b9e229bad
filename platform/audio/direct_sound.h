#pragma once
// The DirectSound device object over the process-wide output (output.h), and DirectSoundCreate, which the
// library "dsound.dll" exports. Every object it creates holds a reference to it, so the output stays open
// until the last buffer is released.
#include "platform/dsound/dsound.h"
#include "platform/win32/ref_counted.h"

namespace platform::audio {

class DirectSound final : public RefCounted<IDirectSound> {
public:
    DirectSound() = default;
    ~DirectSound() override;

    HRESULT QueryInterface(REFIID iid, LPVOID* object) override;
    // Refuses with DSERR_INVALIDPARAM, as DirectSound does, every format but PCM with 1 or 2 channels of 8 or 16
    // bits at 100 to 200000 Hz, and sizes outside 4 to 0x0FFFFFFF bytes: a damaged file header fails its reader
    // instead of asking for gigabytes.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, void* outer) override;
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT Compact() override;
    HRESULT GetSpeakerConfig(LPDWORD config) override;
    HRESULT SetSpeakerConfig(DWORD config) override;
    HRESULT Initialize(const GUID* device) override;

    DWORD cooperative_level() const { return level_; }

private:
    DWORD level_ = 0;
};

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* sound, void* outer);

} // namespace platform::audio
