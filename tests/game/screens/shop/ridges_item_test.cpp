/*
 * Checks the shop entry for garden ridges, which sells free ridge slots, sells seedlings for empty
 * ridges and takes planted ones back for money. The fixture writes prices, positions and pictures,
 * and item() opens the shop on them; each installed ridge or offered slot becomes a node that the
 * mouse can hit, and three floating groups show what can be done there. A press on a node leads to
 * a balloon with a dialog or a seedling list, whose choices change farm, money and inventory.
 * Fades, balloons and group pictures progress through shop->update(), so the tests step time by
 * hand.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/vira/vegetation.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/sell_shop_vegetation.h"
#include "game/screens/shop/shop_button_ctrl.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/towns/skills_testing.h"
#include "game/vira/come_up_controller.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::BuyVegetationControl;
using oxlin::brackenfold::ComeUpControlFromPointController;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::RidgesShopItem;
using oxlin::brackenfold::SellShopVegetation;
using oxlin::brackenfold::ShopRidgeNode;
using oxlin::brackenfold::Vegetation;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Ridge centres: (25, 300), (200, 300), (500, 300); the free slot (700, 300).
const Point2<int> first_ridge(25, 300);
const Point2<int> second_ridge(200, 300);
const Point2<int> free_slot(700, 300);

class RidgesShop : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.add_image("root/obstacles/ridge_00", flat_image(50, 50, 0xFF805020u));
        tables.add_image("root/vegetations/romashka", flat_image(40, 40, 0xFF00FF00u));
        tables.set_text("root/item_names/@ridge", L"Ridge");
        tables.set_text("root/item_names/@romashka", L"Daisy");
        tables.set_text("root/shop_screen_vira/sell_item_price/@text", L"Sell for %price%");
        for (const char* font : {"root/button/normal/font", "root/shop_large/font", "root/shop_medium/font"})
            tables.add_font(font, font_);
        // Each picture has its own width, so group_width() tells which one a group shows. 101 is
        // odd, so halving it for centring gives 50.
        flat_png("buy_veg", 101, 20, 0xFF00FF00u);
        flat_png("cant_buy_veg", 60, 20, 0xFFFF0000u);
        flat_png("sell_veg", 70, 20, 0xFF0000FFu);
        flat_png("buy_rig", 80, 20, 0xFF00FF00u);
        flat_png("cant_buy_rig", 90, 20, 0xFFFF0000u);
        game->set_money(1000);
        // The farm was made before the skin had the ridge picture.
        for (auto* list : {&farm().installed_ridges(), &farm().not_installed_ridges()})
            for (const auto& bed : *list)
                bed->obstacle()->set_image("ridge_00");
    }
    // A free ridge costs 100, a seedling 12, and a plant sells for 7: the sums in the tests start
    // from these. The documents are reset after all the writes, so any further document belongs
    // ahead of that call.
    void before_game() override
    {
        write_document("locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/><ridges><location_1 price="100"/></ridges></items>)");
        write_document("locations/location_1.xml", R"(<vira time="30">
  <buy_vegetation_set vegetations="romashka"/>
  <shop><buy items="ridges"/></shop>
</vira>)");
        write_table("vegetation", R"(<vegetations vegetations="romashka"><romashka price_buy="12" price_sell="7"/>
</vegetations>)");
        oxlin::brackenfold::testing::reset_game_documents();
    }
    // Centres are the position plus half of 50: (175 + 25, 275 + 25) is (200, 300). The balloon's
    // right border of 30 is its pointer width, and a padding of 5 around a 40 x 40 seedling makes
    // the 50 x 50 balloon that the seedling tests expect.
    std::string common_properties() override
    {
        return R"(<locations><location_1><vira><ridges><at_start ridges_count="3">
  <ridge_1 position="0; 275" dimensions="50; 50" image="ridge_00"/>
  <ridge_2 position="175; 275" dimensions="50; 50" image="ridge_00"/>
  <ridge_3 position="475; 275" dimensions="50; 50" image="ridge_00"/>
</at_start><not_installed ridges_count="1"><ridge_1 position="675; 275" dimensions="50; 50" image="ridge_00"/>
</not_installed></ridges></vira></location_1></locations>
<buy_shop_item_screen><buy_veg_baloon><border right="30"/>
  <padding left="5" top="5" right="5" bottom="5"/></buy_veg_baloon></buy_shop_item_screen>)";
    }
    std::string lang_properties() override
    {
        return R"(<locations><location_1><shop_control><click_obj_buttons><ridges buy_veg_img="pictures/buy_veg"
  cant_buy_veg_img="pictures/cant_buy_veg" sell_veg_img="pictures/sell_veg" buy_rig_img="pictures/buy_rig"
  cant_buy_rig_img="pictures/cant_buy_rig"/></click_obj_buttons></shop_control></location_1></locations>)";
    }
    // Opens the shop on first use, so the marks and plants that decide which nodes exist are set
    // before it. After shop.reset() an older reference is invalid.
    RidgesShopItem& item()
    {
        if (!shop)
            open_shop();
        RidgesShopItem* found = item_of_kind<RidgesShopItem>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // index counts from 0 and must be below the number of installed ridges, as std::advance
    // doesn't check for the end.
    boost::shared_ptr<Ridge> ridge(int index)
    {
        auto it = farm().installed_ridges().begin();
        std::advance(it, index);
        return *it;
    }
    // The link is set on both sides: the ridge holds the plant and the plant points back to its
    // ridge. The plant is also added to the game, since selling later takes it out of the
    // inventory.
    boost::shared_ptr<Vegetation> plant(int index)
    {
        auto plant = boost::make_shared<Vegetation>();
        plant->set_kind("romashka");
        game->add_item(plant);
        ridge(index)->set_vegetation(plant);
        plant->set_ridge(ridge(index).get());
        return plant;
    }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().begin(), sounds().end(), sound));
    }
    std::shared_ptr<test_support::TestFont> font_ = std::make_shared<test_support::TestFont>();

    static int group_width(const RidgesShopItem::Group& group) { return group.control->dimensions().width; }
    // Runs the balloon animations to their end.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            draw_all();
            shop->update(0.05f);
        }
    }
};

TEST_F(RidgesShop, NodesHitStrictlyInsideTheirRadius)
{
    // With the mark the free slot gets a node too: three installed ridges and one slot make 4,
    // with the slot last.
    game->set_mark("shop_ridges");
    RidgesShopItem& ridges = item();
    ASSERT_EQ(ridges.nodes().size(), 4u);
    const ShopRidgeNode& node = *ridges.nodes()[1];
    EXPECT_EQ(node.centre(), second_ridge);
    EXPECT_FALSE(ridges.nodes()[3]->installed());
    // The radius is 15 and the edge itself misses. (-10, 10) is 14.14 away and hits, while (11,
    // 11) is 15.56 away and misses, though both offsets stay below 15 on each axis.
    const struct {
        int dx, dy;
        bool hits;
    } cases[] = {{14, 5, true} /* 14.87 */, {15, 0, false}, {0, -15, false}, {-10, 10, true}, {11, 11, false}};
    for (const auto& c : cases)
        EXPECT_EQ(node.hit(Point2<int>(200 + c.dx, 300 + c.dy)), c.hits) << c.dx << ", " << c.dy;
}

