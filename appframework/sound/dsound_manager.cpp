// The DirectSound sound manager: ids, channels, volumes and fades.
#include "appframework/sound/dsound_manager.h"

#include <cmath>

#include "appframework/base/crit_sect_lock.h"
#include "appframework/sound/sound_host.h"
#include "appframework/sound/sound_loading.h"
#include "oxlin/core/log.h"
#include "oxlin/utils/path_utils.h"
#include "platform/audio/audio.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// Plays sound effects through DirectSound. The manager keeps one source buffer per loaded sound
// id, and GetSoundInstance fills a free channel with an instance that plays a duplicate of that
// buffer with its own volume, pan and position. The manager owns the instances and deletes them
// once IsReleased answers true, so a caller must not keep a pointer beyond that. Fades advance
// only in Update, one step a call. Without a DirectSound object, instances are still handed out,
// but they are silent.
const char* dsound_error_name(HRESULT result)
{
    switch (result) {
    case DSERR_OUTOFMEMORY:
        return "DSERR_OUTOFMEMORY";
    case DSERR_INVALIDPARAM:
        return "DSERR_INVALIDPARAM";
    case DSERR_ALLOCATED:
        return "DSERR_ALLOCATED";
    case DSERR_INVALIDCALL:
        return "DSERR_INVALIDCALL";
    case DSERR_UNINITIALIZED:
        return "DSERR_UNINITIALIZED";
    default:
        return nullptr;
    }
}

} // namespace

// Guards the table of loaded sounds while ids are searched, filled and released. LoadSoundByPath
// holds it while calling LoadSound, and ReleaseSounds while calling ReleaseSound, so the same
// thread must be able to enter it again.
CriticalSection& sound_table_lock()
{
    // Allocated and not deleted, so no destructor at exit can take the lock away from a thread
    // that is still loading.
    static CriticalSection* section = new CriticalSection; // used by loaders until the very end of the run
    return *section;
}

// ---------------------------------------------------------------------------------------------------------------
// Instances

DSoundInstance::DSoundInstance(DSoundManager* manager, IDirectSoundBuffer* source)
    : manager_(manager), source_buffer_(source)
{
    // A duplicate shares the sample memory of its source but has its own play position, volume,
    // pan and frequency, so one sound can play on several channels at once.
    if (source_buffer_ != nullptr && manager_->DirectSoundObject() != nullptr) {
        HRESULT result = manager_->DirectSoundObject()->DuplicateSoundBuffer(source_buffer_, &buffer_);
        if (SUCCEEDED(result)) {
            DWORD frequency = 0;
            buffer_->GetFormat(&format_, sizeof format_, nullptr);
            if (SUCCEEDED(buffer_->GetFrequency(&frequency)))
                default_frequency_ = frequency;
        } else {
            // A sound that cannot be duplicated stays silent; the game goes on.
            buffer_ = nullptr;
            const char* name = dsound_error_name(result);
            oxlin::error_log << "DuplicateSoundBuffer failed: " << (name != nullptr ? name : "unknown error")
                             << std::endl;
        }
    }
    ApplyVolume();
}

DSoundInstance::~DSoundInstance()
{
    if (buffer_ != nullptr)
        buffer_->Release();
}

// Turns a linear gain into hundredths of a decibel on a logarithmic curve. Gain 1 gives log10(10)
// - 1 = 0, full volume; gain 0.5 gives (0.740 - 1) * 2333, about -605; gain 0 gives -2333, which
// is below -2000 and so becomes DSBVOLUME_MIN, complete silence.
LONG DSoundInstance::Attenuation(double gain)
{
    auto attenuation = static_cast<LONG>((std::log10(1.0 + 9.0 * gain) - 1.0) * 2333.0);
    return attenuation < -2000 ? DSBVOLUME_MIN : attenuation;
}

// Three factors multiply: the instance's own volume, the base volume of its sound and the
// manager's effects volume. A change to one of them is heard only after this runs again.
void DSoundInstance::ApplyVolume()
{
    if (buffer_ == nullptr)
        return;
    buffer_->SetVolume(Attenuation(volume_ * base_volume_ * manager_->EffectsVolume()));
}

// Gives the channel back. The object itself lives on until SweepChannels or GetSoundInstance finds
// it released and deletes it.
void DSoundInstance::Release()
{
    Stop();
    released_ = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    base_volume_ = volume;
    ApplyVolume();
}

void DSoundInstance::SetVolume(double volume)
{
    volume_ = volume;
    ApplyVolume();
}

// The base pan of the sound and the pan of the instance are kept apart and added, so setting one
// does not lose the other.
void DSoundInstance::SetBasePan(int pan)
{
    base_pan_ = pan;
    if (buffer_ != nullptr)
        buffer_->SetPan(pan_ + base_pan_);
}

