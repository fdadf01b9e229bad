#pragma once
// The trader's sell screen: one row per kind of goods the trader buys that the player has, each with the kind's
// icon, name, count and unit price and buttons that sell one piece or all of them, and the player's money. It is
// complete, but no screen, menu or factory opens it. Rows are rebuilt at every activation; a row sold out is
// dropped at the next step and the rows after it move into the earlier cells of the table.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {
class AnimationSpot;
class StringPushButton;
class StringSpot;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;
class GameSession;
struct Trader;

class SellShopScreen : public BFBasicScreen {
public:
    class GoodsUnit : public kite::Control {
    public:
        GoodsUnit(Game& game, const std::vector<InventoryItemPtr>& items);
        ~GoodsUnit() override;

        void on_draw(Kite::Graphics* g) override;

        void on_sell_one();
        void on_sell_all();
        void update_count_text();
        void update_icon(float dt);

        bool done() const { return done_; }
        const std::vector<InventoryItemPtr>& items() const { return items_; }
        kite::StringPushButton& sell_button() { return *sell_button_; }
        kite::StringPushButton& sell_all_button() { return *sell_all_button_; }
        kite::StringSpot& name_text() { return *name_text_; }
        kite::StringSpot& count_text() { return *count_text_; }
        kite::StringSpot& price_text() { return *price_text_; }

    private:
        int unit_price() const;

        Game& game_;
        std::vector<InventoryItemPtr> items_;
        boost::shared_ptr<kite::AnimationSpot> icon_;
        bool done_ = false;
        std::unique_ptr<kite::StringPushButton> sell_button_;
        std::unique_ptr<kite::StringPushButton> sell_all_button_;
        std::unique_ptr<kite::StringSpot> name_text_;
        std::unique_ptr<kite::StringSpot> count_text_;
        std::unique_ptr<kite::StringSpot> price_text_;
    };

    SellShopScreen(GameSession& host, const Trader& trader);
    ~SellShopScreen() override;

    void on_activated() override;
    void on_calculate() override;
    void on_escape() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    void rebuild_goods();
    void layout();
    void update_money_text();

    const std::vector<boost::shared_ptr<GoodsUnit>>& goods() const { return goods_; }
    kite::StringSpot& money_text() { return *money_text_; }

private:
    GameSession& host_;
    const Trader& trader_;
    float step_;
    std::vector<boost::shared_ptr<GoodsUnit>> goods_;
    int shown_money_ = -1;
    std::unique_ptr<kite::StringSpot> money_text_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

} // namespace oxlin::brackenfold
