/*
 * Keeps items in nested maps, type then name then list, and tells listeners after adds, removals
 * and purges. A group gets its owner in find_group, so add and on_new_day reach groups through it
 * before the items' hooks run. Items leave in two ways: remove marks and unlinks them at once,
 * while an item marked elsewhere stays until purge_removed. Saving walks the maps in key order;
 * loading fills them directly, without on_added or notifications.
 */
#include "game/items/inventory_manager.h"

#include <cstring>
#include <vector>

#include "game/items/farm_game.h"
#include "game/items/item_prototypes.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

std::int32_t InventoryManager::ItemGroup::count_all() const
{
    std::size_t n = 0;
    for (const auto& [name, list] : items_)
        n += list.size();
    return static_cast<std::int32_t>(n);
}

void InventoryManager::ItemGroup::add(const InventoryItemPtr& item)
{
    // An item taken out earlier still carries its mark; left set, the next purge would unlink it
    // again.
    item->clear_removed();
    const char* key = item->unique_key();
    ItemList& list = items_[item->name()];
    bool replaced = false;
    if (key != nullptr) {
        for (InventoryItemPtr& stored : list) {
            const char* own = stored->unique_key();
            if (own != nullptr && std::strcmp(own, key) == 0) {
                stored = item;
                replaced = true;
                break;
            }
        }
    }
    if (!replaced)
        list.push_back(item);
    // Runs after the item is stored, so on_added already finds it in the group.
    if (owner_ != nullptr)
        item->on_added(owner_);
}

bool InventoryManager::ItemGroup::purge_removed()
{
    bool unlinked = false;
    for (auto it = items_.begin(); it != items_.end();) {
        ItemList& list = it->second;
        for (auto item = list.begin(); item != list.end();) {
            if ((*item)->is_removed()) {
                item = list.erase(item);
                unlinked = true;
            } else {
                ++item;
            }
        }
        // A name whose list remove() had already emptied goes here too, but does not count as
        // unlinked: its listeners were told at the removal.
        it = list.empty() ? items_.erase(it) : std::next(it);
    }
    return unlinked;
}

void InventoryManager::ItemGroup::regroup()
{
    // Each move changes the lists being walked, so the search starts over after it. An item "b"
    // filed under "a" goes to the end of "b"; every move leaves one stray fewer, so the loop ends.
    // A list emptied this way keeps its name until the next purge.
    for (bool moved = true; moved;) {
        moved = false;
        for (auto& [name, list] : items_) {
            for (auto item = list.begin(); item != list.end(); ++item) {
                if (name == (*item)->name())
                    continue;
                // The copied handle keeps the item alive across the erase.
                InventoryItemPtr stray = *item;
                list.erase(item);
                items_[stray->name()].push_back(stray);
                moved = true;
                break;
            }
            if (moved)
                break;
        }
    }
}

void InventoryManager::ItemGroup::on_new_day()
{
    // Collected first, so an item that changes the inventory leaves the pass well defined.
    std::vector<InventoryItemPtr> all;
    for (const auto& [name, list] : items_)
        all.insert(all.end(), list.begin(), list.end());
    for (const InventoryItemPtr& item : all)
        item->on_new_day(owner_);
}

InventoryManager::InventoryManager(FarmGame* owner) : owner_(owner) {}

InventoryManager::ItemGroup* InventoryManager::find_group(const char* type)
{
    auto it = groups_.find(type);
    if (it == groups_.end())
        return nullptr;
    // Groups made by add, reset_group or loading start with a null owner; setting it at each
    // lookup covers them all.
    it->second.set_owner(owner_);
    return &it->second;
}

std::int32_t InventoryManager::count(const InventoryItem* item)
{
    ItemGroup* group = find_group(item->type());
    if (group == nullptr)
        return 0;
    // Looks up without operator[], so asking about an unknown name does not create an empty list.
    auto it = group->items().find(item->name());
    return it == group->items().end() ? 0 : static_cast<std::int32_t>(it->second.size());
}

InventoryItemPtr InventoryManager::find_first(const InventoryItem* item)
{
    ItemGroup* group = find_group(item->type());
    if (group == nullptr)
        return InventoryItemPtr();
    auto it = group->items().find(item->name());
    if (it == group->items().end())
        return InventoryItemPtr();
    for (const InventoryItemPtr& stored : it->second)
        if (stored.get() == item)
            return stored;
    return InventoryItemPtr();
}

void InventoryManager::add(const InventoryItemPtr& item)
{
    const char* type = item->type();
    // Leaves an existing group untouched; a new one gets its owner from the find_group call below,
    // in time for on_added.
    groups_.try_emplace(type);
    find_group(type)->add(item);
    notify_changed();
}

