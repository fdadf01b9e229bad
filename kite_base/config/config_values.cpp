#include "kite_base/config/config_values.h"

#include <cmath>

#include "appframework/pak/damaged_data.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/files/stored_files.h"
#include "oxlin/files/file_system.h"
#include "oxlin/core/log.h"
#include "oxlin/core/module_names.h"
#include "kite_base/files/application_paths.h"
#include "platform/module/program_folders.h"

namespace oxlin::kite::settings {

// Definition order is registration order.
ConfigValueReadOnly<bool> saved_game_debug_quests("debug/@debug_quests", false);
ConfigValueReadOnly<bool> product_placement("debug/@product_placement", false);
ConfigValueReadOnly<bool> quest_condition_debug_quests("debug/@debug_quests", false);
ConfigValueReadOnly<bool> use_auto_patches_updates("game/@use_auto_patches_updates", true);
ConfigValueReadOnly<bool> cheats_enabled("debug/@cheats_enabled", false);
ConfigValueReadOnly<bool> show_load_progress("debug/@show_load_progress", true);
ConfigValueReadOnly<bool> use_patches("game/@use_patches", true);
ConfigValueReadOnly<bool> grm_create("app/@grm_create", false);
ConfigValueReadOnly<bool> create_path_in_language_xml("debug/@create_path_in_language_xml", false);
ConfigValueReadOnly<bool> text_spot_can_edit_text("debug/@can_edit_text", false);
ConfigValueReadOnly<bool> string_button_can_edit_text("debug/@can_edit_text", false);
DemoConfigValueReadOnly<float> dt("app/@dt", 0.032f);
DemoConfigValueReadOnly<bool> dt_fixed("app/@dt_fixed", false);
ConfigValueReadOnly<bool> allow_sleep("app/@allow_sleep", true);
ConfigValueReadOnly<bool> use_visual_property_holders("app/@use_visual_property_holders", false);
DemoConfigValueReadOnly<int> mouse_hover_time("app/@mouse_hover_time", -1);
ConfigValueReadOnly<bool> save_window_pos("app/@save_window_pos", false);

UserConfigValue<int> show_capacity("options/@show_capacity", 1);
UserConfigValue<int> music_volume("options/@music_volume", 50);
UserConfigValue<int> sound_volume("options/@sound_volume", 100);
UserConfigValue<bool> full_screen("options/@full_screen", true);
UserConfigValue<bool> acceleration("options/@acceleration", true);
UserConfigValue<bool> custom_cursor("options/@custom_cursor", true);
UserConfigValue<bool> game_warnings("options/@game_warnings", true);

} // namespace oxlin::kite::settings

namespace oxlin::kite {

std::int64_t frame_step_ms(float dt)
{
    const double ms = static_cast<double>(dt) * 1000.0 + 0.5;
    if (!(ms >= 1.0))
        return 1;
    if (ms >= 1000.0)
        return 1000;
    return static_cast<std::int64_t>(ms);
}

ConfigFiles config_files(const std::string& base_name)
{
    ConfigFiles files;
    PathBuffer module;
    PathBuffer exe_base;
    get_module_base_name(exe_base);
    std::string user_base = !base_name.empty()    ? base_name
                            : exe_base.length > 0 ? std::string(exe_base.view())
                                                  : std::string("config");
    if (get_module_file_name(module) > 0) {
        // The shipped settings lie in the data folder: the executable's, unless the program runs installed.
        const std::string folder = platform::data_folder() + "/";
        files.application = folder + "config\\" + base_name + ".cfg.xml";
        files.installed_user = folder + "config\\" + base_name + "_user.cfg.xml";
    } else {
        files.application = "_oxlin.cfg.xml";
        files.installed_user = "_oxlin_user.cfg.xml";
    }
    files.user = make_user_data_path("config/" + user_base + "_user.cfg.xml");
    return files;
}

bool save_user_options(const Config& store, const std::string& file)
{
    std::error_code error;
    if (store.save(file.c_str(), &error))
        return true;
    tell_save_failed(file, error);
    return false;
}

namespace {

[[noreturn]] void stop_on_damaged_settings(const std::string& file, const std::string& symptom)
{
    const std::string message = Kite::damaged_document_message(file, symptom);
    error_log << message << std::endl;
    throw Kite::DamagedGameData(message);
}

// The settings the program ships are the game's own data, as its archives are: one that is there but does not
// read whole, or holds a name no setting has (a flipped byte in a name would quietly bring its default back),
// stops the start with the file named, and is never written over. False when the file cannot be opened.
bool load_shipped_settings(Config& store, const std::string& file)
{
    bool damaged = false;
    const bool loaded = store.load(file.c_str(), &damaged);
    if (damaged)
        stop_on_damaged_settings(file, "it is not a whole XML document");
    const std::vector<std::string> unknown = store.drop_unregistered();
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown)
            names += (names.empty() ? "" : ", ") + name;
        stop_on_damaged_settings(file, "it holds names no setting has: " + names);
    }
    return loaded;
}

} // namespace

void load_configuration(const ConfigFiles& files)
{
    Config& app = app_config();
    if (!load_shipped_settings(app, files.application))
        warning_log << "Cannot load application configuration file" << std::endl;
    if (app.read_values()) {
        create_parent_directories(files.application.c_str());
        app.save(files.application.c_str());
    }

    Config& user = user_config();
    // The temporaries of writes a killed run left beside the options are never read.
    const std::string::size_type slash = files.user.find_last_of("/\\");
    if (slash != std::string::npos)
        remove_stale_temporaries(files.user.substr(0, slash), 0);
    bool damaged = false;
    bool loaded = user.load(files.user.c_str(), &damaged);
    // Names the game does not know are damage too (a flipped byte in "full_screen" would otherwise keep the
    // mangled name and add the default beside it, turning a windowed choice to full screen): never written back.
    const std::vector<std::string> unknown = user.drop_unregistered();
    if (loaded && !unknown.empty()) {
        warning_log << "The options file " << files.user << " holds names the game does not know:";
        for (const std::string& name : unknown)
            warning_log << " " << name;
        warning_log << std::endl;
        damaged = true;
    }
    if (damaged) {
        // The player's options are kept aside before anything is written in their place; what was read before
        // the damage stays. A file that could not be moved aside cannot be replaced either: that save fails and
        // is told.
        std::string removed;
        const std::string kept = keep_damaged_file(files.user, &removed);
        if (!loaded)
            loaded = load_shipped_settings(user, files.installed_user);
        user.read_values();
        tell_player("options damaged",
                    "Your options could not be read, so the usual options are used where they were lost." +
                        (kept.empty() ? std::string(" The damaged file could not be moved aside: ") + files.user
                                      : " The damaged file was kept as " + kept + "." + room_made_words(removed)));
    } else {
        if (!loaded && !load_shipped_settings(user, files.installed_user))
            warning_log << "Cannot load user configuration file" << std::endl;
        user.read_values();
    }
    create_parent_directories(files.user.c_str());
    save_user_options(user, files.user);
}

} // namespace oxlin::kite
