/*
 * Implements two inventory items whose values come from the items document and which register with
 * the object factory by class name. load_kind fills an item from its entry, and clone makes a new
 * item through load_kind. save and load carry the values themselves, so a loaded item keeps its
 * saved numbers while its clone takes the document's. The well also acts when it is added,
 * changing the current farm.
 */
#include "game/vira/farm_items.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "game/services/game_documents.h"
#include "game/items/item_document.h"
#include "game/items/farm_game.h"
#include "game/vira/vira.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/animation_spot.h"

OX_FACTORY_NAME(oxlin::brackenfold::UpgradeViraItem, "class oxlin::brackenfold::UpgradeViraItem")
OX_FACTORY_NAME(oxlin::brackenfold::WellItem, "class oxlin::brackenfold::WellItem")

namespace oxlin::brackenfold {

namespace {

// Constructing these objects does the registering; nothing else here refers to them.
oxlin::Factory<UpgradeViraItem, 2> upgrade_vira_item_factory(oxlin::factory_name<UpgradeViraItem>());
oxlin::Factory<WellItem, 2> well_item_factory(oxlin::factory_name<WellItem>());

boost::shared_ptr<kite::AnimationSpot> icon_at(const std::string& path)
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    kite::load_animation_spot(*icon, path);
    return icon;
}

} // namespace

void UpgradeViraItem::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    stream.write_pod(price_);
}

void UpgradeViraItem::load(io::IStream& stream)
{
    // The version is read only to move past it, so the fields below must stay in the order save
    // writes them.
    stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    stream.read_pod(price_);
}

boost::shared_ptr<kite::AnimationSpot> UpgradeViraItem::create_icon()
{
    // Every upgrade shares this one icon, whatever its name; a well has its own.
    return icon_at("root/shop_items/upgrade_vira");
}

InventoryItemPtr UpgradeViraItem::clone() const
{
    // The entry is read afresh, so an exception from load_kind can come out of here.
    auto copy = boost::make_shared<UpgradeViraItem>();
    copy->load_kind(name_);
    return copy;
}

void UpgradeViraItem::load_kind(const std::string& name)
{
    // Cleared before the lookup, so a failed one leaves an item with no name and a price of 0. A
    // well whose lookup fails keeps its old values instead.
    name_.clear();
    price_ = 0;
    const pugi::xml_node node = item_document::entry("items/upgrade_vira_items/" + name);
    if (!document_has_entry(node, items_document_path(), "items/upgrade_vira_items/" + name, "farm upgrade", name))
        throw std::runtime_error("Can't find product: " + name);
    name_ = name;
    item_document::read(node, "price", price_);
}

void WellItem::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    io::write_chars(stream, pail_);
    // The height goes before the price here, unlike in load_kind; load follows this order.
    stream.write_pod(pail_height_);
    stream.write_pod(price_);
    stream.write_pod(delay_);
    stream.write_pod(fill_time_);
    stream.write_pod(water_capacity_);
}

void WellItem::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    io::read_string(stream, pail_);
    stream.read_pod(pail_height_);
    stream.read_pod(price_);
    stream.read_pod(delay_);
    stream.read_pod(fill_time_);
    stream.read_pod(water_capacity_);
}

boost::shared_ptr<kite::AnimationSpot> WellItem::create_icon() { return icon_at("root/shop_items/" + name_); }

InventoryItemPtr WellItem::clone() const
{
    auto copy = boost::make_shared<WellItem>();
    copy->load_kind(name_);
    return copy;
}

void WellItem::on_added(FarmGame* game)
{
    if (!game)
        return;
    const boost::shared_ptr<Vira> farm = game->current_vira();
    farm->show_obstacle(name_);
    // A well without a pail is only shown: no working well is created, and its delay, fill time
    // and capacity go unused.
    if (pail_.empty())
        return;
    farm->show_obstacle(pail_);
    // The last four arguments are all std::int32_t, so the compiler would not notice two of them
    // swapped.
    farm->create_well(pail_, delay_, fill_time_, water_capacity_, pail_height_);
}

void WellItem::load_kind(const std::string& name)
{
    const pugi::xml_node node = item_document::entry("items/wells/" + name);
    if (!document_has_entry(node, items_document_path(), "items/wells/" + name, "well", name))
        throw std::runtime_error("Can't find WellItem: " + name);
    name_ = name;
    // Everything is reset before reading, so that nothing of an earlier kind stays behind when an
    // item is loaded again.
    pail_.clear();
    delay_ = 10;
    fill_time_ = 10;
    pail_height_ = 0;
    price_ = 0;
    water_capacity_ = 0;
    item_document::read(node, "price", price_);
    item_document::read(node, "delay", delay_);
    item_document::read(node, "fill_time", fill_time_);
    item_document::read(node, "water_capacity", water_capacity_);
    item_document::read(node, "pail", pail_);
    item_document::read(node, "pail_height", pail_height_);
}

} // namespace oxlin::brackenfold