std::int32_t InventoryManager::remove(const InventoryItem* item, std::int32_t n)
{
    ItemGroup* group = find_group(item->type());
    if (group == nullptr)
        return 0;
    // Looked up once, before anything is popped: `item` may itself be in this list and is not read
    // again after the loop starts. With 3 stored and n = 5, all 3 go and 3 is returned; n of 0 or
    // less takes none.
    ItemList& list = group->items()[item->name()];
    std::int32_t taken = 0;
    while (taken < n && !list.empty()) {
        list.front()->mark_removed();
        list.pop_front();
        ++taken;
    }
    if (taken > 0)
        notify_changed();
    return taken;
}

void InventoryManager::purge_removed()
{
    bool unlinked = false;
    // The purge stands left of the || so that it runs for every group, even once one has unlinked
    // something.
    for (auto& [type, group] : groups_)
        unlinked = group.purge_removed() || unlinked;
    if (unlinked)
        notify_changed();
}

void InventoryManager::reset_group(const char* type) { groups_[type] = ItemGroup(); }

void InventoryManager::on_new_day()
{
    // Collected first, so a group that an item adds during the pass is not visited. The pointers
    // stay valid then, since inserting into a std::map does not move its elements.
    std::vector<ItemGroup*> groups;
    for (auto& [type, group] : groups_)
        groups.push_back(find_group(type.c_str()));
    for (ItemGroup* group : groups)
        group->on_new_day();
}

std::int32_t InventoryManager::add_listener(const Listener& listener)
{
    listeners_[next_listener_id_] = listener;
    return next_listener_id_++;
}

void InventoryManager::remove_listener(std::int32_t id) { listeners_.erase(id); }

void InventoryManager::notify_changed()
{
    // A listener may remove itself or another one while it is told: walk the ids present now, and call a copy so
    // that a listener removing itself does not destroy the callback that runs.
    std::vector<std::int32_t> ids;
    for (const auto& [id, listener] : listeners_)
        ids.push_back(id);
    // A listener added during the calls is first told at the next change.
    for (const std::int32_t id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end())
            continue;
        const Listener call = it->second;
        call(*this);
    }
}

void write_inventory(io::OStream& stream, const InventoryManager& manager)
{
    // One group with one name and two items is written as 0, 1, type, 0, 1, name, 2, item, item.
    // Marked items are written too. read_inventory must follow the same order.
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::uint32_t>(manager.groups().size()));
    for (const auto& [type, group] : manager.groups()) {
        io::write_chars(stream, type);
        stream.write_pod(std::uint32_t{0});
        stream.write_pod(static_cast<std::uint32_t>(group.items().size()));
        for (const auto& [name, list] : group.items()) {
            io::write_chars(stream, name);
            stream.write_pod(static_cast<std::uint32_t>(list.size()));
            for (const InventoryItemPtr& item : list)
                io::write_shared_ptr(stream, item);
        }
    }
}

void read_inventory(io::IStream& stream, InventoryManager& manager)
{
    // The old contents go first, so they are lost even when reading then fails.
    manager.groups().clear();
    stream.read_pod<std::uint32_t>();
    std::uint32_t groups = 0;
    if (!io::read_count(stream, groups))
        return;
    // Counts are trusted no further than the bytes: elements are read one at a time until the stream fails.
    for (std::uint32_t g = 0; g < groups && stream.good(); ++g) {
        std::string type;
        io::read_string(stream, type);
        stream.read_pod<std::uint32_t>();
        std::uint32_t names = 0;
        if (!io::read_count(stream, names))
            return;
        // Filled locally and stored only once read whole: a failure inside the third group leaves
        // the first two in the manager and drops the third.
        InventoryManager::ItemGroup group;
        for (std::uint32_t n = 0; n < names && stream.good(); ++n) {
            std::string name;
            io::read_string(stream, name);
            std::uint32_t count = 0;
            if (!io::read_count(stream, count))
                return;
            InventoryManager::ItemList& list = group.items()[name];
            for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
                InventoryItemPtr item;
                io::read_shared_ptr(stream, item);
                if (!stream.good())
                    return;
                // Writers never store an empty handle; one from a damaged file is left out.
                if (item)
                    list.push_back(item);
            }
        }
        if (!stream.good())
            return;
        manager.groups()[type] = std::move(group);
    }
    if (!stream.good() || manager.owner() == nullptr)
        return;
    // Every kind of a loaded inventory has a prototype, even one the current game data no longer lists.
    for (const auto& [type, group] : manager.groups())
        for (const auto& [name, list] : group.items())
            if (!list.empty() && list.front())
                manager.owner()->item_prototypes().add_prototype(list.front().get());
}

} // namespace oxlin::brackenfold
