#pragma once
// The shop entry of the ridges and the seedlings (catalogue key "ridges"). It stands for every ridge slot of the
// farm: one node per installed ridge, then, once the game has the mark "shop_ridges", one per free slot drawn
// translucent. Three button groups float over the field and jump to the ridge under the mouse: buy a seedling
// over an empty ridge, sell over a planted one, buy a ridge over a free slot. A press on a ridge or a group's
// button opens the matching dialog in a balloon that grows out of the press point; buying installs or plants at
// once and takes the money, selling clears the ridge and pays the price the dialog showed.
//
// Buttons are bound to ridges rather than to nodes: every purchase rebuilds the nodes, and a button pressed
// later finds the node of its ridge again (or nothing) instead of reaching a node that is gone.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/shop/shop_item.h"
#include "game/vira/controllers.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::kite {
class ScreenSystem;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class BuyVegetationControl;
class Ridge;
class ShopButtonCtrl;
class Vegetation;
class Vira;

// One ridge slot shown by the ridges entry.
class ShopRidgeNode {
public:
    ShopRidgeNode(Ridge* ridge, int price, bool installed);

    // Strictly inside the click radius around the centre, the distance truncated to whole pixels.
    bool hit(const math::Point2<int>& point) const;
    void draw_ridge(Kite::Graphics* g);
    void draw_vegetation(Kite::Graphics* g);
    bool update(float dt);

    void set_hovered() { hovered_ = true; }
    void clear_hovered() { hovered_ = false; }
    bool is_hovered() const { return hovered_; }
    bool installed() const { return installed_; }
    Ridge* ridge() const { return ridge_; }
    int price() const { return price_; }
    const math::Point2<int>& centre() const { return centre_; }
    int click_radius() const { return click_radius_; }

private:
    Ridge* ridge_;
    bool installed_;
    bool hovered_ = false;
    int price_;
    math::Point2<int> centre_;
    kite::KitePropertyHolder holder_;
    int click_radius_ = 15;
};

// The full-window catcher that carries the seedlings balloon: a press that nothing in the balloon took closes it.
class BuyVegetationControlInputHandler : public kite::Tooltip {
public:
    explicit BuyVegetationControlInputHandler(kite::Control* balloon);
    ~BuyVegetationControlInputHandler() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;

    bool clicked() const { return clicked_; }
    kite::Control* balloon() const { return balloon_; }

private:
    kite::Control* balloon_;
    bool clicked_ = false;
};

class RidgesShopItem : public ShopItem {
public:
    // A button group with its button, its price text (sell and buy-ridge groups) and the ridge it stands at.
    struct Group {
        std::shared_ptr<ShopButtonCtrl> control;
        std::shared_ptr<kite::StringButton> button;
        std::shared_ptr<kite::TextSpotProp> price;
        Ridge* ridge = nullptr;
    };

    explicit RidgesShopItem(Game* game);
    ~RidgesShopItem() override;

    bool update(float dt) override;
    void draw(Kite::Graphics* g) override;
    bool on_click(ShopControl* control) override;
    void buy() override;
    void refresh() override;
    void attach_control(ShopControl* control) override;
    const std::wstring& name() const override { return name_; }
    int price() const override { return price_; }
    std::shared_ptr<Kite::Image> image() const override { return image_; }
    const std::wstring& description() const override { return description_; }
    bool is_busy() const override { return false; }
    bool hit_test(const math::Point2<int>& point) override;
    ShopItemPtr clone() const override;
    int cursor_kind() const override;
    void on_hover_enter() override;
    void on_hover_leave() override;

    bool target_ridge_position(math::Point2<int>& out) const;
    bool seedlings_balloon_is_popup() const;
    bool can_buy_any_vegetation(Game* game) const;
    ShopRidgeNode* first_empty_node() const;
    ShopRidgeNode* first_planted_node() const;
    ShopRidgeNode* first_free_node() const;
    void place_group(kite::Control* group, ShopRidgeNode* node, bool at_once);
    void update_buy_vegetation_group(kite::Control* panel);
    void update_sell_group(kite::Control* panel);
    void update_buy_ridge_group(kite::Control* panel);
    void open_buy_ridge_dialog(const math::Point2<int>& point, kite::Control* panel);
    void open_sell_dialog(ShopRidgeNode* node, const math::Point2<int>& point, kite::Control* panel);
    void open_seedlings();
    void close_dialog();
    void on_buy_vegetation_pressed(ShopRidgeNode* node);
    void on_sell_pressed(ShopRidgeNode* node);
    void on_buy_ridge_pressed(ShopRidgeNode* node);
    void on_vegetation_bought(const boost::shared_ptr<Vegetation>& vegetation, ShopRidgeNode* node);
    void on_sold(Vegetation* vegetation, int price);
    void on_seedlings_cancelled();

    Game* game() const { return game_; }
    const std::vector<boost::shared_ptr<ShopRidgeNode>>& nodes() const { return nodes_; }
    ShopRidgeNode* hovered_node() const { return hovered_node_; }
    ShopRidgeNode* ridge_node() const { return ridge_node_; }
    const Group& buy_vegetation_group() const { return buy_vegetation_; }
    const Group& sell_group() const { return sell_; }
    const Group& buy_ridge_group() const { return buy_ridge_; }
    kite::Tooltip* dialog_balloon() const { return dialog_balloon_.get(); }
    kite::Tooltip* seedlings_balloon() const { return seedlings_balloon_.get(); }
    BuyVegetationControlInputHandler* seedlings_catcher() const { return seedlings_catcher_.get(); }
    BuyVegetationControl* seedlings_list() const { return seedlings_list_.get(); }
    const ControllerList& animations() const { return animations_; }

private:
    // The node of the ridge among the present nodes, or null.
    ShopRidgeNode* node_of(Ridge* ridge) const;
    kite::ScreenSystem* screens() const;
    math::Point2<int> mouse_position() const;
    void choose_buy_vegetation_picture();
    void choose_buy_ridge_picture();
    void bind_buy_vegetation(ShopRidgeNode* node);
    void bind_sell(ShopRidgeNode* node);
    void bind_buy_ridge(ShopRidgeNode* node);
    // Shows the balloon in the panel's middle, growing out of the point.
    void show_dialog(const std::shared_ptr<kite::Control>& content, const math::Point2<int>& point,
                     kite::Control* panel);
    // Shrinks the open dialog balloon into the point and takes it off the panel.
    void shrink_dialog_into(const math::Point2<int>& point);
    void make_group(Group& group, const std::string& button_path, const char* label, const char* price_path);

    Game* game_;
    ControllerList animations_;
    ShopRidgeNode* hovered_node_ = nullptr;
    ShopRidgeNode* ridge_node_ = nullptr;
    math::Point2<int> balloon_origin_;
    kite::Control* shop_panel_ = nullptr;
    std::wstring name_;
    std::wstring description_;
    int price_ = 0;
    std::shared_ptr<Kite::Image> image_;
    std::vector<boost::shared_ptr<ShopRidgeNode>> nodes_;
    std::shared_ptr<kite::Tooltip> dialog_balloon_;
    std::shared_ptr<kite::Tooltip> seedlings_balloon_;
    std::shared_ptr<BuyVegetationControlInputHandler> seedlings_catcher_;
    std::shared_ptr<BuyVegetationControl> seedlings_list_;
    Group buy_vegetation_;
    Group sell_;
    Group buy_ridge_;
    std::unique_ptr<kite::KitePropertyHolder> group_holder_;
    int money_seen_ = 0;
};

} // namespace oxlin::brackenfold
