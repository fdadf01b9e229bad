// The farm shop on the real game application and our own data set: the built paks beside the program, the real
// skins, texts and layouts, a game on location_1 under the town's stand-in, input as window messages. The start-day
// warnings ask through the message box, which is drawn and answered with its own buttons; the buy dialog grows out of the press point; the seedling chooser blinks red for a seedling
// the player cannot pay; the water dialog opens from a barrel; the editing mode shows the way map and selects an
// obstacle. Each of those pictures is kept as a screenshot.

#include "tests/game/screens/shop/shop_on_our_data.h"

namespace {

#ifdef OX_BRACKENFOLD_PATH

TEST_F(ShopOnOurData, TheWarningsAskThroughTheDrawnMessageBoxNoStaysYesStartsTheDay)
{
    struct Case {
        const char* what;
        bool full_storage;
        bool warnings;
        const char* key; // the question asked, or none
    };
    const Case cases[] = {
        {"nothing short", false, true, nullptr},
        {"a full storage", true, true, "root/vira_warning/@full_storage"},
        {"a full storage, warnings off", true, false, nullptr},
    };
    game->set_mark("first_vegetation");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_game_warnings_option(c.warnings);
        days_started = 0;
        farm().inventory_manager().reset_group("product");
        ShopScreenVira& screen = open_shop();
        if (c.full_storage)
            fill_product_storage();
        click_on(screen.start_day_button());
        steps(20);
        if (c.key == nullptr) {
            EXPECT_EQ(days_started, 1);
            EXPECT_EQ(system().top(), test_screen) << stack_of(system());
            continue;
        }
        auto box = std::dynamic_pointer_cast<MessageScreen>(system().top());
        ASSERT_NE(box, nullptr) << stack_of(system());
        EXPECT_EQ(box, screen.warning());
        EXPECT_EQ(box->text().spot()->text(), oxlin::kite::get_skin().get_text(c.key));
        EXPECT_TRUE(box->yes_button().is_visible());
        EXPECT_TRUE(box->no_button().is_visible());
        EXPECT_FALSE(box->ok_button().is_visible());
        // Drawn: the dialog roll, opaque and of its paper colour, in the box's middle.
        const auto image = screenshot("shop_warning");
        const Point2<int> middle = centre(box->control());
        const std::uint32_t pixel = image->GetBits()[middle.y * 800 + middle.x];
        EXPECT_EQ(pixel >> 24, 0xFFu) << "the message box's roll";
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0xEF, 16);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0xE2, 16);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0xBF, 16);
        set_apart(*box);

        click_on(box->no_button());
        steps(20);
        EXPECT_EQ(system().top(), shop) << stack_of(system());
        EXPECT_EQ(days_started, 0);
        click_on(screen.start_day_button());
        steps(20);
        box = std::dynamic_pointer_cast<MessageScreen>(system().top());
        ASSERT_NE(box, nullptr) << "asked again at the next press; " << stack_of(system());
        set_apart(*box);
        click_on(box->yes_button());
        steps(20);
        EXPECT_EQ(days_started, 1) << "started at the shop's reactivation";
        EXPECT_EQ(system().top(), test_screen) << stack_of(system());
    }
}

TEST_F(ShopOnOurData, LowWaterIsTheOneQuestionWhenTheStorageIsAlsoFull)
{
    ShopScreenVira& screen = open_shop();
    game->set_mark("first_vegetation");
    plant_every_ridge();
    set_water(0);
    fill_product_storage();
    const FarmSupplies supplies = screen.supplies();
    // Location_1's well is not bought yet: the farm buys its water.
    ASSERT_FALSE(supplies.has_well);
    ASSERT_TRUE(supplies.buy_water_enabled);
    ASSERT_GT(supplies.planted_ridges, 0);
    click_on(screen.start_day_button());
    steps(20);
    auto box = std::dynamic_pointer_cast<MessageScreen>(system().top());
    ASSERT_NE(box, nullptr) << stack_of(system());
    EXPECT_EQ(box->text().spot()->text(), oxlin::kite::get_skin().get_text("root/vira_warning/@low_water"));
    set_apart(*box);
    click_on(box->yes_button());
    steps(20);
    EXPECT_EQ(days_started, 1) << "one question, one answer";
}

