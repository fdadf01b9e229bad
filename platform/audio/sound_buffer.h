#pragma once
// DirectSound buffers over OpenAL. A secondary buffer's samples live twice: in an AL buffer that its sources
// play, and in a CPU copy that Lock hands out and Unlock sends to AL again. Duplicates share both and have a
// source of their own, so a duplicate costs no copy of the samples.
//
// Mapping: volume is AL_GAIN = 10^(v/2000) (DSBVOLUME_MIN exactly 0); frequency is AL_PITCH = frequency / the
// buffer's rate; the play cursor is the source's sample offset; pan turns a relative source around the
// listener (mono), or the two channel angles of a stereo source, so that the balance follows the pan. A source
// is made on the first Play, so loaded sounds that are only duplicated hold none.
#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/win32/ref_counted.h"

namespace platform::audio {

class DirectSound;

struct SoundData {
    SoundData() = default;
    ~SoundData();
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
    // Sends the CPU copy to AL. A buffer that sources hold cannot be refilled, so a new one takes its place;
    // sources pick it up on their next Play from a stop.
    bool upload();

    WAVEFORMATEX format{};
    std::vector<std::uint8_t> bytes;
    ALuint buffer = 0;
    std::vector<ALuint> retired;
};

// The gain of a DirectSound volume, and the angle (radians, positive to the right) at which a source of that many
// channels is heard with the balance of a DirectSound pan.
float gain_of_volume(LONG volume);
float angle_of_pan(LONG pan, int channels);

class SoundBuffer final : public RefCounted<IDirectSoundBuffer> {
public:
    SoundBuffer(DirectSound* owner, DWORD flags, std::shared_ptr<SoundData> data);
    ~SoundBuffer() override;
    // A second buffer on the same samples, with this one's volume, pan and frequency.
    SoundBuffer* duplicate() const;

    HRESULT QueryInterface(REFIID iid, LPVOID* object) override;
    HRESULT GetCaps(LPDSBCAPS caps) override;
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetPan(LPLONG pan) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Initialize(IDirectSound* sound, LPCDSBUFFERDESC desc) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
    HRESULT Restore() override;

private:
    ALint state() const;
    DWORD size() const { return static_cast<DWORD>(data_->bytes.size()); }
    DWORD block() const { return data_->format.nBlockAlign; }
    void apply_gain() const;
    void apply_pan() const;
    void apply_pitch() const;

    DirectSound* owner_;
    DWORD flags_;
    std::shared_ptr<SoundData> data_;
    ALuint source_ = 0;
    ALuint bound_ = 0; // the AL buffer the source holds
    LONG volume_ = 0;
    LONG pan_ = 0;
    DWORD frequency_ = 0; // 0: the buffer's own rate
    bool looping_ = false;
    DWORD position_ = 0; // the play cursor while the source is neither playing nor paused
    int locks_ = 0;
};

// The primary buffer: it only holds the output format that the code sets; the mix itself is the backend's.
class PrimaryBuffer final : public RefCounted<IDirectSoundBuffer> {
public:
    explicit PrimaryBuffer(DirectSound* owner);
    ~PrimaryBuffer() override;

    HRESULT QueryInterface(REFIID iid, LPVOID* object) override;
    HRESULT GetCaps(LPDSBCAPS caps) override;
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override;
    HRESULT GetVolume(LPLONG volume) override;
    HRESULT GetPan(LPLONG pan) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Initialize(IDirectSound* sound, LPCDSBUFFERDESC desc) override;
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override { return DSERR_PRIOLEVELNEEDED; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

private:
    DirectSound* owner_;
    WAVEFORMATEX format_{};
    LONG volume_ = 0;
    LONG pan_ = 0;
};

// Fills a wave format for GetFormat: the 18 bytes, or as many as fit; `written` gets the count (or, with no
// format given, the size needed).
HRESULT copy_format(const WAVEFORMATEX& source, LPWAVEFORMATEX format, DWORD size, LPDWORD written);

} // namespace platform::audio
