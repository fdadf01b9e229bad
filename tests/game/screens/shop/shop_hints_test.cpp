// The farm shop's hints and balloons as a player meets them on our own data set: the first day's, the second
// day's, the bouquets screen's and the start-the-day hint, each held to the readable check with what it covers.

#include "tests/game/screens/shop/shop_on_our_data.h"

namespace {

#ifdef OX_BRACKENFOLD_PATH

TEST_F(ShopOnOurData, TheFirstDayWaitsForTheFirstSeedlingAndItsBalloonsShow)
{
    ShopScreenVira& screen = open_first_day_shop();
    ASSERT_NE(panel().sell_balloon(), nullptr);
    ASSERT_NE(panel().buy_water_balloon(), nullptr);
    oxlin::kite::Tooltip* first = panel().first_vegetation_balloon();
    ASSERT_NE(first, nullptr) << "day 0, no seedling yet";
    click_on(screen.start_day_button());
    steps(1);
    EXPECT_EQ(panel().blink_count(), 5);
    steps(40);
    EXPECT_TRUE(first->is_visible()) << "five toggles leave it shown";
    EXPECT_EQ(days_started, 0);
    EXPECT_EQ(system().top(), shop);

    // With the mark the start balloon comes after ten seconds without a press.
    game->set_mark("first_vegetation");
    const int ten_seconds = static_cast<int>(10.0f / screen.frame_step()) + 2;
    steps(ten_seconds);
    ASSERT_NE(screen.start_balloon(), nullptr);
    EXPECT_TRUE(screen.start_balloon()->is_visible());
    // On the window, on the start-day button's line left of it (the first day's other balloons stand above).
    const auto balloon = screen.start_balloon()->absolute_position();
    const auto size = screen.start_balloon()->dimensions();
    EXPECT_GE(balloon.x, 0);
    EXPECT_LE(balloon.x + size.width, screen.start_day_button().absolute_position().x);
    EXPECT_GT(size.height, 0);
    EXPECT_GE(balloon.y, screen.start_day_button().absolute_position().y);
    screenshot("shop_balloons");
    click_on(screen.start_day_button());
    steps(20);
    EXPECT_EQ(days_started, 1);
    EXPECT_EQ(system().top(), test_screen) << stack_of(system());
}

// The first day's balloons, read by the readable check: each covers only what it points at; under the game menu
// they lie below its veil with the rest of the shop.
TEST_F(ShopOnOurData, TheFirstDaysBalloonsReadAndLieUnderTheGameMenusVeil)
{
    ShopScreenVira& screen = open_first_day_shop();
    game->set_mark("first_vegetation");
    steps(static_cast<int>(10.0f / screen.frame_step()) + 2);
    ASSERT_NE(screen.start_balloon(), nullptr);
    const auto listed = [](const std::vector<oxlin::brackenfold::readable::Failure>& failures) {
        std::string text;
        for (const auto& f : failures)
            text += oxlin::brackenfold::readable::describe("shop", f) + "\n";
        return text;
    };
    namespace readable = oxlin::brackenfold::readable;
    const auto balloons = readable::check(readable::take_look(*app.mWidgetManager, &system(), "shop_balloons"));
    EXPECT_TRUE(balloons.empty()) << listed(balloons);

    const auto menu = centre(panel().stat_panel()->menu_button());
    click(menu.x, menu.y);
    steps(30);
    ASSERT_NE(std::dynamic_pointer_cast<GameMenuScreen>(system().top()), nullptr) << stack_of(system());
    const auto under_menu = readable::check(readable::take_look(*app.mWidgetManager, &system(), "shop_menu"));
    EXPECT_TRUE(under_menu.empty()) << listed(under_menu);
    screenshot("shop_balloons_under_game_menu");
}

// The second day's shop as a player comes back to it: the well and the ridges on sale, flowers in the boxes, water
// to buy. Each hint the shop queues is read as it stands, then the panel's own balloons beside the day's entries.
TEST_F(ShopOnOurData, TheSecondDaysHintsAndBalloonsLeaveTheEntriesInSight)
{
    game->set_mark_by_day().apply(game, 1);
    game->set_mark("first_vegetation");
    farm().enable_buy_well(true);
    session->user()->add_flag("can_buy_water");
    game->set_money(1000);
    for (int i = 0; i < 3; ++i) {
        auto product = boost::make_shared<Product>();
        product->set_kind("p_romashka_1");
        game->add_item(product);
    }
    push_test_screen();
    shop = std::make_shared<ShopScreenVira>(session.get(), [this] { ++days_started; });
    system().push(shop);
    std::string found;
    int hints = 0;
    for (int i = 0; i < 8; ++i) {
        steps(20);
        auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
        if (hint == nullptr)
            break;
        found += read("shop_day_2_hint_" + std::to_string(hints++));
        hint->request_close();
    }
    ASSERT_EQ(system().top(), shop) << stack_of(system());
    // The barrel's, the box's, the new ridge's and the well's.
    EXPECT_EQ(hints, 4);
    steps(20);
    found += read("shop_day_2");
    EXPECT_TRUE(found.empty()) << found;
}

// The first visit to the bouquets screen, hint after hint: the readable check over each state finds no balloon
// or tooltip over what it does not point at.
TEST_F(ShopOnOurData, TheBouquetsScreensFirstHintsEachRead)
{
    for (int i = 0; i < 6; ++i) {
        auto product = boost::make_shared<Product>();
        product->set_kind("p_romashka_1");
        game->add_item(product);
    }
    open_shop();
    auto bouquets = std::make_shared<BouquetsScreen>(session.get());
    system().push(bouquets);
    namespace readable = oxlin::brackenfold::readable;
    std::string found;
    int looks = 0;
    for (int state = 0; state < 12; ++state) {
        steps(30);
        const std::string name = "bouquets_state_" + std::to_string(state);
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        ++looks;
        for (const auto& f : readable::check(look))
            found += readable::describe(name, f) + "\n";
        auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
        if (hint == nullptr)
            break;
        if (state == 0)
            screenshot("bouquets_first_hint_on_our_data");
        hint->request_close();
    }
    screenshot("bouquets_after_hints_on_our_data");
    EXPECT_GT(looks, 1) << "the first visit shows its hints";
    EXPECT_TRUE(found.empty()) << found;
}

// The first bouquet made as the walk-through asks, daisy by daisy: "The bouquet is complete" opens over the
// bouquets screen and is held to the check with what it covers (the order it speaks of among them).
TEST_F(ShopOnOurData, TheFullBouquetHintReads)
{
    for (int i = 0; i < 6; ++i) {
        auto product = boost::make_shared<Product>();
        product->set_kind("p_romashka_1");
        game->add_item(product);
    }
    open_shop();
    auto bouquets = std::make_shared<BouquetsScreen>(session.get());
    system().push(bouquets);
    for (int i = 0; i < 12; ++i) {
        steps(30);
        auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
        if (hint == nullptr)
            break;
        hint->request_close();
    }
    ASSERT_EQ(system().top(), bouquets) << stack_of(system());
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        steps(10);
        ASSERT_NE(bouquets->items().only_item(), nullptr) << "the walk-through's daisy";
        const Point2<int> from = bouquets->items().only_item()->position;
        const Point2<int> to = farm().bouquet(0).slot_position(slot);
        press(from.x, from.y);
        for (int k = 1; k <= 5; ++k)
            move(from.x + (to.x - from.x) * k / 5, from.y + (to.y - from.y) * k / 5);
        release(to.x, to.y);
    }
    std::shared_ptr<TutorialScreen> hint;
    for (int i = 0; i < 200 && hint == nullptr; ++i) {
        steps(1);
        hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
    }
    ASSERT_NE(hint, nullptr) << "the full bouquet's hint";
    steps(12);
    EXPECT_EQ(read("bouquets_full_bouquet_hint"), "");
}

