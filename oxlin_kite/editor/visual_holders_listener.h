#pragma once
// What the layout editor tells the code behind a rectangle holder: that the holder was selected or deselected, and
// the keys and characters typed while it is selected. The editor sets the two flags before every key: whether the
// Control key is held, and whether Shift is (the arrow keys then move the selected holders). Every operation of
// the base does nothing.
//
// The editor does not own its listeners; a listener takes itself out of the active editor's lists when it is
// destroyed, so the editor never calls one that is gone.
namespace oxlin::kite {

class RectanglePropertyHolderBase;

class KiteVisualHoldersEventListener {
public:
    KiteVisualHoldersEventListener() = default;
    KiteVisualHoldersEventListener(const KiteVisualHoldersEventListener&) = delete;
    KiteVisualHoldersEventListener& operator=(const KiteVisualHoldersEventListener&) = delete;
    virtual ~KiteVisualHoldersEventListener();
    virtual void on_key(RectanglePropertyHolderBase* holder, int key_code);
    virtual void on_char(RectanglePropertyHolderBase* holder, wchar_t ch);
    virtual void on_selected(RectanglePropertyHolderBase* holder);
    virtual void on_deselected(RectanglePropertyHolderBase* holder);

    // The Control key is held.
    bool manager_flag() const { return ctrl_; }
    // Shift is held: the editor's move mode.
    bool shift_flag() const { return shift_; }
    void set_manager_flag(bool ctrl) { ctrl_ = ctrl; }
    void set_shift_flag(bool shift) { shift_ = shift; }
    void set_flags(bool ctrl, bool shift)
    {
        ctrl_ = ctrl;
        shift_ = shift;
    }

private:
    bool ctrl_ = false;
    bool shift_ = false;
};

} // namespace oxlin::kite
