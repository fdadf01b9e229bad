#pragma once
// The layout editor: while it is editing, a transparent widget over the whole screen takes every mouse and key
// input and lets the developer move the game's rectangle holders (controls, spots, ridges), whose "position"
// properties change at once. Holders register themselves here while they live; the one active editor is the
// instance, which exists only when "app/@use_visual_property_holders" is set. Ctrl+H in the window switches
// editing on and off; while it is on, the screens take no input.
//
// The holders selected are those whose nodes the external property window has selected; without that window
// nothing is ever selected, but hovering, dragging and undo still work. Main thread only.
#include <list>
#include <map>
#include <memory>

#include "kite_base/properties/rect_holder_registry.h"

namespace Kite {
class Widget;
}

namespace oxlin::kite {

class KiteVisualHoldersEventListener;
class RectanglePropertyHolderBase;

class KiteVisualHoldersManager : public RectangleHolderRegistry {
public:
    class Impl;

    KiteVisualHoldersManager();
    // Stops editing; no longer the instance.
    ~KiteVisualHoldersManager() override;
    KiteVisualHoldersManager(const KiteVisualHoldersManager&) = delete;
    KiteVisualHoldersManager& operator=(const KiteVisualHoldersManager&) = delete;

    // The active editor (the holders register with it), or null when the layout editor is not in use.
    static void set_instance(KiteVisualHoldersManager* manager);
    static KiteVisualHoldersManager* instance();
    // False when there is no instance.
    static bool is_editing();

    // Registers the holder at the top of the stacking order (moving it there when already registered).
    void add_holder(RectanglePropertyHolderBase* holder) override;
    // Does nothing for a holder that is not registered; otherwise forgets every trace of it (hover, capture, the
    // moves recorded for undo and the move being made) and its listeners.
    void remove_holder(RectanglePropertyHolderBase* holder) override;
    // Bottom first.
    const std::list<RectanglePropertyHolderBase*>& holders() const;

    // Listeners told of a holder's selection and of the keys typed while it is selected; not owned.
    void add_listener(RectanglePropertyHolderBase* holder, KiteVisualHoldersEventListener* listener);
    void remove_listener(RectanglePropertyHolderBase* holder, KiteVisualHoldersEventListener* listener);
    // Called by a listener that goes.
    void remove_listener_everywhere(KiteVisualHoldersEventListener* listener);
    // In the order added; empty for a holder without listeners.
    std::list<KiteVisualHoldersEventListener*> listeners(RectanglePropertyHolderBase* holder) const;

    // Both do nothing when already in that state (and nothing without an application).
    void start_editing();
    void stop_editing();
    bool editing() const;
    // Deletes the editor's widget unless it is editing; the application's clean-up calls it.
    void destroy_if_idle();

    // The editor's widget, which the widget manager gives the input while editing; null after destroy_if_idle.
    Kite::Widget* widget() const;

    // The holder under the mouse and the one being dragged, or null.
    RectanglePropertyHolderBase* hovered_holder() const;
    RectanglePropertyHolderBase* captured_holder() const;
    // The number of moves that undo (redo) can take back (make again).
    std::size_t undo_count() const;
    std::size_t redo_count() const;

private:
    std::unique_ptr<Impl> impl_;
};

// The editor made the instance when "app/@use_visual_property_holders" is set; null (and no instance) otherwise.
std::unique_ptr<KiteVisualHoldersManager> make_visual_holders_manager();

} // namespace oxlin::kite
