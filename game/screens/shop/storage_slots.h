#pragma once
// What the two storage entries of the shop (the farm's product boxes and its water barrels) do alike, so that the
// two keep one behaviour: the pictures of the installed units with their fill, the next unit on offer (translucent
// at rest, turning opaque and filling while the mouse rests on it), the unit under the mouse, the buy-unit button
// group with its price beside the next unit, and the purchase of a unit. Each entry keeps what is its own: which
// storage it shows, when a unit can be pressed, its texts and its second button group (selling products, buying
// water), which opens the entry's dialog the way the buy button does (open_dialog_from).
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/vira/linear_tween.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite {
class Control;
class KitePropertyHolder;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class ChangeCapacityObject;
class ControlsHolder;
class Game;
class ShopControl;
class ShopItem;
class UnitStorage;
class Vira;

class StorageSlots {
public:
    struct Style {
        UnitStorage& (*storage)(Vira& farm);
        // The next unit's highlight while the mouse is elsewhere; its fill is (highlight - rest) x fill_scale.
        float rest;
        float fill_scale;
        // Seconds per unit of highlight towards 1 and back to the rest.
        float grow_seconds;
        float shrink_seconds;
        const char* mark;         // the game's mark that offers the next unit
        const char* tutorial_key; // the shop tutorial's entry for the location
        const char* sound;        // played on a purchase
        const char* button_text;  // the buy button's text key
        // The price label with the skin's digit-group delimiter, or the plain number.
        bool delimited_price;
    };

    // `item` is the entry the slots belong to: a purchase rebuilds it (refresh) and the buy button opens its dialog.
    StorageSlots(ShopItem* item, Game* game, const Style& style);
    ~StorageSlots();
    StorageSlots(const StorageSlots&) = delete;
    StorageSlots& operator=(const StorageSlots&) = delete;

    // The pictures of the installed units, the price of the next, and the next unit itself while the storage has
    // a free slot and the game the mark (entering the tutorial's entry for the location).
    void rebuild();
    // One frame: the rebuild a purchase asked for (then the button group follows it), the highlight and the
    // fills. True while the highlight moves.
    bool update(float dt);
    // True when the money changed since the last call; the buy group's picture has then followed it.
    bool follow_money();
    void draw(Kite::Graphics* g);

    // The last installed unit whose rectangle holds the point, passing over full units when asked.
    ChangeCapacityObject* unit_at(const math::Point2<int>& point, bool skip_full) const;
    bool next_unit_contains(const math::Point2<int>& point) const;
    // The unit the entry found under the mouse, and the highlight following the next unit's hover.
    void on_mouse_move(ChangeCapacityObject* unit, const math::Point2<int>& point);
    void on_hover_leave();
    // The mouse rests on the next unit or on a unit the entry accepts.
    bool pointed() const { return next_hovered_ || unit_under_mouse_; }
    bool next_unit_hovered() const { return next_hovered_; }

    // Nothing while the money is short of the price (a second press before the rebuild, money spent while the
    // dialog was open): money never goes below 0.
    void buy();
    void attach(ShopControl* control);
    // The entry's dialog opened at the group's centre, with `pressed` set meanwhile.
    void open_dialog_from(const kite::Control& group, bool& pressed);

    int price() const { return price_; }
    ShopControl* shop_control() const { return shop_control_; }
    ChangeCapacityObject* next_unit() const { return next_.get(); }
    const std::vector<boost::shared_ptr<ChangeCapacityObject>>& pictures() const { return pictures_; }
    ChangeCapacityObject* unit_under_mouse() const { return unit_under_mouse_; }
    float highlight() const { return hover_.value(); }
    bool buy_pressed() const { return buy_pressed_; }
    ControlsHolder* buy_group() const { return buy_group_.get(); }
    kite::StringButton* buy_button() const { return buy_button_.get(); }
    kite::TextSpotProp* buy_price_label() const { return buy_price_.get(); }

private:
    UnitStorage& storage() const;
    void update_buy_group();
    void choose_buy_picture();

    ShopItem* item_;
    Game* game_;
    Style style_;
    int price_ = 0;
    int last_money_ = 0;
    ChangeCapacityObject* unit_under_mouse_ = nullptr;
    bool next_hovered_ = false;
    bool refresh_pending_ = false;
    bool buy_pressed_ = false;
    // Owned here alone.
    boost::shared_ptr<ChangeCapacityObject> next_;
    std::vector<boost::shared_ptr<ChangeCapacityObject>> pictures_;
    LinearTween hover_;
    ShopControl* shop_control_ = nullptr;
    std::shared_ptr<ControlsHolder> buy_group_;
    std::unique_ptr<kite::KitePropertyHolder> buy_holder_;
    std::shared_ptr<kite::StringButton> buy_button_;
    std::shared_ptr<kite::TextSpotProp> buy_price_;
};

} // namespace oxlin::brackenfold
