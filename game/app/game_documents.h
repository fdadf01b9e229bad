#pragma once
// The game's three kinds of table document in the data folder "xml": the items ("/locations/items.xml"), the
// skills ("/locations/skills.xml") and one document per location ("/locations/<name>.xml"). Each is loaded on
// first use and kept for the whole run; a document that cannot be read stays as an empty document, so later
// requests get the same answer. Main thread only.
#include <string>

namespace oxlin::kite::xml {
class PugiXmlNodeReader;
}

namespace oxlin::brackenfold {

kite::xml::PugiXmlNodeReader& items_document();
kite::xml::PugiXmlNodeReader& skills_document();
kite::xml::PugiXmlNodeReader& location_document(const std::string& name);

// "xml/locations/<name>.xml".
std::string location_document_path(const std::string& name);

} // namespace oxlin::brackenfold
