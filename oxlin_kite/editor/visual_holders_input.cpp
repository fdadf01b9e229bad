// The layout editor's mouse and keys.
#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "oxlin_kite/editor/property_wnd.h"
#include "oxlin_kite/editor/visual_holders_editor.h"
#include "oxlin_kite/editor/visual_holders_listener.h"
#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::kite {

namespace {

constexpr int vk_shift = 16;
constexpr int vk_control = 17;
constexpr int vk_left = 37;
constexpr int vk_up = 38;
constexpr int vk_right = 39;
constexpr int vk_down = 40;
constexpr wchar_t ctrl_z = 26;

// Works on the holder's own position, not on its screen position; an offset followed by its
// negation brings it back, which undo relies on.
void move_by(RectanglePropertyHolderBase* holder, int dx, int dy)
{
    const math::Point2<int> p = holder->position();
    holder->set_position(math::Point2<int>(p.x + dx, p.y + dy));
}

// Half-open test: at x = 10 with width 5, columns 10 to 14 are inside and 15 is not. A holder of
// zero width or height contains no point.
bool contains(RectanglePropertyHolderBase* holder, int x, int y)
{
    const math::Point2<int> p = holder->screen_position();
    const math::Dimensions2<int> d = holder->dimensions();
    return x >= p.x && y >= p.y && x < p.x + d.width && y < p.y + d.height;
}

} // namespace

// The window's selection order decides the result's order, and KeyDown aligns to the first
// element. The search in the result keeps a holder from being moved twice when its node is listed
// twice.
std::vector<RectanglePropertyHolderBase*> KiteVisualHoldersManager::Impl::selected_holders()
{
    std::list<properties::Properties*> nodes;
    property_wnd().selection(nodes);
    std::vector<RectanglePropertyHolderBase*> result;
    for (properties::Properties* node : nodes)
        for (RectanglePropertyHolderBase* holder : holders)
            if (holder->properties() == node && std::find(result.begin(), result.end(), holder) == result.end())
                result.push_back(holder);
    return result;
}

void KiteVisualHoldersManager::Impl::MouseMove(int x, int y)
{
    last_x = x;
    last_y = y;
    hovered = hit_test(x, y);
}

void KiteVisualHoldersManager::Impl::MouseWheel(int delta)
{
    if (delta > 0) {
        // The top one under the mouse goes to the bottom: the next one down comes up.
        for (auto at = holders.rbegin(); at != holders.rend(); ++at) {
            RectanglePropertyHolderBase* holder = *at;
            if (holder->is_editable() && contains(holder, last_x, last_y)) {
                // base() of a reverse iterator refers to the element after it, so the iterator is
                // advanced once to erase this very holder. The erase invalidates the loop's
                // position, hence the break. With a, b, c all under the mouse, c on top, the order
                // becomes c, a, b.
                holders.erase(std::next(at).base());
                holders.push_front(holder);
                break;
            }
        }
    } else if (delta < 0) {
        // The opposite turn: the lowest holder under the mouse comes to the top, so c, a, b
        // becomes a, b, c again.
        for (auto at = holders.begin(); at != holders.end(); ++at) {
            RectanglePropertyHolderBase* holder = *at;
            if (holder->is_editable() && contains(holder, last_x, last_y)) {
                holders.erase(at);
                holders.push_back(holder);
                break;
            }
        }
    }
    // The mouse has not moved, but the changed order can put another holder on top.
    hovered = hit_test(last_x, last_y);
}

// Button 1 changes the selection and button 0 begins a drag.
void KiteVisualHoldersManager::Impl::MouseDown(int x, int y, int button, int)
{
    if (button == 1) {
        // Called while the old selection still stands; the matching call with true comes after the
        // change, so each sees its own set of holders.
        tell_selected(false);
        if (RectanglePropertyHolderBase* holder = hit_test(x, y)) {
            properties::Properties* node = holder->properties();
            if (system_key_down(vk_control)) {
                property_wnd().add_to_selection(node);
            } else {
                property_wnd().select(node);
                const Kite::Point at = GetAbsPos();
                POINT origin{0, 0};
                if (Kite::KiteAppBase* app = Kite::GetKiteApp())
                    ClientToScreen(app->mMainWindow, &origin);
                // Adds widget position and client origin to reach screen coordinates: x = 50 in a
                // widget at 10, with the client area at 200, gives 260.
                property_wnd().offer(node, x + at.mX + origin.x, y + at.mY + origin.y);
            }
        } else {
            property_wnd().clear_selection();
        }
        tell_selected(true);
        return;
    }
    // A move still being built must be committed before another drag can start.
    if (button != 0 || current)
        return;
    // Set before the Shift test, because a Shift drag also measures its first step from here. It
    // captures nothing, which lets MouseDrag move the whole selection.
    drag_x = x;
    drag_y = y;
    if (system_key_down(vk_shift))
        return;
    captured = hit_test(x, y);
    if (captured) {
        Move& move = move_being_built({captured});
        move.origin_x = x;
        move.origin_y = y;
    }
}

// Without Shift the captured holder follows the mouse; with Shift and nothing captured, all
// selected holders do.
void KiteVisualHoldersManager::Impl::MouseDrag(int x, int y)
{
    last_x = x;
    last_y = y;
    const bool shift = key_table_down(vk_shift);
    if (captured && !shift) {
        // Each event applies only the step since the previous one: pressed at 10 and dragged to 13
        // and then 18, the holder moves by 3 and by 5. MouseUp takes the total, 8, from the origin
        // instead.
        move_by(captured, x - drag_x, y - drag_y);
        drag_x = x;
        drag_y = y;
        return;
    }
    if (!shift)
        return;
    const int dx = x - drag_x;
    const int dy = y - drag_y;
    drag_x = x;
    drag_y = y;
    if (captured || (dx == 0 && dy == 0))
        return;
    const std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
    for (RectanglePropertyHolderBase* holder : selected)
        move_by(holder, dx, dy);
    // The same move is returned while one is being built, so the steps of one Shift drag add up to
    // a single undo entry.
    Move& move = move_being_built(selected);
    move.dx += dx;
    move.dy += dy;
}