TEST_F(RidgesShop, GroupsStandBelowTheirNodesAndJumpToTheRidgeUnderTheMouse)
{
    game->set_mark("shop_ridges");
    game->set_mark("shop_vegetation");
    // Planting the third ridge before the shop opens gives all three groups something to stand at:
    // an empty ridge, a planted one and the free slot.
    plant(2);
    RidgesShopItem& ridges = item();
    const auto& buy_veg = ridges.buy_vegetation_group();
    ASSERT_NE(buy_veg.control, nullptr);
    EXPECT_EQ(group_width(buy_veg), 101);
    // A 101-pixel group at centre x 25 goes to x 25 - 50, "offset_y" 20 below the centre; at once on first use.
    EXPECT_EQ(buy_veg.control->position(), Point2<int>(-25, 320));
    ridges.place_group(buy_veg.control.get(), ridges.nodes()[1].get(), true);
    EXPECT_EQ(buy_veg.control->position(), Point2<int>(150, 320));
    EXPECT_TRUE(buy_veg.control->is_visible());
    EXPECT_TRUE(ridges.sell_group().control->is_visible());
    EXPECT_EQ(ridges.sell_group().ridge, ridge(2).get());
    EXPECT_EQ(ridges.sell_group().price->spot()->text(), L"7$");
    EXPECT_TRUE(ridges.buy_ridge_group().control->is_visible());

    // The mouse over the free slot moves the buy-ridge group there through the fade.
    ridges.place_group(ridges.buy_ridge_group().control.get(), ridges.nodes()[0].get(), true);
    move(free_slot.x, free_slot.y);
    EXPECT_EQ(ridges.ridge_node(), ridges.nodes()[3].get());
    auto* fading = ridges.buy_ridge_group().control.get();
    // The target changes with the mouse move, but the position follows only after the fade. The
    // group is 80 wide, hence 700 - 40.
    EXPECT_EQ(fading->target(), Point2<int>(700 - 40, 320));
    // Four steps of 0.04 s are 0.16 s, more than the 0.125 s of the fade-out, so the move has
    // happened by then.
    for (int i = 0; i < 4; ++i)
        shop->update(0.04f);
    EXPECT_EQ(fading->position(), Point2<int>(660, 320)) << "faded out in 1/8 s, then moved";
}

