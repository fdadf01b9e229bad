// The game application: its names, the quit test, the shutdown callbacks, the focus-lost flag and the Windows
// cursor kept hidden exactly while the custom cursor is drawn over the window.
#include <gtest/gtest.h>

#include <memory>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "appframework/app/crash_app.h"
#include "appframework/widgets/widget_manager.h"
#include "game/services/game_documents_testing.h"
#include "game/items/items_testing.h"
#include "game/items/weapon.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/game_application.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using game_app_test::GameApp;
using game_app_test::GameAppTest;
using oxlin::brackenfold::App;
using oxlin::brackenfold::BFBasicScreen;
using oxlin::brackenfold::GameApplication;
using oxlin::brackenfold::ViraScreenSystem;

// The system's cursor display counter (the cursor shows while it is 0 or more).
int cursor_counter()
{
    const int shown = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return shown - 1;
}

TEST_F(GameAppTest, NamesTheProductAndIsTheGameApplicationWhileItLives)
{
    {
        GameApp app;
        EXPECT_EQ(app.mCompanyName, "Oxlinworks");
        EXPECT_EQ(app.mProductName, "Brackenfold");
        EXPECT_EQ(app.mProductVersion, "1.028");
        EXPECT_EQ(app.mTitle, L"Brackenfold");
        EXPECT_EQ(app.mRegKey, "Oxlinworks\\Brackenfold");
        EXPECT_EQ(App::instance(), &app);
        // The screens reach it by what they ask of it, from the framework application they are given.
        EXPECT_EQ(GameApplication::instance(), &app);
        EXPECT_EQ(GameApplication::of(&app), &app);
        EXPECT_EQ(&GameApplication::of(&app)->framework_app(), &app);
        EXPECT_EQ(&GameApplication::instance()->cursor_manager(), &app.cursor_manager());
        EXPECT_EQ(GameApplication::of(nullptr), nullptr);
        EXPECT_FALSE(app.is_focus_lost());
    }
    EXPECT_EQ(App::instance(), nullptr);
    EXPECT_EQ(GameApplication::instance(), nullptr);
}

TEST_F(GameAppTest, TheCrashHandlerAsksTheLiveApplicationAndNoneOnceItIsGone)
{
    {
        GameApp app;
        Kite::CrashApp* crash_app = Kite::GetCrashApp();
        ASSERT_NE(crash_app, nullptr);
        EXPECT_EQ(crash_app->GetProductName(), "Brackenfold");
        EXPECT_EQ(crash_app->GetProductVersion(), "1.028");
    }
    EXPECT_EQ(Kite::GetCrashApp(), nullptr);
}

TEST_F(GameAppTest, QuitsOnlyWhenTheStackIsEmptyWithNothingQueued)
{
    GameApp app;
    start(app);
    auto* screens = dynamic_cast<ViraScreenSystem*>(app.screen_system());
    ASSERT_NE(screens, nullptr);
    screens->push(std::make_shared<oxlin::screens::Screen>());
    screens->calculate();
    EXPECT_FALSE(app.wants_to_quit());

    // The pop leaves a push behind it in the same batch: the game goes on.
    screens->pop_top();
    screens->push(std::make_shared<oxlin::screens::Screen>());
    screens->calculate();
    EXPECT_FALSE(app.wants_to_quit());

    screens->pop_top();
    EXPECT_FALSE(app.wants_to_quit()); // the pop is only queued
    screens->calculate();
    EXPECT_TRUE(app.wants_to_quit());
}

