#pragma once
// The base of every control of the framework and of the game. A control owns one widget peer (Control_Impl_)
// through which it takes part in the widget manager's update, drawing and mouse handling, and adds on top of it:
// a tree of parent and child controls that owns nothing, a started/stopped life cycle, a path under which its
// rectangle is bound to the property tree and under which the skin describes it, typed event filtering and
// handling for the screen system's dispatch, a pixel-exact hit test clipped by every ancestor, an optional
// visibility effect, and drawing of a control tree into any Graphics.
//
// Neither tree owns its children: whoever creates a control removes it from its parent (or lets its destructor
// detach it) before destroying it. The control's destructor detaches its children without deleting them.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "oxlin/core/vitality.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
class MemoryImage;
class WidgetContainer;
} // namespace Kite

namespace oxlin::kite {

namespace a3d {
class AnimationRender;
}
namespace events {
class Event;
}

class Control;
class Control_Impl_;
class ControlPropertyHolder;
class Tooltip;

// Whether a control takes part in the dispatch of an event.
class EventFilterResult {
public:
    EventFilterResult() = default;
    EventFilterResult(bool value) : value_(value) {}
    bool get() const { return value_; }
    EventFilterResult& set(bool value)
    {
        value_ = value;
        return *this;
    }

private:
    bool value_ = false;
};

// Whether a control handled an event (the first one that did becomes the event's handled-by control).
class EventHandleResult {
public:
    EventHandleResult() = default;
    EventHandleResult(bool value) : value_(value) {}
    bool get() const { return value_; }
    EventHandleResult& set(bool value)
    {
        value_ = value;
        return *this;
    }

private:
    bool value_ = false;
};

// An effect that animates a control's appearing and disappearing. It runs while showing or hiding is set and it is
// not finished; while hiding, the control stays visible until the effect finishes.
class ControlEffect {
public:
    virtual ~ControlEffect() = default;
    virtual void draw(Kite::Graphics* g) = 0;
    virtual void update(float dt) = 0;
    // Whether the control itself is drawn (or updated) as well while the effect runs.
    virtual bool draws_control() = 0;
    virtual bool updates_control() = 0;
    virtual bool is_finished() = 0;
    // An appearing (true) or disappearing (false) begins; begin follows once the flags are set.
    virtual void prepare(bool showing) = 0;
    virtual void begin() = 0;

    bool is_running() { return (showing || hiding) && !is_finished(); }

    bool showing = false;
    bool hiding = false;
    Control* control = nullptr;
};

class Control : public VitalityInformer {
public:
    using EventFilter = std::function<EventFilterResult(const events::Event&, Control&)>;
    using EventHandler = std::function<EventHandleResult(const events::Event&, Control&)>;

    // No path, no parent, no layout.
    Control();
    // Binds the layout under the path (nothing for an empty path).
    explicit Control(const std::string& path, const std::string& property_manager_id = lang_property_manager_id);
    // Binds the layout, then becomes a child of the parent.
    Control(Control& parent, const std::string& path,
            const std::string& property_manager_id = lang_property_manager_id);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual ~Control();
    // Window coordinates: inside the own rectangle, on an opaque pixel of the mask or hit animation, and inside
    // every ancestor's hit area.
    virtual bool hit_test(const math::Point2<int>& point);
    virtual std::shared_ptr<Tooltip> tooltip();
    virtual bool is_layout_editable();
    virtual EventFilterResult wants_event(const events::Event& event);
    virtual EventHandleResult on_event(const events::Event& event);
    virtual void on_update(float dt);
    virtual void on_draw(Kite::Graphics* g);
    // The base starts (stops) the children.
    virtual void on_started();
    virtual void on_stopped();
    virtual void on_child_added();
    virtual void on_added();
    virtual void on_removed();
    // May change a requested position or size before it is taken.
    virtual void adjust_position(math::Point2<int>& position);
    virtual void on_moved();
    virtual void adjust_dimensions(math::Dimensions2<int>& dimensions);
    virtual void on_resized();
    virtual void on_visibility_changed();
    virtual void on_enabled_changed();
    // The coordinates the widget layer hands to the peer.
    virtual void on_mouse_move(int x, int y);
    virtual void on_mouse_enter();
    virtual void on_mouse_leave();
    virtual void on_select_press(int x, int y);
    virtual void on_select_release(int x, int y);
    virtual void on_open(int x, int y);
    virtual void on_context_press(int x, int y);
    virtual void on_context_release(int x, int y);
    virtual void on_context_open(int x, int y);

