/*
 * Plays a script inside the running game. Once installed, the driver is called in place of the
 * drawing of a frame: it gives the script one look, then draws the frame itself. When recording, a
 * look runs the current step, which reads the controls and pushes window messages as input;
 * otherwise no step runs, and shots are taken at the updates handed to expect_shots. Time comes
 * from a clock that moves only by sleeps of the main thread and by stalls. Steps or expected shots
 * are set up before the run, and the driver must outlive its installation, since the hook points
 * to it.
 */
#include "tests/game/playthrough/driver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "appframework/app/app_base_testing.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"
#include "game/app/brackenfold_app.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "platform/d3d/gl/gl_testing.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/win32.h"
#include "platform/window/window_core_testing.h"

namespace oxlin::brackenfold::playthrough {

// ---- the clock ------------------------------------------------------------------------------------------------

ScriptClock::ScriptClock() : main_(std::this_thread::get_id()), now_(1000000000ull) {}

// Time starts at 1,000,000,000 ns and takes nothing from the real clock, so two runs that sleep
// alike read the same times. The value is atomic because other threads may ask for it.
std::uint64_t ScriptClock::now_ns() { return now_.load(); }

void ScriptClock::sleep(std::uint32_t ms)
{
    // The main thread is the one that made the clock, so the clock has to be made on the game's
    // own thread. There a sleep costs no real time: 16 ms just adds 16,000,000 ns.
    if (std::this_thread::get_id() == main_) {
        now_.fetch_add(static_cast<std::uint64_t>(ms) * 1000000u);
        return;
    }
    // Another thread waits in real time, briefly, so that a polling loop neither spins nor moves the game's time.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 2)));
}

// Moves time on whichever thread calls it, as if a frame had taken that long. The cast comes
// before the product because 32 bits would overflow from 4295 ms on.
void ScriptClock::stall(std::uint32_t ms) { now_.fetch_add(static_cast<std::uint64_t>(ms) * 1000000u); }

// ---- lookups --------------------------------------------------------------------------------------------------

namespace {

App* app() { return App::instance(); }

HWND main_window() { return app() != nullptr ? app()->mMainWindow : nullptr; }

// Queues the message rather than handling it here, so its effect cannot be seen until the game has
// read its input. That is why the steps spread a gesture over several looks.
void push(UINT message, WPARAM wparam, LPARAM lparam)
{
    platform::windows::Input input;
    input.kind = platform::windows::Input::Kind::message;
    input.hwnd = main_window();
    input.message = message;
    input.wparam = wparam;
    input.lparam = lparam;
    platform::windows::testing::push_input(input);
}

// Tells the game that the pointer has left the window. It carries no point, unlike a move to some
// corner, which could hover over whatever lies there.
void push_leave()
{
    platform::windows::Input input;
    input.kind = platform::windows::Input::Kind::leave;
    input.hwnd = main_window();
    platform::windows::testing::push_input(input);
}

bool shown(const kite::Control& control)
{
    // A control's own flag is not enough: it stays set when a parent is hidden, so the whole chain
    // is walked. The widget's flag is asked last, and a control without a widget is judged by the
    // chain alone.
    for (const kite::Control* c = &control; c != nullptr; c = c->parent())
        if (!c->is_visible())
            return false;
    return control.widget() == nullptr || control.widget()->mVisible;
}

// The shown, enabled controls that the test accepts, in drawing order.
void collect(Kite::WidgetContainer& container, const std::function<bool(const kite::Control&)>& test,
             std::vector<kite::Control*>& found)
{
    // A hidden widget cuts off everything inside it, while a widget that is no control, or one
    // that is disabled or refused by the test, is still searched for children. Parents come before
    // their children in the result.
    for (Kite::Widget* widget : container.mWidgets) {
        if (!widget->mVisible)
            continue;
        if (kite::Control* control = kite::Control::from_widget(widget);
            control != nullptr && shown(*control) && control->is_enabled() && test(*control))
            found.push_back(control);
        collect(*widget, test, found);
    }
}

// A control that a holder of the layout places, and that has no path of its own, is found where the layout
// puts it: the shown control of the top screen at the layout's position.
std::vector<kite::Control*> placed_by_layout(Kite::WidgetContainer& root, const std::string& path)
{
    // The fallback position lies far outside the window, so that a path without a position is told
    // from one placed at 0, 0.
    kite::KitePropertyHolder holder(path, kite::lang_property_manager_id);
    const math::Point2<int> none(-100000, -100000);
    const math::Point2<int> at = holder.get_position("position", none);
    std::vector<kite::Control*> found;
    if (at.x == none.x && at.y == none.y)
        return found;
    collect(
        root,
        [at](const kite::Control& c) {
            const auto p = c.absolute_position();
            // The match has to be exact in both coordinates and is limited to controls without a
            // name, as a named one is found by its name. Empty sizes are left out because they
            // have no middle to click.
            return c.name().empty() && c.is_on_top_screen() && p.x == at.x && p.y == at.y && c.dimensions().width > 0 &&
                   c.dimensions().height > 0;
        },
        found);
    return found;
}

} // namespace

namespace {
// The top screen is shown whole: no show effect of its own runs.
bool top_settled()
{
    if (app() == nullptr || app()->screen_system() == nullptr)
        return false;
    // With no screen on top, or one that is not a BasicScreen, the cast gives null and the answer
    // is false, so waiting steps go on waiting.
    const auto top = app()->screen_system()->top();
    const auto* basic = dynamic_cast<const kite::BasicScreen*>(top.get());
    return basic != nullptr && basic->running_show_effect() == nullptr;
}
} // namespace

// Answers with an empty string when there is no screen at all. The texts in brackets mark a screen
// that is there but has no path, which keeps the two cases apart in failure messages.
std::string Driver::top_screen()
{
    if (app() == nullptr || app()->screen_system() == nullptr)
        return {};
    const auto top = app()->screen_system()->top();
    if (const auto* basic = dynamic_cast<const kite::BasicScreen*>(top.get()))
        return basic->screen_skin_path().empty() ? std::string("(screen without a skin path)")
                                                 : basic->screen_skin_path();
    return top ? std::string("(unnamed screen)") : std::string();
}

// The place to click for a path, or none while it cannot take a click. None is not an error: a
// step that gets it looks again until its bound runs out.
std::optional<std::pair<int, int>> Driver::control_centre(const std::string& skin_path)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return std::nullopt;
    std::vector<kite::Control*> found;
    collect(
        *app()->mWidgetManager, [&skin_path](const kite::Control& c) { return c.name() == skin_path; }, found);
    // The layout is asked only when no control bears the path, so a real name wins over a
    // position.
    if (found.empty())
        found = placed_by_layout(*app()->mWidgetManager, skin_path);
    if (found.empty())
        return std::nullopt;
    // The same path can be found on more than one screen. The top one is preferred, and the first
    // in drawing order serves when none is on top.
    auto on_top = std::find_if(found.begin(), found.end(), [](kite::Control* c) { return c->is_on_top_screen(); });
    const kite::Control* control = on_top != found.end() ? *on_top : found.front();
    // A control still coming in (or going) takes no clicks yet.
    if (control->has_running_effect() || (control->is_on_top_screen() && !top_settled()))
        return std::nullopt;
    const auto at = control->absolute_position();
    const auto size = control->dimensions();
    return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
}

