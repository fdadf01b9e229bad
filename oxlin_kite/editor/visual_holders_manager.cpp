/*
 * Keeps the layout editor's holders, listeners and recorded moves, and puts its widget into the
 * widget manager and takes it out again. Setting the instance also makes that manager the registry
 * holders report to. start_editing saves the cursor state and takes the focus; stop_editing
 * restores the cursor and drops the moves, finished or not. The state lives in Impl, so once
 * destroy_if_idle has deleted it the queries answer empty, null or 0. The Impl methods at the end
 * find the holder under a point, build and commit moves, and clear out a holder that goes.
 */
#include "oxlin_kite/editor/visual_holders_manager.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/editor_testing.h"
#include "oxlin_kite/editor/visual_holders_editor.h"
#include "oxlin_kite/editor/visual_holders_listener.h"
#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::kite {

namespace {

KiteVisualHoldersManager* active_manager = nullptr;

// An empty query means that the real keyboard is asked.
testing::KeyQuery& system_key_query()
{
    static testing::KeyQuery query;
    return query;
}

// holders() returns a reference, so without an Impl it needs a list that outlives the call.
const std::list<RectanglePropertyHolderBase*>& no_holders()
{
    static const std::list<RectanglePropertyHolderBase*> none;
    return none;
}

} // namespace

bool system_key_down(int virtual_key)
{
    if (system_key_query())
        return system_key_query()(virtual_key);
    // The high bit of GetKeyState says the key is down; the low bit is the toggle state and is
    // masked off.
    return (GetKeyState(virtual_key) & 0x8000) != 0;
}

// Asks the widget manager's own key table, not the system; false without an application or widget
// manager.
bool key_table_down(int virtual_key)
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app && app->mWidgetManager && app->mWidgetManager->IsKeyDown(virtual_key);
}

void testing::set_system_key_query(KeyQuery query) { system_key_query() = std::move(query); }

KiteVisualHoldersManager::KiteVisualHoldersManager() : impl_(std::make_unique<Impl>()) {}

KiteVisualHoldersManager::~KiteVisualHoldersManager()
{
    // Must run while impl_ is alive: it takes the widget out of the widget manager before the
    // member is destroyed.
    stop_editing();
    // Another manager may have become the instance since; that one stays.
    if (active_manager == this)
        set_instance(nullptr);
}

void KiteVisualHoldersManager::set_instance(KiteVisualHoldersManager* manager)
{
    active_manager = manager;
    // Both pointers change together, so holders never register with a manager other than the
    // instance set here.
    set_rectangle_holder_registry(manager);
}

KiteVisualHoldersManager* KiteVisualHoldersManager::instance() { return active_manager; }

bool KiteVisualHoldersManager::is_editing() { return active_manager && active_manager->editing(); }

bool KiteVisualHoldersManager::editing() const { return impl_ && impl_->editing; }

void KiteVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder)
{
    if (!impl_ || !holder)
        return;
    // Removing first keeps each holder in the list once. Adding a to a, b, c gives b, c, a, with a
    // now on top.
    impl_->holders.remove(holder);
    impl_->holders.push_back(holder);
}

void KiteVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder)
{
    if (!impl_)
        return;
    auto& holders = impl_->holders;
    if (std::find(holders.begin(), holders.end(), holder) == holders.end())
        return;
    impl_->forget(holder);
    holders.remove(holder);
}

const std::list<RectanglePropertyHolderBase*>& KiteVisualHoldersManager::holders() const
{
    return impl_ ? impl_->holders : no_holders();
}

void KiteVisualHoldersManager::add_listener(RectanglePropertyHolderBase* holder,
                                            KiteVisualHoldersEventListener* listener)
{
    if (!impl_ || !listener)
        return;
    // set_listener_ctrl reaches just the listeners already in the map, so a new one is given the
    // present Ctrl state here.
    listener->set_manager_flag(impl_->ctrl_down);
    impl_->listeners[holder].push_back(listener);
}

