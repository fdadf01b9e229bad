// The tools are not joined yet: every call answers as for an absent tool.
#include "oxlin/kite/app/app_bridges.h"

namespace oxlin::kite::app_bridges {

bool property_window_shown() { return false; }
void show_property_window() {}
void hide_property_window() {}
bool toggle_layout_editor() { return false; }
void release_property_window_info() {}
void release_property_window_bridge() {}
void release_drop_target(HWND) {}

} // namespace oxlin::kite::app_bridges
