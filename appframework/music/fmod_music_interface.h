#pragma once
// Music through the FMOD library (appframework/sound/fmod_instance.h), which the sound manager initialises and
// closes. A song is a tracker module (FMUSIC) or a sample (FSOUND) played on the channel whose number is the
// song's id. Samples come from a cache of plain WAV files named after their base name, made from the ".ogg"
// source on first use; two samples may be joined into one, the second following the first.
//
// This interface never unloads a song: its unload operations, like pause and resume of everything, the maximum
// volume and the song attribute, do nothing. Without the library it behaves as the silent MusicInterface.
#include <map>
#include <string>

#include "appframework/music/music_interface.h"
#include "appframework/sound/fmod_instance.h"

namespace Kite {

class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(HWND window);
    ~FModMusicInterface() override;
    FModMusicInterface(const FModMusicInterface&) = delete;
    FModMusicInterface& operator=(const FModMusicInterface&) = delete;

    bool LoadMusic(int id, const std::string& path) override;
    void PlayMusic(int id, int offset, bool no_loop) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void FadeIn(int id, int offset, double speed, bool no_loop) override;
    void FadeOut(int id, bool stop, double speed) override;
    void FadeOutAll(bool stop, double speed) override;
    void SetSongVolume(int id, double volume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void Update() override;
    // Two cached samples (paths without extension) joined into one song: the first, then the second, with loop
    // points at the two lengths. Both must have the same frequency and mode.
    virtual bool LoadJoinedMusic(int id, const std::string& first, const std::string& second, bool loop);
    // One cached sample (path without extension) as a song.
    virtual bool LoadSampleMusic(int id, const std::string& path, bool loop);

    // The sample of a song (null for modules and ids not loaded).
    FSOUND_SAMPLE* GetSongSample(int id) const;

private:
    struct Song {
        FSOUND_SAMPLE* sample = nullptr;
        FMUSIC_MODULE* module = nullptr;
        double volume = 0.0;
        double fade_speed = 0.0;
        double max_volume = 1.0;
        bool stop_when_faded = false;
        bool loop = false;
    };

    Song* Find(int id);
    void ApplyVolume(int id, const Song& song);
    // The sample of a path from the cache, made from path + ".ogg" when the cache has none.
    FSOUND_SAMPLE* CachedSample(const std::string& path);
    bool Insert(int id, const Song& song);

    std::map<int, Song> songs_;
    double volume_ = 1.0;
    int module_volume_scale_ = 100;
    int sample_volume_scale_ = 100;
    FMOD_INSTANCE* fmod_ = nullptr;
};

} // namespace Kite
