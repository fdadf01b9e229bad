/*
 * Checks the layout, drawing and input of the dialog that offers one plant for sale. A test sets
 * the layout properties first, then opens the dialog with a picture, a ten-glyph name and a
 * six-glyph price as a child of the harness's test screen. Fonts of fixed glyph width make each
 * expected coordinate computable by hand. The dialog reports a sale or a cancel through callbacks
 * that its owner sets.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appframework/image/memory_image.h"
#include "game/screens/shop/sell_shop_vegetation.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "platform/win32/input.h"
#include "tests/game/screens/support/screen_harness.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::brackenfold::SellShopVegetation;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Fully opaque, so an alpha of 255 in the screenshot means the picture was drawn there and 0 means
// nothing was.
const std::uint32_t vegetation_gold = 0xFFFFD700u;

// The dialog on the harness's test screen: a picture box at (10, 20) of 100 x 100, the name 20 and the price 50
// below the top; the name font 8 and the price font 10 pixels a glyph.
class SellVegetation : public oxlin::brackenfold::testing::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        skin().add_font("root/shop_large/font", name_font);
        skin().add_font("root/shop_medium/font", price_font);
        skin().add_font("root/button/normal/font", font);
        text("root/button/sell/@label", L"Sell");
        text("root/button/cancel/@label", L"Cancel");
    }
    // The extra text follows the dialog's own element as a sibling. Both tests call this before
    // open().
    void layout(const std::string& extra = "")
    {
        properties("", R"(<buy_shop_item_screen><image_rect position="10; 20" dimensions="100; 100"/>
  <item_name_text position="0; 20"/><item_price_text position="0; 50"/></buy_shop_item_screen>)" +
                           extra);
    }
    SellShopVegetation& open(const std::shared_ptr<Kite::Image>& picture)
    {
        push_test_screen();
        dialog = std::make_shared<SellShopVegetation>(picture, L"ABCDEFGHIJ", L"123456");
        test_screen->control().add_child(*dialog);
        return *dialog;
    }
    // The dialog leaves its parent before the last reference here is dropped, so the test screen
    // is not left with a freed child. The check covers a test that ended before open().
    void TearDown() override
    {
        if (dialog)
            dialog->detach();
        dialog.reset();
        ScreenHarness::TearDown();
    }

    // The two widths differ so that a mix-up of the fonts shows: the name is 10 x 8 = 80 pixels
    // wide, the price 6 x 10 = 60.
    std::shared_ptr<test_support::TestFont> name_font = std::make_shared<test_support::TestFont>(8);
    std::shared_ptr<test_support::TestFont> price_font = std::make_shared<test_support::TestFont>(10);
    std::shared_ptr<SellShopVegetation> dialog;
};

TEST_F(SellVegetation, TheTextsAndButtonsStandInAColumnRightOfThePicture)
{
    layout();
    SellShopVegetation& sell = open(oxlin::brackenfold::testing::flat_image(120, 80, vegetation_gold));
    // left = 10 + 100 + 20; right = 130 + max(80, 60); both texts centred at 170.
    EXPECT_EQ(sell.name_position(), Point2<int>(170, 20));
    EXPECT_EQ(sell.price_position(), Point2<int>(170, 50));
    // The text column starts at 130 and its wider text takes 80, which makes 210.
    EXPECT_EQ(sell.dimensions().width, 210);
    const auto centre = [](oxlin::kite::Control& button) {
        return button.position().x + button.dimensions().width / 2;
    };
    // The buttons are centred at about a quarter and three quarters of the width of 210; the
    // tolerance of 1 absorbs integer division.
    EXPECT_NEAR(centre(sell.sell_button()), 52, 1);
    EXPECT_NEAR(centre(sell.cancel_button()), 156, 1);
    // Without "buttons_y_offset" (20) the buttons sit 10 below the price line (50 + 16).
    EXPECT_EQ(sell.sell_button().position().y, 76);
    EXPECT_EQ(sell.dimensions().height,
              76 + std::max(sell.sell_button().dimensions().height, sell.cancel_button().dimensions().height));

    // A 120 x 80 picture in the 100 x 100 box: 100 x 80 at (10, 30).
    steps(1);
    const auto image = screenshot("sell_shop_vegetation");
    // The box is 100 high and the picture 80, so it starts at 20 + (100 - 80) / 2 = 30. The clear
    // pixels below lie one pixel outside its top, left and right edges.
    EXPECT_EQ(image->GetPixel(10, 30).alpha, 255);
    EXPECT_EQ(image->GetPixel(109, 80).alpha, 255) << "(the dialog's own height clips the box's lower part)";
    EXPECT_EQ(image->GetPixel(50, 29).alpha, 0);
    EXPECT_EQ(image->GetPixel(9, 50).alpha, 0);
    EXPECT_EQ(image->GetPixel(110, 50).alpha, 0);
    ASSERT_FALSE(name_font->drawn.empty());
    EXPECT_EQ(name_font->drawn.back().x, 130) << "drawn from 170 - 80 / 2";
    // The narrower price starts further right: 170 - 60 / 2 = 140.
    EXPECT_EQ(price_font->drawn.back().x, 140);
}

TEST_F(SellVegetation, KeysCancelAndSellAndEveryEventIsTaken)
{
    layout("<sell_controll buttons_y_offset=\"40\"/>");
    SellShopVegetation& sell = open(oxlin::brackenfold::testing::flat_image(30, 30, vegetation_gold));
    // Half of the offset counts: 40 gives 20 below the price line, as the default 20 gives 10.
    EXPECT_EQ(sell.sell_button().position().y, 50 + 16 + 20);

    // Before the owner sets its actions, keys do nothing.
    key(VK_ESCAPE);
    key(VK_RETURN);
    int sold = 0;
    int cancelled = 0;
    sell.set_on_sell([&] { ++sold; });
    sell.set_on_cancel([&] { ++cancelled; });
    key(VK_ESCAPE);
    EXPECT_EQ(cancelled, 1);
    key(VK_RETURN);
    EXPECT_EQ(sold, 1);
    sell.sell_button().set_enabled(false);
    key(VK_RETURN);
    EXPECT_EQ(sold, 1) << "Enter sells only while the sell button is enabled";
    key('A');
    // One sale and one cancel so far; another key adds to neither.
    EXPECT_EQ(sold + cancelled, 2);

    // The dialog is only 210 wide, so this point lies outside it and the press must still not
    // reach the screen below.
    click(400, 400);
    EXPECT_EQ(test_screen->clicks, 0) << "the press went to the dialog";
}

} // namespace
