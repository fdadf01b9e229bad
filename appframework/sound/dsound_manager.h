#pragma once
// The application's sound manager, in its silent form: it keeps the volumes it is given and the cooperative
// window, loads nothing and plays nothing, so that the application runs unchanged until the manager over
// DirectSound takes its place.
#include "appframework/sound/sound_manager.h"

namespace Kite {

class DSoundManager : public SoundManager {
public:
    // A null window switches sound off; use_fmod chooses FMOD for MP3 decoding.
    DSoundManager(HWND window, bool use_fmod);
    ~DSoundManager() override;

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

    HWND mWindow;
    bool mUseFMod;
    bool mWindowed = true;
    double mVolume = 1.0;
    double mMasterVolume = 1.0;
};

} // namespace Kite
