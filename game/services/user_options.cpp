/*
 * Ties each player option to one attribute of the user configuration through a getter and a
 * setter. No value is kept here: each call goes straight to the configuration, and a setter does
 * not itself apply the option to the running game.
 */
#include "game/services/user_options.h"

#include "kite_base/config/config.h"

namespace oxlin::brackenfold {

namespace {

// The getter and setter of an option share its key, so they cannot drift apart. Renaming a key
// leaves values saved under the old name unread.
const char* const music_volume_key = "options/@music_volume";
const char* const sound_volume_key = "options/@sound_volume";
const char* const full_screen_key = "options/@full_screen";
const char* const acceleration_key = "options/@acceleration";
const char* const custom_cursor_key = "options/@custom_cursor";
const char* const game_warnings_key = "options/@game_warnings";

} // namespace

// Volumes pass through unclamped, so a caller that needs a range must enforce it.
int music_volume_option() { return kite::user_config().get_int(music_volume_key, 0); }
void set_music_volume_option(int percent) { kite::user_config().set_int(music_volume_key, percent); }
int sound_volume_option() { return kite::user_config().get_int(sound_volume_key, 0); }
void set_sound_volume_option(int percent) { kite::user_config().set_int(sound_volume_key, percent); }
bool full_screen_option() { return kite::user_config().get_bool(full_screen_key, false); }
void set_full_screen_option(bool on) { kite::user_config().set_bool(full_screen_key, on); }
bool acceleration_option() { return kite::user_config().get_bool(acceleration_key, false); }
void set_acceleration_option(bool on) { kite::user_config().set_bool(acceleration_key, on); }
bool custom_cursor_option() { return kite::user_config().get_bool(custom_cursor_key, false); }
void set_custom_cursor_option(bool on) { kite::user_config().set_bool(custom_cursor_key, on); }
bool game_warnings_option() { return kite::user_config().get_bool(game_warnings_key, false); }
void set_game_warnings_option(bool on) { kite::user_config().set_bool(game_warnings_key, on); }

} // namespace oxlin::brackenfold
