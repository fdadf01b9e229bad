/*
 * Checks the farm's barrels as the shop shows them: the next barrel is for sale, and owned ones
 * with room can be filled with bought water. The fixture sets the money, a price factor and the
 * water held, and item() opens the shop when none is open. Tests then move or press at two fixed
 * points and read the dialog, the money and the fills. Permissions, pictures and water amounts are
 * set before the shop opens; to change them mid-test, the shop is reset and opened again. Fades
 * advance by the seconds passed to shop->update().
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/items/water.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/water_storage_shop_item.h"
#include "game/towns/skills_testing.h"
#include "game/vira/change_capacity_object.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::BuyWaterControl;
using oxlin::brackenfold::Water;
using oxlin::brackenfold::WaterStorageShopItem;
using oxlin::math::Point2;

// Barrel 0 (installed) covers (600, 380) to (640, 440); barrel 1, the next one, (650, 380) to (690, 440).
const Point2<int> on_barrel(610, 400);
const Point2<int> on_next(660, 400);

class WaterStorageShop : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        write_farm("water_storage");
        game->set_money(1000);
        game->set_mark("shop_barrel");
        // The expected prices rest on this factor: a barrel at 150 costs 135, and a water item at
        // 3 comes to 2.7 and is charged as 3.
        oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.9f);
        set_water(2);
    }
    // After shop.reset() this has to be called again, because the newly opened shop has its own
    // entry.
    WaterStorageShopItem& item()
    {
        if (!shop)
            open_shop();
        WaterStorageShopItem* found = item_of_kind<WaterStorageShopItem>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // One of two switches. The farm has its own in set_buy_water_enabled(), and the water purchase
    // opens only with both on.
    void allow_water_buying() { user->add_flag("can_buy_water"); }
    void set_water(int n)
    {
        // Emptying the group first makes n the total and not an addition, so a test can call this
        // again after the 2 items from SetUp().
        farm().inventory_manager().reset_group("water");
        for (int i = 0; i < n; ++i)
            game->add_item(boost::make_shared<Water>());
    }
    // Null when no dialog is open and also when the open one has another type. A test that wants
    // no dialog at all asks is_dialog_open() instead.
    template <class Dialog>
    Dialog* dialog() const
    {
        return shop->is_dialog_open() ? dynamic_cast<Dialog*>(shop->dialog_content()) : nullptr;
    }
};

TEST_F(WaterStorageShop, TheNextBarrelIsSoldAtTheSkilledPriceUntilTheLastIsBought)
{
    WaterStorageShopItem& barrel = item();
    EXPECT_EQ(barrel.price(), 135) << "150 x 0.9";
    EXPECT_EQ(barrel.name(), L"Barrel");
    EXPECT_EQ(game->tutorial_manager().queue("shop_location_1"), std::vector<std::string>{"barrel"});
    EXPECT_EQ(barrel.buy_barrel_price()->spot()->text(), L"135$");

    // Water buying is not allowed: the next barrel shows the normal cursor, yet a press opens its dialog.
    move(on_next.x, on_next.y);
    EXPECT_EQ(shop->cursor_kind(), 1);
    press(on_next.x, on_next.y);
    BuyShopItemControl* buy = dialog<BuyShopItemControl>();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->price_text(), L"Price: 135");
    buy->buy_button().set_pressed(true);
    EXPECT_EQ(game->money(), 865);
    EXPECT_NE(std::find(sounds().begin(), sounds().end(), "data/sounds/bochka_buy"), sounds().end());
    // The pictures are read after an update. By then the bought barrel has joined the owned ones,
    // and as there is no further barrel to sell, the entry has no image and its price group is
    // hidden.
    shop->update(0.01f);
    EXPECT_EQ(barrel.barrel_pictures().size(), 2u);
    EXPECT_EQ(barrel.next_barrel(), nullptr);
    EXPECT_EQ(barrel.image(), nullptr);
    EXPECT_FALSE(barrel.buy_barrel_group()->is_visible());

    press(on_next.x, on_next.y);
    EXPECT_FALSE(shop->is_dialog_open()) << "no next barrel, no water buying: nothing opens";

    // Short money buys nothing (the money would be clamped at 0 and the barrel given away).
    shop.reset();
    game->reset_mark("shop_barrel");
    game->set_mark("shop_barrel");
    game->set_money(5);
    item().buy();
    EXPECT_EQ(game->money(), 5);
}

TEST_F(WaterStorageShop, OnlyABarrelWithRoomIsUnderTheMouse)
{
    allow_water_buying();
    // With both barrels owned there is no next one on offer, so on_next now points at an owned
    // barrel.
    farm().water_storage().add_barrel();
    // A barrel holds 10 items and the first fills before the second: 12 items leave 2 in the
    // second, 20 leave no room in either.
    const struct {
        const char* what;
        int water;
        bool first, second;
    } cases[] = {
        {"room in both", 2, true, true},
        {"the first is full", 12, false, true},
        {"no room at all", 20, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old shop goes before the water changes, and item() opens a new one for each row.
        shop.reset();
        set_water(c.water);
        WaterStorageShopItem& barrel = item();
        shop->update(0.0f);
        EXPECT_EQ(barrel.barrel_at(on_barrel) != nullptr, c.first);
        EXPECT_EQ(barrel.barrel_at(on_next) != nullptr, c.second);
        move(on_barrel.x, on_barrel.y);
        EXPECT_EQ(shop->cursor_kind(), c.first ? 7 : 1);
        press(on_barrel.x, on_barrel.y);
        EXPECT_EQ(dialog<BuyWaterControl>() != nullptr, c.first);
        EXPECT_EQ(barrel.buy_water_group()->is_visible(), c.water < 20) << "shown while there is room";
    }
}

TEST_F(WaterStorageShop, ABarrelWithRoomOpensTheWaterPurchaseWhichRefreshesTheFills)
{
    WaterStorageShopItem& not_allowed = item();
    EXPECT_EQ(not_allowed.buy_water_group(), nullptr);
    // barrel_at() goes by room alone. Whether water may be bought is settled at the press, which
    // turns to the next barrel's dialog when it may not.
    EXPECT_EQ(not_allowed.barrel_at(on_barrel), not_allowed.barrel_pictures().front().get());
    press(on_barrel.x, on_barrel.y);
    EXPECT_EQ(dialog<BuyWaterControl>(), nullptr) << "not while water buying is not allowed";
    EXPECT_NE(dialog<BuyShopItemControl>(), nullptr) << "the next barrel's dialog instead";

    // The user's flag is on in both passes, so the dialog depends on the farm's switch alone. The
    // second pass leaves its shop and dialog open for the checks below.
    for (const bool farm_flag : {false, true}) {
        shop.reset();
        allow_water_buying();
        farm().set_buy_water_enabled(farm_flag);
        item();
        press(on_barrel.x, on_barrel.y);
        ASSERT_EQ(dialog<BuyWaterControl>() != nullptr, farm_flag);
    }
    WaterStorageShopItem& barrel = item();
    EXPECT_TRUE(user->has_flag("buy_water")) << "set when the water purchase opens";
    // 2 items of 10 give 0.2. The purchase raises this to 0.3 with no update in between.
    EXPECT_FLOAT_EQ(barrel.barrel_pictures().front()->fill(), 0.2f);
    dialog<BuyWaterControl>()->buy_button().set_pressed(true);
    EXPECT_EQ(game->money(), 1000 - 3) << "one water item at 3 x 0.9";
    EXPECT_FLOAT_EQ(barrel.barrel_pictures().front()->fill(), 0.3f) << "refreshed by the purchase";
    EXPECT_TRUE(shop->is_dialog_open()) << "a purchase alone keeps the dialog";
    // 3 of 10 are held, so buying all adds the 7 that are missing.
    dialog<BuyWaterControl>()->buy_all_button().set_pressed(true);
    // The new Water only tells count() what to look for, and it lives until the end of the
    // statement.
    EXPECT_EQ(farm().inventory_manager().count(&*boost::make_shared<Water>()), 10);
    EXPECT_FALSE(shop->is_dialog_open()) << "a full storage closes it";
    EXPECT_FALSE(barrel.buy_water_group()->is_visible());
}

TEST_F(WaterStorageShop, TheNextBarrelRestsAtHalfAlphaAndLightsUpUnderTheMouse)
{
    WaterStorageShopItem& barrel = item();
    shop->update(0.0f);
    // Half of 255 is 127.5, which the drawn pixel shows as 128.
    EXPECT_EQ(draw_all()->GetPixel(on_next.x, on_next.y).alpha, 128);
    // Lighting up takes 0.1 s: the highlight goes from 0.5 to 1 while the fill goes from 0 to 1,
    // so 0.05 s gives 0.75 and 0.5.
    move(on_next.x, on_next.y);
    shop->update(0.05f);
    EXPECT_NEAR(barrel.highlight(), 0.75f, 1e-4);
    EXPECT_NEAR(barrel.next_barrel()->fill(), 0.5f, 1e-4);
    shop->update(0.05f);
    EXPECT_FLOAT_EQ(barrel.highlight(), 1.0f) << "0.1 s";
    EXPECT_FLOAT_EQ(barrel.next_barrel()->fill(), 1.0f);
    // The way back is five times slower: 0.5 is lost in 0.5 s, so 0.25 s brings the highlight from
    // 1 to 0.75.
    move(300, 300);
    shop->update(0.25f);
    EXPECT_NEAR(barrel.highlight(), 0.75f, 1e-4);
    shop->update(0.25f);
    EXPECT_FLOAT_EQ(barrel.highlight(), 0.5f) << "0.5 s back";
}

TEST_F(WaterStorageShop, TheGroupPicturesFollowTheirPrices)
{
    write_properties("", R"(<locations><location_1><shop_control><click_obj_buttons>
<product_storage><buy_box buy_img="pictures/barrel_on" cant_buy_img="pictures/barrel_off"/></product_storage>
<water_storage><buy_water buy_img="pictures/water_on" cant_buy_img="pictures/water_off"/></water_storage>
</click_obj_buttons></shop_control></location_1></locations>)");
    // Told apart by their widths.
    const struct {
        const char* name;
        int width;
    } pictures[] = {{"barrel_on", 11}, {"barrel_off", 12}, {"water_on", 13}, {"water_off", 14}};
    for (const auto& p : pictures)
        flat_png(p.name, p.width, 10, 0xFF00FF00);
    // A missing group or picture counts as width 0, so it fails the comparison instead of being
    // read through a null pointer.
    const auto width = [](const oxlin::brackenfold::ControlsHolder* group) {
        return group && group->image() ? group->image()->GetWidth() : 0;
    };
    allow_water_buying();
    WaterStorageShopItem& barrel = item();
    EXPECT_EQ(width(barrel.buy_barrel_group()), 11);
    EXPECT_EQ(width(barrel.buy_water_group()), 13);
    // One short of the barrel's 135, while water at 3 can still be paid for, so only the barrel's
    // picture changes. With 2 left the water picture changes too.
    game->set_money(134);
    shop->update(0.01f);
    EXPECT_EQ(width(barrel.buy_barrel_group()), 12);
    EXPECT_EQ(width(barrel.buy_water_group()), 13);
    game->set_money(2);
    shop->update(0.01f);
    EXPECT_EQ(width(barrel.buy_water_group()), 14) << "one water item costs 3";
}

} // namespace
