// The music player and its playlists.
#include "oxlin_kite/sound/music_player.h"

#include <cstring>

#include "appframework/pak/pak_interface.h"
#include "appframework/sound/sound_host.h"
#include "appframework/sound/sound_manager.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/sound/sound_api.h"
#include "oxlin/utils/random.h"
#include "platform/win32.h"

namespace oxlin::kite {

struct MusicPlayer::State {
    bool playing = false;
    bool paused = false;
    int mode = 0;
    std::vector<std::string> tracks;
    int current_music_id = -1;
    int current_index = -1;
    std::list<int> fading_out;
    double fade_in_speed = 0.002;
    double fade_out_speed = 0.002;
    std::string playlist_path;
    // The random order's own numbers. A track ends when the sound device has played it, at a moment of the
    // machine's clock rather than of the game's updates: drawn from the game's rand there, the choice would move
    // every later random number of the game with the machine's timing (a hitch, a replay).
    Kite::MersenneTwister random;

    void fade_out_current()
    {
        if (current_music_id == -1)
            return;
        fade_out_music(current_music_id, true, fade_out_speed);
        fading_out.push_back(current_music_id);
        current_music_id = -1;
    }

    void stop_current()
    {
        if (current_music_id == -1)
            return;
        stop_music(current_music_id);
        fading_out.push_back(current_music_id);
        current_music_id = -1;
    }

    void unload_finished()
    {
        for (auto it = fading_out.begin(); it != fading_out.end();) {
            if (!is_music_playing(*it)) {
                unload_music(*it);
                it = fading_out.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

// One line: a trailing line feed comes off, and a carriage return before it (or alone) too. Text mode here keeps
// the carriage return of a CR LF file, which on Windows it would have dropped.
void trim_line(char* line)
{
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n')
        line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r')
        line[n - 1] = '\0';
}

} // namespace

MusicPlayer::MusicPlayer() : state_(std::make_unique<State>()) {}

MusicPlayer::~MusicPlayer()
{
    state_->stop_current();
    state_->unload_finished();
}

bool MusicPlayer::load_playlist(const std::string& path)
{
    PakInterface* pak = get_pak_interface();
    PakFile* file = p_fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    state_->playlist_path = path;
    state_->tracks.clear();
    // Seeded from the game's rand when the game loads the list, so that a recorded game and its replay hear the
    // same order.
    state_->random.Seed(static_cast<unsigned>(rand()));
    char line[1024];
    for (;;) {
        char* got = pak != nullptr ? pak->FGetS(line, sizeof line, file) : std::fgets(line, sizeof line, file->file);
        if (got == nullptr)
            break;
        trim_line(line);
        state_->tracks.emplace_back(line);
    }
    if (pak != nullptr) {
        pak->FClose(file);
    } else {
        std::fclose(file->file);
        delete file;
    }
    return true;
}

void MusicPlayer::play()
{
    state_->playing = true;
    next();
}

void MusicPlayer::stop()
{
    oxlin::ProfileScope scope("MusicPlayer::stop()", false, false);
    state_->playing = false;
    state_->fade_out_current();
    state_->current_index = -1;
}

void MusicPlayer::update()
{
    oxlin::ProfileScope scope("MusicPlayer::update()", false, false);
    State& s = *state_;
    if (!s.playing || s.paused || s.current_music_id == -1)
        return;
    s.unload_finished();
    if (!is_music_playing(s.current_music_id))
        next();
}

void MusicPlayer::next()
{
    State& s = *state_;
    Kite::SoundManager* sounds = Kite::GetSoundHost().GetSoundManager();
    if (sounds == nullptr || !sounds->Initialized())
        return;
    s.fade_out_current();
    if (s.tracks.empty())
        return;
    int count = static_cast<int>(s.tracks.size());
    // A track that does not load is passed over, once round the list at most, so that one bad line does not
    // silence the whole playlist.
    for (int attempt = 0; attempt < count; ++attempt) {
        if (s.mode == 0)
            s.current_index = s.current_index == -1 || s.current_index >= count - 1 ? 0 : s.current_index + 1;
        else if (s.mode == 1)
            s.current_index = static_cast<int>(s.random.Next() % static_cast<unsigned>(count));
        else
            return;
        s.current_music_id = load_music(s.tracks[static_cast<std::size_t>(s.current_index)]);
        if (s.current_music_id != -1) {
            fade_in_music(s.current_music_id, 0, s.fade_in_speed, true);
            return;
        }
    }
}

void MusicPlayer::pause()
{
    state_->paused = true;
    pause_all_music();
}

void MusicPlayer::resume()
{
    state_->paused = false;
    resume_all_music();
}

bool MusicPlayer::is_playing() const { return state_->playing; }

bool MusicPlayer::is_paused() const { return state_->paused; }

int MusicPlayer::mode() const { return state_->mode; }

void MusicPlayer::set_mode(int mode) { state_->mode = mode; }

void MusicPlayer::set_fade_in_speed(double speed) { state_->fade_in_speed = speed; }

void MusicPlayer::set_fade_out_speed(double speed) { state_->fade_out_speed = speed; }

const std::string& MusicPlayer::playlist_path() const { return state_->playlist_path; }

const std::vector<std::string>& MusicPlayer::tracks() const { return state_->tracks; }

int MusicPlayer::current_index() const { return state_->current_index; }

int MusicPlayer::current_music_id() const { return state_->current_music_id; }

} // namespace oxlin::kite
