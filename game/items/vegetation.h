#pragma once
// A plant: a farm item of one vegetation kind that grows on a ridge of the farm and bears products. So far it is
// its kind's name and the ridge it stands on, which is what quests plant, look for and take away; its growth,
// watering, products and saved form come with the vegetation itself.
#include <string>

#include "game/items/inventory_item.h"

namespace oxlin::brackenfold {

class Ridge;

class Vegetation : public InventoryItem {
public:
    Vegetation() = default;
    explicit Vegetation(const std::string& name) : name_(name) {}

    std::int32_t price() const override { return 0; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "vegetation"; }
    boost::shared_ptr<kite::AnimationSpot> create_icon() override { return {}; }
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }

    // The ridge it is planted on; null while it is not planted.
    Ridge* ridge() const { return ridge_; }
    void set_ridge(Ridge* ridge) { ridge_ = ridge; }

private:
    std::string name_;
    Ridge* ridge_ = nullptr;
};

} // namespace oxlin::brackenfold
