#pragma once
// Every setting registered with the two configuration stores, in registration order (which is the order in which
// keys missing from a file are appended to their sections), and the loading of both files at start-up.
#include <cstdint>
#include <string>

#include "kite_base/config/config.h"
#include "kite_base/config/demo_config.h"

namespace oxlin::kite::settings {

// Application settings ("config/config.cfg.xml" next to the executable).
// Two modules read "debug/@debug_quests" and two "debug/@can_edit_text", each through its own value.
extern ConfigValueReadOnly<bool> saved_game_debug_quests;      // "debug/@debug_quests"
extern ConfigValueReadOnly<bool> product_placement;            // "debug/@product_placement"
extern ConfigValueReadOnly<bool> quest_condition_debug_quests; // "debug/@debug_quests"
extern ConfigValueReadOnly<bool> use_auto_patches_updates;     // "game/@use_auto_patches_updates"
extern ConfigValueReadOnly<bool> cheats_enabled;               // "debug/@cheats_enabled"
extern ConfigValueReadOnly<bool> show_load_progress;           // "debug/@show_load_progress"
extern ConfigValueReadOnly<bool> use_patches;                  // "game/@use_patches"
extern ConfigValueReadOnly<bool> grm_create;                   // "app/@grm_create"
extern ConfigValueReadOnly<bool> create_path_in_language_xml;  // "debug/@create_path_in_language_xml"
extern ConfigValueReadOnly<bool> text_spot_can_edit_text;      // "debug/@can_edit_text"
extern ConfigValueReadOnly<bool> string_button_can_edit_text;  // "debug/@can_edit_text"
extern DemoConfigValueReadOnly<float> dt;                      // "app/@dt", seconds per frame
extern DemoConfigValueReadOnly<bool> dt_fixed;                 // "app/@dt_fixed"
extern ConfigValueReadOnly<bool> allow_sleep;                  // "app/@allow_sleep"
extern ConfigValueReadOnly<bool> use_visual_property_holders;  // "app/@use_visual_property_holders"
extern DemoConfigValueReadOnly<int> mouse_hover_time;          // "app/@mouse_hover_time", -1: the system's
extern ConfigValueReadOnly<bool> save_window_pos;              // "app/@save_window_pos"

// User options.
extern UserConfigValue<int> show_capacity;  // "options/@show_capacity"
extern UserConfigValue<int> music_volume;   // "options/@music_volume"
extern UserConfigValue<int> sound_volume;   // "options/@sound_volume"
extern UserConfigValue<bool> full_screen;   // "options/@full_screen"
extern UserConfigValue<bool> acceleration;  // "options/@acceleration"
extern UserConfigValue<bool> custom_cursor; // "options/@custom_cursor"
extern UserConfigValue<bool> game_warnings; // "options/@game_warnings"

} // namespace oxlin::kite::settings

namespace oxlin::kite {

// The frame step in milliseconds for a frame time in seconds: dt * 1000 + 0.5, truncated; at least 1 and at most
// 1000 (a frame time that is not a number gives 1).
std::int64_t frame_step_ms(float dt);

struct ConfigFiles {
    std::string application;    // the application settings
    std::string installed_user; // the user options installed with the program
    std::string user;           // the per-user options: read first, always written
};

// The names for a configuration base name: "config\" + base + ".cfg.xml" and base + "_user.cfg.xml" in the
// executable's folder, and the per-user "config/" + base + "_user.cfg.xml" (the executable's base name, or
// "config", when base is empty). Without the executable's path, "_oxlin" + ".cfg.xml" / "_user.cfg.xml" in the
// current folder.
ConfigFiles config_files(const std::string& base_name = "config");

// Loads both stores and writes back what they lack: the application file is saved only when a default was added
// (or a bad value mended); the per-user options file is saved always. Load failures are logged as warnings.
// A damaged per-user options file (not whole, or holding names no option has, which are never written back) is
// kept aside and the player told before the defaults are written; a file that cannot be written is told to the
// player as a failed save. A shipped file (the application settings, the installed options) damaged so throws
// Kite::DamagedGameData naming it, before anything is written.
void load_configuration(const ConfigFiles& files);

// Writes the per-user options; a failure is told to the player (once a run) and the old file stays.
bool save_user_options(const Config& store, const std::string& file);

} // namespace oxlin::kite
