#pragma once
// The screen stack bound to the application framework. A pushed basic screen's root control goes into the widget
// manager and comes out again when the screen is popped; the input processor this system installs in the widget
// manager turns raw input into typed events, which dispatch offers to the controls; and the hover rules show and
// hide the controls' tooltips as the manager's popup widget.
//
// Dispatch collects, from the front-most top-level widget down, every enabled and visible control that wants the
// event (depth first, front-most child first, each control after its children), then offers the event to each in
// that order, recording the first that handled it. The root control of the active top screen handles everything,
// so the screens under it see every event as taken. Input that arrives while stack commands are pending reaches
// no control. A button's release is a click only on a screen that was on the stack when the button went down: a
// release whose press began before the top screen opened (a dialog, a hint, a level-up that came mid-click)
// reaches every control as already taken.
//
// Main thread only; the application makes one for its whole run.
#include <memory>

#include "oxlin_kite/gui/screens/screen_stack.h"
#include "platform/win32.h"

namespace Kite {
class WidgetManager;
}

namespace oxlin::kite {

class Control;
class Input;
class Tooltip;

namespace events {
class Event;
}

class ScreenSystem : public screens::ScreenSystem {
public:
    // Installs the input processor in the manager. The second pointer is kept and never read.
    explicit ScreenSystem(Kite::WidgetManager* widget_manager, void* extra = nullptr);
    ~ScreenSystem() override;

    Kite::WidgetManager* widget_manager() const;
    // The input processor's state.
    Input& input();

    // Offers the event to the controls of the screens.
    void dispatch(const events::Event& event);
    // The tooltip part of a mouse move: a tooltip the pointer left is hidden; then the next hover is asked for.
    void on_mouse_moved(int x, int y);
    // The pointer rested: shows the tooltip of the control under it (searched down to the top screen's root).
    void on_mouse_hover(int x, int y);
    // Asks the window for the next hover notice ("app/@mouse_hover_time", -1 the system's own time).
    void track_hover();
    void show_tooltip(const std::shared_ptr<Tooltip>& tooltip);
    void hide_tooltip();
    // A control that shows itself as the popup widget until it is released (a menu, a drag).
    void set_capture(const std::shared_ptr<Control>& control);
    void release_capture();

    // After every message of the application's window procedure.
    void window_message(UINT message, WPARAM wparam, LPARAM lparam);
    void set_cursor(int kind);
    void switch_screen_mode(bool windowed, bool is_3d);
    bool is_3d_accelerated() const { return true; }

    // Places every basic screen of the stack again, bottom first (after a change of screen mode).
    virtual void relayout_screens();
    virtual void on_window_message(UINT message, WPARAM wparam, LPARAM lparam);

protected:
    void on_pushed(const ScreenPtr& screen) override;
    void on_overlay_pushed(const ScreenPtr& screen) override;
    void on_popping() override;

private:
    struct ScreenSystem_Impl_;

    void attach(const ScreenPtr& screen);
    // The tooltip check of a move: hides a shown tooltip that does not contain the point.
    void check_tooltip(int x, int y);

    std::unique_ptr<ScreenSystem_Impl_> impl_;
};

} // namespace oxlin::kite
