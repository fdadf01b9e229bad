/*
 * Carries out a control's public calls on its widget peer, impl_, which keeps the rectangle, the
 * flags, the parent link and settings such as mask, tooltip and effect. The position and size
 * setters compare with the present value, let an adjust hook alter the request, change the peer
 * and then call a hook, which therefore sees the new state. Tree changes go through add_child and
 * detach, which keep the peers' widget lists and the parent pointers in step. Hit tests and effect
 * queries climb from a control to its ancestors, while draw_at goes down through the peer.
 */
#include "oxlin_kite/gui/controls/control.h"

#include "animation/render/animation_render.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

Control::Control() : impl_(new Control_Impl_(this, std::string(), nullptr, lang_property_manager_id)) {}

Control::Control(const std::string& path, const std::string& property_manager_id)
    : impl_(new Control_Impl_(this, path, nullptr, property_manager_id))
{
    // Binding may call set_position and set_dimensions while the base part alone exists, so the
    // hooks they run are Control's own empty ones, not a derived class's overrides.
    bind_layout();
}

Control::Control(Control& parent, const std::string& path, const std::string& property_manager_id)
    : impl_(new Control_Impl_(this, path, &parent, property_manager_id))
{
    bind_layout();
    // Joining comes after the layout, so the parent's on_child_added finds the child already
    // placed. The child's own on_added is still the empty base version here.
    parent.add_child(*this);
}

Control::~Control()
{
    detach();
    // The loop takes the front child until the list is empty, so each pass has to shorten it:
    // detach removes the child's peer through the parent pointer that add_child set.
    while (!impl_->mWidgets.empty()) {
        Kite::Widget* child = impl_->mWidgets.front();
        if (Control* control = from_widget(child))
            control->detach();
        else
            impl_->RemoveWidget(child); // not a control's peer: at least never loop on it
    }
    // The peer goes last, because each detach above calls RemoveWidget on it.
    delete impl_;
}

void Control::bind_layout()
{
    if (impl_->path.empty())
        return;
    {
        // "multi_instances" names a node that several controls share; it is never written back.
        const std::string& id = impl_->property_manager_id;
        // A control bound through the language manager has this flag looked up in the common one;
        // any other id is used as it is. The probe ends with its block, before the real holder is
        // made.
        KitePropertyHolder probe(impl_->path, id == lang_property_manager_id ? common_property_manager_id : id);
        if (properties::Properties* node = probe.properties())
            if (properties::Property* shared = node->property("multi_instances"))
                shared->set_no_save(true);
    }
    // The holder binds "position" and "dimensions" and moves the control to them.
    impl_->property_holder.reset();
    // The reset comes first because the assignment alone would build the new holder while the old
    // one was still bound.
    impl_->property_holder = std::make_unique<ControlPropertyHolder>(this, impl_->path, impl_->property_manager_id);
}

bool Control::hit_test(const math::Point2<int>& p)
{
    const Kite::Point origin = impl_->GetAbsPos();
    const int x0 = origin.mX;
    const int y0 = origin.mY;
    const int w = impl_->mWidth;
    const int h = impl_->mHeight;
    // The right and bottom edges are outside: at x0 = 10 and w = 30, x = 39 hits and x = 40
    // misses.
    if (p.x < x0 || p.x >= x0 + w || p.y < y0 || p.y >= y0 + h)
        return false;
    const int dx = p.x - x0;
    const int dy = p.y - y0;
    if (impl_->input_mask) {
        Kite::MemoryImage& mask = *impl_->input_mask;
        const int mw = mask.GetWidth();
        const int mh = mask.GetHeight();
        // A mask may be smaller than the control; points beyond it miss, and the check keeps the
        // index below within the bitmap.
        if (dx >= mw || dy >= mh)
            return false;
        const std::uint32_t* bits = mask.GetBits();
        // Pixels lie row by row with alpha in the top byte. In a mask 8 wide, (3, 2) is index 19;
        // 0x01FFFFFF gives alpha 1 and hits, 0x00FFFFFF gives 0 and misses.
        if (!bits || (bits[dx + mw * dy] >> 24) == 0)
            return false;
    } else if (impl_->hit_animation) {
        const a3d::AnimationRender& render = *impl_->hit_animation;
        a3d::Animation::Bounds box;
        if (render.animation())
            box = render.animation()->dimensions(render.get_time());
        // Adding 0.5 before the cast rounds to the nearest pixel: 20.4 becomes 20 and 20.6 becomes
        // 21.
        const int bw = static_cast<int>((box.max_x - box.min_x) + 0.5f);
        const int bh = static_cast<int>((box.max_y - box.min_y) + 0.5f);
        // The box lies at the control's corner, not at its minimum corner.
        if (dx >= bw || dy >= bh)
            return false;
        if ((render.get_pixel(math::Point2<int>(dx, dy)) >> 24) == 0)
            return false;
    }
    // The parent tests the same window point with its own override, so a part of a child that
    // sticks out of an ancestor cannot be hit.
    return impl_->parent ? impl_->parent->hit_test(p) : true;
}

