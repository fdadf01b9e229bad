/*
 * Gives a weapon its values by name and makes it the game's current one when it is added.
 * load_kind reads a name from the items document the first time and from a cache shared by all
 * weapons later. A saved record bypasses both, since it carries the values themselves. Cloning
 * goes back to load_kind, so a clone follows the document and not the object it came from.
 */
#include "game/items/weapon.h"

#include <map>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "game/services/game_documents.h"
#include "game/items/item_document.h"
#include "game/items/item_record.h"
#include "game/items/items_testing.h"
#include "game/items/water_testing.h"
#include "game/items/farm_game.h"
#include "game/items/inventory_manager.h"
#include "oxlin/io/factory.h"
#include "oxlin_kite/gui/controls/animation_spot.h"

OX_FACTORY_NAME(oxlin::brackenfold::Weapon, "class oxlin::brackenfold::Weapon")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<Weapon, 2> weapon_factory(oxlin::factory_name<Weapon>());

struct CachedWeapon {
    bool removed = false;
    std::string cursor;
    std::string name;
    float attack = 1.0f;
    std::int32_t price = 0;
};

std::map<std::string, CachedWeapon>& weapon_cache()
{
    static std::map<std::string, CachedWeapon> cache;
    return cache;
}

} // namespace

void Weapon::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{1});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    stream.write_pod(attack_);
    stream.write_pod(price_);
    io::write_chars(stream, cursor_);
}

void Weapon::load(io::IStream& stream)
{
    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    io::read_amount(stream, attack_);
    stream.read_pod(price_);
    // A version 0 record leaves cursor_ as it was, which is "attack" in a newly made weapon.
    if (version > 0)
        io::read_string(stream, cursor_);
}

boost::shared_ptr<kite::AnimationSpot> Weapon::create_icon()
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    kite::load_animation_spot(*icon, "root/shop_items/" + name_);
    return icon;
}

// A weapon saved with attack 2 whose entry now says 3 yields a clone with attack 3. A name that is
// neither cached nor in the document makes this throw.
InventoryItemPtr Weapon::clone() const
{
    auto copy = boost::make_shared<Weapon>();
    copy->load_kind(name_);
    return copy;
}

void Weapon::on_added(FarmGame* game)
{
    if (!game)
        return;
    // set_weapon takes a shared handle, which a plain this cannot supply, so the handle is looked
    // up in the inventory. The item must therefore be stored before this call; if it is not found,
    // the current weapon stays.
    const InventoryItemPtr self = game->inventory_manager(this)->find_first(this);
    if (self)
        game->set_weapon(boost::static_pointer_cast<Weapon>(self));
}

void Weapon::load_kind(const std::string& name)
{
    auto& cache = weapon_cache();
    const auto cached = cache.find(name);
    if (cached != cache.end()) {
        // The removed mark is set or cleared to match the cache, so a mark left from an earlier
        // kind does not linger.
        if (cached->second.removed)
            mark_removed();
        else
            clear_removed();
        cursor_ = cached->second.cursor;
        name_ = cached->second.name;
        attack_ = cached->second.attack;
        price_ = cached->second.price;
        return;
    }
    const pugi::xml_node node = item_document::entry("weapons/" + name);
    // The check comes before any member is changed or cached, so a failed call leaves the weapon
    // as it was and a later call looks the name up again.
    if (!document_has_entry(node, items_document_path(), "weapons/" + name, "weapon", name))
        throw std::runtime_error("Can't find product: " + name);
    name_ = name;
    // In a newly made weapon an absent attribute keeps the default: attack 1.0, cursor "attack",
    // price 0.
    item_document::read(node, "attack", attack_);
    item_document::read(node, "cursor", cursor_);
    item_document::read(node, "price", price_);
    cache[name] = CachedWeapon{is_removed(), cursor_, name_, attack_, price_};
}

namespace testing {

void reset_weapon_cache() { weapon_cache().clear(); }

void reset_item_caches()
{
    reset_weapon_cache();
    reset_water_price();
}

} // namespace testing

} // namespace oxlin::brackenfold
