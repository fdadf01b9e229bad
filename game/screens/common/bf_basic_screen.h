#pragma once
// The base of every game screen and the fade of the game's overlays.
//
// BFBasicScreen is a thin layer over the framework's basic screen: its root control (BFScreenControl) asks the
// screen for a background just before it draws, through the new hook on_background, and every activation makes
// the drawing interface drop the textures of all images, so that a screen coming back to the top starts from a
// clean video memory and the images make their textures again when next drawn.
//
// FaderPushScreenEffect is the show effect of the overlays (dialogs, menus, the tutorial): while it runs the
// window is dimmed with black up to half opacity and a picture of the overlay, captured when the effect starts,
// fades in centred in the window. It advances by the application's frame time per calculation, not by the time
// that actually passed, so a fade always takes the same number of frames.
#include <string>

#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_effects.h"

namespace Kite {
class Graphics;
class KiteAppBase;
class MemoryImage;
} // namespace Kite

namespace oxlin::brackenfold {

class BFBasicScreen : public kite::BasicScreen {
public:
    // With a root control of its own (a BFScreenControl on the same skin path).
    BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path);
    // With a root control the caller made; the screen owns it.
    BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path, kite::ScreenControl* root_control);
    ~BFBasicScreen() override;

    void on_activated() override;
    // Called by the root control before every draw; nothing in the base.
    virtual void on_background(Kite::Graphics* g);
};

class BFScreenControl : public kite::ScreenControl {
public:
    BFScreenControl(const std::string& skin_path, BFBasicScreen* screen);
    ~BFScreenControl() override;

    // An event nothing handled counts as handled while a tutorial screen is the top screen.
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    // The screen's background hook, then the root control's own drawing.
    void on_draw(Kite::Graphics* g) override;

    BFBasicScreen* bf_screen() const { return screen_; }

private:
    BFBasicScreen* screen_;
};

class FaderPushScreenEffect : public kite::PushScreenEffect {
public:
    // The step is the application's frame time, read now.
    FaderPushScreenEffect(kite::BasicScreen* screen, Kite::KiteAppBase* app, float duration);
    ~FaderPushScreenEffect() override;

    void on_stopped() override;
    void on_started() override;
    bool advance() override;
    void on_draw(Kite::Graphics* g) override;

    float progress() const { return progress_; }
    float step() const { return step_; }
    Kite::MemoryImage* captured() const { return captured_; }

private:
    Kite::KiteAppBase* app_;
    float step_;
    Kite::MemoryImage* captured_ = nullptr;
    float progress_ = 0.0f;
    float speed_;
};

} // namespace oxlin::brackenfold
