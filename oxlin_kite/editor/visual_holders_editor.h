#pragma once
// The layout editor's widget: its state and its input and drawing (visual_holders_input.cpp,
// visual_holders_drawing.cpp). Only the editor's own units include it.
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "appframework/widgets/widget.h"
#include "oxlin_kite/editor/visual_holders_manager.h"

namespace oxlin::kite {

class KiteVisualHoldersManager::Impl : public Kite::Widget {
public:
    // What one move did: the holders it moved and the offset it applied to each.
    struct Move {
        std::vector<RectanglePropertyHolderBase*> holders;
        int dx = 0;
        int dy = 0;
        // Where the drag began, for a move made by dragging.
        int origin_x = 0;
        int origin_y = 0;
    };

    void Draw(Kite::Graphics* g) override;
    void KeyChar(wchar_t ch) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;

    // The top editable holder whose rectangle holds the point (right and bottom edges outside).
    RectanglePropertyHolderBase* hit_test(int x, int y);
    // The holders whose nodes the property window has selected: by selected node, each node's holders in holder
    // order.
    std::vector<RectanglePropertyHolderBase*> selected_holders();
    void tell_selected(bool selected);
    void forget(RectanglePropertyHolderBase* holder);
    // The move being built goes to the undo list when it moved anything; it is dropped either way.
    void commit_move();
    // A move of these holders, unless one is being built.
    Move& move_being_built(const std::vector<RectanglePropertyHolderBase*>& holders);
    void set_listener_ctrl(bool ctrl);

    std::list<RectanglePropertyHolderBase*> holders;
    std::map<RectanglePropertyHolderBase*, std::list<KiteVisualHoldersEventListener*>> listeners;
    bool editing = false;
    bool ctrl_down = false;
    bool saved_custom_cursors = true;
    bool saved_cursor_shown = true;
    int saved_cursor = 0;
    int last_x = 0;
    int last_y = 0;
    RectanglePropertyHolderBase* captured = nullptr;
    RectanglePropertyHolderBase* hovered = nullptr;
    // The previous point of a drag.
    int drag_x = 0;
    int drag_y = 0;
    std::list<Move> undo;
    std::list<Move> redo;
    std::unique_ptr<Move> current;
};

// Asked of the system at the moment (the key may be held without the editor having seen it go down).
bool system_key_down(int virtual_key);
// The widget manager's key table.
bool key_table_down(int virtual_key);

} // namespace oxlin::kite