    // Sets started and calls on_started when not started; stop is the reverse.
    void start();
    void stop();
    bool is_started() const;
    static void notify_resized(Control& control) { control.on_resized(); }
    static void notify_moved(Control& control) { control.on_moved(); }

    // Detaches the child from where it was, then appends it; on_child_added here, then on_added on the child.
    void add_child(Control& child);
    // From the widget manager's top-level list, and from the parent with on_removed.
    void detach();
    Control* parent() const;
    // The control whose peer the widget is, or null.
    static Control* from_widget(Kite::WidgetContainer* widget);
    Control_Impl_* widget() const { return impl_; }
    // The path.
    const std::string& name() const;
    ControlPropertyHolder* property_holder() const;
    const std::string& property_manager_id() const;

    math::Point2<int> position() const;
    math::Point2<int> absolute_position() const;
    math::Dimensions2<int> dimensions() const;
    // Nothing for the present value; adjust_position may change the request, and on_moved runs only on a move.
    void set_position(const math::Point2<int>& position);
    // Negative components count as 0; otherwise as set_position.
    void set_dimensions(const math::Dimensions2<int>& dimensions);
    void center_in_parent();

    bool is_visible() const;
    // With a running effect, hiding waits for the effect to finish; on_visibility_changed only on a change.
    void set_visible(bool visible);
    void hide() { set_visible(false); }
    bool is_enabled() const;
    void set_enabled(bool enabled);
    void disable();
    void set_hand_cursor(bool on = true);
    void clear_hand_cursor() { set_hand_cursor(false); }
    void set_layout_editable(bool editable);
    void mark_dirty();

    void set_tooltip(const std::shared_ptr<Tooltip>& tooltip);
    void set_input_mask(const std::shared_ptr<Kite::MemoryImage>& mask);
    // Copies the image into a new mask of its size; null drops the mask.
    void set_input_mask_from_image(Kite::Image* image);
    const std::shared_ptr<Kite::MemoryImage>& input_mask() const;
    void set_hit_animation(const std::shared_ptr<a3d::AnimationRender>& animation);

    void set_event_filter(EventFilter filter);
    void set_event_handler(EventHandler handler);
    // The filter (handler) when set, else wants_event (on_event).
    EventFilterResult dispatch_wants_event(const events::Event& event);
    EventHandleResult dispatch_event(const events::Event& event);

    void set_effect(const std::shared_ptr<ControlEffect>& effect);
    const std::shared_ptr<ControlEffect>& effect() const;
    // The own effect's answer, else the parent's; false at a root.
    bool has_running_effect() const;
    // Whether the control lies in the root control of the top screen.
    bool is_on_top_screen() const;
    // Whether the peer is its widget manager's popup widget; remove_popup takes it out of the manager.
    bool is_popup() const;
    void remove_popup();

    // Draws the control and its children into g with its origin at (x, y), whatever the modal state; starts the
    // control first when it has not been started. g's translation and fast-stretch flag are put back.
    void draw_at(Kite::Graphics& g, int x, int y);
    // align_control_from_skin with the control's own path.
    void align_from_skin();

private:
    friend class Control_Impl_;

    void bind_layout();

    Control_Impl_* impl_;
};

// Places the control by the skin's "position" of the path and its "align": "center" makes x the control's centre,
// "right" its right edge; without "align" or "position" nothing happens. y is never changed.
void align_control_from_skin(Control& control, const std::string& path);

} // namespace oxlin::kite
