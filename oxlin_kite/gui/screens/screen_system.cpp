#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/screens/screen_dispatch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/vitality.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/input_processor.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/editor/visual_holders_manager.h"

namespace oxlin::kite {

struct ScreenSystem::ScreenSystem_Impl_ {
    ~ScreenSystem_Impl_() { screen_system_log << "kite::~ScreenSystem_Impl_" << std::endl; }

    Kite::WidgetManager* widget_manager = nullptr;
    void* extra = nullptr;
    std::shared_ptr<KiteInputProcessor> input_processor;
    const events::Event* current_event = nullptr;
    std::weak_ptr<Tooltip> shown_tooltip;
    std::shared_ptr<Control> captured;
    // For each button (select, middle, context): the screens of the stack when it went down, or none while it is
    // up. A release whose top screen is not among them came to a screen that opened during the press.
    std::optional<std::vector<std::weak_ptr<screens::Screen>>> pressed_over[3];
};

namespace {

struct Collected {
    VitalityObserver alive;
    Control* control;
};

// Depth first, front-most child first, the control after its children. Hidden or disabled controls are skipped
// with everything below them; the widget flags that switch a hidden screen off are not looked at. With shown, the
// control itself counts as visible (its children do not).
void collect(Control& control, const events::Event& event, std::vector<Collected>& into, bool shown = false)
{
    if (!control.is_enabled() || (!shown && !control.is_visible()))
        return;
    Control_Impl_* peer = control.widget();
    // Copied: a filter may change the tree.
    const std::vector<Kite::Widget*> children(peer->mWidgets.begin(), peer->mWidgets.end());
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Control* child = Control::from_widget(*it))
            collect(*child, event, into);
    if (control.dispatch_wants_event(event).get())
        into.push_back(Collected{VitalityObserver(control), &control});
}

std::shared_ptr<Tooltip> search_tooltip(Control& control, const math::Point2<int>& point)
{
    if (!control.is_enabled() || !control.is_visible() || !control.hit_test(point))
        return nullptr;
    Control_Impl_* peer = control.widget();
    const std::vector<Kite::Widget*> children(peer->mWidgets.begin(), peer->mWidgets.end());
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Control* child = Control::from_widget(*it))
            if (std::shared_ptr<Tooltip> found = search_tooltip(*child, point))
                return found;
    return control.tooltip();
}

void offer(std::vector<Collected>& list, const events::Event& event)
{
    for (Collected& entry : list) {
        // A control destroyed by an earlier handler is skipped.
        if (!entry.alive.alive())
            continue;
        if (entry.control->dispatch_event(event).get() && !event.is_handled())
            event.set_handled_by(entry.control);
    }
}

// The button an event presses (0 select, 1 middle, 2 context), or -1. The second press of a double click comes
// as the open event.
int pressed_button(const events::Event& event)
{
    if (dynamic_cast<const SelectPressEvent*>(&event) || dynamic_cast<const OpenEventA*>(&event))
        return 0;
    if (dynamic_cast<const MiddlePressEvent*>(&event))
        return 1;
    if (dynamic_cast<const ContextPressEvent*>(&event))
        return 2;
    return -1;
}

int released_button(const events::Event& event)
{
    if (dynamic_cast<const SelectReleaseEvent*>(&event))
        return 0;
    if (dynamic_cast<const MiddleReleaseEvent*>(&event))
        return 1;
    if (dynamic_cast<const ContextReleaseEvent*>(&event))
        return 2;
    return -1;
}

Input& empty_input()
{
    static Input input;
    return input;
}

} // namespace

ScreenSystem::ScreenSystem(Kite::WidgetManager* widget_manager, void* extra)
    : impl_(std::make_unique<ScreenSystem_Impl_>())
{
    impl_->widget_manager = widget_manager;
    impl_->extra = extra;
    impl_->input_processor = std::make_shared<KiteInputProcessor>(this);
    if (widget_manager)
        widget_manager->SetInputProcessor(impl_->input_processor);
}

ScreenSystem::~ScreenSystem()
{
    // The manager may outlive this system: its processor must not call into it any more.
    impl_->input_processor->detach();
    if (impl_->widget_manager && impl_->widget_manager->mInputProcessor == impl_->input_processor)
        impl_->widget_manager->SetInputProcessor(nullptr);
    impl_.reset();
}

Kite::WidgetManager* ScreenSystem::widget_manager() const { return impl_->widget_manager; }

