#pragma once
// The music interface of the framework: one object per application plays the background music, whichever library
// serves it. Songs are named by integer ids the caller chooses; each loaded song keeps its own volume, maximum
// volume and fade, and Update advances every fade once per application update step. Volumes are linear, 0..1;
// fade speeds are volume changes per Update.
//
// This plain class is the silent interface: the application uses it when sound is switched off, and the library
// interfaces fall back to it when their library is missing. Loads fail, nothing plays, nothing is playing.
#include <string>

namespace Kite {

class MusicInterface {
public:
    virtual ~MusicInterface();
    virtual bool LoadMusic(int id, const std::string& path);
    virtual void PlayMusic(int id, int offset, bool no_loop);
    virtual void StopMusic(int id);
    virtual void PauseMusic(int id);
    virtual void ResumeMusic(int id);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int id);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeIn(int id, int offset, double speed, bool no_loop);
    virtual void FadeOut(int id, bool stop, double speed);
    virtual void FadeOutAll(bool stop, double speed);
    virtual void SetSongVolume(int id, double volume);
    virtual void SetSongMaxVolume(int id, double volume);
    virtual bool IsPlaying(int id);
    virtual void SetVolume(double volume);
    virtual void SetSongAttribute(int id, double value);
    virtual void Update();
};

// One Update step of a song's fade (a song with volume, max_volume, fade_speed): the volume moves by the speed and
// stops at the maximum or at 0, where the fade ends. True when this step faded the song out to 0 and it asked to be
// stopped then.
template <class Song>
bool StepSongFade(Song& song)
{
    song.volume += song.fade_speed;
    if (song.volume > song.max_volume) {
        song.volume = song.max_volume;
        song.fade_speed = 0.0;
    } else if (song.volume < 0.0) {
        song.volume = 0.0;
        song.fade_speed = 0.0;
        return song.stop_when_faded;
    }
    return false;
}

} // namespace Kite
