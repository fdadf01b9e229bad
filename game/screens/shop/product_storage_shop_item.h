#pragma once
// The shop entry of the farm's product storage (catalogue key "product_storage"): it draws the installed boxes
// with their fill, offers the next box while the location has one more slot and the game has the mark
// "shop_box" (translucent until the mouse rests on it, with a buy-box button group beside it), and is the way into
// the bouquets screen: a press on an installed box from day 1 on, or on the sell-products button shown while the
// farm holds products, opens that screen over the shop.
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

class BouquetsScreen;
class ChangeCapacityObject;
class ControlsHolder;

class ProductStorageShopItem : public ShopItem {
public:
    explicit ProductStorageShopItem(Game* game);
    ~ProductStorageShopItem() override;

    bool update(float dt) override;
    void draw(Kite::Graphics* g) override;
    void on_mouse_move(const math::Point2<int>& point) override;
    bool on_click(ShopControl* control) override;
    void buy() override;
    void refresh() override;
    void attach_control(ShopControl* control) override;
    const std::wstring& name() const override { return name_; }
    int price() const override { return slots_.price(); }
    std::shared_ptr<Kite::Image> image() const override;
    const std::wstring& description() const override { return description_; }
    bool is_busy() const override { return false; }
    bool hit_test(const math::Point2<int>& point) override;
    ShopItemPtr clone() const override;
    int cursor_kind() const override;
    void on_hover_leave() override;

    // The last installed box whose rectangle holds the point; null on day 0.
    ChangeCapacityObject* box_at(const math::Point2<int>& point) const;
    bool next_box_contains(const math::Point2<int>& point) const { return slots_.next_unit_contains(point); }

    ChangeCapacityObject* next_box() const { return slots_.next_unit(); }
    const std::vector<boost::shared_ptr<ChangeCapacityObject>>& box_pictures() const { return slots_.pictures(); }
    ChangeCapacityObject* box_under_mouse() const { return slots_.unit_under_mouse(); }
    float highlight() const { return slots_.highlight(); }
    const std::shared_ptr<BouquetsScreen>& bouquets_screen() const { return bouquets_screen_; }
    ControlsHolder* buy_box_group() const { return slots_.buy_group(); }
    kite::StringButton* buy_box_button() const { return slots_.buy_button(); }
    ControlsHolder* sell_group() const { return sell_group_.get(); }
    kite::StringButton* sell_button() const { return sell_button_.get(); }
    kite::TextSpotProp* buy_box_price() const { return slots_.buy_price_label(); }

private:
    void update_sell_group();

    Game* game_;
    std::wstring name_;
    std::wstring description_;
    std::shared_ptr<Kite::MemoryImage> icon_;
    std::shared_ptr<BouquetsScreen> bouquets_screen_;
    bool sell_pressed_ = false;
    std::shared_ptr<ControlsHolder> sell_group_;
    std::unique_ptr<kite::PropertyControlHolder> sell_holder_;
    std::shared_ptr<kite::StringButton> sell_button_;
    StorageSlots slots_;
};

} // namespace oxlin::brackenfold