// The first day's first seedling bought as a player buys it, a click on the empty ridge and one on the daisy: the
// shop's "start the day" hint opens over the shop and is held to the check with what it covers (the start-day
// button it speaks of among them).
TEST_F(ShopOnOurData, TheStartDayHintReadsOnceTheFirstSeedlingIsBought)
{
    open_shop();
    RidgesShopItem* ridges = panel().ridges_item();
    ASSERT_NE(ridges, nullptr);
    ShopRidgeNode* node = ridges->first_empty_node();
    ASSERT_NE(node, nullptr) << "day 0: the ridges stand empty";
    // The panel makes its nodes anew once the seedling is bought: the ridge is what stays.
    Ridge* ridge = node->ridge();
    const Point2<int> at = node->centre();
    move(at.x, at.y);
    steps(1);
    click(at.x, at.y);
    steps(10);
    BuyVegetationControl* list = ridges->seedlings_list();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->columns().empty());
    const BuyVegetationControl::Column& column = list->columns().front();
    ASSERT_TRUE(column.affordable);
    const auto origin = list->absolute_position();
    click(origin.x + column.picture_x() + column.width / 2, origin.y + column.y + column.height / 2);
    std::shared_ptr<TutorialScreen> hint;
    for (int i = 0; i < 200 && hint == nullptr; ++i) {
        steps(1);
        hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
    }
    ASSERT_NE(hint, nullptr) << stack_of(system());
    ASSERT_NE(ridge->vegetation(), nullptr) << "the daisy planted";
    steps(12);
    EXPECT_EQ(read("shop_start_day_hint"), "");
}

#endif

} // namespace
