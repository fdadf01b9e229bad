#pragma once
// The layout editor's registry of rectangle holders. The editor itself (drawing, mouse and keys, undo) joins this
// class later; the holders already register and unregister here.
#include <list>
#include <map>

namespace oxlin::kite {

class KiteVisualHoldersEventListener;
class RectanglePropertyHolderBase;

class KiteVisualHoldersManager {
public:
    // The active editor, or null when the layout editor is not in use.
    static void set_instance(KiteVisualHoldersManager* manager);
    static KiteVisualHoldersManager* instance();
    // False when there is no instance.
    static bool is_editing();
    // The editor switches itself on and off; while it is on, the screens take no input.
    void set_editing(bool editing) { editing_ = editing; }

    // Registers the holder at the top of the stacking order (moving it there when already registered).
    void add_holder(RectanglePropertyHolderBase* holder);
    // Does nothing for a holder that is not registered.
    void remove_holder(RectanglePropertyHolderBase* holder);
    // Bottom first.
    const std::list<RectanglePropertyHolderBase*>& holders() const { return holders_; }

    // Listeners told of a holder's selection and of the keys typed while it is selected; not owned. Whoever adds
    // one removes it before it goes.
    void add_listener(RectanglePropertyHolderBase* holder, KiteVisualHoldersEventListener* listener);
    void remove_listener(RectanglePropertyHolderBase* holder, KiteVisualHoldersEventListener* listener);
    // In the order added; empty for a holder without listeners.
    std::list<KiteVisualHoldersEventListener*> listeners(RectanglePropertyHolderBase* holder) const;

private:
    std::list<RectanglePropertyHolderBase*> holders_;
    std::map<RectanglePropertyHolderBase*, std::list<KiteVisualHoldersEventListener*>> listeners_;
    bool editing_ = false;
};

} // namespace oxlin::kite
