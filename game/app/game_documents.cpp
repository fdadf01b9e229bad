#include "game/app/game_documents.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <boost/shared_ptr.hpp>

#include "game/app/game_documents_testing.h"
#include "oxlin/core/log.h"
#include "oxlin/kite/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

const char* const data_root = "xml";

struct Documents {
    std::unique_ptr<kite::xml::PugiXmlNodeReader> items;
    std::unique_ptr<kite::xml::PugiXmlNodeReader> skills;
    std::map<std::string, boost::shared_ptr<kite::xml::PugiXmlNodeReader>> locations;
    // The bug loading screen's worker reads documents beside the main thread; a document is made and loaded
    // under the lock, so both get the same one. Recursive, so a load may look another document up.
    std::recursive_mutex mutex;
};

Documents& documents()
{
    static Documents the_documents;
    return the_documents;
}

// A damaged document is reported and then answers as an empty one.
void load_into(kite::xml::PugiXmlNodeReader& reader, const std::string& path)
{
    try {
        reader.load(path);
    } catch (const std::exception& e) {
        reader.document().reset();
        error_log << e.what() << std::endl;
    }
}

kite::xml::PugiXmlNodeReader& loaded(std::unique_ptr<kite::xml::PugiXmlNodeReader>& slot, const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(documents().mutex);
    if (!slot) {
        slot = std::make_unique<kite::xml::PugiXmlNodeReader>();
        load_into(*slot, path);
    }
    return *slot;
}

} // namespace

kite::xml::PugiXmlNodeReader& items_document()
{
    return loaded(documents().items, std::string(data_root) + "/locations/items.xml");
}

kite::xml::PugiXmlNodeReader& skills_document()
{
    return loaded(documents().skills, std::string(data_root) + "/locations/skills.xml");
}

std::string location_document_path(const std::string& name)
{
    return std::string(data_root) + "/locations/" + name + ".xml";
}

kite::xml::PugiXmlNodeReader& location_document(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(documents().mutex);
    auto& slot = documents().locations[name];
    if (!slot) {
        slot.reset(new kite::xml::PugiXmlNodeReader());
        load_into(*slot, location_document_path(name));
    }
    return *slot;
}

namespace testing {

void reset_game_documents()
{
    std::lock_guard<std::recursive_mutex> lock(documents().mutex);
    documents().items.reset();
    documents().skills.reset();
    documents().locations.clear();
}

} // namespace testing

} // namespace oxlin::brackenfold
