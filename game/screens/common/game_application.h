#pragma once
// What the screens ask of the game's application beyond the framework application: its cursor manager and music
// player, the focus-lost flag that pauses the farm day, and the player's options applied to it. The program's
// application implements it, so that the screens reach it from the framework application they are given without
// knowing the program's class.
//
// One game application per process. Main thread only.
namespace Kite {
class KiteAppBase;
}

namespace oxlin::kite {
class App;
class MusicPlayer;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class CursorManager;

class GameApplication {
public:
    // The product's version, which the application names and the main menu shows.
    static constexpr const char* product_version = "1.028";

    // The game's application while one exists, else null.
    static GameApplication* instance();
    // The game's application that `app` is; null when it is none (or null).
    static GameApplication* of(Kite::KiteAppBase* app);

    virtual kite::App& framework_app() = 0;
    virtual CursorManager& cursor_manager() = 0;
    virtual kite::MusicPlayer& music_player() = 0;
    virtual void set_focus_lost(bool lost) = 0;
    virtual bool is_focus_lost() const = 0;
    // Turns the custom cursors on or off by the user option "options/@custom_cursor".
    virtual void apply_custom_cursor_option() = 0;
    // Music and sound volume (percent / 100), the display mode (switched unless the window is already in that
    // state with acceleration on), then the custom cursors, by the user options (user_options.h).
    virtual void apply_user_options() = 0;

protected:
    GameApplication() = default;
    GameApplication(const GameApplication&) = delete;
    GameApplication& operator=(const GameApplication&) = delete;
    ~GameApplication() = default;

    // The game's application names itself as it starts and null as it goes.
    static void set_instance(GameApplication* app);
};

} // namespace oxlin::brackenfold