TEST_F(ShopOnOurData, TheBuyDialogGrowsOutOfThePressPointAndOpens)
{
    // The mark lets the panel offer the second barrel; the money pays for it.
    game->set_mark("shop_barrel");
    game->set_money(1000);
    set_water(2);
    open_shop();
    // The second barrel's slot of location_1 stands at (650, 336); its buy group covers its upper part.
    Point2<int> at;
    ASSERT_TRUE(find_point(
        [](ShopItem* item, Point2<int> p) { return dynamic_cast<WaterStorageShopItem*>(item) && p.x >= 650; }, at));
    const int enabled_before = enabled_buttons_beside_dialog();
    EXPECT_GT(enabled_before, 0);
    // Day 0: "Buy a daisy seedling" stands beside the ridges, where the dialog opens.
    ASSERT_NE(panel().first_vegetation_balloon(), nullptr);
    EXPECT_TRUE(panel().first_vegetation_balloon()->is_visible());
    click(at.x + 10, at.y + 56);
    steps(2);
    ASSERT_NE(panel().dialog(), nullptr);
    EXPECT_EQ(panel().click_point(), Point2<int>(at.x + 10, at.y + 56));
    EXPECT_TRUE(panel().is_input_blocked()) << "still growing";
    EXPECT_FALSE(panel().dialog()->is_visible()) << "its picture grows in its place";
    screenshot("shop_buy_dialog_growing");
    steps(10);
    EXPECT_FALSE(panel().is_input_blocked());
    ASSERT_TRUE(panel().is_dialog_open());
    EXPECT_TRUE(panel().dialog()->is_visible());
    // The balloon waits behind the dialog, which would cut its words in half, and the dialog reads whole.
    ASSERT_NE(panel().first_vegetation_balloon(), nullptr);
    EXPECT_FALSE(panel().first_vegetation_balloon()->is_visible());
    EXPECT_EQ(read("shop_buy_dialog_open"), "");
    // What lies beside the dialog is closed while it stands, and opened again with its closing.
    EXPECT_EQ(enabled_buttons_beside_dialog(), 0);
    panel().close_dialog();
    steps(10);
    EXPECT_EQ(enabled_buttons_beside_dialog(), enabled_before);
    ASSERT_NE(panel().first_vegetation_balloon(), nullptr);
    EXPECT_TRUE(panel().first_vegetation_balloon()->is_visible());
}

// Every entry's dialog, opened as a player opens it, with the money to buy and without: a click on each of the
// entries' buy buttons (the well, the second barrel, the box, the water of the barrel that stands, and a free ridge's
// button once the pointer rests on that ridge). Each dialog reads: its texts against the balloon, its buttons as
// buttons, its words inside it; then its own Cancel or Done closes it.
TEST_F(ShopOnOurData, EveryEntrysDialogReadsWithAndWithoutTheMoney)
{
    game->set_mark_by_day().apply(game, 1);
    farm().enable_buy_well(true);
    session->user()->add_flag("can_buy_water");
    set_water(1);
    open_shop();
    // The shown, enabled-or-greyed string buttons of the panel outside any dialog, by their words.
    const auto buttons = [&](const std::function<bool(const std::wstring&)>& wanted, bool in_dialogs) {
        std::vector<oxlin::kite::StringButton*> out;
        const std::function<void(Kite::WidgetContainer&, bool)> walk = [&](Kite::WidgetContainer& c, bool dialog) {
            for (Kite::Widget* w : c.mWidgets) {
                oxlin::kite::Control* control = oxlin::kite::Control::from_widget(w);
                if (control != nullptr && !control->is_visible())
                    continue;
                const bool inside = dialog || dynamic_cast<oxlin::kite::Tooltip*>(control) != nullptr;
                if (auto* button = dynamic_cast<oxlin::kite::StringButton*>(control);
                    button != nullptr && inside == in_dialogs && wanted(button->text()))
                    out.push_back(button);
                walk(*w, inside);
            }
        };
        walk(*panel().widget(), false);
        return out;
    };
    const auto is_buy = [](const std::wstring& t) { return t.rfind(L"Buy ", 0) == 0 || t == L"Water"; };
    const auto is_close = [](const std::wstring& t) { return t == L"Cancel" || t == L"Done"; };
    RidgesShopItem* ridges = panel().ridges_item();
    ASSERT_NE(ridges, nullptr);
    std::string found;
    int dialogs = 0;
    for (const int money : {5000, 0}) {
        game->set_money(money);
        steps(5);
        // The entries' buy buttons, and the ridge's, which shows while the pointer rests on a free ridge.
        std::vector<Point2<int>> presses;
        for (auto* button : buttons(is_buy, false))
            presses.push_back(centre(*button));
        Point2<int> free_ridge(-1, -1);
        for (const auto& node : ridges->nodes())
            if (!node->installed()) {
                free_ridge = node->centre();
                break;
            }
        ASSERT_GE(free_ridge.x, 0) << "no ridge to buy";
        for (int i = 0; i <= static_cast<int>(presses.size()); ++i) {
            Point2<int> at;
            if (i < static_cast<int>(presses.size())) {
                at = presses[static_cast<std::size_t>(i)];
            } else {
                move(free_ridge.x, free_ridge.y);
                steps(20);
                const auto ridge_buttons = buttons([](const std::wstring& t) { return t == L"Buy a ridge"; }, false);
                ASSERT_FALSE(ridge_buttons.empty()) << "the ridge's buy button";
                at = centre(*ridge_buttons.front());
            }
            move(at.x, at.y);
            steps(2);
            click(at.x, at.y);
            steps(15);
            const auto closers = buttons(is_close, true);
            if (closers.empty()) {
                ADD_FAILURE() << "no dialog opened from " << at.x << ", " << at.y;
                continue;
            }
            ++dialogs;
            found += read("shop_dialog_" + std::to_string(dialogs) + (money > 0 ? "_money" : "_no_money"));
            click_on(*closers.front());
            steps(15);
            EXPECT_TRUE(buttons(is_close, true).empty()) << "the dialog closes";
        }
    }
    EXPECT_GE(dialogs, 8);
    EXPECT_TRUE(found.empty()) << found;
}