void DSoundInstance::SetPan(int pan)
{
    pan_ = pan;
    if (buffer_ != nullptr)
        buffer_->SetPan(pan_ + base_pan_);
}

// Only records the fade; the volume starts to fall at the next UpdateFade. The speed is given as a
// positive amount per update and stored negative.
void DSoundInstance::FadeOut(bool stop_when_silent, double speed, bool auto_release)
{
    fade_speed_ = -speed;
    stop_when_silent_ = stop_when_silent;
    auto_release_ = auto_release;
}

// Starts from silence at once, so that a Play right after this call does not begin with a burst at
// the old volume.
void DSoundInstance::FadeIn(double speed)
{
    volume_ = 0.0;
    fade_speed_ = speed;
    ApplyVolume();
}

void DSoundInstance::SetAutoRelease(bool auto_release) { auto_release_ = auto_release; }

// DirectSound positions are byte offsets: at 88200 bytes per second, 1.5 seconds is byte 132300.
void DSoundInstance::SetPosition(float seconds)
{
    if (buffer_ != nullptr)
        buffer_->SetCurrentPosition(static_cast<DWORD>(format_.nAvgBytesPerSec * seconds));
}

// The data size comes from SetDataSize, which GetSoundInstance calls right after construction.
float DSoundInstance::GetLength()
{
    if (buffer_ == nullptr || format_.nAvgBytesPerSec == 0)
        return 0.0f;
    return static_cast<float>(data_size_) / static_cast<float>(format_.nAvgBytesPerSec);
}

int DSoundInstance::GetDataSize() { return static_cast<int>(data_size_); }

// Each step is a semitone, a factor of the twelfth root of two, counted from the sound's default
// frequency and not from the current one, so calls do not add up. Twelve steps take 22050 Hz to
// about 44100 Hz.
void DSoundInstance::AdjustPitch(double steps)
{
    if (buffer_ == nullptr)
        return;
    double frequency = default_frequency_ * std::pow(1.0594630943592953, steps);
    // Extreme steps stop at the ends of this range instead of handing DirectSound a frequency it
    // would refuse.
    frequency = std::min(std::max(frequency, 100.0), 100000.0);
    buffer_->SetFrequency(static_cast<DWORD>(frequency));
}

