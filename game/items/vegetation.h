#pragma once
// A plant on a ridge of the farm and the products hanging on it. So far the least the tutorial's farm hints reach:
// the plant's ridge, its cursor kind at a point, its click, its picture offset and the gathering of its products;
// what each answers is set through vegetation_testing.h until the plants themselves grow here.
#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class Game;
class InventoryManager;
class Ridge;

class ProductOnVegetation {
public:
    // True when at least one product under the point was gathered.
    bool gather_at(const math::Point2<int>& point, const math::Point2<int>& origin);

private:
    friend struct VegetationAccess;
    bool gathers_ = false;
    math::Point2<int> last_point_{0, 0};
    math::Point2<int> last_origin_{0, 0};
};

class Vegetation : public InventoryItem {
public:
    std::int32_t price() const override { return 0; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return "vegetation"; }
    const char* type() const override { return "vegetation"; }
    boost::shared_ptr<kite::AnimationSpot> create_icon() override { return nullptr; }
    boost::shared_ptr<InventoryItem> clone() const override { return boost::shared_ptr<InventoryItem>(); }
    bool is_vira_item() const override { return true; }

    void set_ridge(Ridge* ridge) { ridge_ = ridge; }
    Ridge* ridge() const { return ridge_; }
    const math::Vector2<int>& image_offset() const { return image_offset_; }
    ProductOnVegetation& products() { return products_; }

    int cursor_kind(const math::Point2<int>& point, const Ridge* ridge, InventoryManager* inventory);
    bool on_click(const math::Point2<int>& point, const Ridge* ridge, Game* game);

private:
    friend struct VegetationAccess;
    Ridge* ridge_ = nullptr;
    math::Vector2<int> image_offset_{0, 0};
    ProductOnVegetation products_;
    int cursor_kind_ = 0;
    bool waters_ = false;
    int clicks_ = 0;
};

} // namespace oxlin::brackenfold
