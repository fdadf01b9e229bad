#pragma once
// The farm's equipment items, read from the items document when made and keeping their values in their saved
// records: the well (placing the well and its pail on the field when it arrives; its name is its unique key, so a
// second well of that name replaces the first) and the farm upgrades that quests test for by name.
#include <string>

#include "game/items/inventory_item.h"

namespace oxlin::brackenfold {

class UpgradeViraItem : public InventoryItem {
public:
    // Version 0: base record, name, price.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return price_; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "upgrade_vira"; }
    // "root/shop_items/upgrade_vira".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }

    // "items/upgrade_vira_items/<name>"; absent: std::runtime_error "Can't find product: <name>".
    void load_kind(const std::string& name);

private:
    std::string name_;
    std::int32_t price_ = 0;
};

class WellItem : public InventoryItem {
public:
    // Version 0: base record, name, pail, pail_height, price, delay, fill_time, water_capacity.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return price_; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "add_water_per_day"; }
    // "root/shop_items/<name>".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    InventoryItemPtr clone() const override;
    // Shows the well on the current farm and, with a pail, the pail and a new well.
    void on_added(FarmGame* game) override;
    const char* unique_key() const override { return name_.c_str(); }
    bool is_vira_item() const override { return true; }

    // "items/wells/<name>"; absent: std::runtime_error "Can't find WellItem: <name>".
    void load_kind(const std::string& name);

    const std::string& pail() const { return pail_; }
    std::int32_t pail_height() const { return pail_height_; }
    std::int32_t delay() const { return delay_; }
    std::int32_t fill_time() const { return fill_time_; }
    std::int32_t water_capacity() const { return water_capacity_; }

private:
    std::string name_;
    std::string pail_;
    std::int32_t pail_height_ = 0;
    std::int32_t price_ = 0;
    std::int32_t delay_ = 10;
    std::int32_t fill_time_ = 10;
    std::int32_t water_capacity_ = 0;
};

} // namespace oxlin::brackenfold
