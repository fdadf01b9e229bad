#pragma once
// The box and barrel upgrades: bought once per slot, each installs the next product box or water barrel of the
// current farm when it arrives and stays in the farm's inventory as the record of the purchase. Their price is the
// next slot's, asked of the game their holder points at; they are full when every described slot is installed.
// The holder is shared with the game through a RefPtr, so saved upgrades refer back to the game they belong to.
#include "game/items/inventory_item.h"
#include "game/items/game_holder.h"

namespace oxlin::brackenfold {

class ProductStorage;
class WaterStorage;

// The part both upgrades share: the holder, the record and the answers that do not depend on the storage.
class StorageItem : public InventoryItem {
public:
    // Version 0: base record, the holder as a shared object reference.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t sell_price() const override { return 0; }
    bool is_vira_item() const override { return true; }
    bool is_storage_item() const override { return true; }
    const GameHolderPtr& game_holder() const { return game_holder_; }

protected:
    StorageItem() = default;
    explicit StorageItem(const GameHolderPtr& holder) : game_holder_(holder) {}
    // The game of the holder, null without one.
    FarmGame* holder_game() const { return game_holder_ ? game_holder_->game() : nullptr; }

private:
    GameHolderPtr game_holder_;
};

class ProductStorageItem : public StorageItem {
public:
    // For the object factories only.
    ProductStorageItem() = default;
    explicit ProductStorageItem(const GameHolderPtr& holder) : StorageItem(holder) {}

    // The next box's price on the holder's game's current farm; 0 when all are installed or there is no game.
    std::int32_t price() const override;
    const char* name() const override { return "product_storage"; }
    const char* type() const override { return "product_storage_inventory"; }
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    // Installs the next box.
    void on_added(FarmGame* game) override;
    bool is_full(FarmGame* game) override;
};

class WaterStorageItem : public StorageItem {
public:
    // For the object factories only.
    WaterStorageItem() = default;
    explicit WaterStorageItem(const GameHolderPtr& holder) : StorageItem(holder) {}

    std::int32_t price() const override;
    const char* name() const override { return "water_storage"; }
    const char* type() const override { return "water_storage_inventory"; }
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    // Installs the next barrel.
    void on_added(FarmGame* game) override;
    bool is_full(FarmGame* game) override;
};

} // namespace oxlin::brackenfold
