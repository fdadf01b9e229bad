/*
 * Checks the strip that sells stored products, with one slot per kind and buttons for one piece or
 * for all of them. A press pays for a piece, tells the owner's callback and purges the piece from
 * the inventory; the fixture's listener then rebuilds the slots while that button's handler is
 * still running. Replaced slots are therefore kept as retired until the next draw, and tests have
 * to read slots() again after each sale.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/items/product.h"
#include "game/screens/shop/sell_products_control.h"
#include "game/towns/skills_testing.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::Product;
using oxlin::brackenfold::SellProductsControl;
using oxlin::math::Point2;

// Opaque, so in the drawn image an alpha of 255 means picture and 0 means nothing drawn.
const std::uint32_t sell_gold = 0xFFFFD700u;

// The strip on the shop's test screen with the owner's listener, which rebuilds it synchronously inside every
// purge, as the bouquet screen does.
class SellStrip : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_text("root/shop_screen_vira/sell_prod/@price", L"%price%");
        tables.add_image("root/products/apple", flat_image(100, 40, sell_gold));
        tables.add_image("root/products/lily", flat_image(30, 30, sell_gold));
        tables.add_image("root/products/tulip", flat_image(20, 20, sell_gold));
        oxlin::brackenfold::testing::set_factor(game->skills(), "sell_goods", 1.25f);
        // The shop's screen hosts the strip; its panel lists nothing.
        write_farm("");
        open_shop();
    }
    // The listener captures this fixture and calls into strip, so it goes first; otherwise an
    // inventory change after strip.reset() would call through a null pointer. A test without a
    // strip has no listener to remove.
    void TearDown() override
    {
        if (strip)
            farm().inventory_manager().remove_listener(listener);
        strip.reset();
        Shop::TearDown();
    }
    void before_game() override
    {
        write_table("product", R"(<products><apple price="7"/><lily price="5"/><tulip price="3"/></products>)");
    }
    std::string lang_properties() override
    {
        return R"(<shop_screen_vira><sell_products slots_count="2" position="0; 0" dimensions="800; 600"><slots><slot_1 position="100; 100"/>
  <slot_2 position="200; 100"/></slots></sell_products></shop_screen_vira>)";
    }
    // Products stored before this call are in the slots once it returns. Call it once per test: a
    // second call would overwrite listener and leave the first registration behind. The callback
    // notes is_removed() at the moment it runs, which shows the order of telling and purging.
    SellProductsControl& make_strip()
    {
        strip = std::make_unique<SellProductsControl>(game, [this](const boost::shared_ptr<Product>& product) {
            sold.push_back(product->name());
            removed_when_told.push_back(product->is_removed());
        });
        screen->control().add_child(*strip);
        listener = farm().inventory_manager().add_listener(
            [this](const oxlin::brackenfold::InventoryManager&) { strip->rebuild_slots(); });
        return *strip;
    }
    void store(const std::string& kind, int n)
    {
        for (int i = 0; i < n; ++i) {
            auto product = boost::make_shared<Product>();
            product->set_kind(kind);
            game->add_item(product);
        }
    }
    // A slot holds pieces of one kind, so the first name stands for the whole slot; an empty
    // string means an empty slot. The index must be below slots().size().
    std::string shown(int slot) const
    {
        const auto& products = strip->slots()[static_cast<std::size_t>(slot)]->products();
        return products.empty() ? std::string() : products.front()->name();
    }

    std::unique_ptr<SellProductsControl> strip;
    std::int32_t listener = 0;
    std::vector<std::string> sold;
    std::vector<bool> removed_when_told;
};

TEST_F(SellStrip, KindsFillTheSlotsInNameOrderAndMoveLeftWhenOneSellsOut)
{
    // Stored out of name order and with three kinds for two slots: tulip has no place until the
    // apple is sold out.
    store("tulip", 1);
    store("lily", 2);
    store("apple", 1);
    SellProductsControl& sell = make_strip();
    ASSERT_EQ(sell.slots().size(), 2u);
    EXPECT_EQ(shown(0), "apple");
    EXPECT_EQ(shown(1), "lily");
    EXPECT_EQ(sell.slots()[1]->count_text().text(), L"2");

    // The last apple sold with the sell button: the later kinds move one slot to the left.
    const int money = game->money();
    // The press rebuilds the strip, so the slot is looked up again for every step and no reference
    // to it is kept.
    sell.slots()[0]->sell_button().set_pressed(true);
    EXPECT_EQ(game->money(), money + 9) << "(int)(7 x 1.25 + 0.5)";
    EXPECT_EQ(shown(0), "lily");
    EXPECT_EQ(shown(1), "tulip");
    EXPECT_EQ(sold, std::vector<std::string>{"apple"});
    EXPECT_EQ(removed_when_told, std::vector<bool>{false}) << "told before the piece is marked";
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/sell_one"), 1);

    // Selling one of two leaves one.
    sell.slots()[0]->sell_button().set_pressed(true);
    EXPECT_EQ(shown(0), "lily");
    EXPECT_EQ(sell.slots()[0]->count_text().text(), L"1");
    // The draw comes after the button handlers have returned, so the retired slots are no longer
    // in use when they go.
    draw_all();
    EXPECT_EQ(sell.retired_count(), 0u) << "the retired slots go at the next draw";
}

TEST_F(SellStrip, SellingAllAddsEachPieceAndRebuildsInsideItsOwnButton)
{
    store("apple", 5);
    store("lily", 1);
    SellProductsControl& sell = make_strip();
    EXPECT_EQ(sell.slots()[0]->price_text().text(), L"9");
    const int money = game->money();
    sell.slots()[0]->sell_all_button().set_pressed(true);
    // Each piece is rounded by itself: 8.75 becomes 9, and 5 x 9 = 45. Rounding the sum of 43.75
    // would give 44.
    EXPECT_EQ(game->money(), money + 45);
    EXPECT_EQ(sold.size(), 5u);
    EXPECT_TRUE(std::none_of(removed_when_told.begin(), removed_when_told.end(), [](bool b) { return b; }));
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), "data/sounds/sell_all"), 1);
    EXPECT_EQ(shown(0), "lily");
    EXPECT_EQ(shown(1), "");
    EXPECT_GT(sell.retired_count(), 0u);
    draw_all();
    EXPECT_EQ(sell.retired_count(), 0u);

    // An empty slot hides its buttons, and its buttons do nothing.
    EXPECT_FALSE(sell.slots()[1]->sell_button().is_visible());
    EXPECT_FALSE(sell.slots()[1]->sell_all_button().is_visible());
    // The handlers are called directly, past the hidden buttons, to show that they themselves cope
    // with a slot without products and pay nothing.
    sell.slots()[1]->on_sell_all();
    sell.slots()[1]->on_sell_one();
    EXPECT_EQ(game->money(), money + 45);
}

TEST_F(SellStrip, NewSlotsStayEmptyUntilTheNextRebuildAndTheTooltipNamesTheDescription)
{
    store("apple", 1);
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).set_text("root/item_names/@apple_desc", L"A red apple");
    SellProductsControl& sell = make_strip();
    auto tooltip = std::dynamic_pointer_cast<oxlin::kite::TextTooltip>(sell.slots()[0]->tooltip_area().tooltip());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->text(), L"A red apple");
    store("lily", 2);
    store("tulip", 1);
    // Changing the count leaves new, empty slots, so rebuild_slots() has to follow, and the
    // tooltip is fetched again from the new slot.
    sell.set_slots_count(3);
    sell.rebuild_slots();
    system.show_tooltip(std::dynamic_pointer_cast<oxlin::kite::TextTooltip>(sell.slots()[0]->tooltip_area().tooltip()));
    screenshot("sell_products_strip");
    system.hide_tooltip();

    sell.set_slots_count(2);
    ASSERT_EQ(sell.slots().size(), 2u);
    EXPECT_EQ(shown(0), "");
    sell.rebuild_slots();
    EXPECT_EQ(shown(0), "apple");
}

TEST_F(SellStrip, PicturesShrinkIntoTheirBoxKeepingTheirProportions)
{
    store("apple", 1);
    store("lily", 1);
    make_strip();
    // For the apple the width decides: 50 / 100 = 0.5 gives 50 x 20, and (50 - 20) / 2 = 15
    // centres it, so rows 115 to 134 are filled. A picture smaller than the box isn't enlarged,
    // only centred: (50 - 30) / 2 = 10. The pixels checked lie on the edge of the picture and just
    // outside it.
    const auto image = draw_all();
    // Slot 1 at (100, 100): 100 x 40 drawn 50 x 20 at (0, 15) of the 50 x 50 box.
    EXPECT_EQ(image->GetPixel(100, 115).alpha, 255);
    EXPECT_EQ(image->GetPixel(149, 134).alpha, 255);
    EXPECT_EQ(image->GetPixel(120, 114).alpha, 0);
    EXPECT_EQ(image->GetPixel(120, 135).alpha, 0);
    // Slot 2 at (200, 100): 30 x 30 drawn at its own size at (10, 10).
    EXPECT_EQ(image->GetPixel(210, 110).alpha, 255);
    EXPECT_EQ(image->GetPixel(239, 139).alpha, 255);
    EXPECT_EQ(image->GetPixel(209, 120).alpha, 0);
    EXPECT_EQ(image->GetPixel(240, 120).alpha, 0);

    // The layout editor finds each slot's picture box at the slot's place plus the box position.
    EXPECT_EQ(strip->slots()[1]->picture_holder().screen_position(),
              strip->slots()[1]->absolute_position() + oxlin::math::Vector2<int>(0, 0));
    EXPECT_EQ(strip->slots()[1]->picture_holder().screen_position(), Point2<int>(200, 100));
}

} // namespace