bool DSoundInstance::Play(bool looping, bool auto_release)
{
    // Rewinds, so a replay starts from the beginning. It must come before auto_release_ is set,
    // because Stop clears that flag.
    Stop();
    // Set even when there is no buffer: an auto-release instance that cannot sound then counts as
    // finished, and its channel is freed.
    has_played_ = true;
    auto_release_ = auto_release;
    if (buffer_ == nullptr)
        return false;
    return SUCCEEDED(buffer_->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
}

void DSoundInstance::Stop()
{
    if (buffer_ != nullptr) {
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
    }
    auto_release_ = false;
}

bool DSoundInstance::IsPlaying()
{
    if (!has_played_ || buffer_ == nullptr)
        return false;
    DWORD status = 0;
    return SUCCEEDED(buffer_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

// More than a query: an auto-release instance that has been played and has come to its end is
// released here. One that has not been played yet is kept, since it is merely waiting for Play.
bool DSoundInstance::IsReleased()
{
    if (!released_ && auto_release_ && has_played_ && !IsPlaying())
        Release();
    return released_;
}

double DSoundInstance::GetVolume() { return volume_; }

// One fade step. With a base volume of 1, FadeIn(0.25) goes through 0.25, 0.5, 0.75 and 1.0; the
// fifth step passes the limit, is cut back to 1.0 and ends the fade.
void DSoundInstance::UpdateFade()
{
    if (fade_speed_ == 0.0)
        return;
    volume_ += fade_speed_;
    if (volume_ > base_volume_) {
        volume_ = base_volume_;
        fade_speed_ = 0.0;
    } else if (volume_ < 0.0) {
        // Reaching exactly 0 does not end a fade out; the step that goes below it does, and that
        // step also stops the sound if asked to.
        volume_ = 0.0;
        fade_speed_ = 0.0;
        if (stop_when_silent_)
            Stop();
    }
    ApplyVolume();
}

// ---------------------------------------------------------------------------------------------------------------
// The manager

DSoundManager::DSoundManager(HWND window, bool use_fmod) : use_fmod_(use_fmod)
{
    // Set before the early returns below, because silent instances read the base volumes too.
    base_volumes_.fill(1.0);
    cache_folder_ = GetDataDirectory() + "cached";

    HMODULE library = GetSoundHost().DSoundLibrary();
    auto create = library != nullptr
                      ? reinterpret_cast<DirectSoundCreate_t>(GetProcAddress(library, "DirectSoundCreate"))
                      : nullptr;
    // Returning here leaves sound_ null, which is what Initialized and the silent mode go by.
    if (create == nullptr || window == nullptr)
        return;
    if (FAILED(create(nullptr, &sound_, nullptr))) {
        sound_ = nullptr;
        return;
    }
    if (use_fmod_) {
        fmod_ = AcquireFMOD();
        if (fmod_ != nullptr) {
            // FMOD takes the window and the buffer size only before FSOUND_Init, so these calls
            // must stay in front of it.
            fmod_->FSOUND_SetHWND(window);
            fmod_->FSOUND_SetBufferSize(200);
            fmod_->FSOUND_Init(44100, 64, 2);
        }
    }
    // The format of the primary buffer can be set only at priority level. At the normal level
    // sounds still play, so the constructor stops without a primary buffer.
    if (FAILED(sound_->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        sound_->SetCooperativeLevel(window, DSSCL_NORMAL);
        return;
    }
    // A primary buffer must be described with size 0 and no format; the format follows through
    // SetFormat. There, 2 channels of 16 bits make 4 bytes a frame, and 44100 * 4 = 176400 bytes a
    // second.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (SUCCEEDED(sound_->CreateSoundBuffer(&desc, &primary_, nullptr))) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        primary_->SetFormat(&format);
    } else {
        primary_ = nullptr;
    }
}

DSoundManager::~DSoundManager()
{
    // Buffers go before the DirectSound object that made them: first the duplicates held by the
    // channels, then the sources.
    ReleaseChannels();
    ReleaseSounds();
    if (primary_ != nullptr)
        primary_->Release();
    if (sound_ != nullptr) {
        if (fmod_ != nullptr)
            fmod_->FSOUND_Close();
        sound_->Release();
        // Tests use_fmod_ and not fmod_, because AcquireFMOD counts a use even when it answers
        // null, and that use has to be given back.
        if (use_fmod_)
            ReleaseFMOD();
    }
}

bool DSoundManager::Initialized() { return sound_ != nullptr; }

int DSoundManager::LoadSoundByPath(const std::string& path)
{
    CritSectLock lock(sound_table_lock());
    // Only a loaded sound counts: a path whose load failed must be tried again (the placeholder written after a
    // failure is loaded by the next call).
    for (unsigned id = 0; id < max_sounds; ++id)
        if (buffers_[id] != nullptr && paths_[id] == path)
            return static_cast<int>(id);
    // Searches from the top id down, while GetFreeSoundId searches from the bottom up. Only the
    // first free slot is tried; if the load fails the answer is -1.
    for (int id = max_sounds - 1; id >= 0; --id) {
        if (buffers_[static_cast<unsigned>(id)] == nullptr)
            return LoadSound(static_cast<unsigned>(id), path) ? id : -1;
    }
    return -1;
}

void DSoundManager::ReleaseSound(unsigned id)
{
    CritSectLock lock(sound_table_lock());
    if (id >= max_sounds || buffers_[id] == nullptr)
        return;
    // Drops only the manager's hold on the source buffer; the channels are not touched.
    buffers_[id]->Release();
    buffers_[id] = nullptr;
    paths_[id].clear();
}

float DSoundManager::GetSoundLength(int id)
{
    if (id < 0 || id >= static_cast<int>(max_sounds) || buffers_[static_cast<unsigned>(id)] == nullptr)
        return 0.0f;
    WAVEFORMATEX format{};
    buffers_[static_cast<unsigned>(id)]->GetFormat(&format, sizeof format, nullptr);
    if (format.nAvgBytesPerSec == 0)
        return 0.0f;
    return static_cast<float>(data_sizes_[static_cast<unsigned>(id)]) / static_cast<float>(format.nAvgBytesPerSec);
}

int DSoundManager::GetSoundDataSize(int id)
{
    if (id < 0 || id >= static_cast<int>(max_sounds) || buffers_[static_cast<unsigned>(id)] == nullptr)
        return 0;
    return static_cast<int>(data_sizes_[static_cast<unsigned>(id)]);
}

void DSoundManager::SetVolume(double volume)
{
    // Setting each instance's volume to the value it already has makes ApplyVolume run again with
    // the new effects volume.
    master_volume_ = volume;
    for (DSoundInstance* instance : channels_)
        if (instance != nullptr && instance->HasBuffer())
            instance->SetVolume(instance->GetVolume());
}

// Read when an instance is created, so instances already in a channel keep the base volume they
// started with. SetBasePan works the same way.
bool DSoundManager::SetBaseVolume(unsigned id, double volume)
{
    if (id >= max_sounds)
        return false;
    base_volumes_[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned id, int pan)
{
    if (id >= max_sounds)
        return false;
    base_pans_[id] = pan;
    return true;
}

void DSoundManager::SweepChannels()
{
    for (DSoundInstance*& instance : channels_) {
        if (instance != nullptr && instance->IsReleased()) {
            delete instance;
            instance = nullptr;
        }
    }
}

SoundInstance* DSoundManager::GetSoundInstance(unsigned id)
{
    if (id >= max_sounds)
        return nullptr;
    std::uint32_t now = GetTickCount();
    // The scan below stops at the first usable channel, so finished instances further on would
    // keep their buffers; a sweep about once a second frees them.
    if (now - last_sweep_ > 1000) {
        SweepChannels();
        last_sweep_ = now;
    }
    int channel = -1;
    for (int i = 0; i < max_channels; ++i) {
        DSoundInstance*& slot = channels_[static_cast<std::size_t>(i)];
        if (slot == nullptr) {
            channel = i;
            break;
        }
        if (slot->IsReleased()) {
            delete slot;
            slot = nullptr;
            channel = i;
            break;
        }
    }
    // With all channels busy the new sound is dropped; no playing sound is cut off for it.
    if (channel < 0)
        return nullptr;

    DSoundInstance* instance = nullptr;
    // With a device, an id that holds no sound gives null. Without one, the caller gets an
    // instance with no buffer, whose methods do nothing audible.
    if (sound_ != nullptr) {
        if (buffers_[id] == nullptr)
            return nullptr;
        instance = new DSoundInstance(this, buffers_[id]);
        instance->SetDataSize(data_sizes_[id]);
    } else {
        instance = new DSoundInstance(this, nullptr);
    }
    channels_[static_cast<std::size_t>(channel)] = instance;
    instance->SetBasePan(base_pans_[id]);
    instance->SetBaseVolume(base_volumes_[id]);
    return instance;
}

void DSoundManager::ReleaseSounds()
{
    // Held over the whole loop, so that a loader on another thread cannot fill a slot that has
    // already been passed.
    CritSectLock lock(sound_table_lock());
    for (unsigned id = 0; id < max_sounds; ++id)
        ReleaseSound(id);
}

// Deletes instances whether or not they are released, so every pointer handed out earlier is
// invalid afterwards.
void DSoundManager::ReleaseChannels()
{
    for (DSoundInstance*& instance : channels_) {
        delete instance;
        instance = nullptr;
    }
}

double DSoundManager::GetMasterVolume() { return platform::audio::master_volume(); }

void DSoundManager::SetMasterVolume(double volume)
{
    // The system volume is kept in steps of 1/65535, as the mixer keeps it.
    platform::audio::set_master_volume(static_cast<std::uint32_t>(volume * 65535) / 65535.0);
}

void DSoundManager::Update()
{
    for (DSoundInstance* instance : channels_)
        if (instance != nullptr)
            instance->UpdateFade();
}

void DSoundManager::Reserved() {}

void DSoundManager::SetCooperativeWindow(HWND window, bool)
{
    if (sound_ != nullptr)
        sound_->SetCooperativeLevel(window, DSSCL_NORMAL);
}

void DSoundManager::StopAllSounds()
{
    for (DSoundInstance* instance : channels_) {
        if (instance == nullptr)
            continue;
        // Stop clears the flag; auto-release instances must still be swept out once stopped.
        bool auto_release = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(auto_release);
    }
}

int DSoundManager::GetFreeSoundId()
{
    for (unsigned id = 0; id < max_sounds; ++id)
        if (buffers_[id] == nullptr)
            return static_cast<int>(id);
    return -1;
}

int DSoundManager::GetNumSounds()
{
    int count = 0;
    for (IDirectSoundBuffer* buffer : buffers_)
        if (buffer != nullptr)
            ++count;
    return count;
}

void DSoundManager::GetChannelStats(int* total, int* free, int* playing)
{
    // Sweeping first makes finished auto-release instances count as free.
    SweepChannels();
    int occupied = 0;
    int busy = 0;
    for (DSoundInstance* instance : channels_) {
        if (instance == nullptr)
            continue;
        ++occupied;
        if (instance->IsPlaying())
            ++busy;
    }
    if (total != nullptr)
        *total = max_channels;
    if (free != nullptr)
        *free = max_channels - occupied;
    if (playing != nullptr)
        *playing = busy;
}

const std::string& DSoundManager::GetSoundPath(unsigned id)
{
    // The result is a reference, so an id out of range needs a string that outlives the call.
    static const std::string empty;
    return id < max_sounds ? paths_[id] : empty;
}

bool DSoundManager::FadeOutSound(unsigned id, bool stop, double speed)
{
    if (id >= max_sounds)
        return false;
    // Only queues the request; no instance changes here. The speed is negated, as in
    // DSoundInstance::FadeOut.
    fade_requests_.emplace(static_cast<int>(id), FadeRequest{-speed, stop});
    return true;
}

} // namespace Kite
