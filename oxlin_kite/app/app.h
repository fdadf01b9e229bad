#pragma once
// The maker's application, the layer every game of the framework stands on, over the framework's application
// base. It adds what the games share: the two configuration files and where they live, the frame time from the
// settings, the screen stack driven once per update through a hidden widget, the group resource manager with its
// catalogue, loaders and language localiser, the two property managers, the debugging keys of the window
// procedure, and the window position kept in the registry between runs.
//
// A game derives from it and supplies the screen system and the quit test. The units: app.cpp (construction,
// configuration, initialisation, updates, destruction), app_window.cpp (the window procedure, the window's
// creation, its position and centring), app_config.cpp (the file names and the publisher document).
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/app/kite_app_base.h"
#include "kite_base/config/config_values.h"

namespace oxlin::screens {
class ScreenSystem;
} // namespace oxlin::screens

namespace oxlin::resources {
class GroupResourceManager;
} // namespace oxlin::resources

namespace oxlin::kite {

class App_Impl_;
class ResourceManager;

class App : public Kite::KiteAppBase {
public:
    // The version texts the patch downloader sends.
    static constexpr const char* patch_protocol_version = "1.029";
    static constexpr const char* build_text = "1116";
    // The build's revision ("git describe"), or the placeholder "oxlinworks_revision____________": the text of a
    // 32-byte writable field.
    static char* revision_text();

    App();
    ~App() override;

    // Overrides of the application base.
    void Init() override;
    void CreateMainWindow() override;
    void CreateResourceManager() override;
    void RegisterResourceLoaders() override;
    void SwitchScreenMode(bool windowed, bool is_3d, bool force) override;
    using KiteAppBase::SwitchScreenMode;
    bool UpdateApp() override;

    // Called at the end of load_config.
    virtual void on_config_loaded() {}
    // Asked after every pass of the screen stack; true shuts the application down.
    virtual bool wants_to_quit() = 0;
    // Made once by init.
    virtual screens::ScreenSystem* create_screen_system() = 0;
    // Asked when the window is to close; false keeps it open.
    virtual bool can_close() { return true; }

    // The publisher settings and the path postfix at every call; the configuration files at the first only.
    void load_config();
    // The application base's Init with the framework's set-up around it (load_config first).
    void init() { Init(); }

    // Null before init.
    screens::ScreenSystem* screen_system() const;
    // The framework's resource catalogue.
    ResourceManager* resource_manager() const;
    // The group resource manager installed by CreateResourceManager (null before).
    resources::GroupResourceManager* app_resource_manager() const;
    // The duration of the current update in milliseconds, and in seconds as the screen stack gets it.
    std::int64_t frame_time_ms() const;
    float frame_time_seconds() const;

    // The base name of both configuration files ("config"), and the files it names.
    void set_config_base_name(const std::string& name);
    const std::string& config_base_name() const;
    ConfigFiles config_file_names() const;
    // The files of the common ("xml/properties.xml") and the language property manager (empty until set).
    void set_common_property_file(const std::string& path);
    const std::string& common_property_file() const;
    void set_language_property_file(const std::string& path);
    const std::string& language_property_file() const;
    // The publisher of "./publisher/app.xml".
    const std::string& publisher() const;

    // The registry key of the window position: "Software\Oxlinworks\CommonParam\AppPos" and "\widescreen" or
    // "\3x4" by the application's aspect.
    std::string window_position_key() const;
    // Writes "left; top" when the window lies within the limits; nothing otherwise.
    void save_window_position();
    // Moves the window to the stored position when it reads and lies within the limits; false otherwise.
    bool restore_window_position();
    // Centres the window in the work area, shrinking it (client aspect kept) when it does not fit.
    void centre_window();
    // Registers the property manager of one of the game's property files; one that does not parse stops the
    // game as damaged data (Kite::DamagedGameData naming its archive).
    void register_property_file(const std::string& id, const std::string& path);

private:
    friend class App_Impl_;
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void handle_key(WPARAM key);
    void read_publisher_settings();
    // Whether the position is to be kept: "app/@save_window_pos" with the property window shown.
    bool keeps_window_position() const;

    std::unique_ptr<App_Impl_> impl_;
};

// The configuration files for an executable's path and a base name: "config/" + base + ".cfg.xml" and
// base + "_user.cfg.xml" in the executable's folder, and the per-user "config/" + base + "_user.cfg.xml" where an
// empty base is the executable's base name, or "config" when that is empty too. Without an executable path
// "_oxlin.cfg.xml" and "_oxlin_user.cfg.xml" in the current folder.
ConfigFiles app_config_files(const std::string& executable, const std::string& base_name);

} // namespace oxlin::kite
