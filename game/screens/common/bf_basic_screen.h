#pragma once
// The base of every game screen: a framework basic screen whose root control asks the screen for its background
// just before it draws, and which drops every Direct3D texture when it becomes active; with it the fade of the
// game's overlays. So far the least the message box, the tutorial and the new-or-continue question stand on.
#include <string>

#include "oxlin/kite/gui/screens/basic_screen.h"
#include "oxlin/kite/gui/screens/screen_control.h"
#include "oxlin/kite/gui/screens/screen_effects.h"

namespace Kite {
class Graphics;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class App;
}

namespace oxlin::brackenfold {

class BFBasicScreen : public kite::BasicScreen {
public:
    BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path);
    BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path, kite::ScreenControl* root_control);
    ~BFBasicScreen() override;

    void on_activated() override;
    // Before the root control draws; the base draws nothing.
    virtual void on_background(Kite::Graphics* g);
};

class BFScreenControl : public kite::ScreenControl {
public:
    BFScreenControl(const std::string& skin_path, BFBasicScreen* screen);
    ~BFScreenControl() override;

    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

private:
    BFBasicScreen* screen_;
};

class FaderPushScreenEffect : public kite::PushScreenEffect {
public:
    FaderPushScreenEffect(kite::BasicScreen* screen, kite::App* app, float duration);
    ~FaderPushScreenEffect() override;

    void on_stopped() override;
    void on_started() override;
    bool advance() override;
    void on_draw(Kite::Graphics* g) override;

    float progress() const { return progress_; }

private:
    kite::App* app_;
    float step_;
    Kite::MemoryImage* captured_ = nullptr;
    float progress_ = 0;
    float speed_;
};

} // namespace oxlin::brackenfold
