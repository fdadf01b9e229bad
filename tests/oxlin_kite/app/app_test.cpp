// The framework application at run time: the update widget, the throttle while inactive, the group resource
// manager, the window procedure with its keys, the window position and the destruction.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <fstream>

#include "kite_base/config/config.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "resources/grm/group_resource_manager_testing.h"
#include "tests/oxlin_kite/app/app_fixture.h"

namespace {

using namespace oxlin::kite;
using kite_app_test::KiteAppTest;
using kite_app_test::TestApp;
using oxlin::resources::GroupResourceManager;
using GrmAccess = oxlin::resources::testing::Access;

// Notes the paths it is asked for; every resource it makes is unloaded.
class PathProbe : public oxlin::resources::ResourceLoader {
public:
    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override
    {
        // The path is noted as the registry hands it over, so any rewriting by a localiser has
        // already happened and shows up here.
        paths.push_back(path);
        return boost::make_shared<oxlin::resources::Resource>(path, extra);
    }
    std::vector<std::string> paths;
};

// The first path the registry asks its loaders for when "data/a.png" is loaded.
std::string first_path_of(GroupResourceManager& grm)
{
    // One test calls this twice on the same manager, so it relies on the new probe taking the
    // earlier one's place under the name "probe" and on the second load reaching a loader again.
    auto probe = boost::make_shared<PathProbe>();
    grm.register_loader("probe", probe);
    grm.do_load("probe", "data/a.png", "");
    // An empty answer means no loader was asked. The comparison in the test then fails plainly,
    // where front() on an empty vector would be undefined.
    return probe->paths.empty() ? std::string() : probe->paths.front();
}

// Sleeps of 10 ms after the last update of the trace.
int throttle_sleeps(const kite_app_test::Trace& trace)
{
    // Walks back from the end and stops at the newest "U". For the trace U, S10, U, S3, S10 it
    // gives 1: the S3 is passed over and the first S10 belongs to an earlier update.
    int count = 0;
    for (auto it = trace.rbegin(); it != trace.rend() && *it != "U"; ++it)
        count += *it == "S10" ? 1 : 0;
    return count;
}

TEST_F(KiteAppTest, EachUpdateRunsTheScreenStackOnce)
{
    TestApp app(&trace);
    configure(app);
    app.init();
    ASSERT_NE(app.screen_system(), nullptr);
    EXPECT_EQ(app.screen_systems_made, 1);
    for (int i = 0; i < 3; ++i)
        app.UpdateApp();
    // UpdateFrames() writes one "U" and the screen adds one step per pass, so equal totals mean
    // one pass per update. The updates are counted from the trace because one UpdateApp() call is
    // not assumed to give exactly one.
    int updates = 0;
    for (const std::string& entry : trace)
        updates += entry == "U" ? 1 : 0;
    EXPECT_EQ(static_cast<int>(app.steps.size()), updates);
    EXPECT_GE(updates, 3);
    EXPECT_FLOAT_EQ(app.frame_time_seconds(), static_cast<float>(app.frame_time_ms()) / 1000.0f);

    app.quit = true;
    app.UpdateApp();
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(KiteAppTest, AnInactiveApplicationSleepsAfterFiveSeconds)
{
    TestApp app(&trace);
    configure(app);
    app.init();
    app.UpdateApp(); // active: the idle watch stops
    app.mActive = false;
    app.UpdateApp();
    EXPECT_EQ(throttle_sleeps(trace), 0);
    // One millisecond past the five seconds. The inner clock is moved directly, so the wait itself
    // leaves no "S" entry in the trace.
    tracing_clock.inner.advance(5001);
    app.UpdateApp();
    EXPECT_EQ(throttle_sleeps(trace), 1);
    // The pause comes again with the next update. The count is still 1, not 2, because only
    // entries after the newest "U" are counted.
    app.UpdateApp();
    EXPECT_EQ(throttle_sleeps(trace), 1);

    // Active again, then inactive: counted afresh.
    app.mActive = true;
    // This active update has to run between the two inactive spells. Without it the application
    // would never see the change, and the time already spent inactive would still count.
    app.UpdateApp();
    EXPECT_EQ(throttle_sleeps(trace), 0);
    app.mActive = false;
    app.UpdateApp();
    EXPECT_EQ(throttle_sleeps(trace), 0);
}

TEST_F(KiteAppTest, TheGroupResourceManagerReadsTheShippedCatalogue)
{
    {
        // The catalogue is written and its manager destroyed before the application starts, so
        // init() finds a finished file to read.
        GroupResourceManager shipped;
        GrmAccess::set_state_path(shipped, "data/grm.dat");
        GrmAccess::set_catalogue_time(shipped, "kite::image|data/a.png|", 7);
        shipped.save_catalogue();
    }
    // Declared outside the block because the file is looked for after the application, and with it
    // the manager, is gone.
    std::string state;
    {
        TestApp app;
        configure(app);
        app.init();
        GroupResourceManager* grm = app.app_resource_manager();
        ASSERT_NE(grm, nullptr);
        EXPECT_EQ(grm->thread_count(), 4);
        state = user_path("grm.dat");
        EXPECT_EQ(grm->state_path(), state);
        // The per-user file does not exist yet, as the next check shows, so this entry can only
        // have come from the shipped catalogue.
        EXPECT_EQ(GrmAccess::catalogue_times(*grm).count("kite::image|data/a.png|"), 1u);
        EXPECT_FALSE(std::filesystem::exists(state));
    }
    // Written when the application goes.
    EXPECT_TRUE(std::filesystem::exists(state));
}

TEST_F(KiteAppTest, WithGrmCreateTheCatalogueIsTheShippedFile)
{
    // Written before configure() and init(), since the choice of state file is made from the
    // configuration while the application starts.
    dir.write("config/config.cfg.xml", "<root><app grm_create=\"true\"/></root>");
    TestApp app;
    configure(app);
    app.init();
    ASSERT_NE(app.app_resource_manager(), nullptr);
    EXPECT_EQ(app.app_resource_manager()->state_path(), "data/grm.dat");
}

TEST_F(KiteAppTest, TheLocaliserFollowsTheLanguageOfStartUp)
{
    // The folder must exist before start-up, because the localiser picks its target among the
    // folders it finds. With "de" and data_de present, data/a.png becomes data_de/a.png.
    std::filesystem::create_directories(dir.path() / "data_de");
    dir.write("publisher/app.xml", "<app language=\"de\"/>");
    {
        TestApp app;
        configure(app);
        app.init();
        EXPECT_EQ(first_path_of(*app.app_resource_manager()), "data_de/a.png");
        // The start-up's later language does not move the folder.
        set_skin_language("fr");
        EXPECT_EQ(first_path_of(*app.app_resource_manager()), "data_de/a.png");
    }
    // No language, no localiser.
    set_skin_language("");
    // The data_de folder is still there, so an unchanged path below is due to the empty language
    // and not to a missing folder.
    dir.write("publisher/app.xml", "<app language=\"\"/>");
    TestApp app;
    configure(app);
    app.init();
    EXPECT_EQ(skin_language(), "");
    EXPECT_EQ(first_path_of(*app.app_resource_manager()), "data/a.png");
}

TEST_F(KiteAppTest, CloseOnlyWhenTheGameAgrees)
{
    TestApp app;
    configure(app);
    app.init();
    app.closable = false;
    SendMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.close_requests, 0);
    app.closable = true;
    SendMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.close_requests, 1);

