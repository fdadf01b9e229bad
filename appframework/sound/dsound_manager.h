#pragma once
// The sound manager over DirectSound: 512 loaded sounds, each a static buffer filled once by the loaders
// (sound_loading.cpp), and 32 channels of instances, each a duplicate of a loaded buffer with its own volume,
// pan, pitch, cursor and fade. Playing never decodes: a duplicate shares the loaded samples.
//
// Without DirectSound (sound switched off, no library, creation failed) everything still answers: loads
// succeed without data, instances have no buffer and Play returns false. Loading, releasing and the path
// lookup hold the process-wide sound table lock (recursive), so loaders may run on worker threads; channels,
// instances and volumes belong to the main thread.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "appframework/sound/fmod_instance.h"
#include "appframework/sound/sound_manager.h"
#include "platform/dsound/dsound.h"

namespace Kite {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    DSoundInstance(DSoundManager* manager, IDirectSoundBuffer* source);
    ~DSoundInstance() override;
    DSoundInstance(const DSoundInstance&) = delete;
    DSoundInstance& operator=(const DSoundInstance&) = delete;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void FadeOut(bool stop_when_silent, double speed, bool auto_release) override;
    void FadeIn(double speed) override;
    void SetAutoRelease(bool auto_release) override;
    void SetPosition(float seconds) override;
    float GetLength() override;
    int GetDataSize() override;
    void AdjustPitch(double steps) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool auto_release) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;
    void UpdateFade() override;

    // The attenuation (hundredths of a decibel) of the instance's gain: volume x base volume x the manager's
    // effects volume.
    static LONG Attenuation(double gain);
    void SetDataSize(std::uint32_t bytes) { data_size_ = bytes; }
    bool GetAutoRelease() const { return auto_release_; }
    bool HasBuffer() const { return buffer_ != nullptr; }

private:
    void ApplyVolume();

    DSoundManager* manager_;
    IDirectSoundBuffer* source_buffer_;
    IDirectSoundBuffer* buffer_ = nullptr;
    bool auto_release_ = false;
    bool has_played_ = false;
    bool released_ = false;
    bool stop_when_silent_ = false;
    double fade_speed_ = 0.0;
    int base_pan_ = 0;
    double base_volume_ = 1.0;
    int pan_ = 0;
    double volume_ = 1.0;
    std::uint32_t default_frequency_ = 44100;
    WAVEFORMATEX format_{};
    std::uint32_t data_size_ = 0;
};

class DSoundManager : public SoundManager {
public:
    static constexpr unsigned max_sounds = 512;
    static constexpr int max_channels = 32;

    // A null window switches sound off. With use_fmod, MP3 files are decoded through FMOD when it is there.
    DSoundManager(HWND window, bool use_fmod);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool Initialized() override;
    int LoadSoundByPath(const std::string& path) override;
    bool LoadSound(unsigned id, const std::string& path) override;
    void ReleaseSound(unsigned id) override;
    float GetSoundLength(int id) override;
    int GetSoundDataSize(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(unsigned id, double volume) override;
    bool SetBasePan(unsigned id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Update() override;
    void Reserved() override;
    void SetCooperativeWindow(HWND window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;
    void GetChannelStats(int* total, int* free, int* playing) override;
    virtual const std::string& GetSoundPath(unsigned id);
    virtual bool FadeOutSound(unsigned id, bool stop, double speed);

    // The folder of the decoded-sound cache; the application sets its own under the per-user folder.
    void SetCacheFolder(const std::string& folder) { cache_folder_ = folder; }
    const std::string& GetCacheFolder() const { return cache_folder_; }

    IDirectSound* DirectSoundObject() const { return sound_; }
    // The loaded buffer of an id (null when free or out of range); the manager keeps it.
    IDirectSoundBuffer* GetSoundBuffer(unsigned id) const { return id < max_sounds ? buffers_[id] : nullptr; }
    double EffectsVolume() const { return master_volume_; }

    // The per-format readers of the load chain, each (id, full file name); and the cache writer.
    bool ReadWavFile(unsigned id, const std::string& file);
    bool ReadMp3File(unsigned id, const std::string& file);
    bool ReadOggFile(unsigned id, const std::string& file);
    bool ReadAuFile(unsigned id, const std::string& file);
    bool WriteCachedWav(unsigned id, const std::string& cache_name, const std::string& source);

private:
    struct FadeRequest {
        double speed;
        bool stop;
    };

    // A static buffer of the load flags for the id; the buffer is stored only once it is filled (StoreBuffer).
    IDirectSoundBuffer* CreateBuffer(int channels, std::uint32_t rate, int bits, std::uint32_t bytes);
    void StoreBuffer(unsigned id, IDirectSoundBuffer* buffer, std::uint32_t bytes);
    void SweepChannels();

    std::array<IDirectSoundBuffer*, max_sounds> buffers_{};
    std::array<std::string, max_sounds> paths_;
    IDirectSoundBuffer* primary_ = nullptr;
    std::array<std::uint32_t, max_sounds> data_sizes_{};
    std::array<double, max_sounds> base_volumes_;
    std::array<int, max_sounds> base_pans_{};
    std::array<DSoundInstance*, max_channels> channels_{};
    double master_volume_ = 1.0;
    std::uint32_t last_sweep_ = 0;
    std::map<int, FadeRequest> fade_requests_;
    IDirectSound* sound_ = nullptr;
    bool use_fmod_;
    FMOD_INSTANCE* fmod_ = nullptr;
    std::string cache_folder_;
};

// Writes the silent placeholder WAV (50 bytes) for a sound that cannot be loaded: the path without its
// extension + ".wav". An existing file (on the disk or in a pak) is never overwritten.
void create_silent_sound(const std::string& path);

} // namespace Kite
