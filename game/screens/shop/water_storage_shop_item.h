#pragma once
// The shop entry of the farm's water storage (catalogue key "water_storage"): it draws the installed barrels
// with their fill, offers the next barrel while the location has one more slot and the game has the mark
// "shop_barrel" (translucent until the mouse rests on it, with a buy-barrel button group beside it), and is the
// way to buy water: while water buying is allowed (the farm's quest flag and the user's "can_buy_water"), a press
// on a barrel with room, or on the buy-water button shown while there is room, opens the water purchase in the
// shop's balloon.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/shop/shop_item.h"
#include "game/screens/shop/storage_slots.h"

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

class WaterStorageShopItem : public ShopItem {
public:
    explicit WaterStorageShopItem(Game* game);
    ~WaterStorageShopItem() override;

    bool update(float dt) override;
    void draw(Kite::Graphics* g) override;
    void on_mouse_move(const math::Point2<int>& point) override;
    void buy() override;
    void refresh() override;
    void attach_control(ShopControl* control) override;
    const std::wstring& name() const override { return name_; }
    int price() const override { return slots_.price(); }
    std::shared_ptr<Kite::Image> image() const override;
    const std::wstring& description() const override { return description_; }
    bool is_busy() const override { return false; }
    ShopItemOnClickControl* buy_water_control() override;
    bool hit_test(const math::Point2<int>& point) override;
    ShopItemPtr clone() const override;
    int cursor_kind() const override;
    void on_hover_leave() override;

    // The last installed barrel that is not full and whose rectangle holds the point; null while the water has no
    // room.
    ChangeCapacityObject* barrel_at(const math::Point2<int>& point) const;
    bool next_barrel_contains(const math::Point2<int>& point) const { return slots_.next_unit_contains(point); }

    ChangeCapacityObject* next_barrel() const { return slots_.next_unit(); }
    const std::vector<boost::shared_ptr<ChangeCapacityObject>>& barrel_pictures() const { return slots_.pictures(); }
    ChangeCapacityObject* barrel_under_mouse() const { return slots_.unit_under_mouse(); }
    float highlight() const { return slots_.highlight(); }
    // The farm's flag and the user's "can_buy_water".
    bool water_buying_allowed() const;
    bool can_afford_water() const;
    ControlsHolder* buy_water_group() const { return buy_water_group_.get(); }
    kite::StringButton* buy_water_button() const { return buy_water_button_.get(); }
    ControlsHolder* buy_barrel_group() const { return slots_.buy_group(); }
    kite::StringButton* buy_barrel_button() const { return slots_.buy_button(); }
    kite::TextSpotProp* buy_barrel_price() const { return slots_.buy_price_label(); }

private:
    void update_buy_water_group();
    void choose_buy_water_picture();
    void on_water_bought();

    Game* game_;
    std::wstring name_;
    std::wstring description_;
    std::shared_ptr<Kite::MemoryImage> icon_;
    bool buy_water_pressed_ = false;
    std::shared_ptr<ControlsHolder> buy_water_group_;
    std::unique_ptr<kite::PropertyControlHolder> buy_water_holder_;
    std::shared_ptr<kite::StringButton> buy_water_button_;
    StorageSlots slots_;
};

} // namespace oxlin::brackenfold
