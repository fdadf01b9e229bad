#pragma once
// Test hooks of the XML node reader: the overlays registered for documents.

namespace oxlin::kite::xml::testing {

// Forgets every registered overlay.
void clear_overlays();

} // namespace oxlin::kite::xml::testing
