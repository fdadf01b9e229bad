#pragma once
// A quest item: something a killed bug drops or a quest hands out. It lies on the field until picked up within
// its radius, then is kept game-wide until a quest takes it. It is not ordinary goods: it has no price, no icon and
// is never full.
#include <memory>
#include <string>

#include "game/items/inventory_item.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::brackenfold {

class QuestItem : public InventoryItem {
public:
    QuestItem() = default;
    explicit QuestItem(const std::string& name) : name_(name) {}

    // Version 0: base record, name, position.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t price() const override { return 0; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "quest_item"; }
    // None.
    boost::shared_ptr<kite::AnimationSpot> create_icon() override { return {}; }
    InventoryItemPtr clone() const override;
    bool is_ordinary() const override { return false; }

    void set_position(const math::Point2<int>& position) { position_ = position; }
    const math::Point2<int>& position() const { return position_; }
    std::int32_t pickup_radius() const { return 20; }
    // Centred on the position; the picture "root/quest_items/<name>" is fetched at the first draw (a missing one is
    // the skin's error).
    void draw(Kite::Graphics* graphics);

private:
    std::string name_;
    math::Point2<int> position_{0, 0};
    std::shared_ptr<Kite::Image> picture_;
};

} // namespace oxlin::brackenfold
