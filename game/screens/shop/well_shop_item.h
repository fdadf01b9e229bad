#pragma once
// The shop entry of the farm's well (catalogue key "well"). The well and its pail are drawn over the farm picture:
// half transparent while the well is still for sale, brightening and filling the pail while the mouse rests on
// them, and opaque once the game owns the well. A buy control with the price stands on the shop panel until the
// purchase, which gives the game the well item (that item puts the well on the farm). The hit test takes only the
// opaque pixels of the two pictures, so the mouse finds the well by its shape rather than its rectangle.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/vira/farm_items.h"
#include "game/shop/shop_item.h"
#include "game/vira/linear_tween.h"

namespace Kite {
class MemoryImage;
}

namespace oxlin::kite {
class PropertyControlHolder;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class ChangeCapacityObject;
class ControlsHolder;

class WellShopItem : public ShopItem {
public:
    explicit WellShopItem(Game* game);
    ~WellShopItem() override;

    bool update(float dt) override;
    void draw(Kite::Graphics* g) override;
    void buy() override;
    void refresh() override;
    void attach_control(ShopControl* control) override;
    bool is_available(Game* game) override;
    const std::wstring& name() const override { return name_; }
    int price() const override { return price_; }
    std::shared_ptr<Kite::Image> image() const override;
    const std::wstring& description() const override { return description_; }
    bool is_busy() const override { return busy_; }
    bool hit_test(const math::Point2<int>& point) override;
    ShopItemPtr clone() const override;
    int cursor_kind() const override { return busy_ ? 1 : 7; }
    void on_hover_enter() override;
    void on_hover_leave() override;

    // The buy dialog's picture: the well and its pail drawn opaque and full.
    void make_dialog_image();

    Game* game() const { return game_; }
    const WellItem& well_item() const { return well_item_; }
    float alpha() const { return alpha_.value(); }
    float fill() const { return fill_.value(); }
    const math::Point2<int>& well_position() const { return well_position_; }
    const math::Point2<int>& pail_position() const { return pail_position_; }
    ChangeCapacityObject* pail() const { return pail_.get(); }
    const std::shared_ptr<Kite::Image>& well_image() const { return well_image_; }
    ControlsHolder* button_panel() const { return button_panel_.get(); }
    kite::StringButton* button() const { return button_.get(); }
    kite::TextSpotProp* price_label() const { return price_label_.get(); }

private:
    // "buy_img" while the money covers the price, else "cant_buy_img".
    void choose_background();
    void on_button_pressed();

    Game* game_;
    WellItem well_item_;
    std::shared_ptr<Kite::Image> well_image_;
    math::Point2<int> well_position_;
    math::Point2<int> pail_position_;
    LinearTween alpha_;
    LinearTween fill_;
    int price_ = 0;
    bool busy_ = false;
    // The farm has the well's obstacle, so the well has a place.
    bool placed_ = false;
    std::wstring description_;
    std::wstring name_;
    std::shared_ptr<Kite::MemoryImage> dialog_image_;
    std::unique_ptr<ChangeCapacityObject> pail_;
    std::shared_ptr<ControlsHolder> button_panel_;
    std::shared_ptr<kite::StringButton> button_;
    std::shared_ptr<kite::TextSpotProp> price_label_;
    std::unique_ptr<kite::PropertyControlHolder> layout_;
    std::unique_ptr<Kite::MemoryImage> well_mask_;
    std::unique_ptr<Kite::MemoryImage> pail_mask_;
    ShopControl* shop_control_ = nullptr;
    int last_money_ = 0;
};

} // namespace oxlin::brackenfold
