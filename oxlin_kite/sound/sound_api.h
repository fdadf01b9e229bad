#pragma once
// The game's sound API: free functions over the application's sound manager and music interface (reached through
// the sound host, appframework/sound/sound_host.h), which hide sound ids and channels behind two handles.
//
// A sound source is a loaded sound file, named by the sound manager's id (0..511); sources are shared by path and
// counted. A playing sound is named by an instance id, a positive number handed out here, until it has finished.
// Paths use "/" or "\" alike and are given to the manager without their extension. A path that failed to load is
// remembered for the run, and loads without a placeholder refuse it at once; with a placeholder, a missing sound
// becomes a silent WAV file written where the sound was expected, so the caller hears nothing but goes on.
//
// Sources may be loaded and released from loader threads (they take the API's own lock); everything about
// playing sounds and music belongs to the main thread. Ids these functions do not hold are ignored (0 and -1
// among them), so callers may pass on whatever a failed call gave them.
#include <string>

#include <boost/shared_ptr.hpp>

namespace oxlin::kite {

class Sound;

void set_sound_volume(int percent);
void set_music_volume(int percent);

// The sound id, or -1.
int load_sound_source(const std::string& path, bool create_placeholder);
void release_sound_source(int sound_id);
// The instance id, or 0 (nothing loaded, or no free channel).
int play_sound_source(int sound_id, bool loop);
// Loads (keeping the reference for the rest of the run) and plays; the instance id or 0.
int play_sound(const std::string& path, bool loop, bool create_placeholder);
void stop_sound(int instance_id);
void fade_in_sound(int instance_id, double speed);
void fade_out_sound(int instance_id, bool stop, double speed);
void set_sound_position(int instance_id, float seconds);
bool is_sound_playing(int instance_id);
float sound_length(int sound_id);
int sound_data_size(int sound_id);

// The shared holder of a sound resource of the registry (type "oxlin::kite::sound"); with a placeholder, a missing
// sound's silent file is written for the next run, while this run's holder stays without sound.
boost::shared_ptr<Sound> get_sound(const std::string& path, bool create_placeholder);
// The same holder's sound id as a shared int that keeps the holder alive.
boost::shared_ptr<int> get_sound_id(const std::string& path, bool create_placeholder);

// Music ids are handed out from a counter and never reused; a failed load takes none (-1).
int load_music(const std::string& path);
void unload_music(int id);
void play_music(int id, int offset, bool no_loop);
void stop_music(int id);
void pause_all_music();
void resume_all_music();
bool is_music_playing(int id);
void fade_in_music(int id, int offset, double speed, bool no_loop);
void fade_out_music(int id, bool stop, double speed);

} // namespace oxlin::kite