std::optional<std::pair<int, int>> Driver::label_centre(const std::wstring& label)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr || !top_settled())
        return std::nullopt;
    std::vector<kite::Control*> found;
    collect(
        *app()->mWidgetManager,
        [&label](const kite::Control& c) {
            if (!c.is_on_top_screen() || c.has_running_effect())
                return false;
            // A push button is judged by its label and does not reach the second test, which
            // compares the text of the other kind.
            if (const auto* push = dynamic_cast<const kite::StringPushButton*>(&c))
                return push->label() == label;
            if (const auto* button = dynamic_cast<const kite::StringButton*>(&c))
                return button->text() == label;
            return false;
        },
        found);
    if (found.empty())
        return std::nullopt;
    const auto at = found.front()->absolute_position();
    const auto size = found.front()->dimensions();
    return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
}

// Looks through the controls of all screens and checks only that they are shown and enabled. A
// caller that needs the top screen or a control at rest has to ask for it in the test.
kite::Control* Driver::find_control(const std::function<bool(const kite::Control&)>& test)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return nullptr;
    std::vector<kite::Control*> found;
    collect(*app()->mWidgetManager, test, found);
    return found.empty() ? nullptr : found.front();
}

// ---- the script ----------------------------------------------------------------------------------------------

Driver::Driver(Mode mode, std::filesystem::path shot_dir) : mode_(mode), shot_dir_(std::move(shot_dir)) {}

