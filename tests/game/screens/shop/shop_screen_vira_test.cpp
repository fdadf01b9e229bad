#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "game/services/user_options.h"
#include "game/items/product.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"

namespace {

using oxlin::brackenfold::FarmSupplies;
using oxlin::brackenfold::MessageScreen;
using oxlin::brackenfold::Product;
using oxlin::brackenfold::ShopScreenVira;

TEST(ShopWarnings, OneQuestionByWhatIsShort)
{
    // The farm values are, in order: water may be bought, a well is owned, water held, planted
    // ridges, water capacity, products held, product capacity. Water is low when it can be bought,
    // there is no well and the amount is below both ridges and capacity: 2 against 3 and 10 is
    // low, 4 against 6 and 4 is not.
    struct Case {
        const char* what;
        FarmSupplies farm;
        bool water_low, storage_full, storage_low;
        const char* key;
    };
    // Three ridges make the storage low with 5 free places but not with 10, so a ridge counts for
    // more than one place. With no planted ridge a full storage is not low as well. The last row
    // meets all three conditions and shows that the water question goes first.
    const Case cases[] = {
        {"water short of ridges and room",
         {true, false, 2, 3, 10, 0, 10},
         true,
         false,
         false,
         "root/vira_warning/@low_water"},
        {"buying water disabled", {false, false, 2, 3, 10, 0, 10}, false, false, false, ""},
        {"a well", {true, true, 2, 3, 10, 0, 10}, false, false, false, ""},
        {"water fills the storage", {true, false, 4, 6, 4, 0, 10}, false, false, false, ""},
        {"water covers the ridges", {true, false, 3, 3, 10, 0, 10}, false, false, false, ""},
        {"3 ridges, room 10, 5 products",
         {true, false, 10, 3, 10, 5, 10},
         false,
         false,
         true,
         "root/vira_warning/@low_storage_capacity"},
        {"3 ridges, room 10, no products", {true, false, 10, 3, 10, 0, 10}, false, false, false, ""},
        {"full without a planted ridge",
         {true, false, 0, 0, 10, 4, 4},
         false,
         true,
         false,
         "root/vira_warning/@full_storage"},
        {"low water and full storage", {true, false, 0, 2, 10, 4, 4}, true, true, true, "root/vira_warning/@low_water"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oxlin::brackenfold::is_water_low(c.farm), c.water_low);
        EXPECT_EQ(oxlin::brackenfold::is_storage_full(c.farm), c.storage_full);
        EXPECT_EQ(oxlin::brackenfold::is_storage_low(c.farm), c.storage_low);
        EXPECT_EQ(oxlin::brackenfold::start_day_warning_key(c.farm), c.key);
    }
}

// The shop screen pushed over a town stand-in on the shop fixture's screen system.
class ShopScreenViraTest : public shop_test::Shop {
protected:
    // The town goes on the stack before a shop does, so a closing shop uncovers a screen that
    // tests can compare with the top. Warnings are switched on for each test, because the option
    // is not part of the session and one test turns it off.
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_text("root/vira_warning/@full_storage", L"Full");
        tables.set_text("root/button/to_town_from_shop/@label", L"Town");
        tables.set_text("root/button/start_new_day/@label", L"Start");
        add_well_images();
        oxlin::brackenfold::set_game_warnings_option(true);
        town = std::make_shared<shop_test::ShopScreen>();
        system.push(town);
        system.calculate();
    }
    // The shop screen was given a raw session pointer, so the fixture drops its screens before the
    // base class tears down.
    void TearDown() override
    {
        shop_screen.reset();
        town.reset();
        Shop::TearDown();
    }
    // Runs one step after the push, so the new shop is on top when it is returned. Its start
    // action only counts. A second call replaces the screen that shop_screen holds.
    ShopScreenVira& open()
    {
        shop_screen = std::make_shared<ShopScreenVira>(session.get(), [this] { ++days_started; });
        system.push(shop_screen);
        system.calculate();
        return *shop_screen;
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            system.calculate();
    }
    // Adds as many lilies as the capacity, which fills a storage that was empty before. The kind
    // has to be in the product table that before_game() writes.
    void fill_product_storage()
    {
        for (int i = 0; i < farm().product_capacity(); ++i) {
            auto product = boost::make_shared<Product>();
            product->set_kind("lily");
            game->add_item(product);
        }
    }
    // The message box's answer: its result callback, then it closes.
    void answer(ShopScreenVira& shop, MessageScreen::ButtonType button)
    {
        // The answer arrives while the box is still on the stack, and the pop then makes the shop
        // active again. The shop must still hold the box after the answer, since the pop takes its
        // pointer from there.
        shop.on_warning_answer(button);
        system.pop(shop.warning().get());
    }
    void before_game() override { write_table("product", R"(<products><lily price="5"/></products>)"); }

