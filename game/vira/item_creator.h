#pragma once
// Makes inventory items by name: one prototype per item name, and a new item is a clone of it, so callers need
// only a name (a plant kind, a weapon, a well, a quest item) to get a fresh, fully configured item. The game owns
// one; it grows as kinds are met and is saved with the game.
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "game/items/game_holder.h"
#include "game/items/item_prototypes.h"

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class ItemCreator : public ItemPrototypes {
public:
    using PrototypeMap = std::map<std::string, InventoryItemPtr>;

    ItemCreator();
    ~ItemCreator() override;
    ItemCreator(const ItemCreator&) = delete;
    ItemCreator& operator=(const ItemCreator&) = delete;

    // The prototypes of the game data: the vegetation kinds listed by "root/vegetations/@vegetations" (following
    // the list as it changes; names it drops keep their prototypes), the weapons of "weapons", water, the barrel
    // and box upgrades (given the game's holder), the wells of "items/wells" and the farm upgrades of
    // "items/upgrade_vira_items". Absent elements add nothing.
    void init(const GameHolderPtr& holder);

    bool has(const std::string& name) const override { return prototypes_.count(name) != 0; }
    // A clone of the prototype; an empty handle for an unknown name.
    InventoryItemPtr create(const std::string& name) const override;
    // Keeps a clone of the item (never the item itself) as the prototype of its name.
    void add_prototype(const InventoryItem* item) override;

    const PrototypeMap& prototypes() const { return prototypes_; }

    // u32 version 0, u32 count, then per name in key order the name and the prototype as a shared object.
    void write_item_creator(io::OStream& stream) const;
    // Replaces the whole table.
    void read_item_creator(io::IStream& stream);

    // One prototype per name of the ";"-separated list.
    void on_vegetations(const std::string& names);

private:
    void add_weapons();
    void add_wells();
    void add_upgrade_items();

    PrototypeMap prototypes_;
    boost::shared_ptr<kite::KitePropertyHolder> holder_;
};

} // namespace oxlin::brackenfold
