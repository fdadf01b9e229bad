/*
 * Turns calls made by the widget manager into strings in one vector, so that a test can compare a
 * whole sequence by value. Fixture owns the application and the log, while Rec and RecProcessor
 * append through a plain pointer, so the log must outlive them. Calls reach them through the
 * manager or straight from a test, and take() then hands over the lines and clears the log for the
 * next step.
 */
#pragma once
// Widgets that write what happens to them into one shared log, a recording input processor and a manager owned by
// a bare application base.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"

namespace widget_test {

using Log = std::vector<std::string>;

inline std::string at(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Update, KeyDown, GotFocus and LostFocus also run the Widget version, so the base behaviour stays
// in effect. The other overrides replace it.
class Rec : public Kite::Widget {
public:
    Rec(Log* log, std::string name, int x = 0, int y = 0, int w = 10, int h = 10) : log_(log), name_(std::move(name))
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }
    void Update() override
    {
        Widget::Update();
        // Counts before running the callback, so a widget that removes itself in on_update still
        // shows that update.
        ++updates;
        if (on_update)
            on_update();
    }
    void Draw(Kite::Graphics* g) override
    {
        const Kite::Rect c = g->GetClipRect();
        // The first pair is the current translation, which is the widget's origin on the image;
        // the last two pairs are the clip's position and its size.
        put("draw " + at(static_cast<int>(g->GetTransX()), static_cast<int>(g->GetTransY())) + " clip " + at(c.x, c.y) +
            at(c.width, c.height));
    }
    void OnStart() override
    {
        if (!mStarted)
            return; // the direct-child call of StartAll reaches widgets not yet started themselves
        // OnStart can arrive more than once, and the flag keeps the log to a single start line.
        if (!logged_start_) {
            logged_start_ = true;
            put("start");
        }
    }
    void MouseEnter() override { put("enter"); }
    void MouseLeave() override { put("leave"); }
    void MouseMove(int x, int y) override { put("move " + at(x, y)); }
    void MouseDrag(int x, int y) override { put("drag " + at(x, y)); }
    void MouseDown(int x, int y, int b, int c) override
    {
        put("down " + at(x, y) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void MouseUp(int x, int y, int b, int c) override
    {
        put("up " + at(x, y) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void MouseUpAt(int x, int y) override { put("upat " + at(x, y)); }
    void KeyDown(int k) override
    {
        put("keydown " + std::to_string(k));
        Widget::KeyDown(k);
    }
    void KeyUp(int k) override { put("keyup " + std::to_string(k)); }
    void KeyChar(wchar_t c) override { put("char " + std::to_string(static_cast<int>(c))); }
    void GotFocus() override
    {
        Widget::GotFocus();
        put("gotfocus");
    }
    void LostFocus() override
    {
        Widget::LostFocus();
        put("lostfocus");
    }
    // With solid_only_left set, a widget 40 wide is solid for x 0 to 19 and lets the mouse through
    // from 20 on. A negative y counts as visible at any x.
    bool IsPointVisible(int x, int y) override { return !solid_only_left || x < mWidth / 2 || y < 0; }

    int updates = 0;
    bool solid_only_left = false;
    std::function<void()> on_update;

private:
    void put(const std::string& what) { log_->push_back(name_ + " " + what); }

    Log* log_;
    std::string name_;
    bool logged_start_ = false;
};

class RecProcessor : public Kite::InputProcessorBase {
public:
    explicit RecProcessor(Log* log) : log_(log) {}
    void MouseMove(int x, int y) override { log_->push_back("ip move " + at(x, y)); }
    // No space separates the point from the code, unlike in Rec's lines: code 1 at (5,6) gives "ip
    // down (5,6)1".
    void MouseDown(int x, int y, int c) override { log_->push_back("ip down " + at(x, y) + std::to_string(c)); }
    void MouseUp(int x, int y, int c) override { log_->push_back("ip up " + at(x, y) + std::to_string(c)); }
    void MouseWheel(int n) override { log_->push_back("ip wheel " + std::to_string(n)); }
    void MouseHover(int x, int y) override { log_->push_back("ip hover " + at(x, y)); }
    void TrackHover() override { log_->push_back("ip track"); }
    void KeyUp(int k) override { log_->push_back("ip keyup " + std::to_string(k)); }
    void KeyDown(int k) override { log_->push_back("ip keydown " + std::to_string(k)); }
    void KeyChar(wchar_t c) override { log_->push_back("ip char " + std::to_string(static_cast<int>(c))); }

private:
    Log* log_;
};

struct Fixture {
    Kite::KiteAppBase app;
    // Bound from app, so it has to stay declared after it.
    Kite::WidgetManager& wm = *app.mWidgetManager;
    Log log;

    // Both rectangles are equal, so mouse positions passed to the manager are widget coordinates
    // without scaling.
    Fixture() { wm.SetScreenMapping(Kite::Rect(0, 0, 200, 100), Kite::Rect(0, 0, 200, 100)); }
    // The log since the last call.
    Log take()
    {
        Log out;
        out.swap(log);
        return out;
    }
};

// Returns a copy of the direct children, back to front, which later changes to the container do
// not affect.
inline std::vector<Kite::Widget*> order(Kite::WidgetContainer& c) { return {c.mWidgets.begin(), c.mWidgets.end()}; }

} // namespace widget_test
