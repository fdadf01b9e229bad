#pragma once
// A product: the flower or fruit a plant yields. It grows on a plant's node or falls onto the field, is gathered by
// the player or the helper and kept in the farm's inventory up to the boxes' capacity, or, for kinds that carry
// bonuses, applies them and is dropped. The kind's values come from the property document "product" through
// holders, so edits while the game runs reach the product at once; the saved record keeps only the state and the
// kind's name. Pictures and node data are cached per product object.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Product : public InventoryItem {
public:
    // Offset of the picture's top-left corner from the product's point, and its click radius, per name.
    struct NodeData {
        math::Point2<int> offset{0, 0};
        std::int32_t radius = 25;
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };

    Product();
    ~Product() override;

    // Version 1: base record, name, gathered, has_position, position, bouquet_position.
    void save(io::OStream& stream) const override;
    // bouquet_position only above version 0; the kind's values are bound again afterwards.
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return price_; }
    std::int32_t sell_price() const override { return price_; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "product"; }
    // "root/shop_items/<name>".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    // The same kind afresh: no flags, positions or caches.
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }
    bool is_full(FarmGame* game) override;

    void set_kind(const std::string& name);
    // Forgets the kind and the caches; positions and orientations stay.
    void reset();
    // Binds the kind's values of "root/products/<name>".
    void load_kind();

    const std::vector<std::string>& bonuses() const { return bonuses_; }
    std::int32_t exp() const { return exp_; }
    bool is_shooting() const { return shooting_; }
    float orientation_min() const { return orientation_min_; }
    float orientation_max() const { return orientation_max_; }
    float orientation_to_zero() const { return orientation_to_zero_; }
    void set_gathered(bool gathered) { gathered_ = gathered; }
    bool is_gathered() const { return gathered_; }
    void set_position(const math::Point2<int>& position)
    {
        position_ = position;
        has_position_ = true;
    }
    bool has_position() const { return has_position_; }
    const math::Point2<int>& position() const { return position_; }
    void set_bouquet_position(const math::Point2<int>& position) { bouquet_position_ = position; }
    const math::Point2<int>& bouquet_position() const { return bouquet_position_; }

    // The skin's "root/products/<name>", cached; a missing picture is the skin's error and is not cached.
    std::shared_ptr<Kite::Image> image(const std::string& name);
    // "offset" and "radius" under the kind's node + "/<name>", cached.
    NodeData* node_data(const std::string& name);
    std::int32_t radius(const std::string& name) { return node_data(name)->radius; }

private:
    void set_bonuses(const std::string& text);

    math::Point2<int> bouquet_position_{0, 0};
    std::string name_;
    std::int32_t price_ = 0;
    std::int32_t exp_ = 1;
    std::vector<std::string> bonuses_;
    bool shooting_ = false;
    bool gathered_ = false;
    bool has_position_ = false;
    math::Point2<int> position_{0, 0};
    float orientation_min_ = 0;
    float orientation_max_ = 0;
    float orientation_to_zero_ = 0;
    std::map<std::string, std::shared_ptr<Kite::Image>> images_;
    std::map<std::string, boost::shared_ptr<NodeData>> node_data_;
    boost::shared_ptr<kite::KitePropertyHolder> holder_;
};

} // namespace oxlin::brackenfold