TEST_F(GameAppTest, ShutdownCallbacksRunInIdOrderAndAnEmptyOneDoesNotStopTheRest)
{
    GameApp app;
    std::vector<std::string> ran;
    const std::int32_t first = app.post_shutdown_callback([&] { ran.push_back("first"); });
    const std::int32_t cancelled = app.post_shutdown_callback([&] { ran.push_back("cancelled"); });
    const std::int32_t empty = app.post_shutdown_callback(std::function<void()>());
    // A callback that posts another while the walk runs: the new one waits for the next walk.
    const std::int32_t last = app.post_shutdown_callback([&] {
        ran.push_back("last");
        app.post_shutdown_callback([&] { ran.push_back("posted"); });
    });
    EXPECT_EQ(std::vector<std::int32_t>({first, cancelled, empty, last}), std::vector<std::int32_t>({0, 1, 2, 3}));
    app.cancel_shutdown_callback(cancelled);
    app.cancel_shutdown_callback(99);

    app.BeforeShutdown();
    EXPECT_EQ(ran, std::vector<std::string>({"first", "last"}));
    EXPECT_NE(warnings().find("Empty shutdown callback 2"), std::string::npos) << warnings();
    // The map is kept, and an id is never given twice.
    EXPECT_EQ(app.post_shutdown_callback([] {}), 5);
}

TEST_F(GameAppTest, LosingActivationSetsTheFocusLostFlagAndRegainingItKeepsIt)
{
    GameApp app;
    start(app);
    send(app, WM_ACTIVATEAPP, 0);
    pump(app);
    EXPECT_TRUE(app.is_focus_lost());
    send(app, WM_ACTIVATEAPP, 1);
    pump(app);
    EXPECT_TRUE(app.is_focus_lost());
    app.set_focus_lost(false);
    EXPECT_FALSE(app.is_focus_lost());
}

TEST_F(GameAppTest, TheRedrawDrawsTheCustomCursorOverTheFrame)
{
    GameApp app;
    start(app);
    ASSERT_NE(app.GetScreenImage(), nullptr);
    app.cursor_manager().set_enabled(true);
    // The cursor manager's drawing follows a hand a widget chose: the sign that it drew.
    app.SelectCursor(1);
    app.Redraw(nullptr);
    EXPECT_EQ(app.cursor_manager().kind(), 3);
}

TEST_F(GameAppTest, AWeaponChangeShowsItsCursorOnceTheGameHasASession)
{
    oxlin::brackenfold::testing::reset_game_documents();
    oxlin::brackenfold::testing::reset_item_caches();
    dir.write("xml/locations/items.xml",
              R"(<weapons><axe attack="2" cursor="axe_cursor"/><club attack="3" cursor="club_cursor"/></weapons>)");
    {
        oxlin::brackenfold::Game game;
        oxlin::brackenfold::GameSession session(nullptr);
        auto axe = boost::make_shared<oxlin::brackenfold::Weapon>();
        axe->load_kind("axe");
        {
            GameApp app;
            game.set_weapon(axe);
            EXPECT_EQ(game.weapon(), axe.get());
            EXPECT_EQ(app.cursor_manager().weapon_cursor(), ""); // no session: only stored

            game.attach_session(&session);
            EXPECT_EQ(app.cursor_manager().weapon_cursor(), "axe_cursor");
            auto club = boost::make_shared<oxlin::brackenfold::Weapon>();
            club->load_kind("club");
            game.set_weapon(club);
            EXPECT_EQ(app.cursor_manager().weapon_cursor(), "club_cursor");
        }
        // The application gone, a weapon change is only stored: nothing reaches its cursor manager any more.
        game.set_weapon(axe);
        EXPECT_EQ(game.weapon(), axe.get());
        game.attach_session(nullptr);
    }
    oxlin::brackenfold::testing::reset_item_caches();
    oxlin::brackenfold::testing::reset_game_documents();
}

class CursorControlTest : public GameAppTest {
protected:
    void move_pointer(int client_x, int client_y)
    {
        POINT p{client_x, client_y};
        ASSERT_TRUE(ClientToScreen(app.mMainWindow, &p));
        ASSERT_TRUE(SetCursorPos(p.x, p.y));
    }

    std::shared_ptr<BFBasicScreen> push_screen()
    {
        auto screen = std::make_shared<BFBasicScreen>(screens(), "");
        screens()->push(screen);
        screens()->calculate();
        return screen;
    }

