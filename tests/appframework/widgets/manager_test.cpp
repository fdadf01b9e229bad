/*
 * Checks how the window manager routes mouse, key, focus, modal and fader calls, and how it maps
 * pointer positions. The widgets and the input processor write into one shared log, so an expected
 * list fixes both who is told and in what order. InputFixture supplies two widgets with a gap
 * between them, and take() hands over the log so that the next comparison starts afresh. Manager
 * fields such as mLastDownWidget and mOverWidget are read directly to check the state between
 * events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "appframework/image/memory_image.h"
#include "tests/appframework/widgets/widget_fixture.h"

using namespace widget_test;
using Kite::Rect;
using Kite::Widget;

namespace {

struct InputFixture : Fixture {
    Rec a{&log, "A", 0, 0, 50, 50};
    Rec b{&log, "B", 100, 0, 50, 50};

    InputFixture()
    {
        wm.AddWidget(&a);
        wm.AddWidget(&b);
        wm.SetInputProcessor(std::make_shared<RecProcessor>(&log));
        take();
    }
    // The widgets are members of this derived part and are destroyed before the manager in the
    // base, so they are taken out while still alive.
    ~InputFixture() { wm.RemoveAllWidgets(false, true); }
};

TEST(WidgetManager, PressDragAndReleaseKeepTheCapture)
{
    InputFixture f;
    f.wm.MouseMove(10, 10);
    f.wm.MouseDown(10, 10, 1);
    // This point is over B, but A holds the button: A gets the drags and a single leave, while B
    // hears nothing. Only after the release does B get its enter and a move at (112 - 100, 6).
    f.wm.MouseMove(110, 5);
    f.wm.MouseMove(112, 6);
    f.wm.MouseUp(112, 6, 1);
    EXPECT_EQ(f.take(), (Log{"A enter", "A move (10,10)", "ip move (10,10)", "A down (10,10) 0 1", "ip down (10,10)1",
                             "A drag (110,5)", "A leave", "ip move (110,5)", "A drag (112,6)", "ip move (112,6)",
                             "A upat (112,6)", "A up (112,6) 0 1", "B enter", "B move (12,6)", "ip up (112,6)1"}));
    EXPECT_EQ(f.wm.mLastDownWidget, nullptr);
    EXPECT_EQ(f.wm.mOverWidget, &f.b);
}

TEST(WidgetManager, ASecondButtonGoesToTheWidgetHoldingTheMouse)
{
    InputFixture f;
    f.wm.MouseDown(10, 10, 1);
    f.wm.MouseMove(110, 5);
    f.take();
    f.wm.MouseDown(120, 6, -1);
    // One bit per button, 1 plus 2. The second press is over B and still goes to A, logged as
    // button 1 with one click.
    EXPECT_EQ(f.wm.mDownButtons, 3);
    EXPECT_EQ(f.wm.mLastDownWidget, &f.a);
    Log log = f.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "A down (120,6) 1 1"), log.end());
    f.wm.MouseUp(120, 6, -1);
    EXPECT_EQ(f.wm.mLastDownWidget, &f.a); // until both buttons are up
    f.wm.MouseUp(120, 6, 1);
    EXPECT_EQ(f.wm.mLastDownWidget, nullptr);
    log = f.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "A upat (120,6)"), 2);
}

TEST(WidgetManager, SecondButtonCoordinatesAreTheHoldersOwn)
{
    InputFixture f;
    Rec nested(&f.log, "N", 10, 10, 20, 20);
    f.b.AddWidget(&nested);
    f.wm.MouseDown(115, 15, 1);
    f.wm.MouseDown(30, 40, 3);
    EXPECT_EQ(f.take().back(), "ip down (30,40)3");
    // N is at (10, 10) inside B, which is at (100, 0), so its corner is (110, 10) on the screen
    // and (31, 41) becomes (-79, 31).
    f.wm.MouseDown(31, 41, -1);
    const Log log = f.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "N down (-79,31) 1 1"), log.end());
    f.b.RemoveWidget(&nested);
}

TEST(WidgetManager, PopupIsRemovedByAPressOutsideIt)
{
    InputFixture f;
    Rec popup(&f.log, "P", 60, 60, 20, 20);
    f.wm.AddPopupWidget(&popup);
    f.wm.MouseDown(65, 65, 1);
    f.wm.MouseUp(65, 65, 1);
    EXPECT_EQ(f.wm.mPopupWidget, &popup);
    f.take();
    // The press that closes the popup is not used up by it: the same press goes on to A.
    f.wm.MouseDown(10, 10, 1);
    EXPECT_EQ(f.wm.mPopupWidget, nullptr);
    EXPECT_FALSE(f.wm.HasWidget(&popup));
    EXPECT_EQ(f.wm.mLastDownWidget, &f.a);
}

TEST(WidgetManager, HoverAndLeaveNoticesOnlyReachTheProcessor)
{
    InputFixture f;
    f.wm.MouseMove(10, 10);
    f.take();
    f.wm.MouseHover(10, 10);
    f.wm.MouseLeaveWindow();
    f.wm.MouseExit(10, 10);
    f.wm.MouseWheel(-2); // no focus widget: only the processor
    EXPECT_EQ(f.take(), (Log{"ip hover (10,10)", "ip track", "A leave", "ip wheel -2"}));
    EXPECT_FALSE(f.wm.mMouseIn);
}

TEST(WidgetManager, KeysAndFocus)
{
    InputFixture f;
    f.a.mTabNext = &f.b;
    f.b.mTabPrev = &f.a;
    f.wm.mDefaultTab = &f.b;
    f.wm.SetFocus(&f.a);
    f.take();

    f.wm.KeyDown(17);
    f.wm.KeyDown(9);
    f.wm.KeyChar(9);
    f.wm.KeyUp(9);
    f.wm.KeyUp(17);
    // Ctrl+Tab: the key-down goes to the focus widget (which tabs), the character only to the default tab widget,
    // and the Tab key-up is swallowed.
    EXPECT_EQ(f.take(), (Log{"A keydown 17", "ip keydown 17", "A keydown 9", "A lostfocus", "B gotfocus",
                             "ip keydown 9", "B char 9", "B keyup 17", "ip keyup 17"}));

    // Shift with Tab follows mTabPrev from B back to A. Only Shift is released afterwards, so Tab
    // stays held and its key-up heads the list when the window loses the focus.
    f.wm.KeyDown(16);
    f.wm.KeyDown(9);
    EXPECT_EQ(f.wm.mFocusWidget, &f.a);
    f.wm.KeyUp(16);
    f.take();

    // Losing the window's focus releases the held keys in ascending order, then the focus.
    f.wm.KeyDown(66);
    f.wm.KeyDown(65);
    f.take();
    f.wm.AppLostFocus();
    EXPECT_EQ(f.take(), (Log{"A keyup 9", "ip keyup 9", "A keyup 65", "ip keyup 65", "A keyup 66", "ip keyup 66",
                             "A lostfocus"}));
    f.wm.AppGotFocus();
    EXPECT_EQ(f.take(), (Log{"A gotfocus"}));

    // Codes outside the table are delivered, never recorded.
    f.wm.KeyDown(-5);
    f.wm.KeyDown(300);
    EXPECT_EQ(f.take(), (Log{"A keydown -5", "ip keydown -5", "A keydown 300", "ip keydown 300"}));

    // Disabling the focus widget drops the focus; it does not move on to B, although B is A's
    // mTabNext.
    f.a.SetDisabled(true);
    EXPECT_EQ(f.wm.mFocusWidget, nullptr);
}

TEST(WidgetManager, ModalLayers)
{
    InputFixture f;
    Rec dialog(&f.log, "D", 0, 0, 10, 10), second(&f.log, "S", 0, 0, 5, 5);
    f.wm.SetFocus(&f.a);
    // Presses three buttons on A: 1, -1 and 3 are logged as buttons 0, 1 and 2.
    f.wm.MouseDown(10, 10, 1);
    f.wm.MouseDown(10, 10, -1);
    f.wm.MouseDown(10, 10, 3);
    f.wm.AddWidget(&dialog);
    f.take();
    // Below the new layer, the pressed widget is released button by button, and it loses the focus.
    f.wm.PushModal(&dialog);
    EXPECT_EQ(f.take(), (Log{"A leave", "A upat (10,10)", "A up (10,10) 0 1", "A upat (10,10)", "A up (10,10) 1 1",
                             "A upat (10,10)", "A up (10,10) 2 1", "A lostfocus"}));
    EXPECT_EQ(f.wm.mBaseModalWidget, &dialog);

    f.wm.AddWidget(&second);
    f.wm.PushModal(&second);
    f.wm.PopModal(&dialog); // not the top layer: nothing changes
    EXPECT_EQ(f.wm.mBaseModalWidget, &second);
    f.wm.PopModal(&second);
    EXPECT_EQ(f.wm.mBaseModalWidget, &dialog);
    f.take();
    f.wm.PopModal(&dialog);
    EXPECT_EQ(f.wm.mBaseModalWidget, nullptr);
    EXPECT_EQ(f.take(), (Log{"A gotfocus"})); // the focus comes back
    EXPECT_TRUE(f.wm.mModalStack.empty());

    // A record whose previous modal widget is gone pops the records beneath it too.
    f.wm.PushModal(&dialog);
    f.wm.PushModal(&second);
    // Clearing the field by hand imitates a previous modal widget that has gone. One PopModal then
    // empties both records.
    f.wm.mModalStack.back().mPrevModalWidget = nullptr;
    f.wm.PopModal(&second);
    EXPECT_TRUE(f.wm.mModalStack.empty());
    EXPECT_EQ(f.wm.mBaseModalWidget, nullptr);
}

// Logs the fader calls and draws nothing. It is active from BeginFrame until Compose, so the
// manager can see through IsActive whether a begun frame still has to be composed.
class RecEffect : public Kite::WidgetsFaderEffect {
public:
    explicit RecEffect(Log* log) : log_(log) {}
    bool IsActive() override { return active_; }
    void Compose(Kite::Graphics*) override
    {
        log_->push_back("compose");
        active_ = false;
    }
    void DrawWidget(Widget*) override { log_->push_back("fade"); }
    void BeginFrame() override { active_ = true; }
    void UpdateEffect(float seconds) override { log_->push_back("update " + std::to_string(seconds)); }

private:
    Log* log_;
    bool active_ = false;
};

TEST(WidgetManager, FaderHandsTheWidgetsUnderItsTargetToTheEffect)
{
    InputFixture f;
    Rec top(&f.log, "T", 0, 0, 10, 10);
    f.wm.AddWidget(&top);
    Kite::MemoryImage screen;
    screen.Create(200, 100);
    f.wm.mImage = &screen;
    auto effect = std::make_shared<RecEffect>(&f.log);
    f.wm.DrawScreen();
    f.take();

    // The widgets are stacked A, B, T. Only A lies under the target, which gives the single
    // "fade"; after the compose, B and T draw themselves.
    f.wm.SetFaderEffect(&f.b, effect);
    f.wm.DrawScreen();
    EXPECT_EQ(f.take(),
              (Log{"fade", "compose", "B draw (100,0) clip (100,0)(50,50)", "T draw (0,0) clip (0,0)(10,10)"}));
    f.wm.UpdateFrame();
    EXPECT_EQ(f.take(), (Log{"update 0.010000"}));

    // Two cases without a usable target: null while B is visible, and B while it is hidden. Both
    // draw A directly. The casts give the braced list one element type, which the loop needs.
    for (Widget* target : {static_cast<Widget*>(nullptr), static_cast<Widget*>(&f.b)}) {
        f.b.SetVisible(target == nullptr);
        f.wm.SetFaderEffect(target, effect);
        f.wm.DrawScreen();
        const Log log = f.take();
        EXPECT_EQ(log.front(), "A draw (0,0) clip (0,0)(50,50)");
        for (const std::string& line : log)
            EXPECT_NE(line, "compose");
    }
    f.wm.RemoveWidget(&top);
}

TEST(WidgetManager, RemapMouseIntoTheGameArea)
{
    Fixture f;
    struct Case {
        Rect dest, src;
        int x, y, want_x, want_y;
    };
    // A position is taken relative to src, scaled to the size of dest, offset by its corner and
    // kept inside it. For (400, 275): 300 * 800 / 600 = 400 and 225 * 600 / 450 = 300. For (700,
    // 500) the scaled 800 and 600 are held at 799 and 599.
    const Case cases[] = {
        {{0, 0, 800, 600}, {100, 50, 600, 450}, 100, 50, 0, 0},
        {{0, 0, 800, 600}, {100, 50, 600, 450}, 700, 500, 799, 599},
        {{0, 0, 800, 600}, {100, 50, 600, 450}, 40, 20, 0, 0},
        {{0, 0, 800, 600}, {100, 50, 600, 450}, 400, 275, 400, 300},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 37, -4, 37, -4},                // no mapping yet
        {{112, 84, 800, 600}, {0, 0, 800, 600}, 799, 599, 911, 683}, // the far corner of a letterboxed area
        {{112, 84, 800, 600}, {0, 0, 800, 600}, -50, 900, 112, 683},
    };
    for (const Case& c : cases) {
        f.wm.SetScreenMapping(c.dest, c.src);
        // RemapMouse changes its arguments in place, so it gets copies of the constant case.
        int x = c.x, y = c.y;
        f.wm.RemapMouse(x, y);
        EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
    }
    f.wm.SetScreenMapping(Rect(112, 84, 800, 600), Rect(0, 0, 800, 600));
    // The size counts the border on both sides: 112 + 800 + 112 = 1024, and 84 + 600 + 84 = 768
    // for the height.
    EXPECT_EQ(f.wm.mWidth, 1024);
    EXPECT_EQ(f.wm.mHeight, 768);
}

TEST(WidgetManager, NestedWidgetEnabledUnderTheRestingCursorIsHoveredAgain)
{
    InputFixture f;
    Rec nested(&f.log, "N", 110, 10, 20, 20);
    f.b.AddWidget(&nested); // absolute (210, 10): outside its parent, so nothing else is hit there
    // The position is relative to B, so N now starts at (110, 10) on the screen and the pointer at
    // (115, 15) is its point (5, 5).
    nested.mX = 10;
    f.wm.MouseMove(115, 15);
    EXPECT_EQ(f.wm.mOverWidget, &nested);
    nested.SetDisabled(true);
    EXPECT_EQ(f.wm.mOverWidget, nullptr);
    f.take();
    // No mouse event follows: enabling the widget is enough for the manager to send the enter and
    // the move from the resting pointer position.
    nested.SetDisabled(false);
    EXPECT_EQ(f.take(), (Log{"N enter", "N move (5,5)"}));
    f.b.RemoveWidget(&nested);
}

TEST(WidgetManager, FingerCursorFollowsTheHover)
{
    InputFixture f;
    f.a.mDoFinger = true;
    f.wm.MouseMove(5, 5);
    EXPECT_EQ(f.app.CurrentCursor(), 1);
    f.wm.MouseMove(105, 5);
    EXPECT_EQ(f.app.CurrentCursor(), 0);
}

} // namespace
