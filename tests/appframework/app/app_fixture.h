#pragma once
// An application base over the headless window system with a manual clock, a recording drawing interface
// whose start can be made to fail per mode, and a scratch folder as the current and application-data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appframework/app/app_base_testing.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/window/window_core_testing.h"
#include "platform/window/null/null_window_testing.h"
#include "platform//files/paths_testing.h"
#include "platform//core/clock.h"
#include "platform/core/command_line_testing.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/files/paths.h"
#include "platform/registry/registry_file.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "platform/window/backend.h"
#include "tests/support/temp_dir.h"

namespace app_test {

// Which attempts fail: attempt n (from 1) fails when its mode is in the lists below, or n <= fail_first.
struct RendererScript {
    bool fail_windowed = false;
    bool fail_full_screen = false;
    int fail_first = 0;
    std::vector<bool> attempts; // windowed flag of each attempt
};

class RecordingD3D : public Kite::D3DInterface {
public:
    RecordingD3D(Kite::KiteAppBase* app, RendererScript* script) : D3DInterface(app), script_(script) {}
    bool InitD3D(HWND window, bool windowed) override
    {
        script_->attempts.push_back(windowed);
        const int n = static_cast<int>(script_->attempts.size());
        if (n <= script_->fail_first || (windowed ? script_->fail_windowed : script_->fail_full_screen))
            return false;
        return D3DInterface::InitD3D(window, windowed);
    }

private:
    RendererScript* script_;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
        platform::set_clock(&clock);
        platform::testing::clear_shown_message_boxes();
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold"});
        platform::testing::set_exit_hook([this](UINT code) { exit_codes.push_back(code); });
        Kite::testing::reset_renderer_failures();
        Kite::testing::reset_screensaver_log();
        Kite::testing::set_d3d_factory([this](Kite::KiteAppBase* app) { return new RecordingD3D(app, &script); });
        // The recording device offers the headless screen's size as a full-screen mode.
        platform::d3d::testing::Config d3d = platform::d3d::testing::default_config();
        d3d.adapters[0].modes.push_back(D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8});
        platform::d3d::testing::configure(d3d);
        old_folder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_folder);
        Kite::testing::set_d3d_factory(nullptr);
        platform::d3d::testing::reset();
        platform::testing::set_exit_hook(nullptr);
        platform::testing::set_command_line_arguments(std::nullopt);
        platform::testing::set_command_line_text(std::nullopt);
        platform::windows::testing::reset();
        platform::set_clock(nullptr);
        platform::testing::set_headless(std::nullopt);
    }

    // An application set up as a game sets it up, its working folder the scratch folder.
    template <class App = Kite::KiteAppBase>
    void configure(App& app, int width = 800, int height = 600)
    {
        app.mCompanyName = "Oxlinworks";
        app.mProductName = "AppTest" + std::to_string(++serial);
        app.mWidth = width;
        app.mHeight = height;
        app.mWorkingFolder = dir.str();
    }

    // Dispatches what waits and handles the queue.
    void pump(Kite::KiteAppBase& app)
    {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        while (app.HandleQueuedMessages(false)) {
        }
    }

    LRESULT send(Kite::KiteAppBase& app, UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
    {
        return Kite::KiteAppBase::MainWindowProc(app.mMainWindow, message, wparam, lparam);
    }

    static int serial;
    platform::ManualClock clock{1000000000000ull};
    ox_test::TempDir dir;
    std::filesystem::path old_folder;
    RendererScript script;
    std::vector<UINT> exit_codes;
};

inline int AppTest::serial = 0;

} // namespace app_test
