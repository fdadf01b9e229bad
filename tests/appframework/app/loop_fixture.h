#pragma once
// The main loop under the manual clock: an application that notes when it updates, draws and presents, a
// drawing interface that notes the cursor positions it is given, and a scripted game widget that folds its
// input, its random draws and its steps into a running hash.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "oxlin/utils/random.h"
#include "tests/appframework/app/app_fixture.h"

namespace loop_test {

// A drawing interface that notes presentations and cursor positions (the latter from the cursor thread).
class NotingD3D : public app_test::RecordingD3D {
public:
    NotingD3D(Kite::KiteAppBase* app, app_test::RendererScript* script, platform::ManualClock* clock)
        : RecordingD3D(app, script), clock_(clock)
    {
    }
    bool Redraw(const Kite::Rect* clip) override
    {
        presents.push_back(timeGetTime());
        if (present_ms > 0)
            clock_->advance(present_ms);
        return D3DInterface::Redraw(clip);
    }
    void SetCursorPos(int x, int y) override
    {
        D3DInterface::SetCursorPos(x, y);
        {
            std::lock_guard<std::mutex> lock(mutex);
            cursor_calls.push_back(POINT{x, y});
        }
        changed.notify_all();
    }
    // Waits (at most 2 s of real time) until n positions have come.
    bool wait_for_cursor_calls(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(2), [&] { return cursor_calls.size() >= n; });
    }
    std::vector<POINT> cursor_positions()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cursor_calls;
    }

    std::vector<std::uint32_t> presents;
    int present_ms = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<POINT> cursor_calls;

private:
    platform::ManualClock* clock_;
};

// Notes the update counts and times of the updates ('U') and presentations ('D'), in order.
struct LoopApp : Kite::KiteAppBase {
    void UpdateFrames() override
    {
        KiteAppBase::UpdateFrames();
        update_times.push_back(timeGetTime());
        events += 'U';
    }
    void Redraw(const Kite::Rect* clip) override
    {
        events += 'D';
        KiteAppBase::Redraw(clip);
    }
    std::vector<std::uint32_t> update_times;
    std::string events;
};

// A game in one widget: what reaches it and what it draws from the random generators, folded into a hash.
class GameWidget : public Kite::Widget {
public:
    explicit GameWidget(Kite::KiteAppBase* app) : app_(app) {}

    void Update() override
    {
        if (app_->mDemoSuspended) {
            // A loading stretch: its length differs between runs, so nothing of it goes into the game's state.
            if (on_update)
                on_update(app_->UpdateCount());
            MarkDirty();
            return;
        }
        const int count = app_->UpdateCount();
        const int a = Kite::AppRandom();
        const int b = rand();
        draws.push_back(a);
        draws.push_back(b);
        fold(static_cast<std::uint64_t>(count));
        fold(static_cast<std::uint64_t>(app_->CurrentStep()));
        fold(static_cast<std::uint64_t>(a) << 16 ^ static_cast<std::uint64_t>(b));
        if (on_update)
            on_update(count);
        MarkDirty();
    }
    void Draw(Kite::Graphics*) override { frame_hash = hash * 31 + 7; }

    void MouseMove(int x, int y) override { note("move", x, y); }
    void MouseDownClicks(int x, int y, int code) override { note("down", x, y, code); }
    void MouseUpClicks(int x, int y, int code) override { note("up", x, y, code); }
    void MouseWheel(int delta) override { note("wheel", delta); }
    void KeyDown(int key) override { note("key", key); }
    void KeyUp(int key) override { note("keyup", key); }
    void KeyChar(wchar_t ch) override { note("char", static_cast<int>(ch)); }
    void GotFocus() override { note("focus", 1); }
    void LostFocus() override { note("focus", 0); }

    // Something that reached the game from outside, at the update count it came at.
    void note(const char* what, int p = 0, int q = 0, int r = 0)
    {
        if (app_->mDemoSuspended)
            return; // a loading stretch takes no input: what comes then is neither recorded nor replayed
        std::ostringstream line;
        line << app_->UpdateCount() << ' ' << what << ' ' << p << ' ' << q << ' ' << r;
        inputs.push_back(line.str());
        for (char c : line.str())
            fold(static_cast<unsigned char>(c));
    }
    void fold(std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; }

    std::vector<std::string> inputs;
    std::vector<int> draws;
    std::uint64_t hash = 1469598103934665603ull;
    std::uint64_t frame_hash = 0;
    std::function<void(int count)> on_update;

private:
    Kite::KiteAppBase* app_;
};

class LoopTest : public app_test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Kite::testing::set_d3d_factory([this](Kite::KiteAppBase* app) {
            d3d = new NotingD3D(app, &script, &clock);
            return d3d;
        });
    }
    void TearDown() override
    {
        Kite::testing::set_draw_screen_hook(nullptr);
        AppTest::TearDown();
    }

    // Steps until the clock has moved ms from now (at most max_steps steps).
    void run_for(Kite::KiteAppBase& app, std::uint32_t ms, int max_steps = 100000)
    {
        const std::uint32_t end = timeGetTime() + ms;
        for (int i = 0; i < max_steps && timeGetTime() < end && !app.mShutdown; ++i)
            app.UpdateAppStep(nullptr);
    }

    NotingD3D* d3d = nullptr;
};

} // namespace loop_test
