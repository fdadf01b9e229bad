/*
 * Gives the editor's callbacks empty bodies, so a listener overrides just those it needs; the
 * destructor takes the listener out under each holder it was added for, provided an editor is
 * active then.
 */
#include "oxlin_kite/editor/visual_holders_listener.h"

#include "oxlin_kite/editor/visual_holders_manager.h"

namespace oxlin::kite {

KiteVisualHoldersEventListener::~KiteVisualHoldersEventListener()
{
    if (KiteVisualHoldersManager* editor = KiteVisualHoldersManager::instance())
        editor->remove_listener_everywhere(this);
}

void KiteVisualHoldersEventListener::on_key(RectanglePropertyHolderBase*, int) {}
void KiteVisualHoldersEventListener::on_char(RectanglePropertyHolderBase*, wchar_t) {}
void KiteVisualHoldersEventListener::on_selected(RectanglePropertyHolderBase*) {}
void KiteVisualHoldersEventListener::on_deselected(RectanglePropertyHolderBase*) {}

} // namespace oxlin::kite
