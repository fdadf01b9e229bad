/*
 * Checks the exact order of callbacks a screen system makes as screens are pushed, popped and
 * reset. Pushes, pops and closes only queue commands; calculate() applies them and then calculates
 * the visible screens. The screens and the system write into one shared log, which each test
 * compares with the full expected sequence, so a changed order fails as surely as a missing call.
 * Hooks inside the callbacks post further commands in the middle of a walk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxlin_kite/gui/screens/screen_stack.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::screens::Screen;
using Log = std::vector<std::string>;

// Logs each callback as "name.what" and can then run a hook, which lets a test act on the system
// from inside the callback.
class Recorder : public Screen {
public:
    Recorder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

    void on_init() override { note("init", on_init_do); }
    void on_added() override { note("added", nullptr); }
    void on_removed() override { note("removed", nullptr); }
    void on_shown() override { note("shown", on_shown_do); }
    void on_hidden() override { note("hidden", nullptr); }
    void on_activated() override { note("activated", nullptr); }
    void on_deactivated() override { note("deactivated", nullptr); }
    void on_calculate() override { note("calculate", on_calculate_do); }

    // Empty unless a test sets them, and then run on every call of their callback.
    std::function<void()> on_init_do, on_shown_do, on_calculate_do;

private:
    void note(const char* what, const std::function<void()>& then)
    {
        // The line is written before the hook runs, so whatever the hook causes comes after it in
        // the log.
        log_.push_back(name_ + "." + what);
        if (then)
            then();
    }

    Log& log_;
    std::string name_;
};

// Logs the system's own callbacks beside those of the screens. Clearing applying makes can_apply()
// refuse, which holds commands back.
class System : public oxlin::screens::ScreenSystem {
public:
    explicit System(Log& log) : log_(log) {}
    bool applying = true;

protected:
    void on_pushed(const ScreenPtr&) override { log_.push_back("system.pushed"); }
    void on_popping() override { log_.push_back(std::string("system.popping top=") + (top() ? "set" : "none")); }
    void on_reset() override { log_.push_back("system.reset"); }
    bool can_apply() override { return applying; }

private:
    Log& log_;
};

class ScreenStack : public ::testing::Test {
protected:
    std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(log, name); }
    // Pushes and applies, then forgets what was logged.
    void settle(const std::shared_ptr<Recorder>& screen, bool overlay = false)
    {
        // The push is only queued; calculate() applies it and calculates the screens, and the
        // clear leaves the log to what the test does next.
        overlay ? system.push_overlay(screen) : system.push(screen);
        system.calculate();
        log.clear();
    }
    // The screen callbacks only.
    Log screen_calls() const
    {
        Log out;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        for (const std::string& line : log)
            if (line.rfind("system.", 0) != 0)
                out.push_back(line);
        return out;
    }

    // Must stay declared before the system, which takes a reference to it on construction and is
    // destroyed first.
    Log log;
    System system{log};
};

TEST_F(ScreenStack, PushOverAFullScreen)
{
    auto a = make("A");
    auto s = make("S");
    settle(a);
    system.push(s);
    EXPECT_TRUE(s->has_screen_system());
    EXPECT_FALSE(s->is_top()); // only queued
    system.calculate();
    // The old screen is deactivated and hidden before the new one is added. It is no longer
    // visible, so only S is calculated, in the same call that applied the push.
    EXPECT_EQ(log, (Log{"A.deactivated", "A.hidden", "system.pushed", "S.added", "S.init", "S.shown", "S.activated",
                        "S.calculate"}));
    EXPECT_TRUE(s->is_top());
    EXPECT_TRUE(s->is_active());
    EXPECT_FALSE(a->is_visible());
}

TEST_F(ScreenStack, OverlayAndItsPop)
{
    auto a = make("A");
    auto o = make("O");
    settle(a);
    system.push_overlay(o);
    system.calculate();
    // Under an overlay the full screen loses only its activity. It stays visible and is calculated
    // first, from the bottom up.
    EXPECT_EQ(screen_calls(),
              (Log{"A.deactivated", "O.added", "O.init", "O.shown", "O.activated", "A.calculate", "O.calculate"}));
    EXPECT_TRUE(o->is_overlay());
    EXPECT_TRUE(a->is_visible());
    EXPECT_FALSE(a->is_active());

    log.clear();
    // Closing posts a pop, so O stays on the stack until the next calculate().
    o->close();
    system.calculate();
    EXPECT_EQ(log,
              (Log{"O.deactivated", "O.hidden", "O.removed", "system.popping top=set", "A.activated", "A.calculate"}));
    EXPECT_FALSE(o->has_screen_system());
    EXPECT_TRUE(o->is_overlay()); // never cleared
}

// The hide walk of a push goes on past every overlay down to the first full screen, and the pop's show walk
// comes back up the same way.
TEST_F(ScreenStack, APushHidesTheOverlayAndTheFullScreenUnderIt)
{
    auto a = make("A");
    auto o = make("O");
    auto s = make("S");
    settle(a);
    settle(o, true);
    system.push(s);
    system.calculate();
    // A gets no deactivated call, since it had already lost its activity to the overlay.
    EXPECT_EQ(screen_calls(), (Log{"O.deactivated", "O.hidden", "A.hidden", "S.added", "S.init", "S.shown",
                                   "S.activated", "S.calculate"}));
    EXPECT_FALSE(a->is_visible());
    EXPECT_FALSE(o->is_visible());

    log.clear();
    s->close();
    system.calculate();
    // Showing runs from the top down, O before A, while calculating runs from the bottom up. Only
    // the new top is activated.
    EXPECT_EQ(screen_calls(), (Log{"S.deactivated", "S.hidden", "S.removed", "O.shown", "A.shown", "O.activated",
                                   "A.calculate", "O.calculate"}));
    EXPECT_TRUE(o->is_active());
    EXPECT_FALSE(a->is_active());
}

TEST_F(ScreenStack, PopShowsTheFullScreenBelow)
{
    auto b = make("B");
    auto a = make("A");
    settle(b);
    settle(a);
    system.pop_top();
    system.calculate();
    EXPECT_EQ(screen_calls(), (Log{"A.deactivated", "A.hidden", "A.removed", "B.shown", "B.activated", "B.calculate"}));
    EXPECT_EQ(system.top(), b);
}

TEST_F(ScreenStack, PushAndPopInOneBatchLeaveTheStackAsItWas)
{
    auto a = make("A");
    auto s = make("S");
    settle(a);
    system.push(s);
    // S is added and removed but never initialised or shown, because the walk that shows screens
    // waits until the whole batch is applied. A was hidden by the push, so that walk brings it
    // back.
    system.pop(s.get());
    system.calculate();
    EXPECT_EQ(screen_calls(),
              (Log{"A.deactivated", "A.hidden", "S.added", "S.removed", "A.shown", "A.activated", "A.calculate"}));
    EXPECT_EQ(system.screens().size(), 1u);
    EXPECT_FALSE(s->has_screen_system());
}

TEST_F(ScreenStack, APushFromOnInitInterruptsTheWalk)
{
    auto a = make("A");
    auto s = make("S");
    auto t = make("T");
    settle(a);
    // The new push is applied within the same calculate(), before S is shown. S therefore gets no
    // shown or activated call, and no hidden or deactivated one when T covers it.
    s->on_init_do = [&] { system.push(t); };
    system.push(s);
    system.calculate();
    EXPECT_EQ(screen_calls(), (Log{"A.deactivated", "A.hidden", "S.added", "S.init", "T.added", "T.init", "T.shown",
                                   "T.activated", "T.calculate"}));
    EXPECT_EQ(system.top(), t);
    EXPECT_FALSE(s->is_visible());
    EXPECT_FALSE(s->is_active());
}

TEST_F(ScreenStack, ASecondPushOfTheTopReshowsIt)
{
    auto a = make("A");
    settle(a);
    system.push(a);
    system.calculate();
    // The screen is added again but not initialised again, and it is on the stack once. Code in
    // on_added must therefore bear being run more than once.
    EXPECT_EQ(screen_calls(), (Log{"A.deactivated", "A.hidden", "A.added", "A.shown", "A.activated", "A.calculate"}));
    EXPECT_EQ(system.screens().size(), 1u);
}

TEST_F(ScreenStack, AnOverlayOnAnEmptyStack)
{
    auto o = make("O");
    system.push_overlay(o);
    // With no full screen beneath, the walks have to stop at the bottom of the stack.
    system.calculate();
    EXPECT_EQ(screen_calls(), (Log{"O.added", "O.init", "O.shown", "O.activated", "O.calculate"}));
    log.clear();
    system.pop_top();
    system.calculate();
    EXPECT_EQ(screen_calls(), (Log{"O.deactivated", "O.hidden", "O.removed"}));
    EXPECT_TRUE(system.is_empty());
    EXPECT_EQ(system.top(), nullptr);
    // A pop on the empty stack is dropped.
    system.pop_top();
    system.calculate();
    EXPECT_TRUE(system.is_empty());
}

TEST_F(ScreenStack, ResetCallsNoScreen)
{
    auto a = make("A");
    auto o = make("O");
    auto queued = make("Q");
    settle(a);
    settle(o, true);
    system.push(queued);
    // Clears both the stack and the queue. Even the screen that was only queued loses its link to
    // the system, and none of them hears of it through a callback.
    system.reset();
    EXPECT_EQ(log, (Log{"system.reset"}));
    EXPECT_TRUE(system.is_empty());
    EXPECT_TRUE(system.has_no_commands());
    EXPECT_FALSE(a->has_screen_system());
    EXPECT_FALSE(queued->has_screen_system());
    system.calculate();
    EXPECT_EQ(log, (Log{"system.reset"}));
}

TEST_F(ScreenStack, APopOfAScreenNotOnTopIsDropped)
{
    auto b = make("B");
    auto a = make("A");
    auto never = make("N");
    settle(b);
    settle(a);
    // One screen lies under the top and the other is not on the stack at all. Both pops are
    // discarded, not kept until their screen comes up, and B keeps its system.
    system.pop(b.get());
    system.pop(never.get());
    system.calculate();
    EXPECT_EQ(screen_calls(), (Log{"A.calculate"}));
    EXPECT_EQ(system.screens().size(), 2u);
    EXPECT_TRUE(b->has_screen_system());
    // Closing a screen that was never pushed posts nothing.
    never->close();
    EXPECT_TRUE(system.has_no_commands());
}

TEST_F(ScreenStack, AScreenPoppingItselfIsCalculatedOnce)
{
    auto a = make("A");
    auto s = make("S");
    settle(a);
    settle(s);
    // The close is posted while S is being calculated and applied before the same calculate()
    // returns. A is then shown and calculated in that call, but S is not calculated a second time.
    s->on_calculate_do = [&] { s->close(); };
    system.calculate();
    EXPECT_EQ(screen_calls(),
              (Log{"S.calculate", "S.deactivated", "S.hidden", "S.removed", "A.shown", "A.activated", "A.calculate"}));
}

TEST_F(ScreenStack, NothingIsAppliedWhileTheSystemRefuses)
{
    auto a = make("A");
    system.applying = false;
    system.push(a);
    system.calculate();
    EXPECT_TRUE(log.empty());
    // Refused commands stay queued: once applying is set again, the next calculate() takes up the
    // push without its being posted anew.
    EXPECT_FALSE(system.has_no_commands());
    system.applying = true;
    system.calculate();
    EXPECT_TRUE(a->is_active());
    EXPECT_TRUE(system.has_no_commands());
}

TEST_F(ScreenStack, CommandsMayBePostedFromAnotherThread)
{
    auto a = make("A");
    settle(a);
    std::vector<std::shared_ptr<Recorder>> overlays;
    for (int i = 0; i < 50; ++i)
        overlays.push_back(make("O" + std::to_string(i)));
    // The vector is filled before the thread starts and left alone until the join, so only the
    // system's queue is shared between the threads.
    std::thread poster([&] {
        for (auto& o : overlays)
            system.push_overlay(o);
    });
    // Reads the queue while the other thread may be posting. The answer depends on timing, so it
    // is not checked.
    for (int i = 0; i < 20; ++i)
        system.has_no_commands();
    poster.join();
    // After the join all the pushes are queued: A and 50 overlays make 51 screens, and the last
    // one posted is on top, so the order of posting is kept.
    system.calculate();
    EXPECT_EQ(system.screens().size(), 51u);
    EXPECT_EQ(system.top(), overlays.back());
}

TEST(ScreenStackLog, TheDestructorWritesToItsChannel)
{
    EXPECT_NE(oxlin::find_log_filter("ScreenSystem"), nullptr);
    ox_test::TempDir dir;
    ox_test::FileLog file(dir.str() + "/screens.log");
    // Returns the sink in use before, which is put back below because the file's stream ends with
    // this test.
    oxlin::LogStream* saved = oxlin::screen_system_log.set_sink(&file.stream);
    {
        // The block ends the system's life while the file is still the sink, so the destructor's
        // line goes there.
        oxlin::screens::ScreenSystem system;
    }
    file.stream.flush();
    oxlin::screen_system_log.set_sink(saved);
    const std::string text = file.text();
    EXPECT_NE(text.find("[ScreenSystem]"), std::string::npos) << text;
    EXPECT_NE(text.find("screens::~ScreenSystem_Impl_"), std::string::npos) << text;
}

} // namespace
