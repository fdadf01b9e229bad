#pragma once
// The root control of a basic screen. It fills the screen and holds the screen's controls as children; it draws
// the screen's background (an a3d animation or an image found through the skins), centres the screen when it is
// an overlay, lays the black veil under itself while it is the top overlay, makes the grey drawer that covers the
// screen while it lies under another, and turns the events that no other control handled into calls on the
// screen: a left press into on_click, Enter into on_enter, Escape into on_escape.
//
// While its screen is active it answers every event as handled, so the screens below see all input as taken.
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class WidgetsFaderEffect;
}

namespace oxlin::kite {

class BasicScreen;

class ScreenControl : public Control {
public:
    ScreenControl(const std::string& skin_path, BasicScreen* screen);
    ~ScreenControl() override;

    // Stores the path and resolves the background at once.
    void load(const std::string& skin_path);
    const std::string& skin_path() const;
    BasicScreen* screen() const;
    void set_screen(BasicScreen* screen);

    // Centred in the screen size (less the game-area offset) when set.
    void set_overlay(bool overlay);
    bool is_overlay() const;
    const std::shared_ptr<Kite::Image>& background_image() const;
    void set_background_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<a3d::AnimationRender>& background_animation() const;
    // This screen lays no veil under itself; on top as a full screen it removes one another screen left.
    void disable_background_fader();
    // The drawer that covers the screen while it lies under another, when the skin asks for one.
    const std::shared_ptr<Control>& inactive_drawer() const;

    EventFilterResult wants_event(const events::Event& event) override;
    EventHandleResult on_event(const events::Event& event) override;
    void on_update(float dt) override;
    void on_draw(Kite::Graphics* g) override;
    void on_started() override;
    void on_stopped() override;
    void on_mouse_move(int x, int y) override;

    // The veil under this screen while it is the top overlay: a new black fader each time.
    virtual std::shared_ptr<Kite::WidgetsFaderEffect> inactive_effect();

private:
    struct Impl;

    void resolve_background();
    void update_background_fader();

    std::unique_ptr<Impl> impl_;
};

// The place of a root control: centred in the screen size when it is an overlay, else at the origin, in both
// cases less the game-area offset.
math::Point2<int> screen_control_place(const Control& control, bool overlay);

} // namespace oxlin::kite
