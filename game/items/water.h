#pragma once
// Water: one unit of the water the player pours on hungry plants and keeps in the barrels. A farm item, kept by the
// current farm's inventory; there is room for more while the farm holds fewer water items than its barrels hold.
// Its price comes from "items/water" of the items document, read once for the run.
#include "game/items/inventory_item.h"

namespace oxlin::brackenfold {

class Water : public InventoryItem {
public:
    std::int32_t price() const override;
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return "water"; }
    const char* type() const override { return "water"; }
    // "root/shop_items/water".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }
    // The current farm holds at least its barrels' capacity.
    bool is_full(FarmGame* game) override;
};

} // namespace oxlin::brackenfold
