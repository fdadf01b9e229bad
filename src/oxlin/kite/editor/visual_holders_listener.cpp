/*
 * Gives the editor's key, character and selection events empty defaults, so a derived listener
 * overrides only those it needs.
 */
#include "oxlin/kite/editor/visual_holders_listener.h"

namespace oxlin::kite {

void KiteVisualHoldersEventListener::on_key(RectanglePropertyHolderBase*, int) {}
void KiteVisualHoldersEventListener::on_char(RectanglePropertyHolderBase*, wchar_t) {}
void KiteVisualHoldersEventListener::on_selected(RectanglePropertyHolderBase*) {}
void KiteVisualHoldersEventListener::on_deselected(RectanglePropertyHolderBase*) {}

} // namespace oxlin::kite
