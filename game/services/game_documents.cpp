#include "game/services/game_documents.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <boost/shared_ptr.hpp>

#include "appframework/pak/damaged_data.h"
#include "game/services/game_documents_testing.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

const char* const data_root = "xml";

struct Documents {
    std::unique_ptr<kite::xml::PugiXmlNodeReader> items;
    std::unique_ptr<kite::xml::PugiXmlNodeReader> skills;
    std::map<std::string, boost::shared_ptr<kite::xml::PugiXmlNodeReader>> locations;
    // The documents that could not be read whole, by path, with the words the game stopped on.
    std::map<std::string, std::string> damaged;
    // The bug loading screen's worker reads documents beside the main thread; a document is made and loaded
    // under the lock, so both get the same one. Recursive, so a load may look another document up.
    std::recursive_mutex mutex;
};

Documents& documents()
{
    static Documents the_documents;
    return the_documents;
}

// A document that is there but cannot be read whole stops the game as a damaged archive does: a town read from
// half its document would play on with storages of no capacity. The first failure is kept, so every later
// request (the loading worker's included) stops on the same words instead of reading an empty document.
void load_into(kite::xml::PugiXmlNodeReader& reader, const std::string& path)
{
    auto& damaged = documents().damaged;
    auto known = damaged.find(path);
    if (known == damaged.end()) {
        try {
            reader.load(path);
            return;
        } catch (const std::exception& e) {
            reader.document().reset();
            known = damaged.emplace(path, Kite::damaged_document_message(path, e.what())).first;
            error_log << known->second << std::endl;
        }
    }
    throw Kite::DamagedGameData(known->second);
}

kite::xml::PugiXmlNodeReader& loaded(std::unique_ptr<kite::xml::PugiXmlNodeReader>& slot, const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(documents().mutex);
    if (!slot || documents().damaged.count(path) != 0) {
        slot = std::make_unique<kite::xml::PugiXmlNodeReader>();
        load_into(*slot, path);
    }
    return *slot;
}

} // namespace

std::string items_document_path() { return std::string(data_root) + "/locations/items.xml"; }

kite::xml::PugiXmlNodeReader& items_document() { return loaded(documents().items, items_document_path()); }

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
    const std::string path = location_document_path(name);
    auto& slot = documents().locations[name];
    if (!slot || documents().damaged.count(path) != 0) {
        slot.reset(new kite::xml::PugiXmlNodeReader());
        load_into(*slot, path);
        // A missing file reads as an empty document.
        if (!slot->document().document_element())
            kite::note_missing_table_entry("locations", path, "location", name);
    }
    return *slot;
}

bool table_has_entry(const std::string& manager_id, const std::string& path, const std::string& kind,
                     const std::string& name)
{
    const kite::KitePropertyManager* table = kite::properties_of_manager(manager_id);
    if (!table || table->find_node(path))
        return true;
    kite::note_missing_table_entry(manager_id, path, kind, name);
    return false;
}

bool document_has_entry(const pugi::xml_node& found, const std::string& document, const std::string& path,
                        const std::string& kind, const std::string& name)
{
    if (found)
        return true;
    kite::note_missing_table_entry(document, path, kind, name);
    return false;
}

namespace testing {

void reset_game_documents()
{
    std::lock_guard<std::recursive_mutex> lock(documents().mutex);
    documents().items.reset();
    documents().skills.reset();
    documents().locations.clear();
    documents().damaged.clear();
}

} // namespace testing

} // namespace oxlin::brackenfold
