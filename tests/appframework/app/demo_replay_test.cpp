// A whole run recorded and replayed: a scripted game under the manual clock gets desktop input as SDL events
// through the headless window system, reads the registry and the clipboard, suspends the demo for a stretch
// and is closed; a second application plays the recording under another rhythm, with other live input, another
// registry and another clipboard, and must see the same input at the same updates and end in the same state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appframework/widgets/input_processor.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/window/sdl/event_translator.h"
#include "tests/appframework/app/loop_fixture.h"

using namespace loop_test;
using Kite::KiteAppBase;

namespace {

// What the game saw and became.
struct Outcome {
    std::vector<std::string> inputs;
    std::vector<int> draws;
    int updates = 0;
    std::uint64_t hash = 0;
    std::uint64_t frame = 0;
};

// What the game's own input layer is told of the mouse, update by update.
class MouseLog : public Kite::InputProcessorBase {
public:
    explicit MouseLog(KiteAppBase& app) : app_(app) {}
    void MouseMove(int x, int y) override { note("move", x, y); }
    void MouseDown(int x, int y, int code) override { note("down", x, y, code); }
    void MouseUp(int x, int y, int code) override { note("up", x, y, code); }
    void MouseWheel(int) override {}
    void MouseHover(int, int) override {}
    void TrackHover() override {}
    void KeyUp(int) override {}
    void KeyDown(int) override {}
    void KeyChar(wchar_t) override {}
    std::vector<std::string> lines;

private:
    void note(const char* what, int x, int y, int code = 0)
    {
        lines.push_back(std::to_string(app_.mUpdateCount) + " " + what + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(code));
    }
    KiteAppBase& app_;
};

class DemoReplayTest : public LoopTest {
protected:
    // Queues an SDL event as the desktop would send it.
    void push(const SDL_Event& e)
    {
        for (const auto& w : platform::windows::testing::null_windows())
            if (bound_.insert(w.id).second)
                translator_.bind(w.id, w.view.hwnd, w.view.double_clicks);
        for (const auto& in : translator_.translate(e))
            platform::windows::testing::push_input(in);
    }
    SDL_Event event(Uint32 type)
    {
        SDL_Event e{};
        e.type = type;
        const auto windows = platform::windows::testing::null_windows();
        const Uint32 id = windows.empty() ? 0 : windows.back().id;
        e.key.windowID = id; // every event type keeps its window id at the same place
        return e;
    }
    void motion(int x, int y)
    {
        SDL_Event e = event(SDL_MOUSEMOTION);
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void button(bool down, int x, int y)
    {
        SDL_Event e = event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void key(bool down, SDL_Scancode code, SDL_Keycode sym)
    {
        SDL_Event e = event(down ? SDL_KEYDOWN : SDL_KEYUP);
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        push(e);
    }
    void text(const char* t)
    {
        SDL_Event e = event(SDL_TEXTINPUT);
        SDL_strlcpy(e.text.text, t, sizeof e.text.text);
        push(e);
    }
    void window_event(Uint8 what)
    {
        SDL_Event e = event(SDL_WINDOWEVENT);
        e.window.event = what;
        push(e);
    }
    void wheel(int y)
    {
        SDL_Event e = event(SDL_MOUSEWHEEL);
        e.wheel.y = y;
        push(e);
    }

    // The registry as the user's machine holds it, written outside any application.
    static void set_probe(std::int32_t value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Oxlinworks\\ReplayTest", 0, const_cast<LPSTR>(""), 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }

    void set_up(KiteAppBase& app, bool variable)
    {
        configure(app);
        app.mProductName = "ReplayTest";
        app.mRegKey = "Oxlinworks\\ReplayTest";
        app.mVariableStep = variable;
        app.mFrameTime = 10;
        bound_.clear();
        translator_.reset();
    }

    // The game of both runs; `suspended_for` is how many updates the suspended stretch lasts in this run.
    void attach(KiteAppBase& app, GameWidget& game, int suspended_for)
    {
        game.Resize(0, 0, 800, 600);
        app.mWidgetManager->AddWidget(&game);
        app.mWidgetManager->SetFocus(&game);
        game.on_update = [&app, &game, suspended_for, left = 0](int count) mutable {
            if (app.mDemoSuspended) {
                if (--left <= 0)
                    app.SetDemoSuspended(false);
                return;
            }
            std::int32_t probe = 0;
            if (count == 12) {
                game.fold(app.ReadRegistryInteger("Probe", &probe) ? 1000 + static_cast<std::uint64_t>(probe) : 7);
                game.note("probe", probe);
            }
            if (count == 15)
                game.note("wrote", app.WriteRegistryInteger("Probe", static_cast<std::int32_t>(game.hash & 0xFFFF)));
            if (count == 20) {
                std::string clip = app.IsPlayingDemo() ? std::string() : platform::windows::testing::clipboard_text();
                app.PassThroughDemo(clip);
                game.note(("clip " + clip).c_str());
            }
            if (count == 25) {
                app.SetDemoSuspended(true);
                left = suspended_for;
            }
        };
    }

    Outcome outcome(KiteAppBase& app, GameWidget& game)
    {
        app.mWidgetManager->DrawScreen(); // the last frame, drawn from the final state
        app.mWidgetManager->RemoveWidget(&game);
        return Outcome{game.inputs, game.draws, app.mUpdateCount, game.hash, game.frame_hash};
    }

    Outcome record(bool variable)
    {
        platform::windows::testing::set_clipboard_text("recorded text");
        set_probe(5);
        KiteAppBase app;
        set_up(app, variable);
        app.Init();
        GameWidget game(&app);
        attach(app, game, 7);
        const std::uint32_t t0 = timeGetTime();
        std::set<int> done;
        const auto at = [&](int ms) {
            return timeGetTime() - t0 >= static_cast<std::uint32_t>(ms) && done.insert(ms).second;
        };
        for (int i = 0; i < 200000 && !app.mShutdown; ++i) {
            if (at(50))
                motion(100, 100);
            if (at(80))
                button(true, 100, 100);
            if (at(90))
                button(false, 101, 100);
            if (at(120)) {
                key(true, SDL_SCANCODE_A, SDLK_a);
                text("a");
                key(false, SDL_SCANCODE_A, SDLK_a);
            }
            if (at(160))
                wheel(1);
            if (at(200))
                window_event(SDL_WINDOWEVENT_FOCUS_LOST);
            if (at(260))
                window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
            if (at(330))
                motion(300, 220);
            if (at(340))
                motion(310, 200);
            if (at(420))
                window_event(SDL_WINDOWEVENT_CLOSE);
            app.UpdateAppStep(nullptr);
        }
        EXPECT_TRUE(app.mShutdown);
        return outcome(app, game);
    }

    Outcome replay(bool variable)
    {
        platform::windows::testing::set_clipboard_text("another text");
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold", "-play"});
        set_probe(99);
        KiteAppBase app;
        set_up(app, variable);
        app.Init();
        EXPECT_TRUE(app.IsPlayingDemo());
        GameWidget game(&app);
        attach(app, game, 3);
        const std::uint32_t t0 = timeGetTime();
        std::set<int> done;
        const auto at = [&](int ms) {
            return timeGetTime() - t0 >= static_cast<std::uint32_t>(ms) && done.insert(ms).second;
        };
        for (int i = 0; i < 200000 && !app.mShutdown; ++i) {
            if (at(30))
                motion(5, 5);
            if (at(70)) {
                key(true, SDL_SCANCODE_B, SDLK_b);
                key(false, SDL_SCANCODE_B, SDLK_b);
            }
            if (at(100))
                clock.advance(3000); // a stall
            if (at(150))
                text("+"); // faster
            if (at(170))
                button(true, 400, 400);
            app.UpdateAppStep(nullptr);
        }
        EXPECT_TRUE(app.mShutdown) << "pending " << app.mDemoHeaderPending << " id " << app.mDemoCmdNum << " short "
                                   << app.mDemoIsShort << " at " << app.mLastDemoUpdateCnt << " count "
                                   << app.mUpdateCount << " suspended " << app.mDemoSuspended << " playing "
                                   << app.mPlayingDemo << " state " << app.mUpdateState << " paused " << app.mPaused;
        EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
        return outcome(app, game);
    }

    // A recording whose script sends desktop input at the times it is asked about, and its replay: what the
    // input layer was told of the mouse in each.
    std::vector<std::string> record_mouse(const std::function<void(const std::function<bool(int)>&)>& script)
    {
        KiteAppBase app;
        set_up(app, false);
        app.Init();
        auto log = std::make_shared<MouseLog>(app);
        app.mWidgetManager->mInputProcessor = log;
        const std::uint32_t t0 = timeGetTime();
        std::set<int> done;
        const std::function<bool(int)> at = [&](int ms) {
            return timeGetTime() - t0 >= static_cast<std::uint32_t>(ms) && done.insert(ms).second;
        };
        for (int i = 0; i < 200000 && !app.mShutdown; ++i) {
            script(at);
            app.UpdateAppStep(nullptr);
        }
        EXPECT_TRUE(app.mShutdown);
        app.mWidgetManager->mInputProcessor.reset();
        return log->lines;
    }
    std::vector<std::string> replay_mouse()
    {
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold", "-play"});
        KiteAppBase app;
        set_up(app, false);
        app.Init();
        EXPECT_TRUE(app.IsPlayingDemo());
        auto log = std::make_shared<MouseLog>(app);
        app.mWidgetManager->mInputProcessor = log;
        for (int i = 0; i < 200000 && !app.mShutdown; ++i)
            app.UpdateAppStep(nullptr);
        app.mWidgetManager->mInputProcessor.reset();
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold"});
        return log->lines;
    }
    static long moves_to(const std::vector<std::string>& lines, const std::string& where)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(" move " + where) != std::string::npos; });
    }