std::shared_ptr<Tooltip> Control::tooltip() { return impl_->tooltip; }
bool Control::is_layout_editable() { return impl_->layout_editable; }
EventFilterResult Control::wants_event(const events::Event&) { return false; }
EventHandleResult Control::on_event(const events::Event&) { return false; }
void Control::on_update(float) {}
void Control::on_draw(Kite::Graphics*) {}
// An override that should still start the children has to call this version; the same holds for
// on_stopped.
void Control::on_started() { Kite::StartAll(impl_); }
void Control::on_stopped() { Kite::StopAll(impl_); }
void Control::on_child_added() {}
void Control::on_added() {}
void Control::on_removed() {}
void Control::adjust_position(math::Point2<int>&) {}
void Control::on_moved() {}
void Control::adjust_dimensions(math::Dimensions2<int>&) {}
void Control::on_resized() {}
void Control::on_visibility_changed() {}
void Control::on_enabled_changed() {}
void Control::on_mouse_move(int, int) {}
void Control::on_mouse_enter() {}
void Control::on_mouse_leave() {}
void Control::on_select_press(int, int) {}
void Control::on_select_release(int, int) {}
void Control::on_open(int, int) {}
void Control::on_context_press(int, int) {}
void Control::on_context_release(int, int) {}
void Control::on_context_open(int, int) {}

void Control::start()
{
    if (impl_->started)
        return;
    // Set before the hook, so a start call made from inside on_started returns at once.
    impl_->started = true;
    on_started();
}

void Control::stop()
{
    if (!impl_->started)
        return;
    impl_->started = false;
    on_stopped();
}

bool Control::is_started() const { return impl_->started; }

void Control::add_child(Control& child)
{
    // Leaving the old place first keeps the peer out of two lists. A child that is already here
    // moves to the end, and its on_removed runs before its on_added.
    child.detach();
    impl_->AddWidget(child.impl_);
    child.impl_->parent = this;
    on_child_added();
    child.on_added();
}

void Control::detach()
{
    Kite::WidgetManager* manager = impl_->mWidgetManager;
    // This covers a control placed directly in the manager. Such a control has no parent to leave,
    // so on_removed does not run for it.
    if (manager && manager->HasWidget(impl_))
        manager->RemoveWidget(impl_);
    if (Control* parent = impl_->parent) {
        parent->impl_->RemoveWidget(impl_);
        // Cleared before the hook, so parent() is null inside on_removed and a second detach skips
        // this part.
        impl_->parent = nullptr;
        on_removed();
    }
}

Control* Control::parent() const { return impl_->parent; }

Control* Control::from_widget(Kite::WidgetContainer* widget)
{
    // The cast gives null for a null pointer as well as for a widget that is no control's peer.
    Control_Impl_* peer = dynamic_cast<Control_Impl_*>(widget);
    return peer ? peer->owner : nullptr;
}

const std::string& Control::name() const { return impl_->path; }
ControlPropertyHolder* Control::property_holder() const { return impl_->property_holder.get(); }
const std::string& Control::property_manager_id() const { return impl_->property_manager_id; }

math::Point2<int> Control::position() const { return math::Point2<int>(impl_->mX, impl_->mY); }

math::Point2<int> Control::absolute_position() const
{
    const Kite::Point p = impl_->GetAbsPos();
    return math::Point2<int>(p.mX, p.mY);
}

math::Dimensions2<int> Control::dimensions() const { return math::Dimensions2<int>(impl_->mWidth, impl_->mHeight); }

