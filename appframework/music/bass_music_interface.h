#pragma once
// Music through the BASS library (bass_instance.h). A song is a tracker module or a sample stream (".wav",
// ".ogg", ".mp3"), read whole into memory through the pak layer; a stream keeps its bytes while it exists. The
// song's channel is its module when it has one, else its stream.
//
// Without the library (missing, or lacking an entry point) the interface behaves as the silent MusicInterface.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "appframework/music/bass_instance.h"
#include "appframework/music/music_interface.h"

namespace Kite {

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(HWND window);
    ~BassMusicInterface() override;
    BassMusicInterface(const BassMusicInterface&) = delete;
    BassMusicInterface& operator=(const BassMusicInterface&) = delete;

    bool LoadMusic(int id, const std::string& path) override;
    void PlayMusic(int id, int offset, bool no_loop) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void UnloadMusic(int id) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int id, int offset, double speed, bool no_loop) override;
    void FadeOut(int id, bool stop, double speed) override;
    void FadeOutAll(bool stop, double speed) override;
    void SetSongVolume(int id, double volume) override;
    void SetSongMaxVolume(int id, double volume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void SetSongAttribute(int id, double value) override;
    void Update() override;

    // The current volume of a song (0 for an id not loaded), and its channel handle (0 likewise).
    double GetSongVolume(int id) const;
    DWORD GetSongChannel(int id) const;

private:
    struct Song {
        HMUSIC module = 0;
        HSTREAM stream = 0;
        std::vector<std::uint8_t> stream_data;
        double volume = 0.0;
        double fade_speed = 0.0;
        double max_volume = 1.0;
        bool stop_when_faded = false;

        DWORD Channel() const { return module != 0 ? module : stream; }
    };

    Song* Find(int id);
    void ApplyVolume(const Song& song);
    // Sets the order of a module and its flags and starts it from there.
    void StartModule(const Song& song, int offset, DWORD flags);
    void StartStream(const Song& song, int offset, bool no_loop);
    void FreeSong(Song& song);

    std::map<int, Song> songs_;
    int volume_scale_ = 40;
    DWORD module_flags_ = 516;
    BASS_INSTANCE* bass_ = nullptr;
};

} // namespace Kite