Driver::~Driver() { remove(); }

void Driver::add(std::string name, std::function<bool(Driver&)> run, int bound)
{
    // The -1 marks a step that has not been looked at. Its bound counts from its first look, not
    // from the time it was added, so a long script does not use up the bounds of its later steps.
    steps_.push_back(Step{std::move(name), std::move(run), bound, -1});
}

// Waits for the screen to be on top with its show effect over, so that the next step finds
// controls that take clicks.
Driver& Driver::wait_screen(const std::string& skin_path, int bound)
{
    add(
        "wait for the screen " + skin_path, [skin_path](Driver&) { return top_screen() == skin_path && top_settled(); },
        bound);
    return *this;
}

// Content with less than wait_screen: the screen may lie anywhere in the stack and may still be
// coming in. This suits a screen that another one covers as it opens.
Driver& Driver::wait_shown(const std::string& skin_path, int bound)
{
    add(
        "wait for the screen " + skin_path + " to show",
        [skin_path](Driver&) {
            if (app() == nullptr || app()->screen_system() == nullptr)
                return false;
            for (const auto& screen : app()->screen_system()->screens())
                if (const auto* basic = dynamic_cast<const kite::BasicScreen*>(screen.get());
                    basic != nullptr && basic->screen_skin_path() == skin_path && basic->is_visible())
                    return true;
            return false;
        },
        bound);
    return *this;
}

// Uses the same lookup as click, so the wait ends only when a click on the path would have found
// its point.
Driver& Driver::wait_control(const std::string& skin_path, int bound)
{
    add(
        "wait for the control " + skin_path, [skin_path](Driver&) { return control_centre(skin_path).has_value(); },
        bound);
    return *this;
}

Driver& Driver::click(const std::string& skin_path, int bound)
{
    // The path is looked up at each look until it gives a point, so a click needs no wait_control
    // before it.
    return click_target(
        skin_path, [skin_path] { return control_centre(skin_path); }, bound);
}

namespace {

// A click as a hand makes it, over three looks: the pointer comes over the point, the button goes down, then up.
// Answers true at the last.
bool click_phase(int& phase, const std::pair<int, int>& point, bool right)
{
    // Window messages carry the point in one value, x in the low word and y in the high word.
    const LPARAM at = MAKELPARAM(point.first, point.second);
    switch (phase) {
    case 0:
        if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
            std::cerr << "playthrough: " << (right ? "right " : "") << "click at " << point.first << ", "
                      << point.second << std::endl;
        push(WM_MOUSEMOVE, 0, at);
        phase = 1;
        return false;
    case 1:
        push(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
        phase = 2;
        return false;
    // The phase goes back to 0 with the button up, so the same counter can serve the next click,
    // as it does in play_until.
    default:
        push(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
        phase = 0;
        return true;
    }
}

// One message of a drag per look: the pointer over the start, the button down, halfway, the end, the button up.
bool drag_phase(int& phase, const std::pair<int, int>& start, const std::pair<int, int>& end)
{
    // The phase moves on by one at each look, and the fifth look ends the drag. The point halfway
    // gives the game a move with the button held before the end is reached: from 100, 200 to 300,
    // 400 it is 200, 300.
    switch (phase) {
    case 0:
        if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
            std::cerr << "playthrough: drag from " << start.first << ", " << start.second << " to " << end.first << ", "
                      << end.second << std::endl;
        push(WM_MOUSEMOVE, 0, MAKELPARAM(start.first, start.second));
        break;
    case 1:
        push(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.first, start.second));
        break;
    case 2:
        push(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((start.first + end.first) / 2, (start.second + end.second) / 2));
        break;
    case 3:
        push(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.first, end.second));
        break;
    default:
        push(WM_LBUTTONUP, 0, MAKELPARAM(end.first, end.second));
        // Returning here skips the increment below, so the counter is left at 0 for another drag.
        phase = 0;
        return true;
    }
    ++phase;
    return false;
}

} // namespace

