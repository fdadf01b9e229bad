#pragma once
// The game's skinned list: the framework list box at a skin path. The user selection lists the profiles in it.
#include <string>

#include "oxlin/kite/gui/controls/list_box.h"

namespace oxlin::brackenfold {

class ListBoxControl : public kite::ListBox {
public:
    ListBoxControl(Kite::WidgetContainer* parent, const std::string& skin_path);
    ~ListBoxControl() override;
};

} // namespace oxlin::brackenfold
