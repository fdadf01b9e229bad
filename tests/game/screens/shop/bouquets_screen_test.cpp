/*
 * Drives the bouquets screen with simulated mouse input and checks which flowers can be lifted,
 * where they snap, when a full order is sold and which hints appear. The fixture fills the skin
 * tables, opens the screen as an overlay and advances it a frame at a time with
 * system.calculate(). Stock, user flags and the location are set before opening, because the
 * screen decides then whether its walk-through runs. Input goes through the widget manager's input
 * processor, and the results are read back from the screen's items, the farm's orders, the user's
 * flags and the game's money.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/screens/shop/sell_products_control.h"
#include "game/screens/shop/bouquet_items.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/towns/skills_testing.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "tests/game/shop/bouquet_support.h"

namespace {

using oxlin::brackenfold::BouquetItemPtr;
using oxlin::brackenfold::BouquetsScreen;
using oxlin::brackenfold::ProductBouquetItem;
using oxlin::math::Point2;

// Order 0 (three "p_romashka_1") stands at (100, 100), order 1 ("rose; tulip; rose") at (100, 200); their slots
// are 40 apart.
class BouquetsScreenTest : public bouquet_test::Bouquets {
protected:
    void before_game() override
    {
        Bouquets::before_game();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_value("root/bouquets_screen/bouquet_points/bp1", "position", L"100 100");
        tables.set_value("root/bouquets_screen/bouquet_points/bp2", "position", L"100 200");
        // The label is the bare number, so a test can compare it with "91" directly. The two
        // tutorial texts below differ for a similar reason: balloon_text() has to tell one hint
        // from the other.
        tables.set_text("root/bouquet/@price", L"%price%");
        tables.set_text("root/tutorial/@bouquet_take_flower", L"take one");
        tables.set_text("root/tutorial/@bouquet_take_pointed_flower", L"that one first");
        tables.set_text("root/bouquets_screen/@money_caption", L"money %money%");
    }
    // The screen covers the window.
    std::string lang_properties() override
    {
        // Three sell slots are one more than the two kinds of flower the walk-through test stores,
        // so its count of slots differs from its count of kinds.
        return R"(<bouquets_screen dimensions="800; 600"/>
<shop_screen_vira><sell_products slots_count="3"/></shop_screen_vira>)";
    }
    void SetUp() override
    {
        Bouquets::SetUp();
        // The screen's own tutorial hints have been seen: no tutorial screen covers it.
        for (const char* hint : {"bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4"})
            user->add_flag(hint);
        // The sums the tests expect, 39 and 91, are reckoned with a selling factor of 1. Another
        // factor here would shift both.
        oxlin::brackenfold::testing::set_factor(game->skills(), "sell_goods", 1.0f);
    }
    // The screen was built on a bare pointer to the session, so the overlay stack and the fixture
    // let go of it before the base fixture tears the rest down.
    void TearDown() override
    {
        system.reset();
        screen_.reset();
        Bouquets::TearDown();
    }
    // Returns after one frame, so a test sees the screen past its first step. screen_ shares
    // ownership with the overlay stack, which keeps the returned reference valid even if the stack
    // drops the screen.
    BouquetsScreen& open()
    {
        screen_ = std::make_shared<BouquetsScreen>(session.get());
        system.push_overlay(screen_);
        system.calculate();
        return *screen_;
    }
    // The flower is carried by the second move, and that is when a slot is chosen; the release
    // then settles it. Leaving out the move would test a click and not a drag.
    void drag(const Point2<int>& from, const Point2<int>& to)
    {
        move(from.x, from.y);
        manager.mInputProcessor->MouseDown(from.x, from.y, 1);
        move(to.x, to.y);
        manager.mInputProcessor->MouseUp(to.x, to.y, 1);
    }
    // The first basket flower of the product.
    BouquetItemPtr flower(const std::string& name) const
    {
        // The cast to a reference throws std::bad_cast if a basket item is not a product, which
        // fails the test loudly. A name that is not in the basket gives null, so callers that go
        // on to use the result must have stored the flower first.
        for (const auto& item : screen_->items().basket_items())
            if (name == dynamic_cast<ProductBouquetItem&>(*item).product_name())
                return item;
        return nullptr;
    }
    static Point2<int> corner(const oxlin::kite::StringSpot& spot)
    {
        return Point2<int>(spot.rect().left, spot.rect().top);
    }
    Point2<int> slot(int order, int i) { return farm().bouquet(order).slot_position(i); }
    // A missing balloon, or one whose content is not a static text, gives "(none)". A comparison
    // then fails with a readable message and does not dereference null.
    static std::wstring balloon_text(BouquetsScreen& screen)
    {
        auto* text = screen.flower_balloon() != nullptr
                         ? dynamic_cast<oxlin::kite::StaticText*>(screen.flower_balloon()->content().get())
                         : nullptr;
        return text != nullptr ? text->text_spot().text() : L"(none)";
    }

    std::shared_ptr<BouquetsScreen> screen_;
};

// Away from the first location the tutorial counts as done as soon as the screen opens. The three
// extra frames give a balloon that comes late the chance to show up.
TEST_F(BouquetsScreenTest, NoTutorialAwayFromTheFirstLocation)
{
    game->set_location("location_2");
    BouquetsScreen& screen = open();
    EXPECT_TRUE(user->has_flag("bouquets"));
    for (int i = 0; i < 3; ++i)
        system.calculate();
    EXPECT_EQ(screen.flower_balloon(), nullptr);
    EXPECT_EQ(screen.tutorial_slot(), -1);
}

TEST_F(BouquetsScreenTest, TheTutorialWalksTheFirstOrderWithDaisiesOnly)
{
    stored("p_romashka_1");
    stored("rose");
    BouquetsScreen& screen = open();
    // One daisy was stored and the order needs three. The screen adds three whatever is in store,
    // hence 1 + 3 = 4, and with the rose the basket holds 5.
    EXPECT_EQ(stored_count("p_romashka_1"), 4) << "three more for the walk-through";
    EXPECT_EQ(screen.items().basket_items().size(), 5u);
    // One slot per kind in the order of the names: four daisies, then the rose.
    ASSERT_EQ(screen.sell_control().slots().size(), 3u);
    EXPECT_EQ(screen.sell_control().slots()[0]->products().size(), 4u);
    EXPECT_EQ(screen.sell_control().slots()[1]->products().size(), 1u);
    // Selling from the strip is locked during the walk-through, so the daisies it needs cannot be
    // sold away. It opens again after the third flower, as checked below.
    EXPECT_FALSE(screen.sell_control().is_enabled());

    // Each pass places one daisy: the hint shows, a wrong flower is refused, then the right one
    // goes into the slot numbered like the step. The next pass relies on this one having filled
    // its slot.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(screen.tutorial_slot(), step);
        ASSERT_NE(screen.items().only_item(), nullptr);
        EXPECT_STREQ(dynamic_cast<ProductBouquetItem*>(screen.items().only_item())->product_name(), "p_romashka_1");
        system.calculate();
        ASSERT_NE(screen.flower_balloon(), nullptr) << "the take-a-flower hint";
        EXPECT_EQ(balloon_text(screen), L"take one");
        // The rose cannot be lifted meanwhile, and the hint says why.
        const BouquetItemPtr rose = flower("rose");
        move(rose->position.x, rose->position.y);
        manager.mInputProcessor->MouseDown(rose->position.x, rose->position.y, 1);
        // The refused press changes the hint at once, with no frame in between, so the text is
        // read straight after the release.
        EXPECT_EQ(screen.items().dragged_item(), nullptr);
        manager.mInputProcessor->MouseUp(rose->position.x, rose->position.y, 1);
        EXPECT_EQ(balloon_text(screen), L"that one first");
        // Only the walk-through's slot takes it, even where another would fit.
        const Point2<int> at = screen.items().only_item()->position;
        move(at.x, at.y);
        manager.mInputProcessor->MouseDown(at.x, at.y, 1);
        ASSERT_NE(screen.items().dragged_item(), nullptr);
        // Slot 1 of the same order also wants a daisy and is still empty at step 0. Nothing but
        // the walk-through can refuse it, which is what this check isolates.
        if (step == 0) {
            move(slot(0, 1).x, slot(0, 1).y);
            EXPECT_FALSE(screen.items().is_snapped()) << "not the walk-through's slot";
        }
        move(slot(0, step).x, slot(0, step).y);
        EXPECT_TRUE(screen.items().is_snapped());
        manager.mInputProcessor->MouseUp(slot(0, step).x, slot(0, step).y, 1);
        EXPECT_NE(farm().bouquet(0).placed_item(step), nullptr);
    }
    EXPECT_TRUE(user->has_flag("bouquets"));
    EXPECT_EQ(screen.tutorial_slot(), -1);
    EXPECT_EQ(screen.items().only_item(), nullptr);
    EXPECT_TRUE(screen.sell_control().is_enabled());
    EXPECT_EQ(screen.flower_balloon(), nullptr);

    // The first full order waits for the first-bouquet hint and is sold when the screen is active again.
    EXPECT_EQ(screen.pending_bouquet(), 0);
    EXPECT_EQ(game->tutorial_manager().queue("bouquets"), std::vector<std::string>{"full_bouquet"});
    // Taken before the next frames, since the sale happens in one of them and not at the drop.
    const int money = game->money();
    system.calculate(); // shows the hint over the screen
    EXPECT_NE(system.top(), screen_);
    // Stands for the player closing the hint. With the screen on top again, the next frame sells
    // the waiting order.
    system.pop_top();
    system.calculate();
    EXPECT_EQ(screen.pending_bouquet(), -1);
    EXPECT_EQ(game->money(), money + 39) << "30 x 1.3";
    EXPECT_TRUE(user->has_flag("can_buy_water"));
    EXPECT_TRUE(user->has_flag("sell_prod"));

    // Then the sell strip's hint, and ten seconds of frames later the back button's.
    ASSERT_TRUE(user->has_flag("full_bouquet"));
    system.calculate();
    EXPECT_NE(screen.sell_balloon(), nullptr);
    EXPECT_TRUE(user->has_flag("bouquet_sell_showed"));
    // With the frame just above, this makes 491 frames, or 9.82 s. The 15 that follow bring it to
    // 506 frames, or 10.12 s, so the two loops enclose the 10 s mark without depending on the
    // exact frame.
    for (int frame = 0; frame < 490; ++frame)
        system.calculate();
    EXPECT_EQ(screen.back_balloon(), nullptr) << "0.02 s a frame: not before 10 s";
    for (int frame = 0; frame < 15; ++frame)
        system.calculate();
    EXPECT_NE(screen.back_balloon(), nullptr);
    move(700, 500);
    manager.mInputProcessor->MouseDown(700, 500, 1);
    EXPECT_EQ(screen.back_balloon(), nullptr) << "a press closes it";
}

// The walk-through lets only one flower be lifted: its balloons must leave that flower and its slot in sight.
TEST_F(BouquetsScreenTest, TheWalkThroughsBalloonsLeaveTheirFlowerInSight)
{
    stored("p_romashka_1");
    BouquetsScreen& screen = open();
    // The flower's 20 x 20 picture is drawn centred on its place; a balloon stands beside the point it shows,
    // across it horizontally, so it covers the flower unless it ends above it or starts below it.
    const auto covers = [](const oxlin::kite::Tooltip& balloon, const Point2<int>& centre) {
        // For a flower centred at y = 300 the picture spans 290 to 310. A balloon that ends at 290
        // or starts at 310 just clears it; one from 280 to 295 covers it.
        const int top = balloon.position().y, bottom = top + balloon.dimensions().height;
        return !(bottom <= centre.y - 10 || top >= centre.y + 10);
    };
    system.calculate();
    ASSERT_NE(screen.flower_balloon(), nullptr);
    ASSERT_NE(screen.items().only_item(), nullptr);
    const Point2<int> at = screen.items().only_item()->position;
    EXPECT_FALSE(covers(*screen.flower_balloon(), at)) << "the take-a-flower balloon over the flower";
    move(at.x, at.y);
    manager.mInputProcessor->MouseDown(at.x, at.y, 1);
    // While the flower is held the balloon points at the slot, so it is now the slot that must
    // stay in sight.
    ASSERT_NE(screen.flower_balloon(), nullptr);
    EXPECT_FALSE(covers(*screen.flower_balloon(), slot(0, 0))) << "the drag balloon over the slot";
    manager.mInputProcessor->MouseUp(at.x, at.y, 1);
}

TEST_F(BouquetsScreenTest, FlowersSnapOnlyToAMatchingEmptySlotAndCompleteOrdersSellAtOnce)
{
    // With these flags set neither the walk-through nor the first-bouquet hint steps in: any
    // flower can be lifted, and a full order is paid for on the drop.
    user->add_flag("bouquets");
    user->add_flag("full_bouquet");
    user->add_flag("bouquet_sell_showed");
    stored("rose");
    stored("rose");
    stored("tulip");
    BouquetsScreen& screen = open();
    draw_all(); // the price labels come with the first drawing
    ASSERT_NE(screen.price_label(1), nullptr);
    EXPECT_EQ(screen.price_label(1)->text(), L"91");
    // The label stands 8 pixels above its order's point at (100, 200).
    EXPECT_EQ(corner(*screen.price_label(1)), Point2<int>(100, 192));

    const BouquetItemPtr rose = flower("rose");
    const Point2<int> start = rose->position;
    move(start.x, start.y);
    manager.mInputProcessor->MouseDown(start.x, start.y, 1);
    move(slot(1, 1).x, slot(1, 1).y);
    EXPECT_FALSE(screen.items().is_snapped()) << "the tulip's slot";
    move(slot(0, 0).x, slot(0, 0).y);
    EXPECT_FALSE(screen.items().is_snapped()) << "another order's daisy";
    // Together with the next check this puts the snapping distance between 20 and 31 pixels. At 20
    // pixels right of slot 2 the tulip's slot is 60 away, so the target is not in doubt.
    move(slot(1, 0).x - 31, slot(1, 0).y);
    EXPECT_FALSE(screen.items().is_snapped()) << "31 pixels from the nearest fitting slot";
    move(slot(1, 2).x + 20, slot(1, 2).y);
    EXPECT_TRUE(screen.items().is_snapped());
    EXPECT_EQ(screen.items().target_slot(), 2);
    manager.mInputProcessor->MouseUp(slot(1, 2).x, slot(1, 2).y, 1);
    ASSERT_EQ(farm().bouquet(1).placed_item(2), rose);

    // The second rose does not snap where the first lies.
    const BouquetItemPtr second = flower("rose");
    ASSERT_NE(second, nullptr);
    move(second->position.x, second->position.y);
    manager.mInputProcessor->MouseDown(second->position.x, second->position.y, 1);
    move(slot(1, 2).x, slot(1, 2).y);
    // Snapping to some other slot would be allowed here; the occupied one is what must not be the
    // target.
    EXPECT_FALSE(screen.items().is_snapped() && screen.items().target_slot() == 2);
    move(slot(1, 0).x, slot(1, 0).y);
    EXPECT_TRUE(screen.items().is_snapped());
    manager.mInputProcessor->MouseUp(slot(1, 0).x, slot(1, 0).y, 1);

    const int money = game->money();
    EXPECT_EQ(screen.money_caption().spot()->text(), L"money " + std::to_wstring(money));
    const BouquetItemPtr tulip = flower("tulip");
    drag(tulip->position, slot(1, 1));
    EXPECT_EQ(game->money(), money + 91) << "sold at once";
    system.calculate();
    EXPECT_EQ(screen.money_caption().spot()->text(), L"money " + std::to_wstring(money + 91)) << "seen to pay";
    // The sold order is replaced in the same place, so its slots are empty again and the label has
    // to follow the new order's price without moving.
    EXPECT_EQ(farm().bouquet(1).placed_item(0), nullptr) << "refilled";
    EXPECT_EQ(screen.price_label(1)->text(), std::to_wstring(farm().bouquet(1).price()));
    EXPECT_EQ(corner(*screen.price_label(1)), Point2<int>(100, 192));
    EXPECT_EQ(stored_count("rose"), 0);
}

// The flag turns the walk-through off; under it a rose could not be lifted at all. The window is
// 800 wide, so x = 700 is still inside and x = 900 makes the pointer leave with the button held
// down.
TEST_F(BouquetsScreenTest, LeavingTheHandlerWhileDraggingDropsTheFlower)
{
    user->add_flag("bouquets");
    stored("rose");
    BouquetsScreen& screen = open();
    const BouquetItemPtr rose = flower("rose");
    const Point2<int> start = rose->position;
    move(start.x, start.y);
    manager.mInputProcessor->MouseDown(start.x, start.y, 1);
    move(700, 100);
    ASSERT_EQ(screen.items().dragged_item(), rose);
    move(900, 100);
    EXPECT_EQ(screen.items().dragged_item(), nullptr);
    EXPECT_EQ(rose->position, start) << "dropped outside the box: back to its place";
}

// Empty properties leave the farm without any orders, the one case where the walk-through has
// nothing to fill.
class WithoutOrders : public BouquetsScreenTest {
protected:
    std::string common_properties() override { return std::string(); }
};

// All three flags must be set on opening. Otherwise the screen would wait for a bouquet that
// cannot be made, with its sell strip locked.
TEST_F(WithoutOrders, TheTutorialIsGivenUp)
{
    ASSERT_EQ(farm().bouquet_count(), 0);
    BouquetsScreen& screen = open();
    for (const char* flag : {"bouquets", "bouquet_sell_showed", "full_bouquet"})
        EXPECT_TRUE(user->has_flag(flag)) << flag;
    system.calculate();
    EXPECT_EQ(screen.flower_balloon(), nullptr);
    EXPECT_EQ(screen.tutorial_slot(), -1);
    EXPECT_TRUE(screen.sell_control().is_enabled());
}

} // namespace
