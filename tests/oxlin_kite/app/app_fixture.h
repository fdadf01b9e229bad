#pragma once
// A framework application over the application base's test set-up: the scratch folder as the executable's
// folder, a per-user folder inside it, fresh configuration stores and settings, the warning channel caught in a
// file, and a clock that notes every sleep beside the application's updates.
#include <memory>
#include <string>
#include <vector>

#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "kite_base/config/demo_config_testing.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/files/application_paths_testing.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "platform/module/module_testing.h"
#include "tests/appframework/app/app_fixture.h"
#include "tests/oxlin/core/log_capture.h"

namespace kite_app_test {

// What happened, in order: "U" for an update of the application, "S<ms>" for a sleep.
using Trace = std::vector<std::string>;

class TracingClock final : public platform::Clock {
public:
    explicit TracingClock(Trace* trace) : trace_(trace) {}
    std::uint64_t now_ns() override { return inner.now_ns(); }
    void sleep(std::uint32_t ms) override
    {
        trace_->push_back("S" + std::to_string(ms));
        inner.sleep(ms);
    }
    platform::ManualClock inner{1000000000000ull};

private:
    Trace* trace_;
};

class TestApp;

// Notes the frame time the application reports at each pass of the stack.
class StepScreen : public oxlin::screens::Screen {
public:
    explicit StepScreen(TestApp* app) : app_(app) {}
    void on_calculate() override;

private:
    TestApp* app_;
};

class TestApp : public oxlin::kite::App {
public:
    explicit TestApp(Trace* trace = nullptr) : trace_(trace) {}
    bool wants_to_quit() override { return quit; }
    oxlin::screens::ScreenSystem* create_screen_system() override
    {
        ++screen_systems_made;
        auto* screens = new oxlin::screens::ScreenSystem();
        screens->push(std::make_shared<StepScreen>(this));
        return screens;
    }
    bool can_close() override { return closable; }
    void on_config_loaded() override { ++configs_loaded; }
    void CloseRequestHook() override { ++close_requests; }
    void UpdateFrames() override
    {
        if (trace_ != nullptr)
            trace_->push_back("U");
        App::UpdateFrames();
    }

    bool quit = false;
    bool closable = true;
    int screen_systems_made = 0;
    int configs_loaded = 0;
    int close_requests = 0;
    // The frame time at each pass, with the application base's step of that update.
    std::vector<std::pair<std::int64_t, int>> steps;

private:
    Trace* trace_;
};

inline void StepScreen::on_calculate() { app_->steps.emplace_back(app_->frame_time_ms(), app_->CurrentStep()); }

class KiteAppTest : public app_test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        platform::set_clock(&tracing_clock);
        exe = dir.str() + "/brackenfold";
        platform::testing::set_module_file_name(exe);
        oxlin::kite::testing::reset_application_paths(exe, dir.str() + "/user");
        oxlin::kite::testing::reset_app_paths();
        set_skin_language("");
        using namespace oxlin::kite;
        oxlin::kite::testing::unsettle(settings::dt);
        oxlin::kite::testing::unsettle(settings::dt_fixed);
        oxlin::kite::testing::unsettle(settings::mouse_hover_time);
        app_config().clear();
        user_config().clear();
        dir.write("xml/properties.xml", "<properties/>");
        saved_sink_ = oxlin::warning_log.set_sink(&log_.stream);
    }

    void TearDown() override
    {
        oxlin::warning_log.set_sink(saved_sink_);
        platform::testing::set_module_file_name(std::nullopt);
        oxlin::kite::testing::reset_application_paths();
        oxlin::kite::testing::reset_app_paths();
        set_skin_language("");
        AppTest::TearDown();
    }

    std::string warnings()
    {
        log_.stream.flush();
        return log_.text();
    }

    // The per-user folder of the application's product ("user/Oxlinworks/<product>/<publisher>/").
    std::string user_path(const std::string& name) const { return make_user_data_path(name); }

    Trace trace;
    TracingClock tracing_clock{&trace};
    std::string exe;

private:
    ox_test::FileLog log_{dir.str() + "/warnings.log"};
    oxlin::LogStream* saved_sink_ = nullptr;
};

} // namespace kite_app_test