Driver& Driver::click_target(const std::string& name, Target target, int bound)
{
    return add_click("click " + name, std::move(target), bound, false);
}

Driver& Driver::right_click_target(const std::string& name, Target target, int bound)
{
    return add_click("right click " + name, std::move(target), bound, true);
}

Driver& Driver::add_click(std::string name, Target target, int bound, bool right)
{
    // The point is taken once, when the target is first found: the click lands where the hand went.
    auto point = std::make_shared<std::pair<int, int>>();
    // The phase and the point must last from one look to the next. They are shared pointers
    // because the step is kept as a std::function, whose copies must all see the same state.
    auto phase = std::make_shared<int>(0);
    add(
        std::move(name),
        [target = std::move(target), point, phase, right](Driver&) {
            // The target is asked only before the gesture starts. Once the pointer has moved, the
            // press and the release follow even if the control goes away, so no button is left
            // down.
            if (*phase == 0) {
                const auto at = target();
                if (!at)
                    return false;
                *point = *at;
            }
            return click_phase(*phase, *point, right);
        },
        bound);
    return *this;
}

Driver& Driver::drag_target(const std::string& name, Target from, Target to, int bound)
{
    struct State {
        int phase = 0;
        std::pair<int, int> start;
        std::pair<int, int> end;
    };
    auto state = std::make_shared<State>();
    add(
        "drag " + name,
        [from, to, state](Driver&) {
            // Both ends are read in the same look and then kept; if either is missing, nothing is
            // sent and both are asked again.
            if (state->phase == 0) {
                const auto start = from();
                const auto end = to();
                if (!start || !end)
                    return false;
                state->start = *start;
                state->end = *end;
            }
            return drag_phase(state->phase, state->start, state->end);
        },
        bound);
    return *this;
}

// Lets a chooser play: it is asked for a move, the move is made over several looks, then the game
// gets a short rest before the next question. The bound covers the whole play, not a single move.
Driver& Driver::play_until(const std::string& name, Chooser chooser, std::function<bool()> done, int bound)
{
    struct State {
        int phase = 0;
        Move move;
        int rest_until = -1;
    };
    auto state = std::make_shared<State>();
    add(
        name,
        [chooser, done, state](Driver&) {
            const int now = app()->UpdateCount();
            // The end condition and the chooser are asked only between moves. An end that comes
            // true while the button is down is seen after its release, so the next step starts
            // with the mouse free.
            if (state->phase == 0) {
                if (now < state->rest_until)
                    return false;
                if (done())
                    return true;
                const std::optional<Move> move = chooser();
                if (!move)
                    return false;
                state->move = *move;
                if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
                    std::cerr << "playthrough: update " << now << ": " << move->what << std::endl;
            }
            // The gesture's first message goes out in the same look as the choice, so the point is
            // still fresh.
            const std::pair<int, int> at{state->move.x, state->move.y};
            const bool made = state->move.drag_to ? drag_phase(state->phase, at, *state->move.drag_to)
                                                  : click_phase(state->phase, at, state->move.right);
            // Gives the move time to take effect before the chooser looks again. A button released
            // at update 100 sets 104, so looks at 101 to 103 do nothing.
            if (made)
                state->rest_until = now + 4;
            // A finished move does not finish the step; only done() does.
            return false;
        },
        bound);
    return *this;
}

Driver& Driver::type(const std::wstring& text)
{
    add(
        "type text",
        [text](Driver&) {
            // All characters go out in one look, in order. The last argument is the repeat count
            // of 1.
            for (const wchar_t c : text)
                push(WM_CHAR, static_cast<WPARAM>(c), 1);
            return true;
        },
        1);
    return *this;
}