    ViraScreenSystem* screens() { return dynamic_cast<ViraScreenSystem*>(app.screen_system()); }

    GameApp app;
};

TEST_F(CursorControlTest, TheWindowsCursorHidesExactlyWhileTheCustomCursorIsDrawnOverTheWindow)
{
    start(app);
    ASSERT_NE(screens(), nullptr);
    const int counter = cursor_counter();
    app.cursor_manager().set_enabled(true);
    push_screen();
    EXPECT_TRUE(screens()->is_cursor_control_attached());

    move_pointer(10, 10);
    screens()->calculate();
    EXPECT_FALSE(screens()->is_system_cursor_shown());
    EXPECT_EQ(cursor_counter(), counter - 1);
    screens()->calculate(); // no second hide
    EXPECT_EQ(cursor_counter(), counter - 1);

    move_pointer(-5, 10);
    screens()->calculate();
    EXPECT_TRUE(screens()->is_system_cursor_shown());
    EXPECT_EQ(cursor_counter(), counter);

    // The client rectangle's far edge still counts as inside.
    move_pointer(app.mWidth, app.mHeight);
    screens()->calculate();
    EXPECT_FALSE(screens()->is_system_cursor_shown());

    // Off during play: shown at the next pass; the control leaves at the next push.
    app.cursor_manager().set_enabled(false);
    screens()->calculate();
    EXPECT_TRUE(screens()->is_system_cursor_shown());
    EXPECT_EQ(cursor_counter(), counter);
    EXPECT_TRUE(screens()->is_cursor_control_attached());
    push_screen();
    EXPECT_FALSE(screens()->is_cursor_control_attached());
    EXPECT_EQ(cursor_counter(), counter);
}

TEST_F(CursorControlTest, TheLayoutEditorShowsTheWindowsCursorWhileItEdits)
{
    dir.write("config/config.cfg.xml", "<root><app use_visual_property_holders=\"true\"/></root>");
    start(app);
    auto* editor = oxlin::kite::KiteVisualHoldersManager::instance();
    ASSERT_NE(editor, nullptr);
    const int counter = cursor_counter();
    app.cursor_manager().set_enabled(true);
    push_screen();
    move_pointer(10, 10);
    screens()->calculate();
    EXPECT_EQ(cursor_counter(), counter - 1);

    // The editor handles the cursor for itself too; what this system adds is counted around its passes.
    editor->start_editing();
    int before = cursor_counter();
    screens()->calculate();
    EXPECT_TRUE(screens()->is_system_cursor_shown());
    EXPECT_EQ(cursor_counter(), before + 1);
    screens()->calculate();
    EXPECT_EQ(cursor_counter(), before + 1);

    editor->stop_editing();
    before = cursor_counter();
    screens()->calculate();
    EXPECT_FALSE(screens()->is_system_cursor_shown());
    EXPECT_EQ(cursor_counter(), before - 1);
}

TEST_F(CursorControlTest, TheCursorControlFeedsThePointerAndStaysOnTop)
{
    start(app);
    app.cursor_manager().set_enabled(true);
    push_screen();
    auto overlay = std::make_shared<BFBasicScreen>(screens(), "");
    screens()->push_overlay(overlay);
    screens()->calculate();
    ASSERT_TRUE(screens()->is_cursor_control_attached());
    // The last widget of the manager is the front-most one.
    EXPECT_EQ(app.mWidgetManager->mWidgets.back()->mWidth, app.mWidth);
    EXPECT_NE(app.mWidgetManager->mWidgets.back(), static_cast<Kite::Widget*>(overlay->control().widget()));

    move_pointer(123, 45);
    send(app, WM_MOUSEMOVE, 0, MAKELPARAM(123, 45));
    pump(app);
    EXPECT_EQ(app.cursor_manager().position(), oxlin::math::Point2<int>(123, 45));
}

} // namespace