TEST_F(RidgesShop, TheCursorFollowsTheNodeUnderTheMouse)
{
    // Leaving first forgets the node of the previous probe. hit_test() is called for its effect on
    // the node under the mouse, and the cursor is read whatever it returns.
    const auto cursor_at = [this](const Point2<int>& at) {
        RidgesShopItem& ridges = item();
        ridges.on_hover_leave();
        return ridges.hit_test(at) ? ridges.cursor_kind() : ridges.cursor_kind();
    };
    // "shop_ridges" is set before the first probe, which opens the shop and builds the nodes.
    // "shop_vegetation" and the list of seedlings for sale are changed later, with the shop open,
    // and the cursor follows at the next probe.
    game->set_mark("shop_ridges");
    plant(1);
    EXPECT_EQ(cursor_at(Point2<int>(400, 100)), 1) << "no node";
    EXPECT_EQ(cursor_at(free_slot), 7);
    EXPECT_EQ(cursor_at(first_ridge), 1) << "an installed ridge without \"shop_vegetation\"";
    game->set_mark("shop_vegetation");
    EXPECT_EQ(cursor_at(second_ridge), 8);
    EXPECT_EQ(cursor_at(first_ridge), 7) << "an empty ridge with seedlings for sale";
    farm().remove_buyable_vegetation("romashka");
    EXPECT_EQ(cursor_at(first_ridge), 1);
}

TEST_F(RidgesShop, WhichGroupsAndNodesExist)
{
    // Every ridge planted: only the sell group can show; free slots need "shop_ridges".
    game->set_mark("shop_vegetation");
    for (int i = 0; i < 3; ++i)
        plant(i);
    RidgesShopItem& ridges = item();
    EXPECT_EQ(ridges.nodes().size(), 3u);
    EXPECT_TRUE(ridges.sell_group().control->is_visible());
    // Both buy groups still exist here, only hidden. Further down, where there are no nodes, the
    // controls themselves are null, so code that uses a group has to tell the two states apart.
    EXPECT_FALSE(ridges.buy_vegetation_group().control->is_visible());
    EXPECT_FALSE(ridges.buy_ridge_group().control->is_visible());

    // No node, no group.
    shop.reset();
    farm().set_ridges(0, 0);
    RidgesShopItem& bare = item();
    EXPECT_TRUE(bare.nodes().empty());
    EXPECT_EQ(bare.buy_vegetation_group().control, nullptr);
    EXPECT_EQ(bare.sell_group().control, nullptr);
    EXPECT_EQ(bare.buy_ridge_group().control, nullptr);
}

TEST_F(RidgesShop, GroupPicturesFollowTheMoneyAtTheNextUpdateOnly)
{
    game->set_mark("shop_ridges");
    RidgesShopItem& ridges = item();
    EXPECT_EQ(group_width(ridges.buy_ridge_group()), 80);
    EXPECT_EQ(group_width(ridges.buy_vegetation_group()), 101);
    // 99 is one short of the ridge price of 100. Neither the new amount nor the hit test swaps the
    // picture; the update does, and the group then shows the image that is 90 wide.
    game->set_money(99);
    ridges.hit_test(free_slot);
    EXPECT_EQ(ridges.buy_ridge_group().control->image()->GetWidth(), 80);
    shop->update(0.01f);
    EXPECT_EQ(ridges.buy_ridge_group().control->image()->GetWidth(), 90);
    EXPECT_EQ(ridges.buy_vegetation_group().control->image()->GetWidth(), 101) << "12 is still affordable";
    game->set_money(11);
    shop->update(0.01f);
    EXPECT_EQ(ridges.buy_vegetation_group().control->image()->GetWidth(), 60);
}

