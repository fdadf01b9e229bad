#pragma once
// A plant: bought as an inventory item, planted on a ridge of a farm, and from then on a living object of the
// field. On its ridge it grows products at random intervals (which product, on which node, is the business of its
// ProductOnVegetation), gets hungry at random intervals and must be poured, withers when it is not poured in time,
// can be eaten by bugs, and after enough pourings turns into another kind. The kind's values come from the
// property document "vegetation" through a holder, so edits while the game runs reach the plant at once; the
// saved record keeps the state and the kind's name.
//
// The plant reaches its farm and game through its ridge; everything that needs them is only asked of a planted
// plant. The farm, not the field view, advances it: `update` is the plant's day step.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "game/vira/product_on_vegetation.h"
#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class FarmGame;
class Game;
class InventoryManager;
class Product;
class Ridge;
class Vira;

class Vegetation : public InventoryItem, public VisualObject {
public:
    Vegetation();
    ~Vegetation() override;
    Vegetation(const Vegetation&) = delete;
    Vegetation& operator=(const Vegetation&) = delete;

    // Version 2 (see the fields in the source); versions 0 and 1 are read too.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return price_buy_; }
    std::int32_t sell_price() const override { return price_sell_; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "vegetation"; }
    // "root/shop_items/<name>".
    boost::shared_ptr<kite::AnimationSpot> create_icon() override;
    // The same kind afresh; nothing else is carried over.
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }
    // The current farm has no free ridge.
    bool is_full(FarmGame* game) override;

    // Full life, no products, no hunger period, the kind's own upgrade count.
    void set_kind(const std::string& name);
    // Binds the kind's values; a lowered "upgrade" bounds the credit left.
    void load_kind();
    // Forgets the kind and the day's state; the ridge and the removed flag stay.
    void reset();

    ProductOnVegetation& products() { return products_; }
    const ProductOnVegetation& products() const { return products_; }
    void set_ridge(Ridge* ridge) { ridge_ = ridge; }
    Ridge* ridge() const { return ridge_; }
    // The farm of the ridge, or null.
    Vira* vira() const;
    // The game of the ridge's farm, or null: for the rooms above; the plant asks it through farm_game.
    Game* game() const;
    FarmGame* farm_game() const;
    bool has_products() const { return products_.has_products(); }
    bool has_bonus_product() const { return products_.has_bonus_product(); }
    bool is_dead() const { return dead_; }
    bool is_hungry() const { return hungry_; }
    float hunger_time_left() const { return hunger_time_left_; }
    float hunger_period() const { return hunger_period_; }
    const math::Point2<int>& image_offset() const { return image_offset_; }
    // The kind's picture ("root/vegetations/" + name); null before a kind is set.
    std::shared_ptr<Kite::Image> image() const;
    std::int32_t exp_for_pour() const { return exp_for_pour_; }
    float life_left() const { return life_left_; }
    float life() const { return life_; }
    float upgrade_left() const { return upgrade_left_; }
    std::int32_t upgrade() const { return upgrade_; }
    float product_timer() const { return product_timer_; }
    bool is_day_start() const { return day_start_; }
    void set_product_timer(float seconds) { product_timer_ = seconds; }
    // Where the plant's picture and its nodes are measured from: the ridge's position + the image offset.
    math::Point2<int> origin() const;

    // One frame on the ridge: products, hunger, withering, the products' growth into view.
    void update(float dt) override;
    float next_product_delay();
    void damage(float amount);
    void end_day();
    void pour(bool by_player);
    bool take_pending_upgrade(std::string& out);
    // 2 over a product (with room in the boxes), 5 near a hungry plant when there is water, else 0.
    int cursor_kind(const math::Point2<int>& point, const Ridge* ridge, InventoryManager* inventory);
    // Gathers what lies under the point and pours a hungry plant within reach; true when it poured.
    bool on_click(const math::Point2<int>& point, const Ridge* ridge, FarmGame* game);
    // The first item of the list "water" in the group "water"; empty when there is none.
    static InventoryItemPtr find_water(InventoryManager* inventory);
    // A product of a falling kind lands on a free node near the point; nothing when no node is found.
    void drop_product(const math::Point2<int>& from, const boost::shared_ptr<Product>& product);
    void grow_now();

    // The y of the ridge's position.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

private:
    void start_hunger_period();
    void draw_wither_overlay(Kite::Graphics* graphics, const math::Point2<int>& at);
    void set_upgrade(int upgrade);

    std::string name_;
    math::Point2<int> image_offset_{0, 0};
    std::int32_t upgrade_ = -1;
    float upgrade_left_ = -1.0f;
    std::string upgrade_to_vegetation_;
    std::int32_t min_product_delay_ = 0;
    std::int32_t max_product_delay_ = 0;
    std::int32_t hunger_min_ = 0;
    std::int32_t hunger_max_ = 0;
    float life_ = 0;
    float life_left_ = 0;
    bool poured_by_player_ = false;
    std::int32_t exp_for_pour_ = 1;
    std::int32_t price_sell_ = 0;
    std::int32_t price_buy_ = 0;
    bool day_start_ = true;
    std::string reserved_text_;
    std::shared_ptr<Kite::Image> picture_;
    std::shared_ptr<Kite::Image> waterpot_image_;
    float product_timer_ = 0;
    float hunger_time_left_ = 0;
    float hunger_period_ = 0;
    bool dead_ = false;
    Ridge* ridge_ = nullptr;
    bool hungry_ = false;
    std::string pending_upgrade_;
    ProductOnVegetation products_;
    std::shared_ptr<Kite::MemoryImage> wither_image_;
    boost::shared_ptr<kite::KitePropertyHolder> holder_;
};

// The red copy of a picture that lies over a withering plant: each pixel keeps its alpha and becomes pure red.
std::shared_ptr<Kite::MemoryImage> make_wither_image(Kite::Image* picture);

} // namespace oxlin::brackenfold
