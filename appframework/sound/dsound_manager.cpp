// The silent sound manager.
#include "appframework/sound/dsound_manager.h"

namespace Kite {

DSoundManager::DSoundManager(HWND window, bool use_fmod) : mWindow(window), mUseFMod(use_fmod) {}
DSoundManager::~DSoundManager() = default;

bool DSoundManager::Initialized() { return false; }
int DSoundManager::LoadSoundByPath(const std::string&) { return -1; }
bool DSoundManager::LoadSound(unsigned, const std::string&) { return false; }
void DSoundManager::ReleaseSound(unsigned) {}
float DSoundManager::GetSoundLength(int) { return 0.0f; }
int DSoundManager::GetSoundDataSize(int) { return 0; }
void DSoundManager::SetVolume(double volume) { mVolume = volume; }
bool DSoundManager::SetBaseVolume(unsigned, double) { return false; }
bool DSoundManager::SetBasePan(unsigned, int) { return false; }
SoundInstance* DSoundManager::GetSoundInstance(unsigned) { return nullptr; }
void DSoundManager::ReleaseSounds() {}
void DSoundManager::ReleaseChannels() {}
double DSoundManager::GetMasterVolume() { return mMasterVolume; }
void DSoundManager::SetMasterVolume(double volume) { mMasterVolume = volume; }
void DSoundManager::Update() {}
void DSoundManager::Reserved() {}

void DSoundManager::SetCooperativeWindow(HWND window, bool windowed)
{
    mWindow = window;
    mWindowed = windowed;
}

void DSoundManager::StopAllSounds() {}
int DSoundManager::GetFreeSoundId() { return -1; }
int DSoundManager::GetNumSounds() { return 0; }

void DSoundManager::GetChannelStats(int* total, int* free, int* playing)
{
    if (total != nullptr)
        *total = 0;
    if (free != nullptr)
        *free = 0;
    if (playing != nullptr)
        *playing = 0;
}

} // namespace Kite
