/*
 * Checks what the sell screen shows and what a sale does to the player's money. The fixture
 * supplies texts, pictures, prices and a selling factor of 1.1; a test first stores products, then
 * calls open(), which runs the screen past its fade. Sales are made by pressing a row's buttons
 * directly, with no mouse involved. Money changes at once, while sold-out rows and the money text
 * catch up at a later step or draw.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/items/product.h"
#include "game/screens/shop/sell_shop_screen.h"
#include "game/towns/skills_testing.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::brackenfold::Product;
using oxlin::brackenfold::SellShopScreen;
using oxlin::brackenfold::Trader;

// The trader's sell screen pushed on the shop fixture's screen system, for a trader that buys lilies and tulips.
class SellScreen : public shop_test::Shop {
protected:
    // The base set-up runs first because the lines after it use its game. The starting money of
    // 100 is the base of the sums the tests expect.
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_text("root/shop_item/@money", L"Money: %money%");
        tables.set_text("root/shop_item/@count", L"%count% pcs");
        tables.set_text("root/shop_item/@price", L"%price%");
        // Only the two kinds the trader buys get a picture; the rose has a price but is never
        // shown as a row.
        for (const char* kind : {"lily", "tulip"}) {
            tables.add_image(std::string("root/shop_items/") + kind, flat_image(16, 16, 0xFF20A020u));
            tables.set_value(std::string("root/shop_items/") + kind, "play_time", L"1");
        }
        tables.add_font("root/button/shop/font", font);
        oxlin::brackenfold::testing::set_factor(game->skills(), "sell_goods", 1.1f);
        trader.buy = {{"product", "lily"}, {"product_2", "tulip"}};
        game->set_money(100);
    }
    void TearDown() override
    {
        // The fixture gives up its hold on the screen before the base takes down what the screen
        // was built on.
        sell.reset();
        Shop::TearDown();
    }
    void before_game() override
    {
        write_table("product", R"(<products><lily price="5"/><tulip price="3"/><rose price="9"/></products>)");
    }
    // The screen covers the window.
    std::string lang_properties() override
    {
        return R"(<shop_screens><sell_shop_screen dimensions="800; 600"/></shop_screens>)";
    }
    // Adds n separate products rather than one with a count, so the single row for three lilies
    // shows that the screen groups them by kind.
    void store(const std::string& kind, int n)
    {
        for (int i = 0; i < n; ++i) {
            auto product = boost::make_shared<Product>();
            product->set_kind(kind);
            game->add_item(product);
        }
    }
    // Goods and any change to trader.buy have to be in place before this call, since the tests
    // read the rows as soon as it returns.
    SellShopScreen& open()
    {
        sell = std::make_shared<SellShopScreen>(*session, trader);
        system.push(sell);
        // Past the show effect's fade.
        for (int i = 0; i < 12; ++i) {
            system.calculate();
            draw_all();
        }
        return *sell;
    }

    std::shared_ptr<test_support::TestFont> font = std::make_shared<test_support::TestFont>();
    Trader trader;
    std::shared_ptr<SellShopScreen> sell;
};

TEST_F(SellScreen, SellingAllPaysOneRoundedUnitPriceTimesTheCount)
{
    store("lily", 3);
    SellShopScreen& screen = open();
    ASSERT_EQ(screen.goods().size(), 1u) << "the trader buys lilies as products only";
    SellShopScreen::GoodsUnit& row = *screen.goods().front();
    screenshot("sell_shop_screen");
    EXPECT_EQ(row.price_text().text(), L"6") << "(int)(5 x 1.1 + 0.5)";
    EXPECT_EQ(row.count_text().text(), L"3 pcs");
    row.sell_all_button().set_pressed(true);
    // 100 + 3 x 6 = 118. Rounding the total instead of the unit price would give 3 x 5.5 = 16.5
    // and a different sum.
    EXPECT_EQ(game->money(), 118);
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/sell_all"), 1);
    system.calculate();
    EXPECT_TRUE(screen.goods().empty()) << "the sold-out row goes at the next step";
}

TEST_F(SellScreen, ASoldOutRowStaysUntilTheNextStep)
{
    trader.buy = {{"product", "lily"}};
    store("lily", 1);
    SellShopScreen& screen = open();
    ASSERT_EQ(screen.goods().size(), 1u);
    // A plain pointer into the screen's list: it may be used only until the calculate() below,
    // which drops the row.
    SellShopScreen::GoodsUnit* row = screen.goods().front().get();
    row->sell_button().set_pressed(true);
    EXPECT_EQ(game->money(), 106);
    EXPECT_TRUE(row->done());
    EXPECT_EQ(screen.goods().size(), 1u) << "kept until the next step";
    system.calculate();
    EXPECT_TRUE(screen.goods().empty());
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/sell_one"), 1);
}

TEST_F(SellScreen, ATraderWhoBuysNothingThePlayerHasShowsOnlyTheMoney)
{
    store("rose", 2);
    SellShopScreen& screen = open();
    EXPECT_TRUE(screen.goods().empty());
    EXPECT_EQ(screen.money_text().text(), L"Money: 100");
    // The money text follows the money at the screen's next draw (here without an application: no fade ends).
    game->change_money(1234);
    EXPECT_EQ(screen.money_text().text(), L"Money: 100");
    Kite::MemoryImage image;
    image.Create(800, 600);
    Kite::Graphics g(&image);
    screen.on_draw(&g);
    // 100 + 1234 = 1334, written with a comma between the thousands.
    EXPECT_EQ(screen.money_text().text(), L"Money: 1,334");
}

} // namespace