void Control::set_position(const math::Point2<int>& requested)
{
    if (requested == position())
        return;
    math::Point2<int> p = requested;
    adjust_position(p);
    // The hook may have turned the request back into the present position: at x = 5, a request for
    // 9 that it limits to 5 moves nothing and reports nothing.
    if (p == position())
        return;
    impl_->Move(p.x, p.y);
    on_moved();
}

void Control::set_dimensions(const math::Dimensions2<int>& requested)
{
    // Clamped before the comparison, so (-3, 10) on a control of size (0, 10) counts as no change.
    math::Dimensions2<int> d(requested.width < 0 ? 0 : requested.width, requested.height < 0 ? 0 : requested.height);
    if (d == dimensions())
        return;
    adjust_dimensions(d);
    if (d == dimensions())
        return;
    impl_->Resize(impl_->mX, impl_->mY, d.width, d.height);
    on_resized();
}

void Control::center_in_parent()
{
    Control* parent = impl_->parent;
    if (!parent)
        return;
    const math::Dimensions2<int> outer = parent->dimensions();
    const math::Dimensions2<int> own = dimensions();
    // Halves are cut towards zero: widths 101 and 50 give x = 25. A control wider than its parent
    // gets a negative x, as 100 and 150 give -25, and overhangs on both sides.
    set_position(math::Point2<int>((outer.width - own.width) / 2, (outer.height - own.height) / 2));
}

bool Control::is_visible() const { return impl_->mVisible; }

void Control::set_visible(bool visible)
{
    if (visible == impl_->mVisible)
        return;
    ControlEffect* effect = impl_->effect.get();
    if (effect && !effect->is_finished()) {
        if (visible) {
            if (!effect->showing) {
                // The peer is made visible before the effect begins, since the appearing is played
                // on a visible control.
                impl_->SetVisible(true);
                effect->prepare(true);
                effect->showing = true;
                effect->hiding = false;
                effect->begin();
            }
        } else if (!effect->hiding) {
            // The peer stays visible until the effect finishes.
            effect->prepare(false);
            effect->showing = false;
            effect->hiding = true;
            effect->begin();
        }
    } else {
        // Without an effect, or with one that reports itself finished, the switch happens at once.
        impl_->SetVisible(visible);
    }
    on_visibility_changed();
}

bool Control::is_enabled() const { return !impl_->mDisabled; }

void Control::set_enabled(bool enabled)
{
    if (enabled == is_enabled())
        return;
    impl_->SetDisabled(!enabled);
    on_enabled_changed();
}

void Control::disable()
{
    if (!is_enabled())
        return;
    impl_->SetDisabled(true);
    on_enabled_changed();
}

void Control::set_hand_cursor(bool on) { impl_->mDoFinger = on; }
void Control::set_layout_editable(bool editable) { impl_->layout_editable = editable; }
void Control::mark_dirty() { impl_->MarkDirtyWidget(impl_); }

void Control::set_tooltip(const std::shared_ptr<Tooltip>& tooltip) { impl_->tooltip = tooltip; }
void Control::set_input_mask(const std::shared_ptr<Kite::MemoryImage>& mask) { impl_->input_mask = mask; }
const std::shared_ptr<Kite::MemoryImage>& Control::input_mask() const { return impl_->input_mask; }

void Control::set_input_mask_from_image(Kite::Image* image)
{
    if (!image) {
        impl_->input_mask.reset();
        return;
    }
    auto mask = std::make_shared<Kite::MemoryImage>();
    // The mask takes the image's size, not the control's, so hit_test refuses whatever part of a
    // larger control lies beyond the image.
    mask->Create(image->GetWidth(), image->GetHeight());
    impl_->input_mask = mask;
    Kite::Graphics g(mask.get());
    g.DrawImage(image, 0, 0);
}

void Control::set_hit_animation(const std::shared_ptr<a3d::AnimationRender>& animation)
{
    // Counts while no input mask is set, because hit_test looks at the mask first.
    impl_->hit_animation = animation;
}

void Control::set_event_filter(EventFilter filter) { impl_->event_filter = std::move(filter); }
void Control::set_event_handler(EventHandler handler) { impl_->event_handler = std::move(handler); }

