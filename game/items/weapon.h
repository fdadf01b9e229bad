#pragma once
// A weapon: sets the attack strength of the player's clicks on bugs and the cursor they show. Kept game-wide, so it
// goes with the player from farm to farm; the most recently added one is the current weapon (its unique key
// "weapon" makes a new one of the same name replace the stored one). The values of each weapon name are read from
// "weapons/<name>" of the items document once per run and copied from a cache afterwards; a saved weapon keeps
// the values it was saved with.
#include <string>

#include "game/items/inventory_item.h"

namespace oxlin::brackenfold {

class Weapon : public InventoryItem {
public:
    // Version 1: base record, name, attack, price, cursor.
    void save(io::OStream& stream) const override;
    // The cursor only above version 0.
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return price_; }
    std::int32_t sell_price() const override { return price_; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "weapon"; }
    // "root/shop_items/<name>".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    // Becomes the game's current weapon.
    void on_added(FarmGame* game) override;
    const char* unique_key() const override { return "weapon"; }

    // From the cache, else from the items document; an unknown name throws std::runtime_error
    // "Can't find product: <name>".
    void load_kind(const std::string& name);

    float attack() const { return attack_; }
    const std::string& cursor() const { return cursor_; }

private:
    std::string cursor_ = "attack";
    std::string name_;
    float attack_ = 1.0f;
    std::int32_t price_ = 0;
};

} // namespace oxlin::brackenfold
