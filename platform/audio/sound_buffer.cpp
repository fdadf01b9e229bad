// DirectSound buffers over OpenAL sources and buffers.
#include "platform/audio/sound_buffer.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/direct_sound.h"
#include "platform/audio/output.h"

namespace platform::audio {

namespace {

// The balance (far side over near side) that OpenAL Soft's stereo panning gives a source turned 0, 5, ... 60
// degrees to one side; from 60 degrees on the far side is silent. A pan is turned into the angle whose balance
// is DirectSound's: the far side attenuated by |pan| hundredths of a decibel.
constexpr double mono_balance[] = {1.0,     0.80227, 0.64143, 0.50921, 0.39965, 0.30844, 0.23240,
                                   0.16919, 0.11706, 0.07478, 0.04180, 0.01676, 0.0};
// Both tables fall strictly from 1.0 to 0.0, which the search in angle_of_pan relies on: it stops
// at the first entry not above the balance and divides by the difference of two neighbours.
constexpr double stereo_balance[] = {1.0,     0.95988, 0.87982, 0.75875, 0.62486, 0.49338, 0.37330,
                                     0.26890, 0.18160, 0.11144, 0.05796, 0.02090, 0.0};
constexpr double pi = 3.14159265358979323846;

// Anything but one channel counts as stereo and anything but 8 bits as 16, so other formats have
// to be refused before a SoundData is made with them.
ALenum al_format(const WAVEFORMATEX& format)
{
    if (format.nChannels == 1)
        return format.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

} // namespace

// The volume is in hundredths of a decibel: -600 gives 10^-0.3, about 0.50, and -2000 gives 0.1.
// The minimum needs its own case because the formula would still leave a tiny gain there.
float gain_of_volume(LONG volume)
{
    if (volume <= DSBVOLUME_MIN)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}

// Finds the 5 degree step whose two balances enclose the wanted one and interpolates linearly
// inside it. For pan -600 on a mono source the balance is 0.501, between 0.50921 (15 degrees) and
// 0.39965 (20 degrees); t is 0.07, so the result is about -15.4 degrees in radians.
float angle_of_pan(LONG pan, int channels)
{
    const double* table = channels == 2 ? stereo_balance : mono_balance;
    double balance = std::pow(10.0, -std::abs(static_cast<double>(pan)) / 2000.0);
    double degrees = 60.0;
    for (int i = 1; i < 13; ++i) {
        // Starting at 1 keeps table[i - 1] valid, and a pan of 0 ends here at once with t = 0 and
        // so 0 degrees.
        if (balance >= table[i]) {
            double t = (table[i - 1] - balance) / (table[i - 1] - table[i]);
            degrees = 5.0 * (i - 1 + t);
            break;
        }
    }
    double radians = degrees * pi / 180.0;
    // The tables cover one side only; the sign of the pan picks the side.
    return static_cast<float>(pan < 0 ? -radians : radians);
}

// ---------------------------------------------------------------------------------------------------------------
// Samples

SoundData::~SoundData()
{
    // Runs when the last buffer sharing these samples lets go. AL does not delete a buffer that a
    // source still holds, so each SoundBuffer deletes its source before it drops its share.
    if (buffer != 0)
        alDeleteBuffers(1, &buffer);
    if (!retired.empty())
        alDeleteBuffers(static_cast<ALsizei>(retired.size()), retired.data());
}

// Tries to refill the current AL buffer first and makes a new one only when that fails. On failure
// the current buffer stays in place, so playing can go on with the earlier samples.
bool SoundData::upload()
{
    // AL keeps an error until it is read; an older one left here would be taken for a failure of
    // alGenBuffers.
    alGetError();
    if (buffer == 0) {
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            buffer = 0;
            return false;
        }
    }
    auto fill = [this](ALuint id) {
        alBufferData(id, al_format(format), bytes.data(), static_cast<ALsizei>(bytes.size()),
                     static_cast<ALsizei>(format.nSamplesPerSec));
        return alGetError() == AL_NO_ERROR;
    };
    if (fill(buffer))
        return true;
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    if (alGetError() != AL_NO_ERROR)
        return false;
    if (!fill(fresh)) {
        alDeleteBuffers(1, &fresh);
        return false;
    }
    // Sources may still be playing the old buffer, so it cannot be deleted yet; it is kept until
    // the destructor.
    retired.push_back(buffer);
    buffer = fresh;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Secondary buffers

SoundBuffer::SoundBuffer(DirectSound* owner, DWORD flags, std::shared_ptr<SoundData> data)
    : owner_(owner), flags_(flags), data_(std::move(data))
{
    // The buffer keeps its DirectSound object alive; the destructor gives this reference back as
    // its last step.
    owner_->AddRef();
}

SoundBuffer::~SoundBuffer()
{
    {
        // The inner scope ends the OutputCall before the owner is released, as that release may
        // destroy the owner.
        OutputCall call;
        if (source_ != 0) {
            alSourceStop(source_);
            // The source has to let go of the AL buffer before data_ is dropped, or the buffer
            // could not be deleted with the samples.
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        // Dropped by hand because the member itself would only be destroyed after this body,
        // outside the OutputCall, and the last share deletes AL buffers.
        data_.reset();
    }
    owner_->Release();
}

SoundBuffer* SoundBuffer::duplicate() const
{
    // The copy shares data_ but gets no source, cursor, loop flag or lock count from this buffer:
    // it starts silent at position 0, even when this one is playing.
    auto* copy = new SoundBuffer(owner_, flags_, data_);
    copy->volume_ = volume_;
    copy->pan_ = pan_;
    copy->frequency_ = frequency_;
    return copy;
}

HRESULT SoundBuffer::QueryInterface(REFIID, LPVOID* object)
{
    if (object != nullptr)
        *object = nullptr;
    return DSERR_NOINTERFACE;
}

// Without a source the answer is AL_INITIAL, the state in which position_ holds the cursor, so
// callers need no separate case for a buffer never played.
ALint SoundBuffer::state() const
{
    if (source_ == 0)
        return AL_INITIAL;
    ALint value = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &value);
    return value;
}

// Does nothing before the first Play, which calls the three apply methods once it has made the
// source; the setters can therefore store a value at any time.
void SoundBuffer::apply_gain() const
{
    if (source_ != 0)
        alSourcef(source_, AL_GAIN, gain_of_volume(volume_));
}

void SoundBuffer::apply_pan() const
{
    if (source_ == 0)
        return;
    float angle = angle_of_pan(pan_, data_->format.nChannels);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    // A point on the unit circle around the listener, who looks along -z: pan 0 is (0, 0, -1),
    // straight ahead. The distance stays 1 at every angle, so panning does not change the distance
    // attenuation.
    alSource3f(source_, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
    if (data_->format.nChannels == 2) {
        // The angles of the left and the right channel, counter-clockwise: 30 degrees each side at the centre.
        const ALfloat angles[2] = {static_cast<ALfloat>(pi / 6 - angle), static_cast<ALfloat>(-pi / 6 - angle)};
        alSourcefv(source_, AL_STEREO_ANGLES, angles);
    }
}

void SoundBuffer::apply_pitch() const
{
    if (source_ == 0)
        return;
    DWORD rate = data_->format.nSamplesPerSec;
    DWORD frequency = frequency_ == 0 ? rate : frequency_;
    // Pitch is relative to the stored rate: 44100 asked of a 22050 Hz buffer gives 2.0. The rate
    // must not be 0.
    alSourcef(source_, AL_PITCH, static_cast<ALfloat>(static_cast<double>(frequency) / rate));
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps)
{
    if (caps == nullptr || caps->dwSize < sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    OutputCall call;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = size();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

// AL's offset is the cursor only while the source is playing or paused; before that it is
// position_. Both cursors get the same value.
HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write)
{
    OutputCall call;
    DWORD position = position_;
    ALint s = state();
    if (s == AL_PLAYING || s == AL_PAUSED) {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        // AL counts frames, DirectSound bytes: with 16-bit stereo a block is 4 bytes, so frame
        // 1000 is byte 4000.
        position = std::min<DWORD>(static_cast<DWORD>(std::max(offset, 0)) * block(), size());
    } else if (s == AL_STOPPED) {
        // Played to its end.
        position = 0;
    }
    if (play != nullptr)
        *play = position;
    if (write != nullptr)
        *write = position;
    return DS_OK;
}

// With a format given, a short size is no error: 16 bytes copy everything up to cbSize and report
// 16. With none given, `written` is required, as it is the only way to answer.
HRESULT copy_format(const WAVEFORMATEX& source, LPWAVEFORMATEX format, DWORD size, LPDWORD written)
{
    if (format == nullptr) {
        if (written == nullptr)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    std::memcpy(format, &source, n);
    if (written != nullptr)
        *written = n;
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written)
{
    OutputCall call;
    return copy_format(data_->format, format, size, written);
}

HRESULT SoundBuffer::GetVolume(LPLONG volume)
{
    if (volume == nullptr)
        return DSERR_INVALIDPARAM;
    // A control not asked for when the buffer was created is refused, for reading as well as for
    // setting.
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0)
        return DSERR_CONTROLUNAVAIL;
    OutputCall call;
    *volume = volume_;
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan)
{
    if (pan == nullptr)
        return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLPAN) == 0)
        return DSERR_CONTROLUNAVAIL;
    OutputCall call;
    *pan = pan_;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency)
{
    if (frequency == nullptr)
        return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0)
        return DSERR_CONTROLUNAVAIL;
    OutputCall call;
    *frequency = frequency_ == 0 ? data_->format.nSamplesPerSec : frequency_;
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    OutputCall call;
    *status = 0;
    // A paused source, which is what Stop leaves, counts as not playing, and the looping bit is
    // reported only together with the playing bit.
    if (state() == AL_PLAYING)
        *status = DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT SoundBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

// Hands out pointers straight into the CPU copy, in two parts when the range runs past the end.
// With 1000 bytes, offset 800 and 300 bytes, the first part is 200 bytes at 800 and the second 100
// bytes at 0. The vector must not be resized while such pointers are out.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                          DWORD flags)
{
    if (part1 == nullptr || bytes1 == nullptr)
        return DSERR_INVALIDPARAM;
    OutputCall call;
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        DWORD play = 0;
        // This opens a second OutputCall inside the one held here, so OutputCall has to allow
        // nesting.
        GetCurrentPosition(&play, nullptr);
        offset = play;
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size();
    // An empty buffer is refused here too, since no offset lies below a size of 0.
    if (offset >= size() || bytes == 0 || bytes > size())
        return DSERR_INVALIDPARAM;
    DWORD first = std::min(bytes, size() - offset);
    DWORD second = bytes - first;
    // Checked before any output is written or the lock counted, so a refused call leaves nothing
    // to undo.
    if (second > 0 && (part2 == nullptr || bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    *part1 = data_->bytes.data() + offset;
    *bytes1 = first;
    if (part2 != nullptr)
        *part2 = second > 0 ? data_->bytes.data() : nullptr;
    if (bytes2 != nullptr)
        *bytes2 = second;
    ++locks_;
    return DS_OK;
}

// Sends the whole CPU copy to AL whatever range was locked, so the sizes are ignored. The count
// belongs to this object: a lock taken on a duplicate has to be released on that duplicate.
HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD, LPVOID, DWORD)
{
    OutputCall call;
    if (locks_ == 0 || part1 == nullptr)
        return DSERR_INVALIDPARAM;
    --locks_;
    return data_->upload() ? DS_OK : DSERR_OUTOFMEMORY;
}

// Starts, resumes or only changes the loop flag, depending on the source's state. A buffer already
// playing goes on from where it is, without a restart.
HRESULT SoundBuffer::Play(DWORD reserved, DWORD, DWORD flags)
{
    if (reserved != 0)
        return DSERR_INVALIDPARAM;
    OutputCall call;
    if (call.backend() == nullptr)
        return DSERR_UNINITIALIZED;
    if (source_ == 0) {
        alGetError();
        alGenSources(1, &source_);
        if (alGetError() != AL_NO_ERROR) {
            source_ = 0;
            return DSERR_OUTOFMEMORY;
        }
        // A new source has AL's default settings, so values set before the first Play are brought
        // in here.
        apply_gain();
        apply_pan();
        apply_pitch();
    }
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    ALint s = state();
    if (s == AL_PLAYING)
        return DS_OK;
    if (s == AL_PAUSED && bound_ != data_->buffer) {
        // The samples were written while this buffer was stopped: go on from the cursor over the new ones.
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        // AL changes the buffer of a source only when it is initial or stopped. The offset is read
        // first because rewinding loses it.
        alSourceRewind(source_);
        position_ = static_cast<DWORD>(std::max(offset, 0)) * block();
        s = AL_INITIAL;
    }
    // A source still paused on the current samples skips this, and alSourcePlay resumes it at its
    // own offset.
    if (s != AL_PAUSED) {
        if (bound_ != data_->buffer) {
            alSourcei(source_, AL_BUFFER, static_cast<ALint>(data_->buffer));
            bound_ = data_->buffer;
        }
        DWORD from = s == AL_STOPPED ? 0 : position_;
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(from / block()));
        // From here on the cursor is the source's own offset; position_ is used again only after a
        // rewind.
        position_ = 0;
    }
    // Clears errors of the calls above, so that the result depends on alSourcePlay alone.
    alGetError();
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR ? DS_OK : DSERR_GENERIC;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position)
{
    OutputCall call;
    if (position > size())
        return DSERR_INVALIDPARAM;
    // AL can only start at a whole frame, so the position is rounded down: with 4-byte blocks 1003
    // becomes 1000. A position equal to the size is accepted and wraps to 0.
    position -= position % block();
    ALint s = state();
    if (s == AL_PLAYING || s == AL_PAUSED) {
        if (position >= size())
            position = 0;
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(position / block()));
    } else {
        if (s == AL_STOPPED) {
            // Start the next Play from the cursor set here, not from the end reached.
            alSourceRewind(source_);
        }
        position_ = position >= size() ? 0 : position;
    }
    return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) { return DSERR_INVALIDCALL; }

HRESULT SoundBuffer::SetVolume(LONG volume)
{
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0)
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    OutputCall call;
    // Stored first, as apply_gain reads the member; without a source the value waits for the first
    // Play.
    volume_ = volume;
    apply_gain();
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan)
{
    if ((flags_ & DSBCAPS_CTRLPAN) == 0)
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    OutputCall call;
    pan_ = pan;
    apply_pan();
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency)
{
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0)
        return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    OutputCall call;
    // DSBFREQUENCY_ORIGINAL is 0, the value that apply_pitch and GetFrequency read as the buffer's
    // own rate.
    frequency_ = frequency;
    apply_pitch();
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    OutputCall call;
    // Pausing keeps the offset, so that the next Play goes on from there as DirectSound expects. A
    // stopped AL source would read as played to its end, with the cursor at 0.
    if (state() == AL_PLAYING)
        alSourcePause(source_);
    return DS_OK;
}