    std::shared_ptr<shop_test::ShopScreen> town;
    std::shared_ptr<ShopScreenVira> shop_screen;
    int days_started = 0;
};

TEST_F(ShopScreenViraTest, ButtonsCarryTheirLabels)
{
    ShopScreenVira& shop = open();
    EXPECT_EQ(shop.to_town_button().text(), L"Town");
    EXPECT_EQ(shop.start_day_button().text(), L"Start");
    EXPECT_NE(shop.shop_control(), nullptr);
    EXPECT_EQ(system.top(), shop_screen);
}

TEST_F(ShopScreenViraTest, FirstDayRefusesToStartBeforeTheFirstSeedling)
{
    ShopScreenVira& shop = open();
    // The first_vegetation mark is missing, so the press neither starts the day nor puts a
    // question on top.
    shop.on_start_day_pressed();
    steps(2);
    EXPECT_EQ(days_started, 0);
    EXPECT_EQ(system.top(), shop_screen);
}

TEST_F(ShopScreenViraTest, NothingShortStartsTheDayAndPopsTheShop)
{
    game->set_mark("first_vegetation");
    ShopScreenVira& shop = open();
    shop.on_start_day_pressed();
    steps(2);
    EXPECT_EQ(days_started, 1);
    EXPECT_EQ(system.top(), town);
    // Both exits uncover the same town screen; this flag tells a started day from a walk to town.
    EXPECT_FALSE(shop.went_to_town());
}

TEST_F(ShopScreenViraTest, WarningsOffStartTheDayEvenWithAFullStorage)
{
    game->set_mark("first_vegetation");
    oxlin::brackenfold::set_game_warnings_option(false);
    ShopScreenVira& shop = open();
    fill_product_storage();
    // Without a full storage there would be nothing to ask about, and the day would start whatever
    // the option says.
    ASSERT_TRUE(shop.is_storage_full());
    shop.on_start_day_pressed();
    steps(2);
    EXPECT_EQ(days_started, 1);
    EXPECT_EQ(shop.warning(), nullptr);
}

TEST_F(ShopScreenViraTest, NoStaysInTheShopAndAsksAgainYesStartsTheDayAtReactivation)
{
    game->set_mark("first_vegetation");
    ShopScreenVira& shop = open();
    fill_product_storage();
    ASSERT_GT(farm().product_capacity(), 0);
    shop.on_start_day_pressed();
    steps(2);
    ASSERT_NE(shop.warning(), nullptr);
    EXPECT_EQ(system.top(), shop.warning());
    answer(shop, MessageScreen::no);
    steps(2);
    EXPECT_EQ(system.top(), shop_screen);
    EXPECT_EQ(shop.warning(), nullptr);
    EXPECT_EQ(days_started, 0);

    // The first box is gone after the no, so this press has to make a new one for the same
    // shortage.
    shop.on_start_day_pressed();
    steps(2);
    ASSERT_NE(shop.warning(), nullptr);
    answer(shop, MessageScreen::yes);
    // A yes is acted on once the shop is active again, and then the shop itself closes, so this
    // wait is one step longer than after the no.
    steps(3);
    EXPECT_EQ(days_started, 1);
    EXPECT_EQ(system.top(), town);
}

TEST_F(ShopScreenViraTest, EscapeAndToTownButtonGoBackToTown)
{
    // Each pass opens a new shop over the town that the pass before has uncovered.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "button");
        ShopScreenVira& shop = open();
        if (escape)
            shop.on_escape();
        else
            shop.on_to_town_pressed();
        steps(2);
        EXPECT_TRUE(shop.went_to_town());
        EXPECT_EQ(system.top(), town);
        EXPECT_EQ(days_started, 0);
    }
}

TEST_F(ShopScreenViraTest, StartBalloonAfterTenSecondsWithoutPressOnlyAfterTheFirstSeedling)
{
    ShopScreenVira& shop = open();
    // Steps of the fixed frame step: 12 s without the mark.
    const auto steps_for = [&](float seconds) { return static_cast<int>(seconds / shop.frame_step()); };
    // More than ten seconds pass without a balloon because the mark is missing. They are not
    // carried over either: 8 s after the mark is set there is still none, though 20 s have gone by
    // in all.
    steps(steps_for(12.0f));
    EXPECT_EQ(shop.start_balloon(), nullptr);

    game->set_mark("first_vegetation");
    steps(steps_for(8.0f));
    EXPECT_EQ(shop.start_balloon(), nullptr);
    // The press comes 8 s into the wait. Without a restart the next 8 s would reach 16 and show
    // the balloon; with it the wait stands at 8, and 2.5 more make 10.5, just past ten.
    press(400, 300);
    steps(steps_for(8.0f));
    EXPECT_EQ(shop.start_balloon(), nullptr) << "the press restarted the wait";
    steps(steps_for(2.5f));
    EXPECT_NE(shop.start_balloon(), nullptr);
}

