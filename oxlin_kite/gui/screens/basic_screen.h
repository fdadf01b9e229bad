#pragma once
// The base of every screen of the application: a screen of the stack joined to one root control (ScreenControl)
// that fills it and holds its controls. The framework screen system puts the root control's widget into the
// widget manager when the screen is pushed and takes it out when it is popped; the basic screen switches that
// widget on and off as the screen is shown and hidden, plays an optional effect when the screen comes up, and
// offers the hooks the game's screens override (escape, enter, click, drawing over the background, the effects).
//
// A screen starts hidden: its root widget's flags modifier removes every widget flag until on_shown.
#include <memory>
#include <set>
#include <string>

#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite {

namespace events {
class Event;
}
class PushScreenEffect;
class ScreenControl;
class ScreenEffectControl;
class ScreenSystem;

class BasicScreen : public screens::Screen {
public:
    // No skin path; makes its own root control.
    BasicScreen();
    // Takes the root control and owns it (null leaves the screen without one). The screen system argument is not
    // used: a screen learns its system when it is pushed.
    BasicScreen(ScreenSystem* screen_system, const std::string& skin_path, ScreenControl* root_control);
    ~BasicScreen() override;

    // Throws a logic error "There is no control installed." when the screen has no root control.
    ScreenControl& control() const;
    const std::string& screen_skin_path() const;
    math::Dimensions2<int> control_dimensions() const;
    kite::ScreenSystem* screen_system() const;

    void on_init() override;
    void on_release() override;
    void on_shown() override;
    void on_hidden() override;
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;

    // Before the screen system adds the root widget.
    virtual void on_before_attach();
    // Right after the root widget was added: plays show_effect, if any.
    virtual void start_show_effect();
    // After the screen system removed the root widget.
    virtual void on_detached();
    // Overlays centred in the screen size, other screens at the origin; less the game-area offset.
    virtual void place_control();
    // Starts the root control.
    virtual void on_resources_ready();
    // A loading screen for the groups of this one; nothing asks for it.
    virtual std::shared_ptr<screens::Screen> make_loading_screen();
    virtual void collect_resource_groups(std::set<std::string>& groups);
    // A hook for the screens' own use; nothing calls it.
    virtual void on_resources_released();
    virtual void on_escape();
    virtual void on_enter();
    // A left press that no control handled.
    virtual void on_click();
    // After the background, before the children.
    virtual void on_draw(Kite::Graphics* g);
    virtual void on_mouse_move(int x, int y);
    // The effect to play when the screen comes up; it stays the screen's. Null: none.
    virtual PushScreenEffect* show_effect();
    virtual void on_show_effect_done();
    // An event that came while the show effect ran, which the effect's host takes from the screens below: by
    // default the screen's controls are offered it as if shown (a press on a button that is fading in counts).
    virtual void on_event_while_showing(const events::Event& event);
    // Hooks that nothing starts.
    virtual PushScreenEffect* hide_effect();
    virtual void on_hide_effect_done();

    ScreenEffectControl& effect_control() const;
    // The show effect while it runs, else null.
    PushScreenEffect* running_show_effect() const;

private:
    struct BasicScreen_Impl_;

    void end_show_effect(bool done);

    std::unique_ptr<BasicScreen_Impl_> impl_;
};

} // namespace oxlin::kite
