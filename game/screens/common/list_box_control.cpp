#include "game/screens/common/list_box_control.h"

#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

ScrollBarControl::ScrollBarControl(const std::string& skin_path)
    : kite::ScrollBar(skin_path),
      properties_(std::make_unique<kite::KitePropertyHolder>(skin_path, kite::lang_property_manager_id))
{
    using properties::make_property_value_updater;
    properties_->get_int("width", 0, make_property_value_updater<int>([this](int v) { set_width(v); }));
    properties_->get_int("height", 0, make_property_value_updater<int>([this](int v) { set_height(v); }));
    properties_->get_int("thumb_height", -1, make_property_value_updater<int>([this](int v) { set_thumb_height(v); }));
    properties_->get_int("thumb_y_offset", 0,
                         make_property_value_updater<int>([this](int v) { set_thumb_y_offset(v); }));
}

ScrollBarControl::~ScrollBarControl() { properties_.reset(); }

// The size goes straight into the widget: the list lays the bar out again when it attaches it.
void ScrollBarControl::set_width(int width) { mWidth = width; }

void ScrollBarControl::set_height(int height) { mHeight = height; }

void ScrollBarControl::set_thumb_height(int height) { set_thumb_size(height); }

int ScrollBarControl::GetThumbPosition()
{
    const int up = mUpButton ? mUpButton->mHeight : 0;
    // Without room to scroll (the maximum not above the page) the thumb rests after the up button; the formula
    // below would divide by zero at equality.
    if (mMaxValue <= mPageSize)
        return up;
    const double range = static_cast<double>(GetTrackSize() - GetThumbSize());
    return static_cast<int>(range * mValue / (mMaxValue - mPageSize) + 0.5) + up;
}

ListBoxControl::ListBoxControl(Kite::WidgetContainer* parent, const std::string& skin_path)
    : kite::ListBox(parent, skin_path)
{
}

ListBoxControl::~ListBoxControl() = default;

std::shared_ptr<kite::ScrollBar> ListBoxControl::make_scrollbar()
{
    return std::make_shared<ScrollBarControl>(skin_path() + "/scrollbar");
}

} // namespace oxlin::brackenfold
