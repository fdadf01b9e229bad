#pragma once
// The background music of the game: a playlist (a text file naming one music file per line) played track by
// track through the sound API's music functions, whichever music interface serves them. Each track fades in, is
// heard once and, once it has stopped, the next one starts; the track left behind fades out and is unloaded when
// it has gone quiet. Tracks follow in file order (mode 0) or at random (mode 1: a draw modulo the count from the
// player's own generator, seeded from rand() when a playlist loads, so that the game's own random numbers do not
// depend on when the sound device finishes a track).
//
// A track that cannot be loaded (a blank line, a missing file) is passed over: the player goes on to the
// following tracks until one loads, once round the list at most. The application calls update once per update
// step; everything runs on the main thread.
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace oxlin::kite {

class MusicPlayer {
public:
    MusicPlayer();
    // Stops the current track and unloads the finished fade-outs.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Reads the playlist through the pak layer; false (and nothing changed) when it does not open. The mode, the
    // position in the list and the playing track are kept.
    bool load_playlist(const std::string& path);
    void play();
    // Fades the current track out; the next play starts from the first track.
    void stop();
    void update();
    void next();
    void pause();
    void resume();
    bool is_playing() const;
    bool is_paused() const;
    int mode() const;
    // 0 sequential, 1 random; any other mode makes next do nothing.
    void set_mode(int mode);
    void set_fade_in_speed(double speed);
    void set_fade_out_speed(double speed);
    const std::string& playlist_path() const;

    // The tracks of the playlist, the index of the last started one (-1 none) and its music id (-1 none).
    const std::vector<std::string>& tracks() const;
    int current_index() const;
    int current_music_id() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace oxlin::kite
