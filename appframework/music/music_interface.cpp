// The silent music interface.
#include "appframework/music/music_interface.h"

namespace Kite {

// Gives every music operation a do-nothing body, so a program can call music without testing
// whether any is available, and a derived class overrides only what it supports.
MusicInterface::~MusicInterface() = default;

// Answers false, so a caller sees that no song was loaded.
bool MusicInterface::LoadMusic(int, const std::string&) { return false; }

void MusicInterface::PlayMusic(int, int, bool) {}
void MusicInterface::StopMusic(int) {}
void MusicInterface::PauseMusic(int) {}
void MusicInterface::ResumeMusic(int) {}
void MusicInterface::StopAllMusic() {}
void MusicInterface::UnloadMusic(int) {}
void MusicInterface::UnloadAllMusic() {}
void MusicInterface::PauseAllMusic() {}
void MusicInterface::ResumeAllMusic() {}
void MusicInterface::FadeIn(int, int, double, bool) {}
void MusicInterface::FadeOut(int, bool, double) {}
void MusicInterface::FadeOutAll(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SetSongMaxVolume(int, double) {}

// Consistent with LoadMusic: nothing loads, so nothing plays.
bool MusicInterface::IsPlaying(int) { return false; }

void MusicInterface::SetVolume(double) {}
void MusicInterface::SetSongAttribute(int, double) {}
void MusicInterface::Update() {}

} // namespace Kite