    // A window made again keeps one procedure in front of the base's, not a chain to itself.
    app.SwitchScreenMode(true, true, true);
    // The handle is read from the application again for the next message, as the window made
    // before the switch may be gone.
    ASSERT_NE(app.mMainWindow, nullptr);
    SendMessageW(app.mMainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.close_requests, 2);
}

TEST_F(KiteAppTest, DebugKeys)
{
    TestApp app;
    configure(app);
    app.init();
    // Ctrl goes through the input queue and not through SendMessageW, because GetKeyState follows
    // the input a thread has taken from its queue. A negative state means the key is down, and it
    // stays down for the shortcuts that follow.
    platform::windows::testing::push_input(platform::windows::Input{
        platform::windows::Input::Kind::message, app.mMainWindow, WM_KEYDOWN, VK_CONTROL, 0, 0, 0, {}});
    pump(app);
    ASSERT_LT(GetKeyState(VK_CONTROL), 0);

    SendMessageW(app.mMainWindow, WM_KEYDOWN, 'M', 0);
    std::string log = warnings();
    EXPECT_NE(log.find("Total resources memory: 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Using resources memory: 0"), std::string::npos) << log;

    SendMessageW(app.mMainWindow, WM_KEYDOWN, 'P', 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "profile.log"));
    EXPECT_NE(warnings().find("profile.log updated"), std::string::npos);

    // Each plus doubles the speed and each minus halves it: from 1 it goes to 2, 4 and back to 2.
    // Doubling and halving are exact in floating point, so plain equality is enough.
    const double speed = app.mUpdateMultiplier;
    SendMessageW(app.mMainWindow, WM_KEYDOWN, VK_ADD, 0);
    SendMessageW(app.mMainWindow, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(app.mUpdateMultiplier, speed * 4);
    SendMessageW(app.mMainWindow, WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(app.mUpdateMultiplier, speed * 2);
    // Ctrl+H without a layout editor changes nothing.
    SendMessageW(app.mMainWindow, WM_KEYDOWN, 'H', 0);
    EXPECT_FALSE(KiteVisualHoldersManager::is_editing());

    // F9 while the property window is hidden leaves full screen.
    platform::windows::testing::push_input(platform::windows::Input{
        platform::windows::Input::Kind::message, app.mMainWindow, WM_KEYUP, VK_CONTROL, 0, 0, 0, {}});
    // The release of Ctrl must be taken from the queue before F9 is sent, or F9 would arrive as a
    // Ctrl combination.
    pump(app);
    app.SwitchScreenMode(false);
    ASSERT_FALSE(app.mIsWindowed);
    SendMessageW(app.mMainWindow, WM_KEYDOWN, VK_F9, 0);
    EXPECT_TRUE(app.mIsWindowed);
}

TEST_F(KiteAppTest, InitInstallsThePropertyManagersAndTheLayoutEditorWhenAsked)
{
    {
        TestApp app;
        configure(app);
        app.init();
        EXPECT_NE(common_properties(), nullptr);
        EXPECT_NE(lang_properties(), nullptr);
        EXPECT_EQ(KiteVisualHoldersManager::instance(), nullptr);
    }
    // The first application ran without this option and had no layout editor. This one is made
    // after the file is written, so it reads the new value.
    dir.write("config/config.cfg.xml", "<root><app use_visual_property_holders=\"true\"/></root>");
    {
        TestApp app;
        configure(app);
        app.init();
        EXPECT_NE(KiteVisualHoldersManager::instance(), nullptr);
    }
    EXPECT_EQ(KiteVisualHoldersManager::instance(), nullptr);
    EXPECT_EQ(common_properties(), nullptr);
}

TEST_F(KiteAppTest, WindowPositionKeys)
{
    TestApp app;
    app.mWidth = 800;
    app.mHeight = 600;
    // The key follows the ratio of the sides: 600 / 800 is exactly 3:4, while 600 / 1024 is about
    // 0.59 and counts as wide. No configured application or window is needed for it.
    EXPECT_EQ(app.window_position_key(), "Software\\Oxlinworks\\CommonParam\\AppPos\\3x4");
    app.mWidth = 1024;
    EXPECT_EQ(app.window_position_key(), "Software\\Oxlinworks\\CommonParam\\AppPos\\widescreen");
}

TEST_F(KiteAppTest, WindowPositionIsSavedAndRestoredWithinLimits)
{
    TestApp app;
    configure(app);
    app.init();
    // A missing value reads as "(none)", which no saved position can equal. The size is reset for
    // every query because the call overwrites it with the length it found.
    const auto stored = [&] {
        char text[255] = {};
        LONG size = sizeof text;
        if (RegQueryValueA(HKEY_CURRENT_USER, app.window_position_key().c_str(), text, &size) != ERROR_SUCCESS)
            return std::string("(none)");
        return std::string(text);
    };
    const auto store = [&](const std::string& text) {
        RegSetValueA(HKEY_CURRENT_USER, app.window_position_key().c_str(), REG_SZ, text.c_str(),
                     static_cast<DWORD>(text.size()));
    };
    RECT rect{};
    GetWindowRect(app.mMainWindow, &rect);
    // The current size is passed to every move below, so only the position changes and a restore
    // that altered the width would be noticed.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    MoveWindow(app.mMainWindow, 120, 45, width, height, TRUE);
    app.save_window_position();
    EXPECT_EQ(stored(), "120; 45");
    // A window outside the limits is not saved.
    MoveWindow(app.mMainWindow, 5000, 45, width, height, TRUE);
    app.save_window_position();
    EXPECT_EQ(stored(), "120; 45");

    const struct {
        const char* text;
        bool restored;
    } cases[] = {{"-300; 100", true}, {"5000; 0", false}, {"abc", false}, {"0; 2500", false}, {"-2000; 0", false}};
    for (const auto& c : cases) {
        // Every case starts from 10, 20, so a refused text is recognised by the window staying
        // there and not where the case before left it.
        MoveWindow(app.mMainWindow, 10, 20, width, height, TRUE);
        store(c.text);
        EXPECT_EQ(app.restore_window_position(), c.restored) << c.text;
        GetWindowRect(app.mMainWindow, &rect);
        if (c.restored) {
            // The numbers are fixed because "-300; 100" is the one case that is restored. Another
            // restorable case would need its own expected position in the table.
            EXPECT_EQ(rect.left, -300);
            EXPECT_EQ(rect.top, 100);
        } else {
            EXPECT_EQ(rect.left, 10) << c.text;
            EXPECT_EQ(rect.top, 20) << c.text;
        }
        EXPECT_EQ(rect.right - rect.left, width);
    }
}

TEST_F(KiteAppTest, AWindowLargerThanTheWorkAreaIsShrunkAndCentred)
{
    TestApp app;
    configure(app);
    app.init();
    RECT window{};
    RECT client{};
    GetWindowRect(app.mMainWindow, &window);
    GetClientRect(app.mMainWindow, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are its width and height. What
    // remains of the window is frame and caption, which must stay out of the 4:3 sum.
    const int border_width = (window.right - window.left) - client.right;
    const int border_height = (window.bottom - window.top) - client.bottom;
    ASSERT_EQ(client.right, 800);

    // The work area is 600 by 500 and does not start at the origin, so centring that forgot its
    // left and top offset would fail.
    platform::windows::testing::set_screen(1920, 1080, RECT{100, 50, 700, 550});
    app.centre_window();
    // Too wide: 600 wide, the height after the client's 4:3; then too high: 500 high, the width after it.
    int height = (600 - border_width) * 600 / 800 + border_height;
    int width = 600;
    // With a border of 16 by 39, for example, the height is 584 * 600 / 800 + 39 = 477, which
    // fits, and the top is 50 + 23 / 2 = 61. Only a taller frame takes this branch.
    if (height > 500) {
        height = 500;
        width = (500 - border_height) * 800 / 600 + border_width;
    }
    GetWindowRect(app.mMainWindow, &window);
    EXPECT_EQ(window.right - window.left, width);
    EXPECT_EQ(window.bottom - window.top, height);
    EXPECT_EQ(window.left, 100 + (600 - width) / 2);
    EXPECT_EQ(window.top, 50 + (500 - height) / 2);
    // The screen is set through a free function and not held by the fixture, so a full-size work
    // area is put back for the tests that follow.
    platform::windows::testing::set_screen(1920, 1080, RECT{0, 0, 1920, 1040});
}

TEST_F(KiteAppTest, DestructionSavesTheOptionsAndReleasesWhatTheApplicationMade)
{
    std::string options;
    {
        TestApp app;
        configure(app);
        app.init();
        options = user_path("config/config_user.cfg.xml");
        // Changed in memory only and never saved by the test, so the value can reach the file only
        // through the destructor.
        user_config().set_int("options/@music_volume", 7);
        auto* widget = new Kite::Widget();
        app.mWidgetManager->AddWidget(widget); // the application deletes what is left
        // The dialog is left open on purpose, so the destructor has to cope with one as well as
        // with the leftover widget.
        app.OpenDialog(3, false, L"h", L"l", L"f", 0);
        EXPECT_NE(property_manager_selecter(), nullptr);
    }
    EXPECT_NE(ox_test::read_file(options).find("music_volume=\"7\""), std::string::npos);
    EXPECT_NE(warnings().find("kite::~App()"), std::string::npos);
    EXPECT_EQ(property_manager_selecter(), nullptr);
}

TEST_F(KiteAppTest, AnApplicationThatNeverReadItsOptionsDoesNotOverwriteThem)
{
    std::string options;
    {
        TestApp app;
        configure(app);
        // Loading the configuration without init() is enough here. This first application also
        // leaves the config folder behind, which the stream below needs because it creates no
        // folders.
        app.load_config();
        options = user_path("config/config_user.cfg.xml");
    }
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the second application is built and destroyed.
        std::ofstream(options) << "<root><options music_volume=\"5\"/></root>";
        TestApp app; // never configured
    }
    EXPECT_EQ(ox_test::read_file(options), "<root><options music_volume=\"5\"/></root>");
}

} // namespace