TEST_F(ShopOnOurData, TheSeedlingChooserBlinksRedForASeedlingBeyondTheMoney)
{
    game->set_money(0);
    open_shop();
    RidgesShopItem* ridges = panel().ridges_item();
    ASSERT_NE(ridges, nullptr);
    // The first ridge, emptied: what its buy-seedling button does when pressed.
    ShopRidgeNode* node = ridges->first_planted_node() ? ridges->first_planted_node() : ridges->first_empty_node();
    ASSERT_NE(node, nullptr) << ridges->nodes().size() << " nodes";
    node->ridge()->clear_vegetation();
    ridges->on_buy_vegetation_pressed(node);
    steps(10);
    BuyVegetationControl* list = ridges->seedlings_list();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->columns().empty());
    const BuyVegetationControl::Column& column = list->columns().front();
    EXPECT_FALSE(column.affordable);
    const auto origin = list->absolute_position();
    // Each picture is hovered where it is drawn, also at its right edge when a wider text shifts it.
    bool shifted = false;
    for (const BuyVegetationControl::Column& c : list->columns()) {
        shifted = shifted || c.picture_x() != c.x;
        move(origin.x + c.picture_x() + c.width - 1, origin.y + c.y + c.height / 2);
        steps(1);
        EXPECT_EQ(list->hovered(), &c) << "the column at " << c.x;
    }
    EXPECT_TRUE(shifted) << "our seedlings' texts are wider than their pictures";
    // A column is hit over its picture's own place and the text under it.
    click(origin.x + column.picture_x() + column.width / 2, origin.y + column.y + column.height / 2);
    ASSERT_TRUE(list->is_red());
    screenshot("shop_seedlings_red_phase");
    EXPECT_EQ(game->money(), 0);
    EXPECT_EQ(node->ridge()->vegetation(), nullptr) << "nothing planted";
}

TEST_F(ShopOnOurData, TheWaterDialogOpensFromAnInstalledBarrel)
{
    set_water(2);
    game->set_money(100);
    session->user()->add_flag("can_buy_water");
    open_shop();
    // The first barrel of location_1: its picture stands at (600, 340).
    click(618, 370);
    steps(12);
    ASSERT_NE(dynamic_cast<BuyWaterControl*>(panel().dialog_content()), nullptr);
    EXPECT_TRUE(panel().dialog()->is_visible());
    EXPECT_EQ(read("shop_water_dialog"), "");
    // Without the money for one more bucket, its buttons greyed.
    panel().close_dialog();
    steps(10);
    game->set_money(0);
    click(618, 370);
    steps(12);
    ASSERT_NE(dynamic_cast<BuyWaterControl*>(panel().dialog_content()), nullptr);
    EXPECT_EQ(read("shop_water_dialog_no_money"), "");
}

