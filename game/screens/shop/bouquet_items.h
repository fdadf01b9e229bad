#pragma once
// The working set of the bouquets screen: the loose flowers in the basket (front first) and the drag of one
// flower at a time. A press lifts the nearest flower within its pick radius (the front of the basket first, then
// the flowers placed in the farm's orders); while it is dragged it is drawn larger until it nears a slot that
// wants it, the screen snaps it to such a slot, and the drop either puts it into the slot it is snapped to, lays it
// into the basket where it lies, or sends it back where it came from when it lies outside the basket's box.
//
// Orders are kept by their index among the farm's slots, never by address: a recipe changed while the screen is
// open can add a slot and move the orders in memory.
#include <list>

#include "game/shop/bouquet_item.h"
#include "game/vira/vira.h"

namespace Kite {
class Graphics;
}

namespace oxlin::brackenfold {

class Game;

class BouquetItems {
public:
    // The box from the skin's "root/bouquets_screen/box" (default (330, 290), 250 x 185).
    explicit BouquetItems(Game* game);

    // At the front; a flower at (0, 0) or outside the box gets a free place first.
    void add_to_basket(const BouquetItemPtr& item);
    void remove_from_basket(const BouquetItem* item);
    // The first basket flower of the product.
    void remove_product(const Product* product);

    bool pick_up(const math::Point2<int>& point);
    // Whether a basket flower lies under the point, liftable now or not.
    bool flower_at(const math::Point2<int>& point) const;
    void drag_to(const math::Point2<int>& point);
    void set_near_slot(const BouquetItem* required, const math::Point2<int>& point);
    // The dragged flower onto the order's slot.
    void snap(int order, int slot);
    bool is_snapped() const { return target_ >= 0; }
    // The index of the order the drop completed, or -1.
    int drop();
    const BouquetItemPtr& dragged_item() const { return dragged_; }
    int target() const { return target_; }
    int target_slot() const { return target_slot_; }
    int source() const { return source_; }

    void put(int order, int slot, const BouquetItemPtr& item);
    // The slot the flower left, or -1 when it was in none.
    int take_back(int order, const BouquetItemPtr& item);

    void set_only_item(BouquetItem* item) { only_item_ = item; }
    BouquetItem* only_item() const { return only_item_; }
    const std::list<BouquetItemPtr>& basket_items() const { return basket_; }
    // x0, y0 inclusive; x1, y1 exclusive.
    bool in_box(const math::Point2<int>& point) const;
    math::Point2<int> random_point() const;
    math::Point2<int> random_free_position() const;

    void draw(Kite::Graphics* g);

private:
    Vira& farm() const;
    void move_to_front(const BouquetItemPtr& item);

    Game* game_;
    std::list<BouquetItemPtr> basket_;
    math::Point2<int> near_point_{0, 0};
    const BouquetItem* near_template_ = nullptr;
    int box_[4] = {330, 290, 580, 475};
    int target_ = -1;
    int target_slot_ = 0;
    BouquetItemPtr dragged_;
    int source_ = -1;
    int source_slot_ = 0;
    math::Point2<int> start_position_{0, 0};
    BouquetItem* only_item_ = nullptr;
};

// Draws the flower's shadow and picture scaled about its centre, at the offset.
void draw_bouquet_item(Kite::Graphics* g, BouquetItem& item, const math::Point2<int>& offset);

} // namespace oxlin::brackenfold
