/*
 * Checks the dialog that sells water for the farm's barrel: its price, both buy buttons, its texts
 * and sounds, and the input it keeps to itself. Each test goes through open(), which sets stock
 * and money and then puts a new dialog into the shop's screen, so every case starts from a known
 * state. Two callbacks count into bought and done, which tells a purchase apart from a request to
 * close.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "game/items/water.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/towns/skills_testing.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BuyWaterControl;
using oxlin::brackenfold::Water;
using oxlin::math::Point2;

// The water dialog in the test screen's root at (100, 100), 400 x 300; the farm's one barrel holds 10 and one
// water item costs 3.
class BuyWater : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_text("root/buy_water/@water", L"%current% of %total%");
        tables.set_text("root/buy_water/@money", L"$%money%");
        tables.set_text("root/button/water_price/@label", L"%price% a barrel");
        tables.set_text("root/buy_water/@title", L"Water");
        add_well_images();
    }
    std::string lang_properties() override
    {
        return R"(<controls><buy_water><buy position="10; 250" dimensions="100; 30"/>
  <buy_all position="120; 250" dimensions="100; 30"/><exit position="230; 250" dimensions="100; 30"/>
</buy_water></controls>)";
    }
    // The group is emptied first, so n is the resulting stock and not an addition to it. A case
    // can therefore follow one that left the barrel full.
    void set_water(int n)
    {
        farm().inventory_manager().reset_group("water");
        for (int i = 0; i < n; ++i)
            game->add_item(boost::make_shared<Water>());
    }
    // probe_ is only a key for finding the manager and the kind to count; it is not added to the
    // game, so it doesn't count itself.
    int water() { return game->inventory_manager(&probe_)->count(&probe_); }
    // Stock and money are set before the dialog is made, because callers read its price, texts and
    // buttons straight away. The screen is opened once per test, while the dialog is replaced on
    // every call, so a reference from an earlier call must not be used again.
    BuyWaterControl& open(int water_in_stock, int money)
    {
        set_water(water_in_stock);
        game->set_money(money);
        if (!screen)
            open_shop();
        dialog = std::make_unique<BuyWaterControl>(game, [this] { ++bought; });
        dialog->set_on_done([this] { ++done; });
        screen->control().add_child(*dialog);
        dialog->set_position(Point2<int>(100, 100));
        return *dialog;
    }
    Water probe_;
    std::unique_ptr<BuyWaterControl> dialog;
    int bought = 0;
    int done = 0;
};

TEST_F(BuyWater, ThePriceIsSkilledAndNeverBelowOne)
{
    const struct {
        float factor;
        int price;
    } cases[] = {{1.0f, 3}, {0.8f, 2} /* 2.4 + 0.5 */, {0.1f, 1} /* 0.3 + 0.5 truncates to 0 */, {0.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", c.factor);
        EXPECT_EQ(open(0, 100).water_price(), c.price);
        EXPECT_EQ(dialog->price_text(), std::to_wstring(c.price) + L" a barrel");
    }
}

TEST_F(BuyWater, BuyAllStopsAtTheRoomOrTheMoney)
{
    // The smaller of room and affordable items decides. With 7 in stock and 30 money, 10 are
    // affordable but 3 fit, so 9 is spent and 21 stays. With 9 money 3 are bought, the barrel
    // isn't full and the dialog stays open; the two cases that fill the barrel close it.
    const struct {
        const char* what;
        int stock, money;
        int bought_items, money_left;
        bool closed, enabled;
    } cases[] = {
        {"room for 3, money for 10", 7, 30, 3, 21, true, false},
        {"room for 10, money for 3", 0, 9, 3, 0, false, false},
        {"room and money for more", 0, 100, 10, 70, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counters belong to the fixture and would add up over the cases. The sounds are left
        // to add up, which is why the check after the loop expects 3.
        done = 0;
        bought = 0;
        BuyWaterControl& buy = open(c.stock, c.money);
        ASSERT_TRUE(buy.buy_all_button().is_enabled());
        buy.buy_all_button().set_pressed(true);
        EXPECT_EQ(water(), c.stock + c.bought_items);
        EXPECT_EQ(game->money(), c.money_left);
        EXPECT_EQ(done > 0, c.closed);
        EXPECT_EQ(bought, 1) << "one report for the press";
        EXPECT_EQ(buy.buy_button().is_enabled(), c.enabled);
        EXPECT_EQ(buy.buy_all_button().is_enabled(), c.enabled);
        EXPECT_EQ(buy.water_text().text(), std::to_wstring(c.stock + c.bought_items) + L" of 10");
    }
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/buy_water_all"), 3);
}

TEST_F(BuyWater, OneBuyTakesThePriceAndRefreshesTheTexts)
{
    BuyWaterControl& buy = open(2, 1236);
    EXPECT_EQ(buy.water_text().text(), L"2 of 10");
    EXPECT_EQ(buy.money_text().text(), L"$1,236");
    EXPECT_EQ(buy.title().text(), L"Water");
    buy.buy_button().set_pressed(true);
    EXPECT_EQ(water(), 3);
    EXPECT_EQ(buy.water_text().text(), L"3 of 10");
    EXPECT_EQ(buy.money_text().text(), L"$1,233");
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(done, 0) << "a purchase alone keeps the dialog";
    EXPECT_EQ(sounds().back(), "data/sounds/buy_water");

    // Money exactly the price: bought, nothing left, and the buttons go grey.
    BuyWaterControl& last = open(0, 3);
    EXPECT_TRUE(last.buy_button().is_enabled());
    last.buy_button().set_pressed(true);
    EXPECT_EQ(game->money(), 0);
    EXPECT_FALSE(last.buy_button().is_enabled());
    EXPECT_EQ(last.money_text().text(), L"$0");
}

// A control under the dialog that counts the presses and keys that reach it unhandled.
class Below : public oxlin::kite::Control {
public:
    // Accepts every event offered and returns false from on_event(), so it never claims one; the
    // count rises only for what is still unhandled on arrival.
    oxlin::kite::EventFilterResult wants_event(const oxlin::kite::events::Event&) override { return true; }
    oxlin::kite::EventHandleResult on_event(const oxlin::kite::events::Event& event) override
    {
        if (!event.is_handled() && (dynamic_cast<const oxlin::kite::SelectPressEvent*>(&event) != nullptr ||
                                    dynamic_cast<const oxlin::kite::KeyPressEvent*>(&event) != nullptr))
            ++reached;
        return false;
    }
    int reached = 0;
};

TEST_F(BuyWater, KeysAndClicksOutsideItsButtonsReachNothingBelow)
{
    // The shop is opened here and not by open(), since the counting control must be a child before
    // the dialog is added on top of it.
    open_shop();
    Below below;
    screen->control().add_child(below);
    below.set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
    press(150, 150);
    ASSERT_EQ(below.reached, 1) << "without the dialog the press arrives";
    open(0, 100);
    press(150, 150);
    manager.mInputProcessor->KeyDown(13);
    manager.mInputProcessor->KeyUp(13);
    EXPECT_EQ(below.reached, 1) << "on the dialog neither the press nor the key";
    EXPECT_EQ(game->money(), 100);
    // Dialog origin plus button position plus 5 pixels: (115, 355) is inside the buy button. One
    // item leaves the barrel at 1 of 10, so the dialog stays open and the single done comes from
    // the exit press below.
    press(100 + 10 + 5, 100 + 250 + 5);
    EXPECT_EQ(bought, 1) << "its buy button still works";
    press(100 + 230 + 5, 100 + 250 + 5);
    EXPECT_EQ(done, 1) << "the exit button says it is done";
}

} // namespace
