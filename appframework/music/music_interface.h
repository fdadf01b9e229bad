#pragma once
// The music interfaces of the application: the one that does nothing (no sound), and the two over the music
// libraries, which are given the window that receives the libraries' notices. They answer the volume, the
// per-frame update and stopping all music.
//
// The two library forms keep their window and volume and play nothing yet.
#include "platform/win32.h"

namespace Kite {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    // 0..1, applied to all music.
    virtual void SetVolume(double volume);
    virtual void Update();
    virtual void StopAllMusic();

    double mVolume = 1.0;
};

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(HWND window) : mWindow(window) {}
    HWND mWindow;
};

class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(HWND window) : mWindow(window) {}
    HWND mWindow;
};

} // namespace Kite