void KiteVisualHoldersManager::Impl::MouseUp(int x, int y, int button, int)
{
    if (button != 0)
        return;
    // Only a captured drag is committed here. The move of a Shift drag stays open until a key is
    // released, when KeyUp commits it.
    if (current && captured) {
        current->dx = x - current->origin_x;
        current->dy = y - current->origin_y;
        commit_move();
    }
    captured = nullptr;
}

void KiteVisualHoldersManager::Impl::KeyDown(int key)
{
    if (key == vk_control) {
        ctrl_down = true;
        set_listener_ctrl(true);
    }
    // Listeners get the modifier state before on_key is called below, so they can rely on it
    // there.
    const bool shift = key_table_down(vk_shift);
    for (auto& [holder, list] : listeners)
        for (KiteVisualHoldersEventListener* listener : list)
            listener->set_shift_flag(shift);

    const bool arrow = key == vk_left || key == vk_up || key == vk_right || key == vk_down;
    std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
    // Arrow keys leave the holders alone during a captured drag, whose offset is computed from
    // mouse points only.
    if (arrow && !captured && !selected.empty()) {
        // Control is tested first, so with both modifiers held the arrows align.
        if (key_table_down(vk_control)) {
            // Alignment to the first selected holder; recorded without an offset, so it is not undone.
            RectanglePropertyHolderBase* first = selected.front();
            const math::Point2<int> fp = first->position();
            const math::Dimensions2<int> fd = first->dimensions();
            // For the right arrow, a first holder at x = 100 with width 50 puts one of width 30 at
            // 120, so both end at 150. The first holder itself keeps its place.
            for (RectanglePropertyHolderBase* holder : selected) {
                math::Point2<int> p = holder->position();
                const math::Dimensions2<int> d = holder->dimensions();
                if (key == vk_left)
                    p.x = fp.x;
                else if (key == vk_right)
                    p.x = fp.x + fd.width - d.width;
                else if (key == vk_up)
                    p.y = fp.y;
                else
                    p.y = fp.y + fd.height - d.height;
                holder->set_position(p);
            }
            move_being_built(selected);
        } else if (shift) {
            // One unit per key event. Repeats of a held key add to the same move, so five steps
            // left are recorded as dx = -5 and undone together.
            const int dx = key == vk_left ? -1 : key == vk_right ? 1 : 0;
            const int dy = key == vk_up ? -1 : key == vk_down ? 1 : 0;
            for (RectanglePropertyHolderBase* holder : selected)
                move_by(holder, dx, dy);
            Move& move = move_being_built(selected);
            move.dx += dx;
            move.dy += dy;
        }
    }

    for (RectanglePropertyHolderBase* holder : selected) {
        const auto at = listeners.find(holder);
        if (at == listeners.end())
            continue;
        // A copy is walked, so a listener may change the registered list from inside on_key
        // without breaking the loop.
        const std::list<KiteVisualHoldersEventListener*> now = at->second;
        for (KiteVisualHoldersEventListener* listener : now)
            listener->on_key(holder, key);
    }
}

void KiteVisualHoldersManager::Impl::KeyUp(int key)
{
    // Releasing any key closes a keyboard move or a Shift drag; a captured drag is left for
    // MouseUp to finish.
    if (!captured)
        commit_move();
    if (key == vk_control) {
        ctrl_down = false;
        set_listener_ctrl(false);
    }
}

void KiteVisualHoldersManager::Impl::KeyChar(wchar_t ch)
{
    if (ch == ctrl_z) {
        // A recorded move may name a holder that has since left the list, so the pointer is only
        // compared, and used only when found.
        const auto registered = [this](RectanglePropertyHolderBase* holder) {
            return std::find(holders.begin(), holders.end(), holder) != holders.end();
        };
        // Shift turns undo into redo. The newest entry is at the back of either list: a move of dx
        // = 5 is undone with -5, passes to redo, and is applied again with 5.
        if (key_table_down(vk_shift)) {
            if (!redo.empty()) {
                for (RectanglePropertyHolderBase* holder : redo.back().holders)
                    if (registered(holder))
                        move_by(holder, redo.back().dx, redo.back().dy);
                // Splicing hands the entry over without copying it, and must follow the loop,
                // which still reads redo.back().
                undo.splice(undo.end(), redo, std::prev(redo.end()));
            }
        } else if (!undo.empty()) {
            for (RectanglePropertyHolderBase* holder : undo.back().holders)
                if (registered(holder))
                    move_by(holder, -undo.back().dx, -undo.back().dy);
            redo.splice(redo.end(), undo, std::prev(undo.end()));
        }
    }
    // The selected holders' listeners receive every character, the undo one included, after any
    // undo or redo has been applied.
    for (RectanglePropertyHolderBase* holder : selected_holders()) {
        const auto at = listeners.find(holder);
        if (at == listeners.end())
            continue;
        const std::list<KiteVisualHoldersEventListener*> now = at->second;
        for (KiteVisualHoldersEventListener* listener : now)
            listener->on_char(holder, ch);
    }
}

} // namespace oxlin::kite
