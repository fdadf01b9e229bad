#pragma once
// What the player owns: the common base of every item kind (plants, products, water, weapons, the well, storage
// and farm upgrades, quest items). Each kind says what it costs, which group and name it is filed under, where it
// is kept (the farm's inventory or the game-wide one), whether there is room for one more and what happens when
// it arrives. Items are shared objects that travel through the object streams under their class names.
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "game/items/serial_number.h"
#include "oxlin/io/object.h"

namespace oxlin::kite {
class AnimationSpot;
}

namespace oxlin::brackenfold {

class FarmGame;

class InventoryItem : public io::Object {
public:
    // The base record, at the start of every kind's own record: u32 version 0, u8 removed.
    void save(io::OStream& stream) const override;
    // Any version is accepted.
    void load(io::IStream& stream) override;
    ~InventoryItem() override = default;

    virtual std::int32_t price() const = 0;
    // 0 when the kind is not sold.
    virtual std::int32_t sell_price() const = 0;
    // The key inside the type group.
    virtual const char* name() const = 0;
    // The key of the group.
    virtual const char* type() const = 0;
    // The shop picture.
    virtual boost::shared_ptr<kite::AnimationSpot> create_icon() = 0;
    // A new item of the same kind and name; each kind says what it carries over.
    virtual boost::shared_ptr<InventoryItem> clone() const = 0;
    // When the item enters a manager.
    virtual void on_added(FarmGame* game) { (void)game; }
    // The daily pass over the manager.
    virtual void on_new_day(FarmGame* game) { (void)game; }
    // Non-null: a newly added item of the same name and key replaces the stored one.
    virtual const char* unique_key() const { return nullptr; }
    // Kept by the current farm's manager instead of the game-wide one.
    virtual bool is_vira_item() const { return false; }
    // No room for another item of this kind.
    virtual bool is_full(FarmGame* game)
    {
        (void)game;
        return false;
    }
    virtual bool is_ordinary() const { return true; }
    virtual bool is_storage_item() const { return false; }

    // Taken out, waiting for the next purge.
    void mark_removed() { removed_ = true; }
    bool is_removed() const { return removed_; }
    void clear_removed() { removed_ = false; }
    // This item among all made in this run, for what remembers it by identity; not saved.
    Serial serial() const { return serial_.value(); }

private:
    bool removed_ = false;
    SerialNumber serial_;
};

using InventoryItemPtr = boost::shared_ptr<InventoryItem>;

} // namespace oxlin::brackenfold
