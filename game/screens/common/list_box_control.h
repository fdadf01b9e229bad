#pragma once
// The game's skinned list and its scroll bar. The list is the framework list box whose bar is a ScrollBarControl
// at the list's path + "/scrollbar". The bar takes its size and thumb length from the layout properties at its
// path and places its thumb by the up button's height (the framework bar measures with the button's width).
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/list_box.h"
#include "oxlin_kite/gui/controls/scroll_bar.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

class ScrollBarControl : public kite::ScrollBar {
public:
    // Registers "width", "height", "thumb_height" and "thumb_y_offset" under the path, each applied at once.
    explicit ScrollBarControl(const std::string& skin_path);
    ~ScrollBarControl() override;

    // Pixels from the start of the bar to the start of the thumb.
    int GetThumbPosition() override;

    int thumb_y_offset() const { return thumb_y_offset_; }

private:
    void set_width(int width);
    void set_height(int height);
    void set_thumb_height(int height);
    void set_thumb_y_offset(int offset) { thumb_y_offset_ = offset; }

    int thumb_y_offset_ = 0;
    // Declared last: its updaters call into the bar, so it goes first.
    std::unique_ptr<kite::KitePropertyHolder> properties_;
};

class ListBoxControl : public kite::ListBox {
public:
    ListBoxControl(Kite::WidgetContainer* parent, const std::string& skin_path);
    ~ListBoxControl() override;

    // A ScrollBarControl at the list's path + "/scrollbar".
    std::shared_ptr<kite::ScrollBar> make_scrollbar() override;
};

} // namespace oxlin::brackenfold