TEST_F(RidgesShop, BuyingARidgeInstallsItChargesAndShrinksTheDialog)
{
    game->set_mark("shop_ridges");
    oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.9f);
    RidgesShopItem& ridges = item();
    EXPECT_EQ(ridges.price(), 90);
    EXPECT_EQ(game->tutorial_manager().queue("shop_location_1"), std::vector<std::string>{"new_ridge"});

    // One short of 90: the dialog still opens, but without its buy action, and a direct buy()
    // refuses as well.
    game->set_money(89);
    press(free_slot.x, free_slot.y);
    ASSERT_NE(ridges.dialog_balloon(), nullptr);
    auto* dialog = dynamic_cast<BuyShopItemControl*>(ridges.dialog_balloon()->content().get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->has_buy_action()) << "short money";
    ridges.buy();
    EXPECT_EQ(farm().installed_ridge_count(), 3);
    EXPECT_EQ(game->money(), 89);

    // Money is now exactly the price. The open dialog was built without a buy action, so a second
    // press is needed; it makes a new balloon, and dialog must be fetched again from it.
    game->set_money(90);
    const auto* first = ridges.dialog_balloon();
    press(free_slot.x, free_slot.y);
    EXPECT_NE(ridges.dialog_balloon(), first);
    dialog = dynamic_cast<BuyShopItemControl*>(ridges.dialog_balloon()->content().get());
    ASSERT_TRUE(dialog->has_buy_action());
    settle();
    EXPECT_TRUE(ridges.dialog_balloon()->is_visible()) << "shown once grown";
    dialog->buy_button().set_pressed(true);
    EXPECT_EQ(farm().installed_ridge_count(), 4);
    EXPECT_EQ(game->money(), 0);
    EXPECT_EQ(ridges.nodes().size(), 4u);
    EXPECT_TRUE(
        std::all_of(ridges.nodes().begin(), ridges.nodes().end(), [](const auto& n) { return n->installed(); }));
    EXPECT_EQ(ridges.dialog_balloon()->parent(), nullptr) << "off the panel at once";
    // The balloon has left the panel, but its shrinking is still drawn by the last animation in
    // the list, so the purchase doesn't wait for the animation to end.
    ASSERT_FALSE(ridges.animations().empty());
    auto* shrink = dynamic_cast<ComeUpControlFromPointController*>(ridges.animations().back().get());
    ASSERT_NE(shrink, nullptr);
    draw_all();
    shop->update(0.15f);
    EXPECT_EQ(shrink->draw_position(), free_slot) << "back in the click point after 0.15 s";
    EXPECT_EQ(shrink->draw_size(), Dimensions2<int>(0, 0));

    // A refresh forgets the ridge node: a later buy does nothing.
    ridges.refresh();
    game->set_money(1000);
    ridges.buy();
    EXPECT_EQ(game->money(), 1000);
}

TEST_F(RidgesShop, SeedlingsOpenInACatcherAndPlantOnTheRidge)
{
    // No mark is set: pressing an empty ridge opens the seedlings without "shop_vegetation",
    // whereas the sell dialog needs it.
    oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.8f);
    RidgesShopItem& ridges = item();
    press(second_ridge.x, second_ridge.y);
    // The catcher covers the whole 800 x 600 area and holds the capture, so a press outside the
    // balloon still arrives there and can close it.
    ASSERT_NE(ridges.seedlings_catcher(), nullptr);
    EXPECT_TRUE(ridges.seedlings_catcher()->is_popup());
    EXPECT_TRUE(ridges.seedlings_balloon_is_popup());
    EXPECT_EQ(ridges.seedlings_catcher()->dimensions(), Dimensions2<int>(800, 600));
    // A 50 x 50 balloon with a pointer width of 30 at (200, 303): x = 200 + 15 - 50, y = 303 - 50 + 1.
    {
        auto* balloon = ridges.seedlings_balloon();
        EXPECT_EQ(balloon->dimensions(), Dimensions2<int>(50, 50));
        EXPECT_EQ(balloon->position(), Point2<int>(165, 254));
        EXPECT_FALSE(balloon->is_flipped_horizontally());
    }

    draw_all();
    screenshot("ridges_seedlings_balloon");

    // A press on the seedling plants it.
    const Point2<int> seedling = ridges.seedlings_list()->absolute_position() + oxlin::math::Vector2<int>(20, 20);
    press(seedling.x, seedling.y);
    const boost::shared_ptr<Vegetation> planted = ridge(1)->vegetation();
    ASSERT_NE(planted, nullptr);
    EXPECT_EQ(planted->ridge(), ridge(1).get());
    EXPECT_EQ(game->money(), 1000 - 10) << "(int)(12 x 0.8 + 0.5)";
    EXPECT_TRUE(game->has_mark("first_vegetation"));
    const auto& hints = game->tutorial_manager().queue("shop_location_1");
    EXPECT_NE(std::find(hints.begin(), hints.end(), "start_day"), hints.end());
    EXPECT_EQ(played("data/sounds/vegetation_buy"), 1);
    EXPECT_FALSE(ridges.seedlings_catcher()->is_popup()) << "the capture is released";
    // The planted seedling is an inventory item as well, so buying must add it to the game and not
    // only link it to the ridge.
    EXPECT_EQ(game->inventory_manager(planted.get())->count(planted.get()), 1);
}

