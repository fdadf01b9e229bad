/*
 * Checks how the shop panel turns the farm's list of keys into entries and what the player can do
 * with them. The catalogue keeps a prototype for each key; opening the shop makes a copy for every
 * key in the data, and the panel shows those that are available. Several tests put a TestItem in
 * place of a real prototype and read from shared counts what the panel did to the copies. The
 * prototypes, the farm's list and the money must be set before the shop is opened.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/product_storage_shop_item.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/shop/shop_catalogue.h"
#include "game/shop/shop_testing.h"
#include "game/screens/shop/water_storage_shop_item.h"
#include "game/screens/shop/well_shop_item.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::ShopControl;
using oxlin::brackenfold::ShopItem;
using oxlin::brackenfold::ShopItemPtr;
using oxlin::math::Point2;

// An entry of the test's own: a rectangle at (x, 0) of 100 x 100, a price and a picture, and counts of what the
// panel asked of it.
struct Counts {
    // A prototype and its clones share one such object, so a test can count calls on entries it
    // never holds itself.
    int attached = 0;
    int bought = 0;
    int refreshed = 0;
};

class TestItem : public ShopItem {
public:
    TestItem(std::shared_ptr<Counts> counts, int x, int price, bool available)
        : counts_(std::move(counts)), x_(x), price_(price), available_(available)
    {
        picture_ = std::make_shared<Kite::MemoryImage>();
        picture_->Create(10, 10);
    }
    // The overrides that the panel calls only count, so a test sees that a call came and how
    // often, without any change to the farm or the money.
    void refresh() override { ++counts_->refreshed; }
    void attach_control(ShopControl*) override { ++counts_->attached; }
    bool is_available(oxlin::brackenfold::Game*) override { return available_; }
    void buy() override { ++counts_->bought; }
    const std::wstring& name() const override { return name_; }
    int price() const override { return price_; }
    std::shared_ptr<Kite::Image> image() const override { return picture_; }
    const std::wstring& description() const override { return name_; }
    bool is_busy() const override { return false; }
    // The right and lower edges are left out: an entry at x = 50 covers 50 to 149.
    bool hit_test(const Point2<int>& p) override { return p.x >= x_ && p.x < x_ + 100 && p.y >= 0 && p.y < 100; }
    // The clone is built anew, so it shares the counts but not a hover state.
    ShopItemPtr clone() const override { return boost::make_shared<TestItem>(counts_, x_, price_, available_); }
    // Different from the 1 that the panel shows with nothing under the mouse, so the two can be
    // told apart.
    int cursor_kind() const override { return 7; }

private:
    std::shared_ptr<Counts> counts_;
    int x_;
    int price_;
    bool available_;
    std::wstring name_ = L"thing";
    std::shared_ptr<Kite::MemoryImage> picture_;
};

class Catalogue : public shop_test::Shop {
protected:
    // Replaces the prototype under a key the catalogue already knows. It has to run before
    // open_shop, because entries are copies and do not follow a later change.
    std::shared_ptr<Counts> add(const std::string& key, int x, int price, bool available = true)
    {
        auto counts = std::make_shared<Counts>();
        oxlin::brackenfold::testing::set_prototype(game->shop_items(), key,
                                                   boost::make_shared<TestItem>(counts, x, price, available));
        return counts;
    }
    BuyShopItemControl* buy_dialog() const
    {
        // Null when there is no shop, no open dialog, or a dialog with other content. The shop is
        // asked first because the tests reset it.
        return shop && shop->is_dialog_open() ? dynamic_cast<BuyShopItemControl*>(shop->dialog_content()) : nullptr;
    }
};

TEST_F(Catalogue, TheKeyListGivesFreshRefreshedItemsInItsOrder)
{
    write_farm("well; ridges");
    add_well_images();
    game->set_mark("shop_well");
    ShopControl& panel = open_shop();
    ASSERT_EQ(panel.items().size(), 2u);
    // Kept only to compare addresses, which tells a rebuilt list from the old one; it is not used
    // as an object after the rebuild.
    const ShopItem* well = panel.items().front().get();
    EXPECT_NE(dynamic_cast<const oxlin::brackenfold::WellShopItem*>(well), nullptr);
    EXPECT_NE(dynamic_cast<const oxlin::brackenfold::RidgesShopItem*>(panel.items().back().get()), nullptr);

    // Only money earned rebuilds the list: a purchase alone keeps it.
    game->change_money(-1);
    panel.on_activated();
    EXPECT_EQ(panel.items().front().get(), well);
    // This time the money goes up, so the next activation builds the list again.
    game->change_money(10);
    panel.on_activated();
    ASSERT_EQ(panel.items().size(), 2u);
    EXPECT_NE(panel.items().front().get(), well) << "a rebuild makes new entries";

    // Each key the data may name has its prototype; an unknown key gives an empty handle, and the panel skips it.
    for (const std::string& key : oxlin::brackenfold::ShopCatalogue::keys()) {
        const ShopItemPtr a = game->shop_items().make(key);
        ASSERT_TRUE(a) << key;
        // Two calls for one key must give two objects, since the prototype itself is never handed
        // out.
        EXPECT_NE(a, game->shop_items().make(key)) << key;
    }
    // Emptied first, because the whole list of misses is compared and earlier ones would spoil it.
    oxlin::kite::clear_missing_lookups();
    EXPECT_FALSE(game->shop_items().make("greenhouse"));
    EXPECT_EQ(oxlin::kite::missing_lookups(),
              (std::vector<oxlin::kite::MissingLookup>{
                  {"table entry", "shop item \"greenhouse\" (shop catalogue: prototypes)"}}));
    oxlin::kite::clear_missing_lookups();
    write_farm("greenhouse; well");
    // The open panel keeps its entries, so it is thrown away before the new key list is read.
    shop.reset();
    EXPECT_EQ(open_shop().items().size(), 1u);
}

TEST_F(Catalogue, AvailabilityOverlapAndTheMoneyCheckOfTheBuyDialog)
{
    // This entry has the earliest key and also covers (60, 10). If it were not left out of the
    // panel, it would win the hover below.
    auto hidden = add("well", 0, 10, false);
    auto first = add("water_storage", 50, 0, true);
    auto second = add("ridges", 0, 0, true);
    write_farm("well; water_storage; ridges");
    ShopControl& panel = open_shop();
    EXPECT_EQ(panel.items().size(), 2u);
    EXPECT_EQ(hidden->attached, 0) << "an entry that is not available is never attached";
    // An entry is refreshed once even when it turns out not to be available.
    EXPECT_EQ(hidden->refreshed, 1);
    EXPECT_EQ(first->attached, 1);

    // Both cover (60, 10): the earlier key wins, and the cursor becomes its kind.
    move(60, 10);
    EXPECT_EQ(panel.hovered_item(), panel.items().front().get());
    EXPECT_TRUE(panel.hovered_item()->is_hovered());
    EXPECT_EQ(panel.cursor_kind(), 7);
    move(20, 10);
    EXPECT_EQ(panel.hovered_item(), panel.items().back().get());
    // Moving on to another entry must also take the hover mark from the one before.
    EXPECT_FALSE(panel.items().front()->is_hovered());
    move(400, 400);
    EXPECT_EQ(panel.hovered_item(), nullptr);
    EXPECT_EQ(panel.cursor_kind(), 1);
}

TEST_F(Catalogue, TheBuyActionIsOfferedFromExactlyThePrice)
{
    struct Case {
        int money_less_price;
        bool offered;
    };
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(c.money_less_price);
        // Each round needs a panel of its own, made after the prototype and the money are set.
        shop.reset();
        auto counts = add("well", 0, 1234, true);
        write_farm("well");
        // Gives 1233, 1234 and 1235 against a price of 1234, so the middle case shows that having
        // exactly the price is enough.
        game->set_money(1234 + c.money_less_price);
        open_shop();
        press(5, 5);
        BuyShopItemControl* dialog = buy_dialog();
        ASSERT_NE(dialog, nullptr) << "the dialog opens either way";
        EXPECT_EQ(dialog->price_text(), L"Price: 1,234");
        // Too little money hides the button but does not keep the dialog shut.
        EXPECT_EQ(dialog->has_buy_action(), c.offered);
        EXPECT_EQ(dialog->buy_button().is_visible(), c.offered);
        if (c.offered) {
            // Pressing the button runs the purchase at once. The counts are new in each round, so
            // exactly 1 is expected.
            dialog->buy_button().set_pressed(true);
            EXPECT_EQ(counts->bought, 1);
            EXPECT_FALSE(shop->is_dialog_open()) << "buying closes the dialog";
        }
    }
}

TEST_F(Catalogue, TheBaseAnswers)
{
    // Defines only what the test does not ask about, so the answers below come from ShopItem
    // itself.
    class Bare : public ShopItem {
    public:
        const std::wstring& name() const override { return text; }
        int price() const override { return 0; }
        std::shared_ptr<Kite::Image> image() const override { return nullptr; }
        const std::wstring& description() const override { return text; }
        bool is_busy() const override { return false; }
        // Null will do, because this object is never put into the catalogue.
        ShopItemPtr clone() const override { return nullptr; }
        int cursor_kind() const override { return 1; }
        std::wstring text;
    } bare;
    EXPECT_FALSE(bare.update(1.0f));
    EXPECT_FALSE(bare.on_click(nullptr));
    EXPECT_FALSE(bare.hit_test(Point2<int>(0, 0)));
    // An entry is on offer unless its class says otherwise, while it reacts to no click and covers
    // no point.
    EXPECT_TRUE(bare.is_available(game));
    EXPECT_EQ(bare.buy_water_control(), nullptr);
    // The hover mark is kept by the base class, so entries need no code of their own for it.
    bare.enter_hover();
    EXPECT_TRUE(bare.is_hovered());
    bare.leave_hover();
    EXPECT_FALSE(bare.is_hovered());
}

} // namespace
