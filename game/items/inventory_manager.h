#pragma once
// The items of one owner (the game-wide inventory, or one farm's), grouped by the items' type key and then by
// name, each name's list in order of arrival; listeners hear of every change. Items of one kind and name are
// interchangeable, so removals take the first ones of the name. An item taken out by marking stays in its list,
// and is counted, until the next purge.
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include <boost/function.hpp>

#include "game/items/inventory_item.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class InventoryManager {
public:
    using ItemList = std::list<InventoryItemPtr>;
    using NameMap = std::map<std::string, ItemList>;
    using Listener = boost::function<void(const InventoryManager&)>;

    class ItemGroup {
    public:
        NameMap& items() { return items_; }
        const NameMap& items() const { return items_; }
        // Every item under every name, marked ones included.
        std::int32_t count_all() const;

        // Clears the item's removed flag, then replaces the first stored item of the same name and unique key in
        // its place, or appends; the owner's on_added runs for the new item either way.
        void add(const InventoryItemPtr& item);
        // Unlinks every marked item and erases names left empty; whether anything was unlinked.
        bool purge_removed();
        // Moves every item filed under a name that is no longer its own to its own name's list.
        void regroup();
        // on_new_day of every item, collected first (names in key order, lists in order).
        void on_new_day();

        FarmGame* owner() const { return owner_; }
        void set_owner(FarmGame* owner) { owner_ = owner; }

    private:
        FarmGame* owner_ = nullptr;
        NameMap items_;
    };

    using GroupMap = std::map<std::string, ItemGroup>;

    explicit InventoryManager(FarmGame* owner);

    // The group of the key, or null; the group learns the manager's owner.
    ItemGroup* find_group(const char* type);
    // The number of stored items of the item's type and name (marked ones included).
    std::int32_t count(const InventoryItem* item);
    // The stored handle of this very item in its type and name's list; empty when it is not there.
    InventoryItemPtr find_first(const InventoryItem* item);

    void add(const InventoryItemPtr& item);
    // Marks and unlinks up to n items of the item's type and name, first ones first; the number taken.
    std::int32_t remove(const InventoryItem* item, std::int32_t n);
    // Unlinks every marked item; one notification when anything went.
    void purge_removed();
    // The type's group becomes empty; its items are dropped unmarked and nobody is told.
    void reset_group(const char* type);
    // The daily pass over every group; nobody is told.
    void on_new_day();

    // Ids count up from 0 and are never reused.
    std::int32_t add_listener(const Listener& listener);
    // An unknown id is ignored.
    void remove_listener(std::int32_t id);
    // Calls the listeners present now, in id order, skipping any removed meanwhile. An empty callback raises
    // boost::bad_function_call.
    void notify_changed();

    FarmGame* owner() const { return owner_; }
    const GroupMap& groups() const { return groups_; }
    GroupMap& groups() { return groups_; }

private:
    FarmGame* owner_;
    GroupMap groups_;
    std::map<std::int32_t, Listener> listeners_;
    std::int32_t next_listener_id_ = 0;
};

// The saved form inside the game's or a farm's record. Reading replaces the groups it meets, registers the first
// item of every name with the owner's item creator, and tells nobody.
void write_inventory(io::OStream& stream, const InventoryManager& manager);
void read_inventory(io::IStream& stream, InventoryManager& manager);

} // namespace oxlin::brackenfold
