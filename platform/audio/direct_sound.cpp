// The DirectSound device object and the library "dsound.dll".
#include "platform/audio/direct_sound.h"

#include <new>

#include "platform/audio/output.h"
#include "platform/audio/sound_buffer.h"
#include "platform/module/loader.h"

namespace platform::audio {

namespace {

// Implements the DirectSound device object on top of the process-wide audio output and registers
// its creation function under "dsound.dll". DirectSoundCreate opens the output and the object's
// destructor closes it. A caller must then set a cooperative level before it can create buffers;
// secondary buffers get their own sample data, filled with silence, and can be duplicated. Out
// pointers are nulled before the later checks, so a failed call leaves no stale pointer behind.
constexpr DWORD max_buffer_bytes = DSBSIZE_MAX;

bool acceptable_format(const WAVEFORMATEX& f)
{
    // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes
    // per frame.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

} // namespace

DirectSound::~DirectSound() { close_output(); }

HRESULT DirectSound::QueryInterface(REFIID, LPVOID* object)
{
    if (object != nullptr)
        *object = nullptr;
    return DSERR_NOINTERFACE;
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, void* outer)
{
    if (buffer == nullptr)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr)
        return DSERR_NOAGGREGATION;
    if (desc == nullptr || desc->dwSize != sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    // The level stays 0 until SetCooperativeLevel succeeds.
    if (level_ == 0)
        return DSERR_PRIOLEVELNEEDED;
    // Taken after the argument checks, so a call with bad arguments returns its own error and
    // leaves the injected failure for a later one.
    if (HRESULT injected = take_injected_failure(testing::Failure::create_sound_buffer); FAILED(injected))
        return injected;

    // Handled before the format check, because a primary buffer must come without a size or a
    // format and would be refused there.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr)
            return DSERR_INVALIDPARAM;
        *buffer = new PrimaryBuffer(this);
        return DS_OK;
    }
    if (desc->lpwfxFormat == nullptr || !acceptable_format(*desc->lpwfxFormat) || desc->dwBufferBytes < DSBSIZE_MIN ||
        desc->dwBufferBytes > max_buffer_bytes)
        return DSERR_INVALIDPARAM;

    OutputCall call;
    auto data = std::make_shared<SoundData>();
    data->format = *desc->lpwfxFormat;
    // Derived here rather than taken from the caller, whose value is not checked: 44100 frames of
    // 4 bytes give 176400.
    data->format.nAvgBytesPerSec = data->format.nSamplesPerSec * data->format.nBlockAlign;
    data->format.cbSize = 0;
    // Whole frames only, as the AL buffer needs them; a fresh buffer is silence.
    DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % data->format.nBlockAlign;
    try {
        // 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit is signed around 0. The
        // size is already cut to whole frames: 1003 bytes at 4 per frame become 1000.
        data->bytes.assign(bytes, data->format.wBitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    if (!data->upload())
        return DSERR_OUTOFMEMORY;
    *buffer = new SoundBuffer(this, desc->dwFlags, std::move(data));
    return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate)
{
    if (duplicate == nullptr)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    if (original == nullptr)
        return DSERR_INVALIDPARAM;
    if (HRESULT injected = take_injected_failure(testing::Failure::duplicate_sound_buffer); FAILED(injected))
        return injected;
    // Only secondary buffers can be duplicated; a PrimaryBuffer fails the cast and gets
    // DSERR_INVALIDCALL.
    auto* secondary = dynamic_cast<SoundBuffer*>(original);
    if (secondary == nullptr)
        return DSERR_INVALIDCALL;
    OutputCall call;
    *duplicate = secondary->duplicate();
    return DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND window, DWORD level)
{
    if (window == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    // The mix is the backend's, so the code cannot write the primary buffer itself.
    if (level == DSSCL_WRITEPRIMARY)
        return DSERR_UNSUPPORTED;
    OutputCall call;
    level_ = level;
    return DS_OK;
}

HRESULT DirectSound::Compact() { return DS_OK; }

HRESULT DirectSound::GetSpeakerConfig(LPDWORD config)
{
    if (config == nullptr)
        return DSERR_INVALIDPARAM;
    *config = DSSPEAKER_STEREO;
    return DS_OK;
}

HRESULT DirectSound::SetSpeakerConfig(DWORD) { return DS_OK; }

HRESULT DirectSound::Initialize(const GUID*) { return DSERR_ALREADYINITIALIZED; }

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* sound, void* outer)
{
    if (sound == nullptr)
        return DSERR_INVALIDPARAM;
    *sound = nullptr;
    if (outer != nullptr)
        return DSERR_NOAGGREGATION;
    // Only the default device exists.
    if (device != nullptr)
        return DSERR_NODRIVER;
    if (HRESULT injected = take_injected_failure(testing::Failure::direct_sound_create); FAILED(injected))
        return injected;
    // The output is opened before the object exists, so each DirectSound made here has one open
    // for its destructor to close.
    if (!open_output())
        return DSERR_NODRIVER;
    *sound = new DirectSound;
    return DS_OK;
}

namespace {

// Initialising this constant performs the registration during static initialisation, so no
// explicit call is needed.
const bool registered =
    register_library("dsound.dll", {{"DirectSoundCreate", reinterpret_cast<void*>(&DirectSoundCreate)}});

} // namespace

} // namespace platform::audio