void KiteVisualHoldersManager::remove_listener(RectanglePropertyHolderBase* holder,
                                               KiteVisualHoldersEventListener* listener)
{
    if (!impl_)
        return;
    const auto at = impl_->listeners.find(holder);
    if (at == impl_->listeners.end())
        return;
    at->second.remove(listener);
    // Empty lists are not kept.
    if (at->second.empty())
        impl_->listeners.erase(at);
}

void KiteVisualHoldersManager::remove_listener_everywhere(KiteVisualHoldersEventListener* listener)
{
    if (!impl_)
        return;
    for (auto at = impl_->listeners.begin(); at != impl_->listeners.end();) {
        at->second.remove(listener);
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        at = at->second.empty() ? impl_->listeners.erase(at) : std::next(at);
    }
}

// Returned by value, so a caller can walk the list while listeners add or remove themselves.
std::list<KiteVisualHoldersEventListener*>
KiteVisualHoldersManager::listeners(RectanglePropertyHolderBase* holder) const
{
    if (!impl_)
        return {};
    const auto at = impl_->listeners.find(holder);
    return at == impl_->listeners.end() ? std::list<KiteVisualHoldersEventListener*>() : at->second;
}

void KiteVisualHoldersManager::start_editing()
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    if (!impl_ || impl_->editing || !app || !app->mWidgetManager)
        return;
    Impl& impl = *impl_;
    impl.Resize(0, 0, app->mWidth, app->mHeight);
    app->mWidgetManager->AddWidget(&impl);
    // Set before the listeners are told, so editing() is already true inside on_selected.
    impl.editing = true;
    app->mWidgetManager->SetFocus(&impl);
    impl.tell_selected(true);

    // Must be read before the calls below change the cursor; stop_editing puts these values back.
    impl.saved_custom_cursors = app->mCustomCursorsEnabled;
    impl.saved_cursor = app->mCursorNum;
    impl.saved_cursor_shown = app->mSysCursor;
    app->SelectCursor(0);
    app->EnableCustomCursors(false);
    ShowCursor(TRUE);
}

void KiteVisualHoldersManager::stop_editing()
{
    if (!impl_ || !impl_->editing)
        return;
    Impl& impl = *impl_;
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    if (impl.mWidgetManager)
        impl.mWidgetManager->RemoveWidget(&impl);
    else if (impl.mParent)
        impl.mParent->RemoveWidget(&impl);
    // Cleared before the listeners are told, so editing() is already false inside on_deselected.
    impl.editing = false;
    if (app) {
        app->SelectCursor(impl.saved_cursor);
        app->EnableCustomCursors(impl.saved_custom_cursors);
    }
    ShowCursor(impl.saved_cursor_shown ? TRUE : FALSE);
    impl.tell_selected(false);
    // A drag or a key move does not go on into the next period of editing.
    impl.captured = nullptr;
    // Dropped without commit_move, as the undo list it would join is emptied next.
    impl.current.reset();
    impl.undo.clear();
    impl.redo.clear();
}

void KiteVisualHoldersManager::destroy_if_idle()
{
    // While editing, the widget manager still refers to the widget, so it must stay. After the
    // reset add_holder and start_editing do nothing, because no method makes a new Impl.
    if (impl_ && !impl_->editing)
        impl_.reset();
}

Kite::Widget* KiteVisualHoldersManager::widget() const { return impl_.get(); }

RectanglePropertyHolderBase* KiteVisualHoldersManager::hovered_holder() const
{
    return impl_ ? impl_->hovered : nullptr;
}

RectanglePropertyHolderBase* KiteVisualHoldersManager::captured_holder() const
{
    return impl_ ? impl_->captured : nullptr;
}

std::size_t KiteVisualHoldersManager::undo_count() const { return impl_ ? impl_->undo.size() : 0; }

std::size_t KiteVisualHoldersManager::redo_count() const { return impl_ ? impl_->redo.size() : 0; }

