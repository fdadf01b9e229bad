#include "game/screens/common/list_box_control.h"

namespace oxlin::brackenfold {

ListBoxControl::ListBoxControl(Kite::WidgetContainer* parent, const std::string& skin_path)
    : kite::ListBox(parent, skin_path)
{
}

ListBoxControl::~ListBoxControl() = default;

} // namespace oxlin::brackenfold
