/*
 * Checks the shop entry for product storage boxes, which sells the next free box and, from day
 * one, leads to the bouquets screen. The fixture sets farm, money, mark and skill factor before
 * item() opens the shop, and the tests then drive the entry with mouse moves, presses and direct
 * calls. A purchase or a change of money reaches the pictures at the next shop->update(), so
 * several checks compare the state before and after one update.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/items/product.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/screens/shop/product_storage_shop_item.h"
#include "game/towns/skills_testing.h"
#include "game/vira/change_capacity_object.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BouquetsScreen;
using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::ProductStorageShopItem;
using oxlin::math::Point2;

// Slot 0 (installed) covers (500, 480) to (530, 520); slot 1, the next box, (550, 480) to (580, 520).
const Point2<int> on_box(510, 500);
const Point2<int> on_next_box(560, 500);

class ProductStorageShop : public shop_test::Shop {
protected:
    // Every test starts with 1000 money, the mark and a factor of 0.9, so the box at 100 costs 90
    // and is affordable until a test lowers the money.
    void SetUp() override
    {
        Shop::SetUp();
        write_farm("product_storage");
        game->set_money(1000);
        game->set_mark("shop_box");
        oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.9f);
    }
    // Opens the shop on first use, so properties that the entry reads on creation must be written
    // before this call. The reference dies with the shop: after shop.reset() it has to be fetched
    // again.
    ProductStorageShopItem& item()
    {
        if (!shop)
            open_shop();
        ProductStorageShopItem* found = item_of_kind<ProductStorageShopItem>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Null stands both for no open dialog and for a dialog with other content, so a non-null
    // result proves that the buy dialog is showing.
    BuyShopItemControl* buy_dialog() const
    {
        return shop->is_dialog_open() ? dynamic_cast<BuyShopItemControl*>(shop->dialog_content()) : nullptr;
    }
    void add_product()
    {
        auto rose = boost::make_shared<oxlin::brackenfold::Product>();
        rose->set_kind("rose");
        game->add_item(rose);
    }
};

TEST_F(ProductStorageShop, TheNextBoxIsSoldAtTheSkilledPriceAndShownAfterTheNextUpdate)
{
    ProductStorageShopItem& box = item();
    ASSERT_NE(box.next_box(), nullptr);
    EXPECT_EQ(box.price(), 90) << "100 x 0.9";
    EXPECT_EQ(box.name(), L"Box");
    ASSERT_NE(box.image(), nullptr);
    EXPECT_EQ(box.image()->GetWidth(), 30);
    EXPECT_EQ(game->tutorial_manager().queue("shop_location_1"), std::vector<std::string>{"box"});
    ASSERT_NE(box.buy_box_group(), nullptr);
    EXPECT_TRUE(box.buy_box_group()->is_visible());
    EXPECT_EQ(box.buy_box_price()->spot()->text(), L"90$");

    press(on_next_box.x, on_next_box.y);
    BuyShopItemControl* dialog = buy_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->price_text(), L"Price: 90");
    EXPECT_EQ(dialog->image(), box.image());
    ASSERT_TRUE(dialog->has_buy_action());
    dialog->buy_button().set_pressed(true);
    EXPECT_EQ(game->money(), 910);
    EXPECT_NE(std::find(sounds().begin(), sounds().end(), "data/sounds/box_buy"), sounds().end());
    EXPECT_EQ(box.box_pictures().size(), 1u) << "the next update shows it";
    shop->update(0.01f);
    EXPECT_EQ(box.box_pictures().size(), 2u);
    EXPECT_EQ(farm().product_storage().installed_count(), 2);
    EXPECT_EQ(box.next_box(), nullptr) << "both slots are taken";
    EXPECT_FALSE(box.buy_box_group()->is_visible());
}

TEST_F(ProductStorageShop, ABuyWithShortMoneyBuysNothing)
{
    ProductStorageShopItem& box = item();
    // One short of the price of 90. buy() is called directly, past the dialog, to show that it
    // checks the money itself; the update afterwards proves that no purchase was left pending.
    game->set_money(89);
    box.buy();
    shop->update(0.01f);
    EXPECT_EQ(game->money(), 89);
    EXPECT_EQ(farm().product_storage().installed_count(), 1);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(ProductStorageShop, WithoutANextBoxNothingIsOffered)
{
    const struct {
        const char* what;
        bool all_installed;
        bool mark;
    } cases[] = {{"every box installed", true, true}, {"no mark \"shop_box\"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The farm and the marks outlive the shop. Dropping the shop makes item() build a new
        // entry from their changed state.
        shop.reset();
        if (c.all_installed && farm().product_storage().installed_count() < 2)
            farm().product_storage().add_box();
        if (!c.mark)
            game->reset_mark("shop_box");
        ProductStorageShopItem& box = item();
        EXPECT_EQ(box.next_box(), nullptr);
        EXPECT_TRUE(box.buy_box_group() == nullptr || !box.buy_box_group()->is_visible());
        press(on_next_box.x, on_next_box.y);
        press(on_box.x, on_box.y); // day 0: the installed boxes take no click
        EXPECT_FALSE(shop->is_dialog_open());
        EXPECT_EQ(box.bouquets_screen(), nullptr);
    }
}

TEST_F(ProductStorageShop, FromDayOneABoxOrTheSellButtonOpensTheBouquetsScreen)
{
    ProductStorageShopItem& day0 = item();
    press(on_box.x, on_box.y);
    EXPECT_EQ(day0.bouquets_screen(), nullptr) << "day 0";
    EXPECT_FALSE(day0.sell_group()->is_visible()) << "no product on the farm";

    // The day is advanced and the shop rebuilt, so day0 is no longer valid from here on and box is
    // a new entry.
    game->next_day();
    shop.reset();
    ProductStorageShopItem& box = item();
    move(on_box.x, on_box.y);
    EXPECT_EQ(shop->cursor_kind(), 7);
    press(on_box.x, on_box.y);
    ASSERT_NE(box.bouquets_screen(), nullptr);
    EXPECT_FALSE(shop->is_dialog_open());
    // The screen is looked up in the system's stack after a calculate() pass; it is an overlay of
    // its own and not a dialog of the shop.
    system.calculate();
    const auto& stack = system.screens();
    EXPECT_NE(std::find(stack.begin(), stack.end(), box.bouquets_screen()), stack.end());
    EXPECT_TRUE(box.bouquets_screen()->is_overlay());

    // The price table is written before the rose is made and added. The sell group then shows
    // after one update, since the farm now holds a product.
    write_table("product", "<products><rose price=\"7\"/></products>");
    add_product();
    shop->update(0.01f);
    ASSERT_TRUE(box.sell_group()->is_visible());
    const auto first = box.bouquets_screen();
    box.sell_button()->set_pressed(true);
    EXPECT_NE(box.bouquets_screen(), first) << "a new screen each time";
    EXPECT_NE(box.bouquets_screen(), nullptr);
}

TEST_F(ProductStorageShop, TheBuyPictureFollowsTheMoneyAtTheNextUpdate)
{
    // Written before item() opens the shop. The two pictures differ in width, 20 and 24, so the
    // width tells which one is in use.
    write_properties("", R"(<locations><location_1><shop_control><click_obj_buttons><product_storage>
<buy_box buy_img="pictures/buy_box_on" cant_buy_img="pictures/buy_box_off" offset="5; 20"/></product_storage>
</click_obj_buttons></shop_control></location_1></locations>)");
    flat_png("buy_box_on", 20, 10, 0xFF00FF00);
    flat_png("buy_box_off", 24, 10, 0xFFFF0000);
    ProductStorageShopItem& box = item();
    ASSERT_NE(box.buy_box_group()->image(), nullptr);
    EXPECT_EQ(box.buy_box_group()->image()->GetWidth(), 20);
    EXPECT_EQ(box.buy_box_group()->dimensions().width, 20);
    EXPECT_EQ(box.buy_box_group()->position(), Point2<int>(555, 500)) << "the next box's place plus the offset";
    game->set_money(89);
    EXPECT_EQ(box.buy_box_group()->image()->GetWidth(), 20);
    shop->update(0.01f);
    EXPECT_EQ(box.buy_box_group()->image()->GetWidth(), 24);
    EXPECT_EQ(box.buy_box_group()->dimensions().width, 24);
}

TEST_F(ProductStorageShop, TheNextBoxRestsTranslucentAndLightsUpUnderTheMouse)
{
    ProductStorageShopItem& box = item();
    EXPECT_FLOAT_EQ(box.highlight(), 0.75f);
    shop->update(0.0f);
    const Kite::Color at_rest = draw_all()->GetPixel(on_next_box.x, on_next_box.y);
    // 0.75 x 255 = 191.25, which ends up as 191.
    EXPECT_EQ(at_rest.alpha, 191);

    move(on_next_box.x, on_next_box.y);
    EXPECT_EQ(shop->cursor_kind(), 7);
    // The rise takes (1 - 0.75) x 0.4 = 0.1 s, so 0.05 s gives half of it: 0.75 + 0.125 for the
    // highlight and 0.5 for the fill.
    shop->update(0.05f);
    EXPECT_NEAR(box.highlight(), 0.875f, 1e-4);
    EXPECT_NEAR(box.next_box()->fill(), 0.5f, 1e-4);
    shop->update(0.05f);
    EXPECT_FLOAT_EQ(box.highlight(), 1.0f) << "(1 - 0.75) x 0.4 s";
    EXPECT_FLOAT_EQ(box.next_box()->fill(), 1.0f);
    EXPECT_EQ(draw_all()->GetPixel(on_next_box.x, on_next_box.y).alpha, 255);

    move(300, 300); // leaving the entry shrinks it over (1 - 0.75) x 2 s
    // Shrinking takes 0.5 s, so 0.25 s is half way: 1 - 0.125.
    shop->update(0.25f);
    EXPECT_NEAR(box.highlight(), 0.875f, 1e-4);
    shop->update(0.25f);
    EXPECT_FLOAT_EQ(box.highlight(), 0.75f);
}

TEST_F(ProductStorageShop, ARefreshForgetsTheBoxUnderTheMouse)
{
    // From day one an installed box reacts to the mouse, which the check before the refresh relies
    // on.
    game->next_day();
    ProductStorageShopItem& box = item();
    move(on_box.x, on_box.y);
    ASSERT_NE(box.box_under_mouse(), nullptr);
    // The mouse isn't moved after the refresh, so the null pointer and cursor 1 come from
    // refresh() alone.
    box.refresh();
    EXPECT_EQ(box.box_under_mouse(), nullptr);
    EXPECT_EQ(box.cursor_kind(), 1);
    EXPECT_TRUE(box.on_click(shop.get()) == false) << "with a next box the click goes on to its dialog";
}

} // namespace
