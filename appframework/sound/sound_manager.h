#pragma once
// The sound-effect interfaces of the framework: one sound manager per application holding up to 512 loaded
// sounds (ids 0..511) and 32 playback channels, and the instances it hands out on those channels. Both carry
// only virtual operations, in this order; Kite::DSoundManager and Kite::DSoundInstance implement them.
#include <string>

#include "platform/win32/types.h"

namespace Kite {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void FadeOut(bool stop_when_silent, double speed, bool auto_release) = 0;
    virtual void FadeIn(double speed) = 0;
    virtual void SetAutoRelease(bool auto_release) = 0;
    virtual void SetPosition(float seconds) = 0;
    virtual float GetLength() = 0;
    virtual int GetDataSize() = 0;
    virtual void AdjustPitch(double steps) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool auto_release) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
    virtual void UpdateFade() = 0;
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual bool Initialized() = 0;
    virtual int LoadSoundByPath(const std::string& path) = 0;
    virtual bool LoadSound(unsigned id, const std::string& path) = 0;
    virtual void ReleaseSound(unsigned id) = 0;
    virtual float GetSoundLength(int id) = 0;
    virtual int GetSoundDataSize(int id) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(unsigned id, double volume) = 0;
    virtual bool SetBasePan(unsigned id, int pan) = 0;
    virtual SoundInstance* GetSoundInstance(unsigned id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Update() = 0;
    virtual void Reserved() = 0;
    virtual void SetCooperativeWindow(HWND window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
    virtual void GetChannelStats(int* total, int* free, int* playing) = 0;
};

} // namespace Kite
