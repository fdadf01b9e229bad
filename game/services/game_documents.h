#pragma once
// The game's three kinds of table document in the data folder "xml": the items ("/locations/items.xml"), the
// skills ("/locations/skills.xml") and one document per location ("/locations/<name>.xml"). Each is loaded on
// first use and kept for the whole run; a missing one reads as an empty document. One that is there but cannot be
// read whole (cut short, malformed, empty) throws std::runtime_error with words that name it and the archive it
// came from, on that request and every later one, so the game stops on it as on a damaged archive.
#include <string>

#include <pugixml.hpp>

namespace oxlin::kite::xml {
class PugiXmlNodeReader;
}

namespace oxlin::brackenfold {

kite::xml::PugiXmlNodeReader& items_document();
kite::xml::PugiXmlNodeReader& skills_document();
kite::xml::PugiXmlNodeReader& location_document(const std::string& name);

// "xml/locations/<name>.xml".
std::string location_document_path(const std::string& name);

// Lookups of a table entry by name. The game's tables answer a name they do not hold with defaults (a property
// holder makes the node it lacks) or with nothing; these note such a miss as a missing table entry, so that a run
// can name every reference of the data set that leads nowhere.
//
// Whether the property table registered as manager_id ("vegetation", "bugs", "product") holds the node at the
// path. A table that is not registered holds nothing to ask, and is not noted.
bool table_has_entry(const std::string& manager_id, const std::string& path, const std::string& kind,
                     const std::string& name);
// Whether the element a document lookup found is there; a null one is noted under the document's path.
bool document_has_entry(const pugi::xml_node& found, const std::string& document, const std::string& path,
                        const std::string& kind, const std::string& name);
// The items document's path, for the notes of its lookups.
std::string items_document_path();

} // namespace oxlin::brackenfold
