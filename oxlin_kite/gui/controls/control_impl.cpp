/*
 * Lets the widget tree drive a control. In an update or a mouse event the base widget does its
 * part first and the owner is told afterwards, so the owner sees the widget's new state. A running
 * effect comes before both: it is stepped and drawn first, and it can then keep the control's own
 * update or drawing from happening.
 */
#include "oxlin_kite/gui/controls/control_impl.h"

#include "animation/render/animation_render.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/controls/control_holders.h"

namespace oxlin::kite {

Control_Impl_::Control_Impl_(Control* owner_, const std::string& path_, Control* parent_,
                             const std::string& property_manager_id_)
    : owner(owner_), path(path_), parent(parent_), property_manager_id(property_manager_id_)
{
}

Control_Impl_::~Control_Impl_() = default;

void Control_Impl_::Update()
{
    ProfileScope scope("Control_Impl_::Update()");
    // The configured step, not the measured time between updates.
    const Kite::KiteAppBase* app = mWidgetManager ? mWidgetManager->mApp : nullptr;
    // FrameTime() is in milliseconds, so a step of 10 gives 0.01 seconds. Outside a widget tree
    // there is no manager, and the step is 0.
    const float dt = static_cast<float>(app ? app->FrameTime() : 0) / 1000.0f;

    if (effect && effect->is_running()) {
        // Held, so that an effect replaced from its own update lives to the end of this step.
        const std::shared_ptr<ControlEffect> running = effect;
        running->update(dt);
        if (running->is_finished()) {
            // The control is hidden only now, at the end of a hiding effect, so that it stays
            // visible while the effect plays. The flag must be read before it is cleared below.
            if (running->hiding)
                SetVisible(false);
            running->showing = false;
            running->hiding = false;
        }
        // This also holds on the step that finishes the effect: the control's own update resumes
        // with the next one.
        if (!running->updates_control())
            return;
    }
    Kite::Widget::Update();
    // A disabled control still gets the base widget's update, only its owner is left out.
    if (!mDisabled)
        owner->on_update(dt);
}

void Control_Impl_::Draw(Kite::Graphics* g)
{
    ProfileScope scope("Control_Impl_::Draw()");
    if (effect && effect->is_running()) {
        const std::shared_ptr<ControlEffect> running = effect;
        running->draw(g);
        if (!running->draws_control())
            return;
    }
    // The nearest ancestor with a running effect decides whether this control draws itself; those
    // further up are not asked. The control's own effect was dealt with above, so the search
    // starts at the parent.
    if (owner->has_running_effect()) {
        for (Control* ancestor = parent; ancestor; ancestor = ancestor->parent()) {
            const std::shared_ptr<ControlEffect>& e = ancestor->effect();
            if (!e || !e->is_running())
                continue;
            if (!e->draws_control())
                return;
            break;
        }
    }
    owner->on_draw(g);
}

void Control_Impl_::MouseMove(int x, int y)
{
    Kite::Widget::MouseMove(x, y);
    owner->on_mouse_move(x, y);
}

void Control_Impl_::MouseEnter()
{
    Kite::Widget::MouseEnter();
    owner->on_mouse_enter();
}

void Control_Impl_::MouseLeave()
{
    Kite::Widget::MouseLeave();
    owner->on_mouse_leave();
}

void Control_Impl_::MouseDown(int x, int y, int button, int clicks)
{
    Kite::Widget::MouseDown(x, y, button, clicks);
    if (button == 0) {
        // Other click counts and other buttons go no further than the base widget.
        if (clicks == 1)
            owner->on_select_press(x, y);
        else if (clicks == 2)
            owner->on_open(x, y);
    } else if (button == 1) {
        if (clicks == 1)
            owner->on_context_press(x, y);
        else if (clicks == 2)
            owner->on_context_open(x, y);
    }
}

void Control_Impl_::MouseUp(int x, int y, int button, int clicks)
{
    Kite::Widget::MouseUp(x, y, button, clicks);
    // The release that ends a double click is not forwarded, so on_open has no matching
    // on_select_release.
    if (clicks != 1)
        return;
    if (button == 0)
        owner->on_select_release(x, y);
    else if (button == 1)
        owner->on_context_release(x, y);
}

void Control_Impl_::OnStart()
{
    if (started)
        return;
    // Set before the call, so that a start arriving from within on_started() returns at once.
    started = true;
    owner->on_started();
}

void Control_Impl_::OnStop()
{
    if (!started)
        return;
    started = false;
    owner->on_stopped();
}

} // namespace oxlin::kite
