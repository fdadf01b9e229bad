#pragma once
// Pieces shared by the screen tests: an 800 x 600 application with its widget manager and the framework screen
// system over it, a basic screen that records its hooks, a control that records the events it is offered, and
// drawing of the whole widget tree into a memory image.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_effects.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"

namespace screens_test {

using Log = std::vector<std::string>;

class TestScreen : public oxlin::kite::BasicScreen {
public:
    TestScreen(Log& log, std::string name, const std::string& skin_path = std::string())
        : BasicScreen(nullptr, skin_path, new oxlin::kite::ScreenControl(std::string(), this)), log_(log),
          name_(std::move(name))
    {
    }

    void on_escape() override { note("escape"); }
    void on_enter() override { note("enter"); }
    void on_click() override { note("click"); }
    void on_show_effect_done() override { note("show_effect_done"); }
    oxlin::kite::PushScreenEffect* show_effect() override { return effect; }

    oxlin::kite::PushScreenEffect* effect = nullptr;

private:
    void note(const char* what) { log_.push_back(name_ + "." + what); }

    Log& log_;
    std::string name_;
};

// Offered every event of the kinds it wants; answers handled when told to.
class EventProbe : public oxlin::kite::Control {
public:
    EventProbe(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    EventProbe(Log& log, std::string name, Control& parent) : Control(parent, ""), log_(log), name_(std::move(name)) {}

    oxlin::kite::EventFilterResult wants_event(const oxlin::kite::events::Event&) override { return wants; }
    oxlin::kite::EventHandleResult on_event(const oxlin::kite::events::Event& event) override
    {
        const Control* by = event.is_handled();
        log_.push_back(name_ + (by ? " (handled)" : ""));
        if (then)
            then(event);
        return handles;
    }

    bool wants = true;
    bool handles = false;
    std::function<void(const oxlin::kite::events::Event&)> then;

private:
    Log& log_;
    std::string name_;
};

class Effect : public oxlin::kite::PushScreenEffect {
public:
    Effect(Log& log, oxlin::kite::BasicScreen* screen) : PushScreenEffect(screen), log_(log) {}
    void on_started() override { log_.push_back("effect.started"); }
    void on_stopped() override { log_.push_back("effect.stopped"); }
    bool advance() override
    {
        log_.push_back("effect.advance");
        return steps-- > 0;
    }
    void on_update(float) override { log_.push_back("effect.update"); }
    void on_draw(Kite::Graphics*) override { log_.push_back("effect.draw"); }

    int steps = 0; // advances that answer true before the one that ends it

private:
    Log& log_;
};

class WithScreens : public ::testing::Test {
protected:
    WithScreens() : manager(*app.mWidgetManager)
    {
        app.mWidth = 800;
        app.mHeight = 600;
        app.mFrameTime = 32;
        oxlin::kite::testing::reset_skins();
    }
    ~WithScreens() override
    {
        system.reset();
        oxlin::kite::testing::reset_skins();
    }

    std::shared_ptr<TestScreen> make(const std::string& name, const std::string& skin_path = std::string())
    {
        return std::make_shared<TestScreen>(log, name, skin_path);
    }
    // Pushes and applies, then forgets what was logged.
    void settle(const std::shared_ptr<oxlin::kite::BasicScreen>& screen, bool overlay = false)
    {
        overlay ? system.push_overlay(screen) : system.push(screen);
        system.calculate();
        log.clear();
    }
    // Every widget drawn into an 800 x 600 image of transparent black.
    std::shared_ptr<Kite::MemoryImage> draw_all()
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(800, 600);
        image->Clear();
        Kite::Graphics g(image.get());
        manager.DrawWidgetsTo(&g);
        return image;
    }

    Log log;
    Kite::KiteAppBase app;
    Kite::WidgetManager& manager;
    oxlin::kite::ScreenSystem system{&manager};
};

} // namespace screens_test