TEST_F(RidgesShop, SeedlingsFlipAtTheLeftEdgeAndCloseOnAPressOutsideOrEscape)
{
    RidgesShopItem& ridges = item();
    press(first_ridge.x, first_ridge.y);
    auto* balloon = ridges.seedlings_balloon();
    ASSERT_NE(balloon, nullptr);
    // 25 + 15 - 50 < 0: x = 25 - 15, mirrored.
    EXPECT_EQ(balloon->position(), Point2<int>(10, 254));
    EXPECT_TRUE(balloon->is_flipped_horizontally());

    // (600, 100) is away from the balloon. Closing this way buys nothing; the catcher's pointer is
    // checked only after an update has run.
    press(600, 100);
    shop->update(0.01f);
    EXPECT_EQ(ridges.seedlings_catcher(), nullptr);
    EXPECT_FALSE(ridges.seedlings_balloon_is_popup());
    EXPECT_EQ(farm().planted_ridge_count(), 0);
    EXPECT_EQ(game->money(), 1000);

    press(first_ridge.x, first_ridge.y);
    ASSERT_TRUE(ridges.seedlings_balloon_is_popup());
    // Escape releases the capture at once, which is checked before the next update; the final
    // update then runs with the balloon closed.
    manager.mInputProcessor->KeyDown(27);
    manager.mInputProcessor->KeyUp(27);
    EXPECT_FALSE(ridges.seedlings_balloon_is_popup()) << "cancelled: the capture is released";
    shop->update(0.01f);
}

TEST_F(RidgesShop, SellingPaysThePriceFrozenAtTheLastRefresh)
{
    oxlin::brackenfold::testing::set_factor(game->skills(), "sell_goods", 1.25f);
    // The returned pointer is kept, so the plant can still serve as the key for the inventory
    // lookup after it has been sold.
    const auto sold = plant(1);
    RidgesShopItem& ridges = item();
    press(second_ridge.x, second_ridge.y);
    EXPECT_EQ(ridges.dialog_balloon(), nullptr) << "no sell dialog without \"shop_vegetation\"";

    // The mark is read at the press, so the shop that is already open starts to offer the sale.
    game->set_mark("shop_vegetation");
    press(second_ridge.x, second_ridge.y);
    ASSERT_NE(ridges.dialog_balloon(), nullptr);
    auto* dialog = dynamic_cast<SellShopVegetation*>(ridges.dialog_balloon()->content().get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name_text(), L"Daisy");
    EXPECT_EQ(dialog->price_text(), L"Sell for 9") << "(int)(7 x 1.25 + 0.5)";
    screenshot("ridges_sell_dialog");
    // A factor of 3 would pay 21. The mouse moves and updates that follow don't renew the price,
    // so the sale still pays 9 and the money ends at 1009.
    oxlin::brackenfold::testing::set_factor(game->skills(), "sell_goods", 3.0f);
    move(first_ridge.x, first_ridge.y);
    move(400, 100);
    settle();
    dialog->sell_button().set_pressed(true);
    EXPECT_EQ(game->money(), 1009);
    EXPECT_EQ(played("data/sounds/vegetation_sell"), 1);
    EXPECT_EQ(ridge(1)->vegetation(), nullptr);
    EXPECT_EQ(game->inventory_manager(sold.get())->count(sold.get()), 0) << "purged";
    EXPECT_EQ(ridges.dialog_balloon()->parent(), nullptr);
    EXPECT_EQ(ridges.sell_group().control->is_visible(), false) << "nothing planted is left";
}

} // namespace