Input& ScreenSystem::input() { return impl_->input_processor ? impl_->input_processor->input() : empty_input(); }

void ScreenSystem::dispatch(const events::Event& event)
{
    // A press is remembered even when it reaches no control (a push still queued): the screen that push brings
    // was not there when the button went down.
    const int pressed = pressed_button(event);
    if (pressed >= 0) {
        auto& over = impl_->pressed_over[pressed].emplace();
        for (const ScreenPtr& screen : screens())
            over.push_back(screen);
    }
    const int released = released_button(event);
    bool no_click = false;
    if (released >= 0) {
        const auto over = std::move(impl_->pressed_over[released]);
        impl_->pressed_over[released].reset();
        const ScreenPtr now = top();
        // A release whose press was never seen (it went to the desktop, as when the window was clicked back
        // into focus) stays a release: what acts on a release alone, as the pause, still hears it.
        no_click = now && over &&
                   std::none_of(over->begin(), over->end(), [&](const auto& screen) { return screen.lock() == now; });
    }
    if (!has_no_commands())
        return;
    Kite::WidgetManager* manager = impl_->widget_manager;
    if (!manager)
        return;
    const events::Event* outer = impl_->current_event;
    impl_->current_event = &event;

    std::vector<Collected> list;
    const std::vector<Kite::Widget*> top_level(manager->mWidgets.begin(), manager->mWidgets.end());
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it)
        if (Control* control = Control::from_widget(*it))
            collect(*control, event, list);

    event.set_handled_by(nullptr);
    // A release whose press began before the top screen opened is no click on that screen: every control sees it as taken, so a pressed button lets go without acting and nothing new acts.
    if (no_click) {
        auto* basic = dynamic_cast<BasicScreen*>(top().get());
        if (!basic) {
            impl_->current_event = outer;
            return;
        }
        event.set_handled_by(&basic->control());
    }
    offer(list, event);
    impl_->current_event = outer;
}

void dispatch_within(Control& root, const events::Event& event)
{
    std::vector<Collected> list;
    collect(root, event, list, true);
    offer(list, event);
}

void ScreenSystem::check_tooltip(int x, int y)
{
    std::shared_ptr<Tooltip> shown = impl_->shown_tooltip.lock();
    if (!shown || shown->hit_test(math::Point2<int>(x, y)))
        return;
    shown->on_hidden();
    impl_->shown_tooltip.reset();
    if (impl_->widget_manager)
        impl_->widget_manager->RemovePopupWidget();
}

void ScreenSystem::on_mouse_moved(int x, int y)
{
    check_tooltip(x, y);
    track_hover();
}

void ScreenSystem::on_mouse_hover(int x, int y)
{
    if (KiteVisualHoldersManager::is_editing())
        return;
    Kite::WidgetManager* manager = impl_->widget_manager;
    if (!manager)
        return;
    // A captured control (a chooser, a menu) is the popup until it lets go: a pointer that rests over it must
    // neither close it nor put a tooltip in its place.
    if (impl_->captured)
        return;
    const math::Point2<int> point(x, y);
    std::shared_ptr<Tooltip> shown = impl_->shown_tooltip.lock();
    if (shown && !manager->mPopupWidget) {
        impl_->shown_tooltip.reset();
        shown.reset();
    }
    if (shown && shown->hit_test(point))
        return;

    std::shared_ptr<Tooltip> found;
    const std::vector<Kite::Widget*> top_level(manager->mWidgets.begin(), manager->mWidgets.end());
    for (auto it = top_level.rbegin(); it != top_level.rend() && !found; ++it) {
        Control* control = Control::from_widget(*it);
        if (!control)
            continue;
        found = search_tooltip(*control, point);
        // Nothing below the top screen's root control is searched.
        if (dynamic_cast<ScreenControl*>(control))
            break;
    }

    if (!found) {
        if (shown)
            shown->on_hidden();
        impl_->shown_tooltip.reset();
        manager->RemovePopupWidget();
        return;
    }
    impl_->shown_tooltip = found;
    manager->RemovePopupWidget();
    manager->AddPopupWidget(found->widget());
    const math::Dimensions2<int> size = found->dimensions();
    const int app_width = manager->mApp ? manager->mApp->Width() : manager->mWidth;
    int left = x - size.width / 2;
    if (left < 0)
        left = 0;
    if (left + size.width > app_width)
        left = app_width - size.width;
    int top = y - size.height + 2;
    if (top < 0)
        top = 0;
    const math::Point2<int> offset = found->offset();
    found->set_position(math::Point2<int>(left - offset.x, top - offset.y));
}

