#pragma once
// The game's application over the maker's framework application. It names the product ("Oxlinworks",
// "Brackenfold", version "1.028"), owns the game-wide cursor manager and music player, supplies the game's screen
// system, quits when the screen stack has run empty, draws the custom cursor over each finished frame, keeps the
// focus-lost flag that pauses the farm-day screen, and runs the callbacks posted for the shutdown.
//
// ViraScreenSystem is the framework screen system with the cursor control: a widget over the whole window, on
// top of every screen, that only watches the pointer (it never takes mouse input) and feeds its position to the
// cursor manager. After each pass of the stack it keeps the Windows cursor hidden exactly while the custom one
// is drawn over the window, and shown while the layout editor edits.
//
// One application per process; App::instance reaches it. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/sound/music_player.h"

namespace oxlin::brackenfold {

class CursorCtrl;

class ViraScreenSystem : public kite::ScreenSystem {
public:
    ViraScreenSystem(Kite::WidgetManager* widget_manager, kite::ResourceManager* resources,
                     CursorManager* cursor_manager);
    ~ViraScreenSystem() override;

    // Places the cursor control over the window again and, while custom cursors are on, on top of all widgets.
    void reattach_cursor_control();
    bool is_cursor_control_attached() const;
    // Whether this system shows the Windows cursor (it hides it while the custom one is drawn).
    bool is_system_cursor_shown() const;

protected:
    void on_pushed(const ScreenPtr& screen) override;
    void on_overlay_pushed(const ScreenPtr& screen) override;
    void after_calculate() override;

private:
    CursorManager* cursor_manager_;
    std::unique_ptr<CursorCtrl> cursor_control_;
};

class App : public kite::App, public GameApplication {
public:
    App();
    ~App() override;

    // The game's application while one exists, else null.
    static App* instance();

    void BeforeShutdown() override;
    void OnDeactivated() override;
    void Redraw(const Kite::Rect* clip) override;
    bool UpdateApp() override;
    bool wants_to_quit() override;
    screens::ScreenSystem* create_screen_system() override;

    kite::App& framework_app() override { return *this; }
    CursorManager& cursor_manager() override { return cursor_manager_; }
    kite::MusicPlayer& music_player() override { return music_player_; }
    void set_focus_lost(bool lost) override { focus_lost_ = lost; }
    bool is_focus_lost() const override { return focus_lost_; }
    void apply_custom_cursor_option() override;
    void apply_user_options() override;

    // Called after each frame the application base has presented; the program notes its first frame by it.
    void set_frame_presented_callback(std::function<void()> callback) { frame_presented_ = std::move(callback); }

    // Callbacks run, in id order, at the start of the shutdown; the id cancels one.
    std::int32_t post_shutdown_callback(std::function<void()> callback);
    void cancel_shutdown_callback(std::int32_t id);

private:
    CursorManager cursor_manager_;
    kite::MusicPlayer music_player_;
    bool focus_lost_ = false;
    std::int32_t callback_counter_ = 0;
    std::map<std::int32_t, std::function<void()>> shutdown_callbacks_;
    std::function<void()> frame_presented_;
};

} // namespace oxlin::brackenfold