// Two rectangles, left-top and size, share a pixel.
bool overlap(Point2<int> a, oxlin::math::Dimensions2<int> as, Point2<int> b, oxlin::math::Dimensions2<int> bs)
{
    return a.x < b.x + bs.width && b.x < a.x + as.width && a.y < b.y + bs.height && b.y < a.y + as.height;
}

TEST_F(ShopOnOurData, EveryListedEntryIsInTheCatalogueAndEachAvailableOneShows)
{
    // A name the catalogue does not know would be dropped from the panel with no more than a log line.
    for (const char* location : {"location_1", "location_2"}) {
        SCOPED_TRACE(location);
        std::vector<std::string> keys;
        oxlin::split_list(location_document(location).node("vira/shop/buy").attribute("items").value(), keys);
        EXPECT_FALSE(keys.empty());
        for (const std::string& key : keys)
            EXPECT_NE(game->shop_items().make(key), nullptr) << key;
    }
    // From the second day the shop's permissions hold; the farm that allows its well offers it too.
    game->set_mark_by_day().apply(game, 1);
    for (const char* mark : {"shop_vegetation", "shop_ridges", "shop_barrel", "shop_box", "shop_well"})
        EXPECT_TRUE(game->has_mark(mark)) << mark;
    farm().enable_buy_well(true);
    open_shop();
    int wells = 0, barrels = 0, boxes = 0, ridges = 0;
    for (const ShopItemPtr& item : panel().items()) {
        wells += dynamic_cast<WellShopItem*>(item.get()) != nullptr;
        barrels += dynamic_cast<WaterStorageShopItem*>(item.get()) != nullptr;
        boxes += dynamic_cast<ProductStorageShopItem*>(item.get()) != nullptr;
        ridges += dynamic_cast<RidgesShopItem*>(item.get()) != nullptr;
    }
    EXPECT_EQ(wells, 1);
    EXPECT_EQ(barrels, 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ridges, 1);
    EXPECT_EQ(panel().items().size(), 4u);
}

// With no money every buy group shows its can't-buy picture: the player still reads what it would cost.
TEST_F(ShopOnOurData, TheCantBuyPanelsRead)
{
    game->set_mark_by_day().apply(game, 1);
    farm().enable_buy_well(true);
    session->user()->add_flag("can_buy_water");
    game->set_money(0);
    open_shop();
    steps(10);
    namespace readable = oxlin::brackenfold::readable;
    const auto failures = readable::check(readable::take_look(*app.mWidgetManager, &system(), "cant_buy"));
    std::string found;
    for (const auto& f : failures)
        found += readable::describe("cant_buy", f) + "\n";
    EXPECT_TRUE(failures.empty()) << found;
    screenshot("shop_cant_buy_on_our_data");
}

