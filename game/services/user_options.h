#pragma once
// The player's options as typed reads and writes of the user configuration ("options/@..."): volumes, display mode,
// the custom cursors and the game's warnings (the game's application applies them to the running program). The
// values live in the user options file, which the framework application loads at start-up and saves at exit; the
// defaults are the registered ones, so the fallback the reads pass never shows.
namespace oxlin::brackenfold {

int music_volume_option();
void set_music_volume_option(int percent);
int sound_volume_option();
void set_sound_volume_option(int percent);
bool full_screen_option();
void set_full_screen_option(bool on);
bool acceleration_option();
void set_acceleration_option(bool on);
bool custom_cursor_option();
void set_custom_cursor_option(bool on);
bool game_warnings_option();
void set_game_warnings_option(bool on);

} // namespace oxlin::brackenfold
