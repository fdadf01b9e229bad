/*
 * Fills a table of prototypes from the property documents and a few items built in code, then
 * serves create by cloning the entry of the asked name. The sources all end in add_prototype,
 * which stores a clone, so the loaders can use short-lived local items. The vegetation list stays
 * bound through holder_, whose updater calls on_vegetations again when the text changes. The table
 * can also be written to a stream and replaced from one.
 */
#include "game/vira/item_creator.h"

#include <algorithm>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "game/vira/farm_items.h"
#include "game/items/item_document.h"
#include "game/vira/storage_items.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/weapon.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

namespace {

// Every child element of the entry, in document order, by its element name.
template <class Item>
void add_children(ItemCreator& creator, const char* path)
{
    for (const pugi::xml_node& child : item_document::entry(path).children()) {
        // Comments and text between the elements are children too in pugixml and name no item.
        if (child.type() != pugi::node_element)
            continue;
        // A fresh item per element, so nothing loaded for one kind carries over to the next.
        Item item;
        item.load_kind(child.name());
        creator.add_prototype(&item);
    }
}

// Products and the bugs' drops become prototypes only when the first of them appears (a product grows, a quest
// enables a drop), so a name asked for before then is no miss when its table holds it.
bool registered_later(const std::string& name)
{
    if (const kite::KitePropertyManager* products = kite::properties_of_manager("product"))
        if (products->find_node("root/products/" + name))
            return true;
    const kite::KitePropertyManager* bugs = kite::properties_of_manager("bugs");
    if (!bugs)
        return false;
    // Drop lists sit on the nodes themselves, so the whole document is walked; this happens only
    // after create has failed to find a name.
    for (const auto& [path, node] : bugs->nodes()) {
        const properties::Property* drops = node ? node->own_property("items") : nullptr;
        if (!drops)
            continue;
        std::vector<std::string> names;
        split_list(drops->value(), names);
        // Compares whole names after splitting, so a name that is merely part of a longer one does
        // not count.
        if (std::find(names.begin(), names.end(), name) != names.end())
            return true;
    }
    return false;
}

} // namespace

ItemCreator::ItemCreator() = default;

ItemCreator::~ItemCreator()
{
    // Its updater adds prototypes to this creator.
    holder_.reset();
}

void ItemCreator::on_vegetations(const std::string& names)
{
    std::vector<std::string> kinds;
    split_list(names, kinds);
    // A kind met again overwrites its own entry, so running twice over one list leaves the same
    // names.
    for (const std::string& kind : kinds) {
        Vegetation plant;
        plant.set_kind(kind);
        add_prototype(&plant);
    }
}

void ItemCreator::init(const GameHolderPtr& holder)
{
    // On a repeated init the old updater is gone before the new holder is bound.
    holder_.reset();
    holder_ = boost::make_shared<kite::KitePropertyHolder>("root/vegetations", "vegetation");
    const std::string names = holder_->get_string("vegetations", "romashka",
                                                  properties::make_property_value_updater<const std::string&>(
                                                      [this](const std::string& text) { on_vegetations(text); }));
    // Without the document nothing calls the updater: the default list still gives its prototypes.
    if (!holder_->properties())
        on_vegetations(names);
    // Later sources win when two items share a name, because add_prototype overwrites.
    add_weapons();
    const Water water;
    add_prototype(&water);
    const WaterStorageItem barrels(holder);
    add_prototype(&barrels);
    const ProductStorageItem boxes(holder);
    add_prototype(&boxes);
    add_wells();
    add_upgrade_items();
}

void ItemCreator::add_weapons() { add_children<Weapon>(*this, "weapons"); }

void ItemCreator::add_wells() { add_children<WellItem>(*this, "items/wells"); }

void ItemCreator::add_upgrade_items() { add_children<UpgradeViraItem>(*this, "items/upgrade_vira_items"); }

InventoryItemPtr ItemCreator::create(const std::string& name) const
{
    auto it = prototypes_.find(name);
    // An entry with an empty handle counts as unknown. Either kind of miss returns an empty
    // handle; registered_later decides only whether it is noted.
    if (it == prototypes_.end() || !it->second) {
        if (!registered_later(name))
            kite::note_missing_table_entry("item creator", "prototypes", "item", name);
        return InventoryItemPtr();
    }
    return it->second->clone();
}

void ItemCreator::add_prototype(const InventoryItem* item)
{
    if (item == nullptr)
        return;
    // If the clone comes back empty, a prototype already kept under that name stays.
    InventoryItemPtr copy = item->clone();
    if (copy)
        prototypes_[item->name()] = copy;
}

void ItemCreator::write_item_creator(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::uint32_t>(prototypes_.size()));
    for (const auto& [name, prototype] : prototypes_) {
        io::write_chars(stream, name);
        io::write_shared_ptr(stream, prototype);
    }
}

void ItemCreator::read_item_creator(io::IStream& stream)
{
    // Cleared before anything is read, so a failed count leaves an empty table and not the old
    // one.
    prototypes_.clear();
    stream.read_pod<std::uint32_t>();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string name;
        io::read_string(stream, name);
        InventoryItemPtr prototype;
        io::read_shared_ptr(stream, prototype);
        // An entry cut off by the end of the stream or without an object is dropped; those read
        // before it stay.
        if (stream.good() && prototype)
            prototypes_[name] = prototype;
    }
}

} // namespace oxlin::brackenfold
