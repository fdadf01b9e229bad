/*
 * Checks the well that the shop offers: its composed picture, its fades under the mouse, the hit
 * test by pixels, the purchase and the conditions for being listed. The fixture writes the farm
 * documents and puts flat-coloured pictures in the skin, so places and pixels can be worked out by
 * hand. A purchase runs from the entry's button through the shop's dialog and its buy action to
 * the game's inventory and the farm. Ownership, marks and documents are set before item() opens
 * the shop; to change them mid-test, the shop is reset first.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/vira/farm_items.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/well_shop_item.h"
#include "game/towns/skills_testing.h"
#include "game/vira/change_capacity_object.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::WellItem;
using oxlin::brackenfold::WellShopItem;
using oxlin::math::Point2;

const std::uint32_t gold = 0xFFFFD700u;

// The well obstacle stands at (400, 300) with its picture 10 left and 50 up: the 60 x 80 picture covers (390, 250)
// to (450, 330); its pixel (10, 10) has alpha 254. The pail (40 x 60) stands at (500, 320).
const Point2<int> on_well(395, 255);
const Point2<int> on_pail(510, 330);

// The blitter may round a channel by one.
bool is_gold(const Kite::Color& c)
{
    // Gold is FF, D7, 00, so red and green may lose one and blue may gain one. Alpha has to be
    // exact, so that a half-transparent pixel does not pass.
    return c.alpha == 255 && c.red >= 254 && c.green >= 0xD6 && c.green <= 0xD7 && c.blue <= 1;
}

// Without the obstacle, well_object still names well_1, which then refers to nothing. The pail's
// obstacle is there in both cases.
std::string farm_document(bool with_obstacle)
{
    return std::string(R"(<vira time="30">)") +
           (with_obstacle ? R"(<dynamic_obstacle name="well_1" position="400 300" dimensions="60 30"
             image_offset="-10 -50"/>)"
                          : "") +
           R"(<dynamic_obstacle name="pail_1" position="500 330" dimensions="40 20"/>
  <well_object well="well_1" pail="pail_1"/>
  <shop><buy items="well"/></shop>
</vira>)";
}

class WellShop : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        auto well = flat_image(60, 80, gold);
        // Row 10, column 10 of a picture 60 wide. The colour stays gold and only the alpha drops
        // to 254, one below opaque, which the hit test must turn down.
        well->GetBits()[10 * 60 + 10] = 0xFEFFD700u;
        // The pixels were written directly, so the image has to be told that they changed.
        well->BitsChanged();
        tables.add_image("root/obstacles/well_1", well);
        // The three pail pictures share the size 40 x 60, on which the expected picture sizes and
        // hit edges rely.
        tables.add_image("root/pail_1/pail", flat_image(40, 60, 0xFF3070A0u));
        tables.add_image("root/pail_1/water", flat_image(40, 60, 0xFF2040C0u));
        tables.add_image("root/pail_1/mask", flat_image(40, 60, 0xFFFFFFFFu));
        tables.set_text("root/item_names/@well_1", L"Well");
        tables.set_text("root/button/buy_well/@label", L"Buy");
        game->set_money(1000);
        // The well is listed only with this mark; the last test takes it away.
        game->set_mark("shop_well");
        oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.9f);
    }
    // The farm reads its document when the game makes it.
    void before_game() override
    {
        write_document("locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/><wells><well_1 pail="pail_1" pail_height="50" price="200" water_capacity="3"/></wells></items>)");
        write_locations(true);
    }
    std::string common_properties() override
    {
        // This places the pail's picture at y 320, ten above its obstacle's 330. The expected
        // sizes and hits go by 320.
        return R"(<game_screen><well_ctrl><pail_1 position="500; 320"/></well_ctrl></game_screen>)";
    }
    std::string lang_properties() override
    {
        return R"(<game_screen><well_ctrl><pail_1 position="500; 320"/></well_ctrl></game_screen>
<locations><location_1><shop_control><click_obj_buttons><well position="20; 500"
  buy_img="pictures/well_on" cant_buy_img="pictures/well_off"><button position="5; 5"/></well>
</click_obj_buttons></shop_control></location_1></locations>)";
    }
    // Both locations get the same farm document, so what differs between them comes from the
    // location itself. The reset is there so that documents read earlier give way to the new text,
    // which matters when a test rewrites them after the game exists.
    void write_locations(bool with_obstacle)
    {
        write_document("locations/location_1.xml", farm_document(with_obstacle));
        write_document("locations/location_2.xml", farm_document(with_obstacle));
        oxlin::brackenfold::testing::reset_game_documents();
    }
    // Null means that no well is offered, which the availability test expects; the other tests
    // assert against it before use.
    WellShopItem* item()
    {
        if (!shop)
            open_shop();
        return item_of_kind<WellShopItem>();
    }
    // Gives the well without shop or payment. The game gets a clone, as the local item ends with
    // this function.
    void buy_well_directly()
    {
        WellItem well;
        well.load_kind("well_1");
        game->add_item(well.clone());
    }
};

TEST_F(WellShop, TheDialogPictureHoldsTheWellAndThePail)
{
    WellShopItem* well = item();
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->price(), 180) << "(int)(200 x 0.9 + 0.5)";
    EXPECT_EQ(well->name(), L"Well");
    auto picture = std::dynamic_pointer_cast<Kite::MemoryImage>(well->image());
    ASSERT_NE(picture, nullptr);
    // max(60, |500 + 40 - 390|) by max(80, |320 + 60 - 250|).
    EXPECT_EQ(picture->GetWidth(), 150);
    EXPECT_EQ(picture->GetHeight(), 130);
    // The picture starts at the well's top left corner, (390, 250), so the pail lands at (500 -
    // 390, 320 - 250).
    EXPECT_TRUE(is_gold(picture->GetPixel(5, 5))) << "the well at (0, 0), drawn opaque";
    EXPECT_EQ(picture->GetPixel(115, 75).alpha, 255) << "the pail at (110, 70)";
    // x 100 lies between the well's right edge at 60 and the pail's left edge at 110, where
    // nothing is drawn.
    EXPECT_EQ(picture->GetPixel(100, 5).alpha, 0);
    EXPECT_FLOAT_EQ(well->alpha(), 0.5f) << "the drawing's full opacity is put back";

    // Elsewhere: a pail-sized picture with both at (0, 0).
    shop.reset();
    game->set_location("location_2");
    well = item();
    ASSERT_NE(well, nullptr);
    picture = std::dynamic_pointer_cast<Kite::MemoryImage>(well->image());
    EXPECT_EQ(picture->GetWidth(), 40);
    EXPECT_EQ(picture->GetHeight(), 60);
    EXPECT_EQ(picture->GetPixel(39, 59).alpha, 255);
}

TEST_F(WellShop, HoveringBrightensAndFillsAndLeavingGoesBackFromWhereItIs)
{
    WellShopItem* well = item();
    ASSERT_NE(well, nullptr);
    EXPECT_FLOAT_EQ(well->alpha(), 0.5f);
    EXPECT_EQ(draw_all()->GetPixel(on_well.x, on_well.y).alpha, 128);
    move(on_well.x, on_well.y);
    EXPECT_EQ(shop->cursor_kind(), 7);
    // Half of the 0.1 s rise: alpha has gone from 0.5 to 0.75 and the fill from 0 to 0.5.
    shop->update(0.05f);
    EXPECT_NEAR(well->alpha(), 0.75f, 1e-4);
    EXPECT_NEAR(well->fill(), 0.5f, 1e-4);
    // Leaving halfway: back from 0.75 in 0.25 s and from 0.5 in 0.25 s.
    move(300, 100);
    // The way back has a fixed speed, 1 per second for alpha and 2 for the fill, so 0.125 s takes
    // off 0.125 and 0.25. Starting halfway, both are at rest after 0.25 s and not after the 0.5 s
    // needed from the top.
    shop->update(0.125f);
    EXPECT_NEAR(well->alpha(), 0.625f, 1e-4);
    EXPECT_NEAR(well->fill(), 0.25f, 1e-4);
    shop->update(0.125f);
    EXPECT_FLOAT_EQ(well->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(well->fill(), 0.0f);

    move(on_well.x, on_well.y);
    shop->update(0.1f);
    EXPECT_FLOAT_EQ(well->alpha(), 1.0f) << "0.5 x 0.2 s";
    EXPECT_FLOAT_EQ(well->fill(), 1.0f) << "1 x 0.1 s";
    // The pail takes over the fill during an update, so one with no elapsed time is run before it
    // is read.
    shop->update(0.0f);
    EXPECT_FLOAT_EQ(well->pail()->fill(), 1.0f) << "the pail follows the fill";
    EXPECT_TRUE(is_gold(draw_all()->GetPixel(on_well.x, on_well.y)));
    move(300, 100);
    shop->update(0.25f);
    EXPECT_NEAR(well->alpha(), 0.75f, 1e-4);
    EXPECT_NEAR(well->fill(), 0.5f, 1e-4);
    shop->update(0.25f);
    EXPECT_FLOAT_EQ(well->alpha(), 0.5f) << "0.5 s in all";
    EXPECT_FLOAT_EQ(well->fill(), 0.0f);
}

TEST_F(WellShop, TheHitTestTakesOnlyOpaquePixelsOfTheWellOrThePail)
{
    WellShopItem* well = item();
    ASSERT_NE(well, nullptr);
    // The right and bottom edges are exclusive: the well ends before x 450, and (539, 379) is the
    // pail's last pixel. (400, 260) is pixel (10, 10) of the well's picture. (470, 300) lies in
    // the gap between the two pictures, though inside the rectangle around both.
    const struct {
        Point2<int> point;
        bool hits;
    } cases[] = {
        {on_well, true},
        {on_pail, true},
        {Point2<int>(400, 260), false}, // alpha 254
        {Point2<int>(389, 260), false},
        {Point2<int>(450, 260), false},
        {Point2<int>(539, 379), true},
        {Point2<int>(540, 330), false},
        {Point2<int>(470, 300), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(well->hit_test(c.point), c.hits) << c.point.x << ", " << c.point.y;
}

TEST_F(WellShop, BuyingPaysGivesTheWellAndHidesTheControl)
{
    // The two widths tell the backgrounds apart, and both files are written before the shop opens.
    flat_png("well_on", 30, 20, 0xFF00FF00u);
    flat_png("well_off", 34, 20, 0xFFFF0000u);
    WellShopItem* well = item();
    ASSERT_NE(well, nullptr);
    ASSERT_NE(well->button_panel(), nullptr);
    EXPECT_EQ(well->button_panel()->position(), Point2<int>(20, 500));
    EXPECT_EQ(well->button_panel()->dimensions().width, 30);

    // Short money buys nothing; the background follows the money at the next update only.
    game->set_money(179);
    EXPECT_EQ(well->button_panel()->image()->GetWidth(), 30);
    shop->update(0.01f);
    EXPECT_EQ(well->button_panel()->image()->GetWidth(), 34);
    // buy() checks the money itself, so a direct call at 179 against a price of 180 takes nothing
    // and gives nothing.
    well->buy();
    EXPECT_EQ(game->money(), 179);
    EXPECT_FALSE(well->is_busy());
    // The exact price is enough: 180 brings the first background back, and the purchase leaves 0.
    game->set_money(180);
    shop->update(0.01f);
    EXPECT_EQ(well->button_panel()->image()->GetWidth(), 30);

    // The button opens the shop's buy dialog, whose buy action buys.
    well->button()->set_pressed(true);
    ASSERT_TRUE(shop->is_dialog_open());
    auto* dialog = dynamic_cast<BuyShopItemControl*>(shop->dialog_content());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->has_buy_action());
    dialog->buy_button().set_pressed(true);
    EXPECT_EQ(game->money(), 0);
    EXPECT_TRUE(well->is_busy());
    // The bought well is opaque at once, with no update in between, and its panel is hidden but
    // still there.
    EXPECT_FLOAT_EQ(well->alpha(), 1.0f);
    EXPECT_FALSE(well->button_panel()->is_visible());
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/well_buy"), 1);
    // An item of the same kind leads to the right inventory and tells count() what to look for. It
    // is not added to the game.
    WellItem probe;
    probe.load_kind("well_1");
    EXPECT_EQ(game->inventory_manager(&probe)->count(&probe), 1);
    EXPECT_NE(farm().well(), nullptr) << "the well item made the farm's well";
}

TEST_F(WellShop, AnOwnedWellIsOpaqueOpensNothingAndKeepsTheNormalCursor)
{
    // The well is owned before the shop opens, so no buy panel is made, unlike a purchase inside
    // the shop, which only hides it.
    buy_well_directly();
    WellShopItem* well = item();
    ASSERT_NE(well, nullptr);
    EXPECT_TRUE(well->is_busy());
    EXPECT_EQ(well->button_panel(), nullptr) << "no buy control for an owned well";
    move(on_well.x, on_well.y);
    EXPECT_EQ(shop->cursor_kind(), 1);
    shop->update(0.05f);
    EXPECT_FLOAT_EQ(well->alpha(), 1.0f);
    EXPECT_NEAR(well->fill(), 0.5f, 1e-4) << "the pail still fills";
    press(on_well.x, on_well.y);
    EXPECT_FALSE(shop->is_dialog_open());
}

TEST_F(WellShop, AvailabilityQueuesTheHintAndNeedsTheObstacle)
{
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(game->tutorial_manager().queue("shop_location_1"), std::vector<std::string>{"well"});

    // Without the mark, or on a farm that does not sell its well, the entry is not listed.
    shop.reset();
    game->reset_mark("shop_well");
    EXPECT_EQ(item(), nullptr);
    shop.reset();
    game->set_mark("shop_well");
    // The mark is back, so the farm's switch alone keeps the well off the list.
    farm().enable_buy_well(false);
    EXPECT_EQ(item(), nullptr);

    // Without the well's obstacle the well has no place: logged, not offered, nothing read through it.
    shop.reset();
    // Switch and mark are both on again, which leaves the missing obstacle as the only reason. The
    // documents are rewritten before the move to location_2, so its farm is read without the
    // obstacle. The hint queue there stays empty, because a well that is not offered queues no
    // hint.
    farm().enable_buy_well(true);
    write_locations(false);
    game->set_location("location_2");
    EXPECT_EQ(item(), nullptr);
    EXPECT_TRUE(game->tutorial_manager().queue("shop_location_2").empty());
}

} // namespace