TEST_F(ShopOnOurData, TheShopsNamesAndDescriptionsAreTexts)
{
    // A missing text shows as its own key path.
    for (const char* key : {"root/item_names/@barrel", "root/item_names/@box", "root/item_names/@ridge",
                            "root/item_names/@well_1", "root/item_names/@romashka", "root/item_names/@kolokolchik",
                            "root/shop_screen_vira/desc/@barrel", "root/shop_screen_vira/desc/@box",
                            "root/shop_screen_vira/desc/@ridge", "root/shop_screen_vira/desc/@well_1"}) {
        const std::wstring text = oxlin::kite::get_skin().get_text(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(text.find(L"root/"), std::wstring::npos) << key;
    }
}

TEST_F(ShopOnOurData, ARidgeIsClickedWhereItLiesAndOpensTheSeedlingChooser)
{
    open_shop();
    RidgesShopItem* ridges = panel().ridges_item();
    ASSERT_NE(ridges, nullptr);
    EXPECT_NE(ridges->image(), nullptr) << "the buy-ridge dialog's picture";
    ShopRidgeNode* node = ridges->first_empty_node();
    if (!node) {
        node = ridges->first_planted_node();
        ASSERT_NE(node, nullptr);
        node->ridge()->clear_vegetation();
    }
    const Obstacle& place = *node->ridge()->obstacle();
    const Point2<int> at = node->centre();
    EXPECT_GE(at.x, place.position().x);
    EXPECT_LT(at.x, place.position().x + place.dimensions().width);
    EXPECT_GE(at.y, place.position().y + place.image_offset().y);
    EXPECT_LT(at.y, place.position().y + place.image_offset().y + place.dimensions().height);
    move(at.x, at.y);
    steps(1);
    click(at.x, at.y);
    steps(10);
    ASSERT_NE(ridges->seedlings_list(), nullptr) << "the click reached the ridge at " << at.x << ", " << at.y;
    EXPECT_FALSE(ridges->seedlings_list()->columns().empty());
}

TEST_F(ShopOnOurData, TheBuyAndWaterDialogsAreLaidOutWithoutOverlaps)
{
    game->set_mark("shop_barrel");
    game->set_money(1000);
    set_water(2);
    session->user()->add_flag("can_buy_water");
    open_shop();
    Point2<int> at;
    ASSERT_TRUE(find_point(
        [](ShopItem* item, Point2<int> p) { return dynamic_cast<WaterStorageShopItem*>(item) && p.x >= 650; }, at));
    click(at.x + 10, at.y + 20);
    steps(12);
    auto* buy = dynamic_cast<BuyShopItemControl*>(panel().dialog_content());
    ASSERT_NE(buy, nullptr);
    {
        SCOPED_TRACE("the buy dialog");
        const auto& desc = buy->description_spot().rect();
        EXPECT_LT(buy->image_position().y + buy->image_dimensions().height, buy->name_position().y + 1);
        EXPECT_GE(buy->price_position().y - buy->name_position().y, 16) << "name and price on lines of their own";
        EXPECT_GE(desc.top - buy->price_position().y, 16) << "the price above the description";
        EXPECT_GE(buy->buy_button().position().y, desc.bottom);
        EXPECT_FALSE(overlap(buy->buy_button().position(), buy->buy_button().dimensions(),
                             buy->cancel_button().position(), buy->cancel_button().dimensions()));
        EXPECT_GT(buy->dimensions().width, 100);
    }
    click_on(buy->cancel_button());
    steps(12);

    // The first barrel's water dialog.
    click(618, 370);
    steps(12);
    auto* water = dynamic_cast<BuyWaterControl*>(panel().dialog_content());
    ASSERT_NE(water, nullptr);
    SCOPED_TRACE("the water dialog");
    const oxlin::kite::StringButton* buttons[] = {&water->buy_button(), &water->buy_all_button(),
                                                  &water->exit_button()};
    for (const auto* a : buttons) {
        EXPECT_GE(a->position().x, 0);
        EXPECT_LE(a->position().x + a->dimensions().width, water->dimensions().width);
        EXPECT_LE(a->position().y + a->dimensions().height, water->dimensions().height);
        for (const auto* b : buttons) {
            if (a != b) {
                EXPECT_FALSE(overlap(a->position(), a->dimensions(), b->position(), b->dimensions()));
            }
        }
    }
    const oxlin::kite::BasicSpot* texts[] = {&water->title(), &water->description(), &water->water_text(),
                                             &water->money_text()};
    for (const auto* a : texts) {
        const auto& r = a->rect();
        EXPECT_LE(r.bottom, water->buy_button().position().y) << "texts above the buttons";
        for (const auto* b : texts) {
            if (a != b) {
                EXPECT_FALSE(overlap(Point2<int>(r.left, r.top), a->dimensions(),
                                     Point2<int>(b->rect().left, b->rect().top), b->dimensions()));
            }
        }
    }
}

TEST_F(ShopOnOurData, TheEditingModeShowsTheWayMapAndSelectsAnObstacle)
{
    set_cheats(true);
    ShopScreenVira& screen = open_shop();
    send(app, WM_KEYDOWN, VK_CONTROL, 1);
    pump(app);
    key('E');
    send(app, WM_KEYUP, VK_CONTROL, 0xC0000001);
    pump(app);
    steps(1);
    ASSERT_TRUE(screen.is_editing());
    EXPECT_TRUE(screen.is_way_map_shown());
    // The first tree of location_1, at (40, 120), 64 x 40.
    click(60, 140);
    steps(1);
    ASSERT_NE(screen.selected_obstacle(), nullptr);
    screenshot("shop_editing_way_map");
}

#endif

} // namespace
