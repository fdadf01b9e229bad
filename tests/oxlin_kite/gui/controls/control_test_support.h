/*
 * Lets the control tests check call order through a text log instead of mocks. Probe and
 * TestEffect append an entry to a Log the test owns as their overridden callbacks run, so entries
 * from several objects land in one sequence that can be compared whole. Both keep the log by
 * reference, so it has to be declared before them and outlive them. WithManager supplies the
 * application, and attach() puts a control's widget into its manager.
 */
#pragma once
// Pieces shared by the control tests: an application with its widget manager, a control that records its
// callbacks, and an effect whose answers the test sets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"

namespace controls_test {

using Log = std::vector<std::string>;

class Probe : public oxlin::kite::Control {
public:
    Probe(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    Probe(Log& log, std::string name, Control& parent) : Control(parent, ""), log_(log), name_(std::move(name)) {}
    // Detaches here rather than leaving it to the base: callbacks made during detach() still reach
    // Probe's overrides, while from Control's destructor they would go to Control's own versions.
    ~Probe() override { detach(); }

    void on_update(float dt) override
    {
        last_dt = dt;
        note("update");
    }
    void on_draw(Kite::Graphics*) override { note(is_started() ? "draw" : "draw-unstarted"); }
    void on_started() override
    {
        // Noted before the base call, so whatever that call sets off is logged after "started".
        note("started");
        Control::on_started();
    }
    void on_child_added() override { note("child_added"); }
    void on_added() override { note("added"); }
    void on_removed() override { note("removed"); }
    void adjust_position(oxlin::math::Point2<int>& p) override
    {
        note("adjust_position");
        // A request for exactly this point is answered with the current position: at (1, 1) with
        // position_back_to (5, 5), a move to (5, 5) becomes (1, 1).
        if (p == position_back_to)
            p = position();
    }
    void on_moved() override { note("moved"); }
    void adjust_dimensions(oxlin::math::Dimensions2<int>&) override { note("adjust_dimensions"); }
    void on_resized() override { note("resized"); }
    void on_visibility_changed() override { note("visibility"); }
    void on_select_press(int, int) override { note("select_press"); }
    void on_select_release(int, int) override { note("select_release"); }
    void on_open(int, int) override { note("open"); }
    void on_context_press(int, int) override { note("context_press"); }
    void on_context_release(int, int) override { note("context_release"); }
    void on_context_open(int, int) override { note("context_open"); }

    // Stays -1 until the first update, which tells "no update yet" from an update with dt 0.
    float last_dt = -1;
    oxlin::math::Point2<int> position_back_to{-999, -999};

private:
    void note(const std::string& what) { log_.push_back(name_ + "." + what); }

    Log& log_;
    std::string name_;
};

class TestEffect : public oxlin::kite::ControlEffect {
public:
    explicit TestEffect(Log& log) : log_(log) {}
    void draw(Kite::Graphics*) override { log_.push_back("effect.draw"); }
    void update(float) override
    {
        log_.push_back("effect.update");
        if (finish_on_update)
            finished = true;
    }
    bool draws_control() override { return draws; }
    bool updates_control() override { return updates; }
    bool is_finished() override { return finished; }
    void prepare(bool showing_) override { log_.push_back(showing_ ? "effect.prepare(show)" : "effect.prepare(hide)"); }
    void begin() override { log_.push_back("effect.begin"); }

    bool draws = true;
    bool updates = true;
    bool finished = false;
    bool finish_on_update = false;

private:
    Log& log_;
};

class WithManager : public ::testing::Test {
protected:
    WithManager() : manager(*app.mWidgetManager) { app.mFrameTime = 32; }
    void attach(oxlin::kite::Control& control) { manager.AddWidget(control.widget()); }

    // Must stay above manager: members are initialised in declaration order, and manager is bound
    // through app.mWidgetManager.
    Kite::KiteAppBase app;
    Kite::WidgetManager& manager;
};

} // namespace controls_test
