/*
 * Sends raw mouse, key and window messages and direct dispatches into a ScreenSystem and checks
 * what comes out. Controls, screens and tooltips append to one shared log, and comparing it whole
 * checks the order of events along with their content. Pushed screens wait as commands until
 * calculate() applies them, and input is dropped meanwhile, so the tests settle a screen before
 * using it. Tooltips and captured controls are checked through the manager's popup widget, which
 * holds one of them at a time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/input_processor.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::kite;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using screens_test::EventProbe;
using screens_test::Log;

// The casts are tried in turn and the first match wins. Kinds that carry a value add it to their
// name, and an unlisted kind gives "?" so that it still shows in the log.
std::string kind_of(const events::Event& e)
{
    if (dynamic_cast<const SelectPressEvent*>(&e))
        return "SelectPress";
    if (dynamic_cast<const SelectReleaseEvent*>(&e))
        return "SelectRelease";
    if (dynamic_cast<const MiddlePressEvent*>(&e))
        return "MiddlePress";
    if (dynamic_cast<const MiddleReleaseEvent*>(&e))
        return "MiddleRelease";
    if (dynamic_cast<const ContextPressEvent*>(&e))
        return "ContextPress";
    if (dynamic_cast<const ContextReleaseEvent*>(&e))
        return "ContextRelease";
    if (dynamic_cast<const OpenEventA*>(&e))
        return "OpenA";
    if (dynamic_cast<const ContextOpenEvent*>(&e))
        return "ContextOpen";
    if (const auto* w = dynamic_cast<const WheelEvent*>(&e))
        return "Wheel " + std::to_string(w->delta());
    // The delta counts from the previous pointer position: a move from 30,40 to 25,50 gives
    // "-5,10".
    if (const auto* p = dynamic_cast<const PositionEvent*>(&e))
        return "Position " + std::to_string(p->delta().x) + "," + std::to_string(p->delta().y);
    // The key state read here is the one before this press, so a first press says "up" and an
    // automatic repeat says "down".
    if (const auto* k = dynamic_cast<const KeyPressEvent*>(&e))
        return "KeyPress " + std::to_string(k->key_code()) + (k->is_key_down(k->key_code()) ? " down" : " up");
    if (const auto* k = dynamic_cast<const KeyReleaseEvent*>(&e))
        return "KeyRelease " + std::to_string(k->key_code());
    if (const auto* c = dynamic_cast<const CharEvent*>(&e))
        return "Char " + std::to_string(static_cast<int>(c->character()));
    return "?";
}

class ScreenSystemTest : public screens_test::WithScreens {
protected:
    // The processor hangs on the widget manager and is there only while the system lives; the
    // pointer is not checked here.
    Kite::InputProcessorBase& input() { return *manager.mInputProcessor; }
    // A control outside any screen that records the kind of every event.
    std::unique_ptr<EventProbe> recorder()
    {
        // The caller has to keep the probe for the whole test, since a destroyed control is no
        // longer offered events.
        auto probe = std::make_unique<EventProbe>(log, "probe");
        // The probe logs its name just before it calls this, so the last entry is its own and is
        // overwritten with the kind. A " (handled)" mark would be lost with it.
        probe->then = [this](const events::Event& e) {
            log.back() = kind_of(e);
            // Wheel and button events are cursor events and gain a position; key and character
            // events are not and stay as they are.
            if (const auto* c = dynamic_cast<const CursorEvent*>(&e))
                log.back() += " at " + std::to_string(c->position().x) + "," + std::to_string(c->position().y);
        };
        // Put straight into the manager, so events reach it without a screen on the stack.
        manager.AddWidget(probe->widget());
        return probe;
    }
};

TEST_F(ScreenSystemTest, RawCallsBecomeTypedEvents)
{
    auto probe = recorder();
    struct Case {
        const char* what;
        std::function<void()> call;
        // The whole log the call must leave, in order; empty where no event may come.
        Log events;
    };
    // The last argument codes button and count: 1 and 2 are the left button single and double, 3
    // is the middle one, -1 and -2 the right one. A left double gives only the open event, while a
    // right double gives a press and then an open. Other codes and a double release give nothing.
    // The wheel counts 120 a notch, so -2 becomes -240, and 0x0416 is 1046. Positions read 0,0
    // because the pointer has not been moved.
    const Case cases[] = {
        {"left", [&] { input().MouseDown(0, 0, 1); }, {"SelectPress at 0,0"}},
        {"left double", [&] { input().MouseDown(0, 0, 2); }, {"OpenA at 0,0"}},
        {"middle", [&] { input().MouseDown(0, 0, 3); }, {"MiddlePress at 0,0"}},
        {"right", [&] { input().MouseDown(0, 0, -1); }, {"ContextPress at 0,0"}},
        {"right double", [&] { input().MouseDown(0, 0, -2); }, {"ContextPress at 0,0", "ContextOpen at 0,0"}},
        {"down 4", [&] { input().MouseDown(0, 0, 4); }, {}},
        {"down -3", [&] { input().MouseDown(0, 0, -3); }, {}},
        {"up left", [&] { input().MouseUp(0, 0, 1); }, {"SelectRelease at 0,0"}},
        {"up middle", [&] { input().MouseUp(0, 0, 3); }, {"MiddleRelease at 0,0"}},
        {"up right", [&] { input().MouseUp(0, 0, -1); }, {"ContextRelease at 0,0"}},
        {"up double", [&] { input().MouseUp(0, 0, 2); }, {}},
        {"wheel", [&] { input().MouseWheel(-2); }, {"Wheel -240 at 0,0"}},
        {"char", [&] { input().KeyChar(L'\x0416'); }, {"Char 1046"}},
        {"hover", [&] { input().MouseHover(5, 5); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One probe and one system serve the whole table, so the entries of the case before must
        // go.
        log.clear();
        c.call();
        EXPECT_EQ(log, c.events);
    }
}

TEST_F(ScreenSystemTest, PositionAndKeyState)
{
    auto probe = recorder();
    // The first delta counts from 0,0, so it equals the position.
    input().MouseMove(30, 40);
    input().MouseDown(99, 99, 1); // a press reports where the pointer was last moved to
    input().MouseMove(25, 50);
    input().KeyDown(65);
    input().KeyDown(65); // a repeat
    input().KeyUp(65);
    input().KeyDown(65);
    input().KeyDown(300); // dispatched, never stored
    input().KeyDown(300);
    // Key 65 reads up, then down on the repeat, and up again after its release. Key 300 reads up
    // both times because its state is not kept.
    EXPECT_EQ(log, (Log{"Position 30,40 at 30,40", "SelectPress at 30,40", "Position -5,10 at 25,50", "KeyPress 65 up",
                        "KeyPress 65 down", "KeyRelease 65", "KeyPress 65 up", "KeyPress 300 up", "KeyPress 300 up"}));
    EXPECT_EQ(system.input().position(), Point2<int>(25, 50));
}

// While the editor is active, input neither reaches controls nor changes the system's own pointer
// and key state.
TEST_F(ScreenSystemTest, TheLayoutEditorTakesAllInput)
{
    auto probe = recorder();
    input().MouseMove(10, 10);
    KiteVisualHoldersManager editor;
    KiteVisualHoldersManager::set_instance(&editor);
    editor.start_editing();
    ASSERT_TRUE(KiteVisualHoldersManager::is_editing());
    input().MouseMove(200, 100);
    input().MouseDown(0, 0, 1);
    input().KeyDown(13);
    editor.stop_editing();
    // The instance points at a local object, so it is cleared before the editor goes out of scope.
    KiteVisualHoldersManager::set_instance(nullptr);
    EXPECT_FALSE(system.input().is_key_down(13));
    input().MouseMove(300, 300);
    // The move to 200,100 left no trace: the next delta is 300 - 10 = 290, not 300 - 200 = 100.
    EXPECT_EQ(log, (Log{"Position 10,10 at 10,10", "Position 290,290 at 300,300"}));
}

// Controls are offered an event children before parents and later siblings before earlier ones.
// Handling does not stop the round; the rest still get the event, marked as handled.
TEST_F(ScreenSystemTest, DispatchOrderAndHandledBy)
{
    EventProbe c1(log, "c1");
    EventProbe c2(log, "c2");
    manager.AddWidget(c1.widget());
    manager.AddWidget(c2.widget()); // front-most
    EventProbe c1a(log, "c1a", c1);
    EventProbe c1b(log, "c1b", c1);
    EventProbe c1b1(log, "c1b1", c1b);
    EventProbe c2a(log, "c2a", c2);
    EventProbe c2a1(log, "c2a1", c2a);
    EventProbe uninterested(log, "none", c2);
    // As the last child of the front-most control it would come first, but a control that declines
    // in wants_event is not offered the event.
    uninterested.wants = false;
    c2a.handles = true;
    c1.handles = true;

    SelectPressEvent press(&system.input());
    system.dispatch(press);
    EXPECT_EQ(log,
              (Log{"c2a1", "c2a", "c2 (handled)", "c1b1 (handled)", "c1b (handled)", "c1a (handled)", "c1 (handled)"}));
    // c1 answers handled as well, but the first control to do so stays on record.
    EXPECT_EQ(press.is_handled(), &c2a);

    // Hidden or disabled controls are skipped with what lies below them.
    log.clear();
    c1b.set_visible(false);
    c2a.set_enabled(false);
    // The same event object goes round again. No entry before c1's answer is marked, so a dispatch
    // starts by forgetting the earlier handler.
    system.dispatch(press);
    EXPECT_EQ(log, (Log{"c2", "c1a", "c1"}));
    EXPECT_EQ(press.is_handled(), &c1);
}

// The controls are collected before they are offered the event, so one that dies in between has to
// be noticed and passed over.
TEST_F(ScreenSystemTest, AControlDestroyedDuringTheDispatchIsSkipped)
{
    EventProbe back(log, "back");
    auto victim = std::make_unique<EventProbe>(log, "victim", back);
    EventProbe killer(log, "killer", back);
    manager.AddWidget(back.widget());
    // killer is the later child and comes first, so victim is destroyed just before its turn.
    killer.then = [&](const events::Event&) { victim.reset(); };
    system.dispatch(SelectPressEvent(&system.input()));
    EXPECT_EQ(log, (Log{"killer", "back"}));
}

TEST_F(ScreenSystemTest, ScreensTopFirstAndInputDroppedWhileCommandsWait)
{
    auto a = make("A");
    auto s = make("S");
    settle(a);
    EventProbe under(log, "under", a->control());
    settle(s);
    EventProbe over(log, "over", s->control());

    // The hidden screen's controls are collected too; the active root has taken the event by then.
    system.dispatch(SelectPressEvent(&system.input()));
    // S's root turned the press into its click and handled it, so A's root logs no click of its
    // own.
    EXPECT_EQ(log, (Log{"over", "S.click", "under (handled)"}));

    log.clear();
    auto o = make("O");
    system.push_overlay(o);
    // The overlay is still a waiting command, so this press is lost, not kept for later.
    input().MouseDown(0, 0, 1);
    EXPECT_TRUE(log.empty());
    system.calculate();
    input().MouseDown(0, 0, 1);
    // Now O's root takes the click, and S, which clicked before, stays silent because the event
    // reaches it handled.
    EXPECT_EQ(log, (Log{"O.click", "over (handled)", "under (handled)"}));
}

// A tooltip of fixed size, so that its place can be worked out by hand, which logs the notice it
// gets on being hidden.
class RecordingTooltip : public Tooltip {
public:
    RecordingTooltip(Log& log, std::string name, int w, int h) : log_(log), name_(std::move(name))
    {
        set_dimensions(Dimensions2<int>(w, h));
    }
    void on_hidden() override { log_.push_back(name_ + ".hidden"); }

private:
    Log& log_;
    std::string name_;
};

// An 800 x 600 screen with three 50 x 50 controls in a row at x = 100, 300 and 500. The first two
// have tooltips of 100 x 40, the third has none.
class Tooltips : public ScreenSystemTest {
protected:
    Tooltips()
    {
        settle(screen);
        screen->control().set_dimensions(Dimensions2<int>(800, 600));
        place(owner, 100, 100, 50, 50);
        place(other, 300, 100, 50, 50);
        place(plain, 500, 100, 50, 50);
        owner.set_tooltip(t1);
        other.set_tooltip(t2);
    }
    static void place(Control& c, int x, int y, int w, int h)
    {
        c.set_position(Point2<int>(x, y));
        c.set_dimensions(Dimensions2<int>(w, h));
    }
    // The manager's one popup place, shared by tooltips and the captured control; null when
    // neither is shown.
    Kite::Widget* popup() const { return manager.mPopupWidget; }

    // Declared before the controls because their initialisers attach them to this screen's
    // control; they are also destroyed before it.
    std::shared_ptr<screens_test::TestScreen> screen = make("S");
    Control owner{screen->control(), ""};
    Control other{screen->control(), ""};
    Control plain{screen->control(), ""};
    std::shared_ptr<RecordingTooltip> t1 = std::make_shared<RecordingTooltip>(log, "t1", 100, 40);
    std::shared_ptr<RecordingTooltip> t2 = std::make_shared<RecordingTooltip>(log, "t2", 100, 40);
};

TEST_F(Tooltips, HoverShowsKeepsSwapsAndHides)
{
    input().MouseHover(120, 120);
    ASSERT_EQ(popup(), t1->widget());
    // Centred on the pointer: x = 120 - 100 / 2 = 70 and y = 120 + 2 - 40 = 82.
    EXPECT_EQ(t1->position(), Point2<int>(70, 82)); // over the pointer, its bottom 2 pixels below it

    // The point lies outside the owner, which starts at 100,100, but inside the tooltip's 70 to
    // 170 by 82 to 122. Only the tooltip's own area keeps it open.
    input().MouseHover(80, 90); // over the shown tooltip itself
    EXPECT_EQ(popup(), t1->widget());

    input().MouseHover(320, 120);
    EXPECT_EQ(popup(), t2->widget());
    EXPECT_TRUE(log.empty()); // swapped without a hidden notice

    input().MouseHover(520, 120); // a control without tooltip
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(log, (Log{"t2.hidden"}));

    input().MouseHover(120, 120);
    log.clear();
    input().MouseMove(125, 110); // still inside the tooltip
    EXPECT_EQ(popup(), t1->widget());
    input().MouseMove(600, 500);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(log, (Log{"t1.hidden"}));

    // The manager dropped the popup: the tooltip is forgotten, and hiding does nothing more.
    input().MouseHover(120, 120);
    manager.RemovePopupWidget();
    log.clear();
    // The removal itself was not logged here, so the one hidden notice comes from this call; the
    // next call finds no tooltip to hide.
    system.hide_tooltip();
    EXPECT_EQ(log, (Log{"t1.hidden"}));
    system.hide_tooltip();
    EXPECT_EQ(log, (Log{"t1.hidden"}));
}

TEST_F(Tooltips, Placement)
{
    Control everywhere(screen->control(), "");
    // Covers the whole screen and, as the last child, lies in front of the other three controls,
    // so every hover below finds it.
    place(everywhere, 0, 0, 800, 600);
    struct Case {
        int w, h, x, y;
        Point2<int> offset;
        Point2<int> expected;
    };
    // The offset is subtracted from the place over the pointer, and the result is held inside the
    // 800 x 600 window. At 790,300 x would be 740 and is pulled back to 800 - 100 = 700. At 10,20
    // both values are negative and become 0. For the width of 900 the right edge wins over the
    // left one: 800 - 900 = -100. With the offset 5,7 the place 350,262 becomes 345,255.
    const Case cases[] = {
        {100, 40, 10, 20, {}, {0, 0}},        {100, 40, 790, 300, {}, {700, 262}},
        {900, 40, 400, 300, {}, {-100, 262}}, // wider than the window
        {100, 40, 400, 10, {}, {350, 0}},     {100, 40, 400, 300, {5, 7}, {345, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " at " << c.x << ", " << c.y);
        auto t = std::make_shared<RecordingTooltip>(log, "t", c.w, c.h);
        t->set_offset(c.offset);
        everywhere.set_tooltip(t);
        // Each case starts with nothing shown, so the tooltip is placed anew and an earlier one
        // cannot be kept by the pointer.
        system.hide_tooltip();
        input().MouseHover(c.x, c.y);
        ASSERT_EQ(popup(), t->widget());
        EXPECT_EQ(t->position(), c.expected);
    }
}

TEST_F(Tooltips, TheSearchEndsAtTheTopScreensRoot)
{
    auto cover = make("C");
    settle(cover);
    input().MouseHover(120, 120); // the covered screen's control is not searched
    EXPECT_EQ(popup(), nullptr);
    cover->close();
    system.calculate();
    input().MouseHover(120, 120);
    EXPECT_EQ(popup(), t1->widget());
}

TEST_F(Tooltips, NonClientMovesAreRemapped)
{
    // The mapping doubles message coordinates, 800 / 400 and 600 / 300, before they are compared
    // with the tooltip's area.
    manager.SetScreenMapping(Kite::Rect(0, 0, 800, 600), Kite::Rect(0, 0, 400, 300));
    input().MouseHover(120, 120);
    ASSERT_EQ(popup(), t1->widget());
    system.window_message(WM_NCMOUSEMOVE, 0, MAKELPARAM(40, 45)); // (80, 90): inside the tooltip
    EXPECT_EQ(popup(), t1->widget());
    auto o = make("O");
    system.push_overlay(o); // pending commands: the message changes nothing
    // Each coordinate has 16 bits of the message, so -5 is packed as 0xFFFB and -7 as 0xFFF9.
    system.window_message(WM_NCMOUSEMOVE, 0, MAKELPARAM(-5 & 0xFFFF, -7 & 0xFFFF));
    EXPECT_EQ(popup(), t1->widget());
    o->close();
    // The push and the close have to be worked off first; while a command waits, the move below
    // would be ignored like the one above.
    system.calculate();
    system.calculate();
    system.window_message(WM_NCMOUSEMOVE, 0, MAKELPARAM(-5 & 0xFFFF, -7 & 0xFFFF)); // (0, 0) after the mapping
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(log, (Log{"t1.hidden"}));
}

// A chooser opened over the screen is the captured control and the popup: a pointer resting over it, on a control
// with a tooltip or on none, leaves it open; once it lets go, hovering shows tooltips again.
TEST_F(Tooltips, ARestingPointerLeavesTheCapturedControlOpen)
{
    input().MouseHover(120, 120);
    ASSERT_EQ(popup(), t1->widget());
    auto chooser = std::make_shared<Control>();
    chooser->set_dimensions(Dimensions2<int>(800, 600));
    system.set_capture(chooser);
    EXPECT_EQ(log, (Log{"t1.hidden"})); // the capture took the tooltip's place
    // In turn a control without tooltip, the owner of t1 and bare screen. Without a capture, such
    // hovers clear or replace a shown tooltip.
    for (const auto& [x, y] : {std::pair{520, 120}, std::pair{120, 120}, std::pair{700, 500}}) {
        input().MouseHover(x, y);
        EXPECT_EQ(popup(), chooser->widget()) << "a hover at " << x << ", " << y;
    }
    system.hide_tooltip(); // no tooltip is shown: the capture stays
    EXPECT_EQ(popup(), chooser->widget());
    system.release_capture();
    input().MouseHover(320, 120);
    EXPECT_EQ(popup(), t2->widget());
}

TEST_F(ScreenSystemTest, CursorScreenModeAndCapture)
{
    // Records each switch as three digits: windowed, 3D, force. "010" is full screen with 3D, not
    // forced.
    struct App : Kite::KiteAppBase {
        void SwitchScreenMode(bool windowed, bool is_3d, bool force) override
        {
            calls.push_back(std::to_string(windowed) + std::to_string(is_3d) + std::to_string(force));
            // Keeps the application's reported mode in step with the request, as later calls are
            // made against the new mode.
            mIsWindowed = windowed;
        }
        std::vector<std::string> calls;
    } own;
    ScreenSystem s(own.mWidgetManager);
    s.switch_screen_mode(true, true); // already so
    s.switch_screen_mode(false, true);
    s.switch_screen_mode(false, false);
    // Two entries for three calls: asking for the mode already in use does not reach the
    // application.
    EXPECT_EQ(own.calls, (std::vector<std::string>{"010", "000"}));
    s.set_cursor(2);
    EXPECT_EQ(own.CurrentCursor(), 2);

    auto menu = std::make_shared<Control>();
    s.set_capture(menu);
    EXPECT_EQ(own.mWidgetManager->mPopupWidget, menu->widget());
    s.release_capture();
    EXPECT_EQ(own.mWidgetManager->mPopupWidget, nullptr);
}

TEST(ScreenSystemLifetime, TheProcessorOutlivingTheSystemReachesNobody)
{
    ox_test::TempDir dir;
    ox_test::FileLog file(dir.str() + "/screens.log");
    oxlin::LogStream* saved = oxlin::screen_system_log.set_sink(&file.stream);
    // Lives outside the block below, so the manager is still there after the system has gone.
    Kite::KiteAppBase app;
    {
        ScreenSystem s(app.mWidgetManager);
    }
    // The text is read back from the file, so buffered lines must be written out first.
    file.stream.flush();
    oxlin::screen_system_log.set_sink(saved);
    EXPECT_EQ(app.mWidgetManager->mInputProcessor, nullptr);
    // With the processor pointer cleared, a raw press must simply pass without reaching the
    // destroyed system.
    app.mWidgetManager->MouseDown(1, 1, 1);
    // The framework's part goes first, then the stack.
    const std::string text = file.text();
    const auto kite = text.find("kite::~ScreenSystem_Impl_");
    const auto stack = text.find("screens::~ScreenSystem_Impl_");
    ASSERT_NE(kite, std::string::npos) << text;
    ASSERT_NE(stack, std::string::npos) << text;
    EXPECT_LT(kite, stack);
}

} // namespace
