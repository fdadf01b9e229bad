#pragma once
// The game's prototypes of its items by name, as the items and the rooms below the game reach them: a new item is a
// clone of its prototype, and an item read from a saved inventory becomes the prototype of a name the current data
// no longer lists. The farm's item creator (ItemCreator, game/vira/item_creator.h) fills it with every kind; the
// game hands it out (FarmGame::item_prototypes).
#include <string>

#include "game/items/inventory_item.h"

namespace oxlin::brackenfold {

class ItemPrototypes {
public:
    virtual ~ItemPrototypes() = default;

    virtual bool has(const std::string& name) const = 0;
    // A clone of the prototype; an empty handle for an unknown name.
    virtual InventoryItemPtr create(const std::string& name) const = 0;
    // Keeps a clone of the item (never the item itself) as the prototype of its name.
    virtual void add_prototype(const InventoryItem* item) = 0;
};

} // namespace oxlin::brackenfold