void ScreenSystem::track_hover()
{
    Kite::WidgetManager* manager = impl_->widget_manager;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_HOVER;
    track.hwndTrack = manager && manager->mApp ? manager->mApp->mMainWindow : nullptr;
    const int hover_time = settings::mouse_hover_time.get();
    track.dwHoverTime = hover_time < 0 ? HOVER_DEFAULT : static_cast<DWORD>(hover_time);
    TrackMouseEvent(&track);
}

void ScreenSystem::show_tooltip(const std::shared_ptr<Tooltip>& tooltip)
{
    Kite::WidgetManager* manager = impl_->widget_manager;
    if (!tooltip || !manager)
        return;
    impl_->shown_tooltip = tooltip;
    manager->RemovePopupWidget();
    manager->AddPopupWidget(tooltip->widget());
}

void ScreenSystem::hide_tooltip()
{
    std::shared_ptr<Tooltip> shown = impl_->shown_tooltip.lock();
    if (!shown)
        return;
    shown->on_hidden();
    impl_->shown_tooltip.reset();
    if (impl_->widget_manager)
        impl_->widget_manager->RemovePopupWidget();
}

void ScreenSystem::set_capture(const std::shared_ptr<Control>& control)
{
    Kite::WidgetManager* manager = impl_->widget_manager;
    if (!control || !manager)
        return;
    impl_->captured = control;
    // The capture takes the popup's place: a tooltip shown there is gone with it.
    if (std::shared_ptr<Tooltip> shown = impl_->shown_tooltip.lock())
        shown->on_hidden();
    impl_->shown_tooltip.reset();
    manager->RemovePopupWidget();
    manager->AddPopupWidget(control->widget());
}

void ScreenSystem::release_capture()
{
    if (!impl_->captured)
        return;
    if (impl_->widget_manager)
        impl_->widget_manager->RemovePopupWidget();
    impl_->captured.reset();
}

void ScreenSystem::window_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCMOUSEMOVE && has_no_commands() && impl_->widget_manager) {
        int x = GET_X_LPARAM(lparam);
        int y = GET_Y_LPARAM(lparam);
        impl_->widget_manager->RemapMouse(x, y);
        check_tooltip(x, y);
    }
    on_window_message(message, wparam, lparam);
}

void ScreenSystem::set_cursor(int kind)
{
    Kite::KiteAppBase* app = impl_->widget_manager ? impl_->widget_manager->mApp : nullptr;
    if (app && app->CurrentCursor() != kind)
        app->SelectCursor(kind);
}

void ScreenSystem::switch_screen_mode(bool windowed, bool is_3d)
{
    Kite::KiteAppBase* app = impl_->widget_manager ? impl_->widget_manager->mApp : nullptr;
    if (!app || (app->mIsWindowed == windowed && is_3d == is_3d_accelerated()))
        return;
    app->SwitchScreenMode(windowed, is_3d, false);
}

void ScreenSystem::relayout_screens()
{
    const std::vector<ScreenPtr> stack = screens();
    for (const ScreenPtr& screen : stack)
        if (auto* basic = dynamic_cast<BasicScreen*>(screen.get()))
            basic->place_control();
}

void ScreenSystem::on_window_message(UINT, WPARAM, LPARAM) {}

void ScreenSystem::attach(const ScreenPtr& screen)
{
    auto* basic = dynamic_cast<BasicScreen*>(screen.get());
    if (!basic)
        return;
    basic->on_before_attach();
    if (Kite::WidgetManager* manager = impl_->widget_manager) {
        Kite::Widget* root = basic->control().widget();
        // A screen pushed again while on the stack comes to the top of the drawing as well.
        if (manager->HasWidget(root))
            manager->BringToFront(root);
        else
            manager->AddWidget(root);
    }
    basic->start_show_effect();
}

void ScreenSystem::on_pushed(const ScreenPtr& screen) { attach(screen); }
void ScreenSystem::on_overlay_pushed(const ScreenPtr& screen) { attach(screen); }

void ScreenSystem::on_popping()
{
    const ScreenPtr screen = top();
    auto* basic = dynamic_cast<BasicScreen*>(screen.get());
    if (!basic)
        return;
    if (impl_->widget_manager)
        impl_->widget_manager->RemoveWidget(basic->control().widget());
    basic->on_detached();
}

} // namespace oxlin::kite
