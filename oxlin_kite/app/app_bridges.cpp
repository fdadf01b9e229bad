// The application's calls into the property window, the layout editor and the drop manager.
#include "oxlin_kite/app/app_bridges.h"

#include "oxlin_kite/editor/property_wnd.h"
#include "oxlin_kite/editor/property_wnd_hints.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "oxlin_kite/gui/screens/drop_manager.h"

namespace oxlin::kite::app_bridges {

bool property_window_shown() { return property_wnd().is_shown(); }
void show_property_window() { property_wnd().show(); }
void hide_property_window() { property_wnd().hide(); }

bool toggle_layout_editor()
{
    KiteVisualHoldersManager* editor = KiteVisualHoldersManager::instance();
    if (editor == nullptr)
        return false;
    if (KiteVisualHoldersManager::is_editing())
        editor->stop_editing();
    else
        editor->start_editing();
    return true;
}

void release_property_window_info() { properties::release_property_wnd_info_holder(); }
void release_property_window_bridge() { destroy_property_wnd(); }
// The one drop target the window has is the drop manager's.
void release_drop_target(HWND) { DropManager::destroy(); }

} // namespace oxlin::kite::app_bridges