Driver& Driver::key(int vk)
{
    add(
        "key " + std::to_string(vk),
        [vk](Driver&) {
            push(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
            // The two top bits are what Windows sets for a released key: it was down before and is
            // now going up. The low bits hold the repeat count of 1.
            push(WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
            return true;
        },
        1);
    return *this;
}

Driver& Driver::wait_updates(int n)
{
    auto until = std::make_shared<int>(-1);
    add(
        "let " + std::to_string(n) + " updates pass",
        [n, until](Driver&) {
            const int now = app()->UpdateCount();
            // The end is set at the first look, as the script is written long before the update is
            // known. With n = 30 and a first look at update 200 the step ends at 230, well inside
            // its bound of 40.
            if (*until < 0)
                *until = now + n;
            return now >= *until;
        },
        n + 10);
    return *this;
}

Driver& Driver::wait_until(const std::string& name, std::function<bool()> condition, int bound)
{
    add(
        name, [condition](Driver&) { return condition(); }, bound);
    return *this;
}

// Takes a shot over three looks: the pointer leaves, one look goes by, then the picture is
// written. Without the leave, a button under the pointer would show its hover.
Driver& Driver::shot(const std::string& name)
{
    auto phase = std::make_shared<int>(0);
    add(
        "shot " + name,
        [name, phase](Driver& driver) {
            if (*phase == 0) {
                push_leave();
                *phase = 1;
                return false;
            }
            if (*phase == 1) {
                // The leave is handled at the next update; the frame after it shows no hover.
                *phase = 2;
                return false;
            }
            const int update = app()->UpdateCount();
            char prefix[8];
            // The number is the shot's place in the run, from 01, so the files sort in the order
            // they were taken.
            std::snprintf(prefix, sizeof prefix, "%02zu-", driver.shots_.size() + 1);
            driver.write_shot(prefix + name + ".png");
            // The update is kept beside the name because a replay has no steps to go by:
            // take_due_shots finds the moment from it.
            driver.shots_.push_back(Shot{name, update});
            *phase = 0;
            return true;
        },
        10);
    return *this;
}

Driver& Driver::close()
{
    add(
        "close the program",
        [](Driver&) {
            // Posted to the window's queue, so the step is done at once and the program closes
            // later, outside this look.
            PostMessageW(main_window(), WM_CLOSE, 0, 0);
            return true;
        },
        1);
    return *this;
}

// The shots must come in the order of their updates: take_due_shots stops at the first that is not
// yet due.
void Driver::expect_shots(std::vector<Shot> shots) { expected_shots_ = std::move(shots); }

void Driver::stall_at(int update, std::uint32_t ms)
{
    stall_update_ = update;
    stall_ms_ = ms;
}

// ---- the run -------------------------------------------------------------------------------------------------

void Driver::install()
{
    // A second call changes nothing, which keeps the clock and the hook from being set twice.
    if (installed_)
        return;
    installed_ = true;
    platform::set_clock(&clock_);
    platform::d3d::testing::clear_calls();
    // The hook holds a bare pointer to this driver, so it must be taken off before the driver
    // goes; the destructor does so through remove.
    Kite::testing::set_draw_screen_hook([this](Kite::WidgetManager& manager) { return on_frame(manager); });
}

void Driver::remove()
{
    // Does nothing unless installed, so an explicit call followed by the destructor undoes the
    // setup once.
    if (!installed_)
        return;
    installed_ = false;
    Kite::testing::set_draw_screen_hook(nullptr);
    // on_frame may have left the discarding switched on, and the setting lies outside the driver,
    // so it is put back for whoever draws next.
    platform::d3d::gl::testing::discard_back_buffer_draws(false);
    platform::set_clock(nullptr);
}

void Driver::finish()
{
    // What was logged after the last look has no later look to collect it, so it is taken here,
    // before the closing work.
    take_log();
    finish_readable();
}

// Stands in for the manager's own drawing: it has to call DrawScreen itself and hand on its
// answer. The script runs before the drawing, so a shot taken in this look can still decide how
// the frame is drawn.
bool Driver::on_frame(Kite::WidgetManager& manager)
{
    // The log up to here holds the frames presented since the last look.
    take_log();
    const int update = app()->UpdateCount();
    last_update_ = update;
    // While the demo is suspended (the logos, the loading screens) the frames show work whose length differs
    // between runs, such as a progress bar; they are not part of what a replay must repeat.
    last_counted_ = !app()->mDemoSuspended;
    if (!last_counted_ && std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
        std::cerr << "playthrough: frame at update " << update << " while the demo is suspended" << std::endl;
    if (frame_observer_)
        frame_observer_(update);
    // Update counts start again where the recording left off when a suspension ends: the script, the shots and
    // the stall go by the counted updates only.
    if (stall_update_ >= 0 && update >= stall_update_ && last_counted_) {
        // Cleared first, so the stall happens once. The test above takes a later update too, in
        // case the exact one is not among the counted frames.
        stall_update_ = -1;
        clock_.stall(stall_ms_);
    }
    // Read from the environment once and kept for the life of the process.
    static const char* look_at = std::getenv("OX_PLAYTHROUGH_LOOK_AT_UPDATE");
    if (look_at != nullptr && std::atoi(look_at) == update && last_counted_)
        write_shot("look-" + std::to_string(update) + ".png");
    // Comparing this number with the later size tells whether a shot was taken in this very look.
    const std::size_t shots_before = shots_.size();
    if (last_counted_) {
        if (mode_ == Mode::record)
            run_script(update);
        else
            take_due_shots(update);
    }
    if (last_counted_ && !readable_dir_.empty())
        look_readable(update, shots_.size() > shots_before);
    // Unlike the script, this bound also holds while the demo is suspended, so a loading screen
    // that does not end still stops the run. Once closing has begun it is not raised again.
    if (!closing_ && update > update_limit_)
        fail("the run passed its bound of " + std::to_string(update_limit_) + " updates");
    bool drawn = false;
    // The OpenGL frames are only read at the shots: the others go through the device call for call, but the back
    // buffer's pixels, which nobody reads, are not rasterized (the software rasterizer spent three quarters of
    // a long replay on them). What the game draws, and so what it does and saves, is the same.
    if (compare_device_)
        platform::d3d::gl::testing::discard_back_buffer_draws(shots_.size() == shots_before);
    if (!compare_device_ || shots_.size() == shots_before) {
        drawn = manager.DrawScreen();
    } else {
        // The whole frame into the back buffer, read before the frame is presented.
        manager.MarkAllDirty();
        // The whole frame is needed because the pixels of earlier frames were discarded: redrawing
        // just the changed parts would leave the rest of the back buffer without its picture.
        drawn = manager.DrawScreen();
        compare_device_frame(shots_.back().name);
    }
    take_log();
    cursor_part_ = true;
    return drawn;
}

void Driver::run_script(int update)
{
    if (closing_)
        return;
    // Both ways through the body return, so one look runs one step at most. Once the steps are
    // used up the script does nothing more.
    while (next_ < steps_.size()) {
        Step& step = steps_[next_];
        if (step.started < 0)
            step.started = update;
        if (!step.run(*this)) {
            // The bound is checked only after the step has had its look, so one that succeeds late
            // still counts. A step with bound 300 first looked at in update 1000 fails at 1301,
            // not at 1300.
            if (update - step.started > step.bound)
                fail("step " + std::to_string(next_ + 1) + " (" + step.name + ") timed out after " +
                     std::to_string(step.bound) + " updates");
            return;
        }
        if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
            std::cerr << "playthrough: update " << update << ": step " << next_ + 1 << " done (" << step.name
                      << "), top screen " << top_screen() << std::endl;
        ++next_;
        // A step that acted lets its input reach the game before the next one looks.
        return;
    }
}

void Driver::take_due_shots(int update)
{
    // Takes every shot whose update has come, so two due at the same update, or one whose update
    // had no counted frame, are not lost.
    while (shots_.size() < expected_shots_.size() && expected_shots_[shots_.size()].update <= update) {
        const Shot& due = expected_shots_[shots_.size()];
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02zu-", shots_.size() + 1);
        // The file gets the same number and name as in the recording, so the two can be matched by
        // file name.
        write_shot(prefix + due.name + ".png");
        shots_.push_back(Shot{due.name, update});
    }
}

void Driver::fail(const std::string& why)
{
    // The first failure is kept, as later ones would mostly follow from it and hide the cause.
    if (!failure_.empty())
        return;
    failure_ = why + "; top screen: " + (top_screen().empty() ? std::string("none") : top_screen());
    std::cerr << "playthrough: " << failure_ << std::endl;
    write_shot("failure.png");
    // Stops the script and the check of the update limit while the posted close is on its way,
    // since frames may still be drawn until then.
    closing_ = true;
    PostMessageW(main_window(), WM_CLOSE, 0, 0);
}

} // namespace oxlin::brackenfold::playthrough
