/*
 * Drives the shop panel on a small made-up farm, checking how its dialogs open and close and when
 * its hint balloons appear. The fixture writes the game's documents and skin entries, then
 * registers three test entries side by side, so a press at a given x picks one outcome: the buy
 * dialog, no dialog, or the water dialog. Each test sets marks, flags or products before opening
 * the shop, because the panel chooses its balloons from that state. Time passes only through
 * frame(), which lets the tests stop an animation or a blink partway and look at it.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/items/product.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/shop/shop_testing.h"
#include "game/vira/come_up_controller.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/screens/support/screen_harness.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::BuyWaterControl;
using oxlin::brackenfold::ComeUpControlFromPointController;
using oxlin::brackenfold::ShopControl;
using oxlin::brackenfold::ShopItem;
using oxlin::brackenfold::ShopItemOnClickControl;
using oxlin::brackenfold::ShopItemPtr;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// An entry of the test's own over (x, 0) to (x + 100, 100): it may handle its press itself or open the water
// purchase instead of the buy dialog.
class PanelItem : public ShopItem {
public:
    // A press goes to on_click first and ends there if that returns true, as own_click does.
    // Otherwise a control from buy_water_control is opened, and a null one leads to the ordinary
    // buy dialog.
    enum Kind { dialog, own_click, water };
    PanelItem(oxlin::brackenfold::Game* game, int x, Kind kind) : game_(game), x_(x), kind_(kind)
    {
        picture_ = oxlin::brackenfold::testing::flat_image(30, 30, 0xFF2060C0u);
    }
    bool on_click(ShopControl*) override { return kind_ == own_click; }
    ShopItemOnClickControl* buy_water_control() override
    {
        // A new control is made for each call, with an empty callback since the tests watch the
        // panel itself.
        return kind_ == water ? new BuyWaterControl(game_, [] {}) : nullptr;
    }
    const std::wstring& name() const override { return name_; }
    int price() const override { return 10; }
    std::shared_ptr<Kite::Image> image() const override { return picture_; }
    const std::wstring& description() const override { return name_; }
    bool is_busy() const override { return false; }
    // Right and bottom edges are excluded, so entries 100 apart never share a point: x 299 belongs
    // to the entry at 200, x 300 to the next one.
    bool hit_test(const Point2<int>& p) override { return p.x >= x_ && p.x < x_ + 100 && p.y >= 0 && p.y < 100; }
    // The copy gets the same x and kind, so it is hit and reacts like its prototype, but it draws
    // a picture of its own.
    ShopItemPtr clone() const override { return boost::make_shared<PanelItem>(game_, x_, kind_); }
    int cursor_kind() const override { return 7; }

private:
    oxlin::brackenfold::Game* game_;
    int x_;
    Kind kind_;
    std::wstring name_ = L"thing";
    std::shared_ptr<Kite::MemoryImage> picture_;
};

// The fixture depends on numbers agreeing across its parts: entry places, ridge places and blink
// times set here are repeated as press points, mouse moves and frame lengths in the tests.
class ShopPanel : public shop_test::Shop {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the farm and the game.
        Shop::SetUp();
        add_well_images();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.add_image("root/vegetations/romashka", flat_image(40, 40, 0xFF00FF00u));
        tables.set_text("root/tutorial/@first_vegetation", L"Plant here");
        tables.set_text("root/tutorial/@sell_prod", L"Sell");
        tables.set_text("root/tutorial/@buy_water", L"Water");
        for (const char* font : {"root/font/default", "root/font/default_text", "font"})
            tables.add_font(font, font_);
        const std::string layout = "root/buy_shop_item_screen/";
        tables.set_value(layout + "image_rect", "position", L"10 10");
        tables.set_value(layout + "image_rect", "dimensions", L"180 40");
        tables.set_value(layout + "item_name_text", "position", L"0 55");
        tables.set_value(layout + "item_price_text", "position", L"0 75");
        tables.set_value(layout + "item_desc_text", "position", L"10 95");
        tables.set_value(layout + "item_desc_text", "dimensions", L"180 40");
        tables.set_text("root/button/buy/@label", L"Buy");
        tables.set_text("root/buy_water/@title", L"Water");
        tables.set_text("root/buy_water/@desc", L"For the barrels");
        // The words between percent signs are placeholders for the live amounts, so they must stay
        // spelled as they are.
        tables.set_text("root/buy_water/@water", L"%current% of %total%");
        tables.set_text("root/buy_water/@money", L"%money%");
        tables.set_text("root/button/water_price/@label", L"%price% each");
        for (const char* label : {"buy_water", "buy_water_all", "buy_water_exit"})
            tables.set_text(std::string("root/button/") + label + "/@label", L"Go");
        tables.set_text("root/button/cancel/@label", L"Cancel");
        auto& common = oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
        for (const char* frame : {"root/buy_shop_item_screen/rubber_back", "root/tutorial/baloon"})
            common.add_image(frame, flat_image(40, 40, 0xC0F0E0B0u));
        // The keys a, b and c must match the farm's list in before_game. The entries cover x 200
        // to 299, 300 to 399 and 400 to 499, which is why the tests press at 210, 310 and 410.
        oxlin::brackenfold::testing::set_prototype(game->shop_items(), "a",
                                                   boost::make_shared<PanelItem>(game, 200, PanelItem::dialog));
        oxlin::brackenfold::testing::set_prototype(game->shop_items(), "b",
                                                   boost::make_shared<PanelItem>(game, 300, PanelItem::own_click));
        oxlin::brackenfold::testing::set_prototype(game->shop_items(), "c",
                                                   boost::make_shared<PanelItem>(game, 400, PanelItem::water));
        // Far above the entries' price of 10 and the water's price of 3, so lack of money does not
        // affect these tests.
        game->set_money(1000);
        for (const auto& bed : farm().installed_ridges())
            bed->obstacle()->set_image("ridge_00");
    }
    void before_game() override
    {
        write_document("locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/><ridges><location_1 price="100"/></ridges></items>)");
        // The panel's entries by key: the real ridges entry, which the seedling balloon needs, and
        // the three registered in SetUp.
        write_farm("ridges; a; b; c");
        write_table("vegetation", R"(<vegetations vegetations="romashka"><romashka price_buy="12"/></vegetations>)");
    }
    std::string common_properties() override
    {
        // The second ridge covers x 575 to 624 and y 275 to 324, so the mouse move to (600, 300)
        // in the balloon test lands in its middle. Both ridges keep clear of the test entries,
        // which end at y 99.
        return R"(<locations><location_1><vira><ridges><at_start ridges_count="2">
  <ridge_1 position="0; 275" dimensions="50; 50" image="ridge_00"/>
  <ridge_2 position="575; 275" dimensions="50; 50" image="ridge_00"/>
</at_start></ridges></vira></location_1></locations>)";
    }
    std::string lang_properties() override
    {
        // The three water buttons span x 10 to 90, 110 to 190 and 210 to 290 inside a width of
        // 300, so none covers another. The blink time and count here fix the sequence expected in
        // the seedling balloon test.
        return R"(<button><normal normal_font="font" active_font="font" normal_color="20; 20; 20"/></button>
<controls><buy_water dimensions="300; 200">
  <title position="0; 10" dimensions="300; 20" font="font" color="40; 40; 40"/>
  <desc position="0; 40" dimensions="300; 40" font="font" color="40; 40; 40"/>
  <water position="150; 90" font="font" color="0; 0; 160"/><money position="150; 115" font="font" color="0; 120; 0"/>
  <water_price position="10; 135" dimensions="280; 20" font="font" color="40; 40; 40"/>
  <buy position="10; 160" dimensions="80; 30"/><buy_all position="110; 160" dimensions="80; 30"/>
  <exit position="210; 160" dimensions="80; 30"/></buy_water></controls>
<tutorial text_dim="100; 20"><first_vegetation blink_time="0.1" blink_count="5"/>
  <sell_prod baloon_pos="300; 500"/><buy_water baloon_pos="650; 400"/></tutorial>)";
    }
    std::shared_ptr<oxlin::brackenfold::testing::BlockFont> font_ =
        std::make_shared<oxlin::brackenfold::testing::BlockFont>();
    oxlin::brackenfold::RidgesShopItem* ridges() { return item_of_kind<oxlin::brackenfold::RidgesShopItem>(); }
    ComeUpControlFromPointController* animation()
    {
        // Takes the last controller in the list, expecting the newest animation there. The result
        // is null when the list is empty or its last controller is of another type, and the
        // pointer stays owned by the shop.
        return shop->controllers().empty()
                   ? nullptr
                   : dynamic_cast<ComeUpControlFromPointController*>(shop->controllers().back().get());
    }
    // One frame: drawn, then advanced (an animation moves only after it was drawn).
    void frame(float dt)
    {
        draw_all();
        shop->update(dt);
    }
};

TEST_F(ShopPanel, TheDialogGrowsFromThePressPointAndShrinksBackIntoIt)
{
    // With this mark set the first-seedling balloon stays away, leaving only the dialog to look
    // at.
    game->set_mark("first_vegetation");
    ShopControl& panel = open_shop();
    press(210, 20);
    ASSERT_TRUE(panel.is_dialog_open());
    auto* dialog = dynamic_cast<BuyShopItemControl*>(panel.dialog_content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(panel.click_point(), Point2<int>(210, 20));
    const Point2<int> place = panel.dialog()->position();
    const Dimensions2<int> size = panel.dialog()->dimensions();
    // The dialog is centred in the 800 by 600 window, wherever the press was.
    EXPECT_EQ(place, Point2<int>((800 - size.width) / 2, (600 - size.height) / 2));
    EXPECT_FALSE(panel.dialog()->is_visible()) << "its picture grows in its place";
    ComeUpControlFromPointController* grow = animation();
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->draw_position(), Point2<int>(210, 20));
    EXPECT_EQ(grow->draw_size(), Dimensions2<int>(0, 0));

    // Halfway through 0.15 s the picture stands halfway, at half its size; a press meanwhile is swallowed.
    frame(0.075f);
    // Adding 1 before the integer division rounds halves up: between 210 and 301 the middle is
    // 255.5, and 512 / 2 gives 256.
    EXPECT_EQ(grow->draw_position(), Point2<int>((210 + place.x + 1) / 2, (20 + place.y + 1) / 2));
    EXPECT_EQ(grow->draw_size().width, (size.width + 1) / 2);
    screenshot("shop_dialog_halfway");
    // These points lie on the other two entries; the second would put a water dialog in place of
    // this one if the press got through.
    press(310, 20);
    press(410, 20);
    EXPECT_EQ(panel.dialog_content(), dialog) << "no other dialog while it grows";
    // The second 0.075 s completes the 0.15 s, and only then does the real dialog replace its
    // growing picture.
    frame(0.075f);
    EXPECT_TRUE(panel.dialog()->is_visible());
    EXPECT_TRUE(grow->is_finished());
    screenshot("shop_dialog_open");

    dialog->cancel_button().set_pressed(true);
    EXPECT_FALSE(panel.is_dialog_open());
    ComeUpControlFromPointController* shrink = animation();
    // Closing must start a controller of its own; finding the finished growing one again would
    // mean nothing shrinks.
    ASSERT_NE(shrink, grow);
    frame(0.075f);
    frame(0.075f);
    EXPECT_EQ(shrink->draw_position(), Point2<int>(210, 20)) << "into the press point";
    EXPECT_EQ(shrink->draw_size(), Dimensions2<int>(0, 0));
}

TEST_F(ShopPanel, AnEntryHandlingItsPressLeavesThePreviousDialog)
{
    game->set_mark("first_vegetation");
    ShopControl& panel = open_shop();
    press(210, 20);
    // Four frames make 0.2 s, past the 0.15 s of growth. Without them the next press would be
    // swallowed and the test would pass without reaching the entry.
    for (int i = 0; i < 4; ++i)
        frame(0.05f);
    oxlin::kite::Control* first = panel.dialog_content();
    ASSERT_NE(first, nullptr);
    press(310, 20);
    EXPECT_EQ(panel.dialog_content(), first);
    EXPECT_TRUE(panel.is_dialog_open());
}

TEST_F(ShopPanel, TheWaterDialogSetsItsFlagAndEndsTheWaterBalloon)
{
    game->set_mark("first_vegetation");
    // The right to buy water is what brings up the water balloon; without this flag the panel
    // shows none, as the sell balloon test checks.
    user->add_flag("can_buy_water");
    ShopControl& panel = open_shop();
    ASSERT_NE(panel.buy_water_balloon(), nullptr);
    EXPECT_EQ(panel.sell_balloon(), nullptr) << "no products in the first box";
    screenshot("shop_balloons");
    press(410, 20);
    ASSERT_NE(dynamic_cast<BuyWaterControl*>(panel.dialog_content()), nullptr);
    // Opening the dialog is enough to set the flag and drop the balloon; no water has to be
    // bought.
    EXPECT_TRUE(user->has_flag("buy_water"));
    EXPECT_EQ(panel.buy_water_balloon(), nullptr);
    for (int i = 0; i < 4; ++i)
        frame(0.05f);
    screenshot("shop_water_dialog");
    // Done closes the balloon through the panel.
    static_cast<BuyWaterControl*>(panel.dialog_content())->exit_button().set_pressed(true);
    EXPECT_FALSE(panel.is_dialog_open());
    // Changed money and a fresh activation give the panel a reason to look at its balloons again,
    // and the flag must still hold the water one back.
    game->change_money(5);
    panel.on_activated();
    EXPECT_EQ(panel.buy_water_balloon(), nullptr) << "never again";
}

TEST_F(ShopPanel, TheSellBalloonWhileTheFirstBoxHoldsProductsUntilSold)
{
    game->set_mark("first_vegetation");
    auto product = boost::make_shared<oxlin::brackenfold::Product>();
    product->set_kind("lily");
    // The product has to be in the box before the shop opens, since the balloon is expected
    // straight after opening.
    game->add_item(product);
    ShopControl& panel = open_shop();
    ASSERT_NE(panel.sell_balloon(), nullptr);
    EXPECT_TRUE(panel.sell_balloon()->is_flipped_vertically());
    EXPECT_EQ(panel.buy_water_balloon(), nullptr) << "water buying not yet allowed";
    // The flag alone does not remove the balloon here; the following call re-checks the condition
    // and drops it, although the product is still in the box.
    user->add_flag("sell_prod");
    panel.show_sell_balloon();
    EXPECT_EQ(panel.sell_balloon(), nullptr);
}

TEST_F(ShopPanel, TheFirstSeedlingBalloonFollowsTheRidgeOnDayZeroAndFlashes)
{
    ShopControl& panel = open_shop();
    ASSERT_NE(panel.ridges_item(), nullptr);
    ASSERT_NE(panel.first_vegetation_balloon(), nullptr);
    const Point2<int> at_first = panel.first_vegetation_balloon()->position();
    // The middle of the second ridge. The balloon's place is compared only after a frame has
    // passed.
    move(600, 300);
    frame(0.01f);
    EXPECT_NE(panel.first_vegetation_balloon()->position(), at_first) << "over the ridge under the mouse";

    // Five toggles at 0.1 s, from hidden: shown at the end.
    panel.blink_first_vegetation_balloon();
    // Visibility is noted before each frame, so the first value is the hidden start. The five
    // toggles then give true, false, true, false, true, and the last two values show that the
    // blinking has stopped. An odd count from hidden is what leaves the balloon shown.
    std::vector<bool> shown;
    for (int i = 0; i < 8; ++i) {
        shown.push_back(panel.first_vegetation_balloon()->is_visible());
        frame(0.1f);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false, true, true, true}));

    game->set_mark("first_vegetation");
    panel.blink_first_vegetation_balloon();
    EXPECT_TRUE(panel.first_vegetation_balloon()->is_visible()) << "no blink once the mark exists";
    // Blinking leaves an existing balloon alone even with the mark set; it is this call that
    // removes it.
    panel.show_first_vegetation_balloon();
    EXPECT_EQ(panel.first_vegetation_balloon(), nullptr);
}

TEST_F(ShopPanel, FromDayOneThereIsNoFirstSeedlingBalloon)
{
    // The test sets no mark itself: moving on from day zero is enough for the panel to count the
    // first seedling as done.
    game->next_day();
    ShopControl& panel = open_shop();
    EXPECT_TRUE(panel.has_first_vegetation());
    frame(0.01f);
    EXPECT_EQ(panel.first_vegetation_balloon(), nullptr);
}

} // namespace