// The samples live in ordinary memory and are not lost, so there is nothing to bring back.
HRESULT SoundBuffer::Restore() { return DS_OK; }

// ---------------------------------------------------------------------------------------------------------------
// The primary buffer

PrimaryBuffer::PrimaryBuffer(DirectSound* owner) : owner_(owner)
{
    // The format reported until SetFormat is called: 2 channels of 8 bits make 2 bytes a block,
    // and 22050 blocks make 44100 bytes a second.
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = 2;
    format_.nSamplesPerSec = 22050;
    format_.wBitsPerSample = 8;
    format_.nBlockAlign = 2;
    format_.nAvgBytesPerSec = 44100;
    owner_->AddRef();
}

PrimaryBuffer::~PrimaryBuffer() { owner_->Release(); }

HRESULT PrimaryBuffer::QueryInterface(REFIID, LPVOID* object)
{
    if (object != nullptr)
        *object = nullptr;
    return DSERR_NOINTERFACE;
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps)
{
    if (caps == nullptr || caps->dwSize < sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    caps->dwFlags = DSBCAPS_PRIMARYBUFFER;
    caps->dwBufferBytes = 0;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

// There are no samples here for a cursor to move over, so both positions stay 0.
HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write)
{
    if (play != nullptr)
        *play = 0;
    if (write != nullptr)
        *write = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written)
{
    OutputCall call;
    return copy_format(format_, format, size, written);
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume)
{
    if (volume == nullptr)
        return DSERR_INVALIDPARAM;
    *volume = volume_;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG pan)
{
    if (pan == nullptr)
        return DSERR_INVALIDPARAM;
    *pan = pan_;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) { return DSERR_CONTROLUNAVAIL; }

HRESULT PrimaryBuffer::GetStatus(LPDWORD status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
}

HRESULT PrimaryBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format)
{
    if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nSamplesPerSec < DSBFREQUENCY_MIN ||
        format->nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    // The format is checked before the cooperative level, so a bad format gives DSERR_INVALIDPARAM
    // at any level.
    if (owner_->cooperative_level() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    OutputCall call;
    format_ = *format;
    // The derived fields are computed again instead of taken from the caller: 44100 Hz, 16-bit
    // stereo gives 4 bytes a block and 176400 bytes a second.
    format_.nBlockAlign = static_cast<WORD>(format_.nChannels * format_.wBitsPerSample / 8);
    format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
    format_.cbSize = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    // Kept for GetVolume to return; no AL gain is touched.
    volume_ = volume;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan)
{
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    pan_ = pan;
    return DS_OK;
}

} // namespace platform::audio
