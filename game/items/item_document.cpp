/*
 * Looks up an element of the shared items document by its path for the item kinds.
 */
#include "game/items/item_document.h"

#include "game/services/game_documents.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold::item_document {

pugi::xml_node entry(const std::string& path) { return items_document().node(path); }

} // namespace oxlin::brackenfold::item_document