EventFilterResult Control::dispatch_wants_event(const events::Event& event)
{
    // The filter replaces wants_event rather than adding to it; it receives the control and can
    // call wants_event itself for the built-in answer.
    if (impl_->event_filter)
        return impl_->event_filter(event, *this);
    return wants_event(event);
}

EventHandleResult Control::dispatch_event(const events::Event& event)
{
    if (impl_->event_handler)
        return impl_->event_handler(event, *this);
    return on_event(event);
}

void Control::set_effect(const std::shared_ptr<ControlEffect>& effect)
{
    impl_->effect = effect;
    // An effect holds one control pointer, so an effect given to two controls points to the later
    // one.
    if (effect)
        effect->control = this;
}

const std::shared_ptr<ControlEffect>& Control::effect() const { return impl_->effect; }

bool Control::has_running_effect() const
{
    if (impl_->effect && impl_->effect->is_running())
        return true;
    return impl_->parent ? impl_->parent->has_running_effect() : false;
}

bool Control::is_on_top_screen() const
{
    // The walk starts at the control's own peer, so a screen's root control counts too. Widgets
    // that are no control's peer are passed over, and the first root found decides.
    for (Kite::WidgetContainer* at = impl_; at; at = at->mParent) {
        if (const auto* root = dynamic_cast<const ScreenControl*>(from_widget(at)))
            return root->screen() && root->screen()->is_top();
    }
    return false;
}

bool Control::is_popup() const
{
    Kite::WidgetManager* manager = impl_->mWidgetManager;
    return manager && manager->mPopupWidget == impl_;
}

void Control::remove_popup()
{
    // The check keeps another widget's popup in place and ensures that there is a manager to call.
    if (is_popup())
        impl_->mWidgetManager->RemovePopupWidget();
}

void Control::draw_at(Kite::Graphics& g, int x, int y)
{
    Kite::ModalFlags flags;
    if (Kite::WidgetManager* manager = impl_->mWidgetManager) {
        manager->GetModalFlags(&flags);
    } else {
        // A control outside any manager has no modal state to ask for, so it gets a full set of
        // flags.
        flags.mIsOver = true;
        flags.mOverFlags = Kite::WIDGETFLAGS_UPDATE | Kite::WIDGETFLAGS_DRAW | Kite::WIDGETFLAGS_CLIP |
                           Kite::WIDGETFLAGS_ALLOW_MOUSE | Kite::WIDGETFLAGS_ALLOW_FOCUS;
    }
    const Kite::FlagsModifier saved_modifier = impl_->mWidgetFlagsMod;
    // Adding the draw flag is not enough: it must also leave the remove set, or the modifier could
    // take it away again.
    impl_->mWidgetFlagsMod.mAddFlags |= Kite::WIDGETFLAGS_DRAW;
    impl_->mWidgetFlagsMod.mRemoveFlags &= ~Kite::WIDGETFLAGS_DRAW;
    const float saved_x = g.mTransX;
    const float saved_y = g.mTransY;
    const bool saved_fast_stretch = g.GetFastStretch();
    // The translation is replaced, not added to, so x and y do not depend on what g was set to
    // before.
    g.mTransX = static_cast<float>(x);
    g.mTransY = static_cast<float>(y);
    if (!impl_->started) {
        impl_->started = true;
        on_started();
    }
    impl_->DrawAll(&flags, &g);
    g.mTransX = saved_x;
    g.mTransY = saved_y;
    g.SetFastStretch(saved_fast_stretch);
    impl_->mWidgetFlagsMod = saved_modifier;
}

void Control::align_from_skin() { align_control_from_skin(*this, impl_->path); }

void align_control_from_skin(Control& control, const std::string& path)
{
    const Skin& skin = get_skin();
    std::string align;
    if (!skin.try_get_string(path, "align", align) || !skin.attribute_exists(path, "position"))
        return;
    math::Point2<int> p = skin.get_position(path);
    // The present width is used, so the control must have its final size before this call. With x
    // = 200 and width 81, "center" gives 160 and "right" gives 119; other values leave x as it is.
    const int width = control.dimensions().width;
    if (align == "center")
        p.x -= width / 2;
    else if (align == "right")
        p.x -= width;
    control.set_position(p);
}

} // namespace oxlin::kite
