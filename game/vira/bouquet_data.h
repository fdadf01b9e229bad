#pragma once
// One bouquet order of a farm: the three (or so) flowers it asks for, each standing at its slot's offset from the
// order's place on the bouquets screen, the flowers the player has put into its slots, its extent and its price
// (the required flowers' sell prices times the common "bouquet_price_k"). The slot offsets come from the skin's
// layout points for orders of that many flowers, read once per run and kept.
#include <cstdint>
#include <vector>

#include "game/shop/bouquet_item.h"
#include "game/vira/vira.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Vira::BouquetData {
public:
    BouquetData() = default;

    // A required flower with an empty slot beside it.
    void add_item(const BouquetItemPtr& item);
    // The slot offsets, the extent and the price.
    void arrange();
    void set_position(const math::Point2<int>& position) { position_ = position; }
    const math::Point2<int>& position() const { return position_; }
    const math::Dimensions2<int>& size() const { return size_; }
    std::int32_t price() const { return price_; }
    bool is_arranged() const { return arranged_ != 0; }
    int item_count() const { return static_cast<int>(items_.size()); }
    // Raises std::out_of_range outside the slots.
    const BouquetItemPtr& item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    math::Point2<int> slot_position(int i) const;
    // Null outside the slots.
    BouquetItemPtr placed_item(int i) const;
    // Nothing outside the slots.
    void set_placed(int i, const BouquetItemPtr& item);
    void clear_placed(int i);
    // No slot empty (an order without flowers counts as complete).
    bool is_complete() const;
    // Each required flower's picture, translucent, centred on its slot.
    void draw(Kite::Graphics* g);

    // u32 1, the required flowers, position, size, price, arranged, the placed flowers.
    void save(io::OStream& stream) const;
    // Versions 0 and 1; the placed flowers fit the required ones afterwards and the order is arranged again.
    void load(io::IStream& stream);

private:
    std::vector<BouquetItemPtr> items_;
    std::vector<BouquetItemPtr> placed_;
    math::Point2<int> position_{0, 0};
    math::Dimensions2<int> size_{0, 0};
    std::int32_t price_ = 0;
    std::uint8_t arranged_ = 0;
};

// The skin's slot offsets for orders of n flowers ("root/bouquets_screen/bouquet_points/c<n>/p<k>"), read on first
// use and kept for the run.
const std::vector<math::Point2<int>>& bouquet_layout(int n);

} // namespace oxlin::brackenfold