std::unique_ptr<KiteVisualHoldersManager> make_visual_holders_manager()
{
    if (!settings::use_visual_property_holders.get())
        return nullptr;
    auto manager = std::make_unique<KiteVisualHoldersManager>();
    // The instance is a plain pointer; the caller owns the manager, whose destructor clears it.
    KiteVisualHoldersManager::set_instance(manager.get());
    return manager;
}

// ---- the parts of the editor's state that the input and the drawing share ---------------------------------------

RectanglePropertyHolderBase* KiteVisualHoldersManager::Impl::hit_test(int x, int y)
{
    // Walks from the back of the list, so the topmost of several overlapping holders wins. One
    // that is not editable is passed over and does not shield those beneath it.
    for (auto at = holders.rbegin(); at != holders.rend(); ++at) {
        RectanglePropertyHolderBase* holder = *at;
        if (!holder->is_editable())
            continue;
        const math::Point2<int> p = holder->screen_position();
        const math::Dimensions2<int> d = holder->dimensions();
        // The right and bottom edges are outside: a holder at x 10 with width 20 is hit from 10 to
        // 29. One of zero width or height is never hit.
        if (x >= p.x && y >= p.y && x < p.x + d.width && y < p.y + d.height)
            return holder;
    }
    return nullptr;
}

void KiteVisualHoldersManager::Impl::tell_selected(bool selected)
{
    for (RectanglePropertyHolderBase* holder : selected_holders()) {
        const auto at = listeners.find(holder);
        if (at == listeners.end())
            continue;
        // A listener may take itself out while it is told.
        const std::list<KiteVisualHoldersEventListener*> now = at->second;
        // The callback may erase this holder's entry from the map, so at is not used after the
        // copy.
        for (KiteVisualHoldersEventListener* listener : now)
            selected ? listener->on_selected(holder) : listener->on_deselected(holder);
    }
}

// Clears the plain pointers to the holder kept here, which would otherwise dangle once it is
// destroyed.
void KiteVisualHoldersManager::Impl::forget(RectanglePropertyHolderBase* holder)
{
    if (hovered == holder)
        hovered = nullptr;
    if (captured == holder)
        captured = nullptr;
    const auto drop_from = [holder](std::list<Move>& moves) {
        for (auto at = moves.begin(); at != moves.end();) {
            auto& in = at->holders;
            in.erase(std::remove(in.begin(), in.end(), holder), in.end());
            // A move left without holders goes too, so no undo step does nothing: with a gone, a
            // move of a and b keeps b, while a move of a alone disappears and undo_count falls by
            // one.
            at = in.empty() ? moves.erase(at) : std::next(at);
        }
    };
    drop_from(undo);
    drop_from(redo);
    // The move being built is appended at the next key or mouse up: it must not keep the holder either.
    if (current) {
        auto& in = current->holders;
        in.erase(std::remove(in.begin(), in.end(), holder), in.end());
        if (in.empty())
            current.reset();
    }
    listeners.erase(holder);
}

void KiteVisualHoldersManager::Impl::commit_move()
{
    if (!current)
        return;
    // A move that ends where it began is not recorded and leaves redo as it was. A real one
    // empties redo, whose moves followed from a layout that is now replaced.
    if (current->dx != 0 || current->dy != 0) {
        undo.push_back(*current);
        redo.clear();
    }
    current.reset();
}

// The holders given count just on the call that starts a move; later calls return the same move
// and ignore them until commit_move ends it. The reference is good until then.
KiteVisualHoldersManager::Impl::Move&
KiteVisualHoldersManager::Impl::move_being_built(const std::vector<RectanglePropertyHolderBase*>& moved)
{
    if (!current) {
        current = std::make_unique<Move>();
        current->holders = moved;
    }
    return *current;
}

void KiteVisualHoldersManager::Impl::set_listener_ctrl(bool ctrl)
{
    for (auto& [holder, list] : listeners)
        for (KiteVisualHoldersEventListener* listener : list)
            listener->set_manager_flag(ctrl);
}

} // namespace oxlin::kite
