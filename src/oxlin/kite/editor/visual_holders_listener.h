#pragma once
// What the layout editor tells the code behind a rectangle holder: that the holder was selected or deselected, and
// the keys and characters typed while it is selected. The editor sets the two flags before every key: whether the
// Control key is held, and whether it is in its move mode (the arrow keys then move the selected holders). Every
// operation of the base does nothing.
namespace oxlin::kite {

class RectanglePropertyHolderBase;

class KiteVisualHoldersEventListener {
public:
    virtual ~KiteVisualHoldersEventListener() = default;
    virtual void on_key(RectanglePropertyHolderBase* holder, int key_code);
    virtual void on_char(RectanglePropertyHolderBase* holder, wchar_t ch);
    virtual void on_selected(RectanglePropertyHolderBase* holder);
    virtual void on_deselected(RectanglePropertyHolderBase* holder);

    // The Control key is held.
    bool manager_flag() const { return ctrl_; }
    // The editor is in its move mode.
    bool shift_flag() const { return move_mode_; }
    void set_flags(bool ctrl, bool move_mode)
    {
        ctrl_ = ctrl;
        move_mode_ = move_mode;
    }

private:
    bool ctrl_ = false;
    bool move_mode_ = false;
};

} // namespace oxlin::kite
