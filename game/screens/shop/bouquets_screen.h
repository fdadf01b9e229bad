#pragma once
// The overlay screen in which the player makes bouquets from the farm's products and sells them: the farm's
// orders with their prices, a basket of flowers (one per product of the farm's storage), a strip for selling
// products as they are, four captions and a back button. A full-screen input control drives the basket: a press
// lifts a flower, moving drags it and snaps it to a fitting empty slot within 30 pixels, a release drops it; a
// completed order is sold at once, or, before the first-bouquet hint has been seen, when the screen is active
// again after that hint.
//
// On the first location a user who has not done it yet is walked through the first order's three slots with hint
// balloons, only a "p_romashka_1" flower being liftable meanwhile (a press on another flower turns the take hint
// into the word why); then come the hints for the first bouquet, the sell strip and the back button. A farm without orders gives the walk-through up.
//
// Orders are kept by their index among the farm's slots (the price labels and the pending order).
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class KitePropertyHolder;
class StringButton;
class StringSpot;
class TextSpotProp;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class BouquetItems;
class Game;
class GameSession;
class Product;
class SellProductsControl;
class User;
class Vira;

class BouquetsScreen : public BFBasicScreen {
public:
    class InputHandler : public kite::Control {
    public:
        InputHandler(BouquetsScreen* screen, const boost::shared_ptr<BouquetItems>& items);
        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

    private:
        bool inside(const math::Point2<int>& point) const;
        void on_position(const math::Point2<int>& point);

        BouquetsScreen* screen_;
        boost::shared_ptr<BouquetItems> items_;
    };

    explicit BouquetsScreen(GameSession* session);
    ~BouquetsScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_calculate() override;
    void on_escape() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override { return nullptr; }

    void on_back_pressed();
    void on_inventory_changed();
    void on_product_sold(const boost::shared_ptr<Product>& product);
    void place_sell_balloon(const math::Point2<int>& point);
    void sell_bouquet(int order);
    void update_price_label(int order);
    void tutorial_step();
    void show_flower_hint(bool drag);
    void tick_back_hint();
    void update_money_caption();

    GameSession* session() const { return session_; }
    BouquetItems& items() const { return *items_; }
    InputHandler& input_handler() const { return *input_handler_; }
    SellProductsControl& sell_control() const { return *sell_control_; }
    kite::TextSpotProp& money_caption() const { return *money_caption_; }
    kite::StringButton& back_button() const { return *back_button_; }
    int tutorial_bouquet() const { return tutorial_bouquet_; }
    int tutorial_slot() const { return tutorial_slot_; }
    kite::Tooltip* flower_balloon() const { return flower_balloon_.get(); }
    kite::Tooltip* sell_balloon() const { return sell_balloon_.get(); }
    kite::Tooltip* back_balloon() const { return back_balloon_.get(); }
    int pending_bouquet() const { return pending_bouquet_; }
    // The label of the order, or null before the first draw.
    kite::StringSpot* price_label(int order) const;

private:
    friend class InputHandler;

    Game* game() const;
    Vira& farm() const;
    User* user() const;
    bool user_has(const char* flag) const;
    void give_user(const char* flag) const;
    void build_basket();
    std::unique_ptr<kite::Tooltip> make_balloon(const char* text_path) const;
    void on_released(bool was_snapped, int completed);

    GameSession* session_;
    boost::shared_ptr<BouquetItems> items_;
    float frame_time_ = 0.0f;
    std::unique_ptr<kite::StringButton> back_button_;
    std::map<int, std::shared_ptr<kite::StringSpot>> price_labels_;
    std::unique_ptr<kite::TextSpotProp> captions_[4];
    // The player's money, so that a bouquet sold at once or a flower sold from the strip is seen to pay.
    std::unique_ptr<kite::TextSpotProp> money_caption_;
    std::int32_t shown_money_ = -1;
    std::unique_ptr<SellProductsControl> sell_control_;
    std::shared_ptr<InputHandler> input_handler_;
    int tutorial_bouquet_ = -1;
    int tutorial_slot_ = -1;
    std::unique_ptr<kite::Tooltip> flower_balloon_;
    std::unique_ptr<kite::Tooltip> sell_balloon_;
    std::unique_ptr<kite::Tooltip> back_balloon_;
    std::unique_ptr<kite::KitePropertyHolder> sell_balloon_holder_;
    float back_timer_ = 0.0f;
    // The last press met a flower the walk-through does not let be lifted: the take hint says why.
    bool refused_press_ = false;
    int pending_bouquet_ = -1;
    int inventory_listener_ = -1;
    // The farm whose inventory it listens to; the screen may outlive it (and the session).
    boost::weak_ptr<Vira> listened_farm_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