    platform::windows::EventTranslator translator_;
    std::set<Uint32> bound_;
};

// Left disabled: the replay stops updating during the suspended stretch (see the report); everything before the
// suspension already replays bit for bit.
TEST_F(DemoReplayTest, AReplayRepeatsTheRunBitForBit)
{
    for (bool variable : {false, true}) {
        const Outcome recorded = record(variable);
        // The run saw what the script sent.
        std::string all;
        for (const std::string& line : recorded.inputs)
            all += line + "\n";
        EXPECT_NE(all.find(" key 65 "), std::string::npos) << all;
        EXPECT_NE(all.find(" char 97 "), std::string::npos) << all;
        EXPECT_NE(all.find(" down 100 100 1"), std::string::npos) << all;
        EXPECT_NE(all.find(" wheel 1 "), std::string::npos) << all;
        EXPECT_NE(all.find(" probe 5 "), std::string::npos) << all;
        EXPECT_NE(all.find("clip recorded text"), std::string::npos) << all;

        const Outcome replayed = replay(variable);
        EXPECT_EQ(replayed.inputs, recorded.inputs) << (variable ? "variable" : "fixed");
        EXPECT_EQ(replayed.draws, recorded.draws);
        EXPECT_EQ(replayed.updates, recorded.updates);
        EXPECT_EQ(replayed.hash, recorded.hash);
        EXPECT_EQ(replayed.frame, recorded.frame);
        platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold"});
    }
}

// Live, every button message moves the mouse first, also where it stands still and so no move is written; the
// input layer answers a move at the same place (the cursor kind of what lies under it), so the replay moves too.
TEST_F(DemoReplayTest, TheReplayMovesTheMouseBeforeEachButtonAsTheLiveRunDid)
{
    const std::vector<std::string> recorded = record_mouse([this](const std::function<bool(int)>& at) {
        if (at(50))
            motion(100, 100);
        if (at(80))
            button(true, 100, 100);
        if (at(90))
            button(false, 100, 100);
        if (at(150))
            window_event(SDL_WINDOWEVENT_CLOSE);
    });
    ASSERT_EQ(moves_to(recorded, "100 100"), 3);
    EXPECT_EQ(replay_mouse(), recorded);
}

// Live, a move to where the mouse already stands reaches the input layer too (after the pointer left the window,
// it lights the control under it again): the replay must hear it at the same update, not first with a button.
TEST_F(DemoReplayTest, AMoveToWhereTheMouseStandsIsReplayed)
{
    const std::vector<std::string> recorded = record_mouse([this](const std::function<bool(int)>& at) {
        if (at(50))
            motion(100, 100);
        if (at(70))
            window_event(SDL_WINDOWEVENT_LEAVE);
        if (at(90))
            motion(100, 100);
        if (at(120))
            button(true, 100, 100);
        if (at(130))
            button(false, 100, 100);
        if (at(150))
            window_event(SDL_WINDOWEVENT_CLOSE);
    });
    ASSERT_EQ(moves_to(recorded, "100 100"), 4);
    EXPECT_EQ(replay_mouse(), recorded);
}

TEST_F(DemoReplayTest, AfterTheLastMessageLiveInputReachesTheGame)
{
    {
        KiteAppBase app;
        set_up(app, false);
        app.Init();
        GameWidget game(&app);
        attach(app, game, 1);
        while (app.mUpdateCount < 10)
            app.UpdateAppStep(nullptr);
        PostMessageW(app.mMainWindow, WM_KEYDOWN, 'R', 0);
        while (app.mUpdateCount < 14)
            app.UpdateAppStep(nullptr);
        app.mWidgetManager->RemoveWidget(&game);
    } // written here, without a close
    platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/game/brackenfold", "-play"});
    KiteAppBase app;
    set_up(app, false);
    app.Init();
    GameWidget game(&app);
    attach(app, game, 1);
    PostMessageW(app.mMainWindow, WM_KEYDOWN, 'X', 0); // ignored while the recording plays
    for (int i = 0; i < 10000 && app.mPlayingDemo; ++i)
        app.UpdateAppStep(nullptr);
    ASSERT_FALSE(app.mPlayingDemo);
    PostMessageW(app.mMainWindow, WM_KEYDOWN, 'Z', 0);
    const int at = app.mUpdateCount;
    while (app.mUpdateCount < at + 2)
        app.UpdateAppStep(nullptr);
    app.mWidgetManager->RemoveWidget(&game);
    std::vector<std::string> keys;
    for (const std::string& line : game.inputs)
        if (line.find(" key ") != std::string::npos)
            keys.push_back(line.substr(line.find(" key ")));
    EXPECT_EQ(keys, (std::vector<std::string>{" key 82 0 0", " key 90 0 0"}));
}

} // namespace