TEST_F(ShopScreenViraTest, EmptyStartDayActionDoesNothing)
{
    // Calling an empty boost::function throws, so start_day() must cope with one. The screen is
    // built by hand because open() passes the counting action.
    shop_screen = std::make_shared<ShopScreenVira>(session.get(), boost::function<void()>());
    system.push(shop_screen);
    steps(1);
    shop_screen->start_day();
    steps(2);
    EXPECT_EQ(system.top(), shop_screen);
}

TEST_F(ShopScreenViraTest, AnExitRequestClosesTheShopWhenItBecomesActive)
{
    open();
    auto overlay = std::make_shared<shop_test::ShopScreen>();
    system.push_overlay(overlay);
    steps(1);
    // The request is made while the overlay covers the shop, so the shop acts on it after the pop.
    // It leaves without starting a day or recording a walk to town.
    session->set_exit_requested(true);
    system.pop(overlay.get());
    steps(2);
    EXPECT_EQ(system.top(), town);
    EXPECT_EQ(days_started, 0);
    EXPECT_FALSE(shop_screen->went_to_town());
}

TEST_F(ShopScreenViraTest, TheFirstDayPressMakesTheFirstSeedlingBalloonFlash)
{
    ShopScreenVira& shop = open();
    oxlin::kite::Tooltip* balloon = shop.shop_control()->first_vegetation_balloon();
    ASSERT_NE(balloon, nullptr) << "day 0, no seedling yet";
    EXPECT_TRUE(balloon->is_visible());
    shop.on_start_day_pressed();
    // The press hides the balloon at once with five toggles still to go. From hidden they run
    // shown, hidden, shown, hidden, shown, so the count has to be odd for the balloon to end
    // visible.
    EXPECT_FALSE(balloon->is_visible());
    EXPECT_EQ(shop.shop_control()->blink_count(), 5);
    steps(40);
    EXPECT_TRUE(balloon->is_visible()) << "five toggles leave it shown";
    EXPECT_EQ(days_started, 0);
}

TEST_F(ShopScreenViraTest, ThePanelsMenuRequestOpensTheGameMenu)
{
    ShopScreenVira& shop = open();
    oxlin::brackenfold::ItemStatControl* panel = shop.shop_control()->stat_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), &shop.control()) << "the panel belongs to the screen";
    // The panel only raises a request. The screen picks it up in its next step, opens the menu and
    // clears the request.
    panel->on_menu_pressed();
    steps(1);
    ASSERT_NE(shop.game_menu(), nullptr);
    EXPECT_FALSE(panel->is_menu_requested());
    EXPECT_EQ(system.top(), shop.game_menu());
    system.pop(shop.game_menu().get());
    steps(2);
    EXPECT_EQ(shop.game_menu(), nullptr) << "dropped when the shop is active again";
}

TEST_F(ShopScreenViraTest, TheFarmPictureIsLoadedAtEveryShowing)
{
    int loads = 0;
    oxlin::kite::testing::set_image_loader([&loads](const std::string& path) -> std::shared_ptr<Kite::Image> {
        // Only the farm picture is served and counted; other paths get no image.
        if (path.find("data/game/farms/location_1") == std::string::npos)
            return nullptr;
        ++loads;
        return shop_test::Shop::flat_image(800, 600, 0xFF406020u);
    });
    ShopScreenVira& shop = open();
    shop.control().set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
    draw_all();
    ASSERT_NE(shop.background(), nullptr);
    EXPECT_EQ(shop.control().background_image(), shop.background());
    auto cover = std::make_shared<shop_test::ShopScreen>();
    // The screen and its control share one picture, so both have to let go of it when the shop is
    // hidden.
    system.push(cover);
    steps(2);
    EXPECT_EQ(shop.background(), nullptr) << "dropped while hidden";
    EXPECT_EQ(shop.control().background_image(), nullptr);
    system.pop(cover.get());
    steps(2);
    draw_all();
    EXPECT_NE(shop.background(), nullptr);
    EXPECT_GE(loads, 1);
    // The loader refers to the local counter and must not outlive it.
    oxlin::kite::testing::set_image_loader(nullptr);
}

} // namespace
