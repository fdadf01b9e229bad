#pragma once
// Screen effects: small animations that take over the drawing of a screen for a while, such as the fade-in of an
// overlay. The basic screen hosts a running effect in a ScreenEffectControl, whose widget lies on top of
// everything while the effect runs and forwards the per-frame update and the drawing to the effect; it also takes
// every input event from the screens below and hands it to the screen under the effect, whose controls show.
//
// The calling order is the basic screen's: the host gets the effect, the effect its host, on_started, running on,
// then one advance per calculation of the screen (false ends it), and at the end running off and on_stopped. An
// effect belongs to the screen that returns it; the screen and the host only point at it.
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {

class BasicScreen;
class ScreenEffectControl;

class ScreenEffect {
public:
    explicit ScreenEffect(BasicScreen* screen) : screen_(screen) {}
    ScreenEffect(const ScreenEffect&) = delete;
    ScreenEffect& operator=(const ScreenEffect&) = delete;
    virtual ~ScreenEffect() = default;

    // The effect ended or was broken off: release what it holds.
    virtual void on_stopped() {}
    // An effect that draws a picture of the screen makes it here.
    virtual void on_started() {}
    // One step per calculation of the screen; true while the effect still runs.
    virtual bool advance() { return false; }
    virtual void on_update(float) {}
    virtual void on_draw(Kite::Graphics*) {}

    void set_control(ScreenEffectControl* control) { control_ = control; }
    ScreenEffectControl* control() const { return control_; }
    void set_running(bool running) { running_ = running; }
    bool is_running() const { return running_; }
    BasicScreen* screen() const { return screen_; }

private:
    BasicScreen* screen_;
    ScreenEffectControl* control_ = nullptr;
    bool running_ = false;
};

// The kind of effect a screen plays when it comes up.
class PushScreenEffect : public ScreenEffect {
public:
    using ScreenEffect::ScreenEffect;
};

class ScreenEffectControl : public Control {
public:
    explicit ScreenEffectControl(ScreenEffect* effect = nullptr) : effect_(effect) {}
    ~ScreenEffectControl() override;

    using Control::set_effect;
    // Not owned; null leaves the host drawing nothing.
    void set_effect(ScreenEffect* effect) { effect_ = effect; }
    ScreenEffect* hosted_effect() const { return effect_; }

    EventFilterResult wants_event(const events::Event& event) override;
    EventHandleResult on_event(const events::Event& event) override;
    void on_update(float dt) override;
    void on_draw(Kite::Graphics* g) override;

private:
    ScreenEffect* effect_;
};

} // namespace oxlin::kite
