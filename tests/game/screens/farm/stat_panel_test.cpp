// The statistics panel: its figures, the capacity switch, the cheat keys, the menu request and the experience bar.
#include "game/items/inventory_manager.h"
#include "game/items/water.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/progress_spot.h"
#include "game/screens/farm/item_stat_control.h"
#include "kite_base/config/config.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/events.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::ItemStatControl;
using oxlin::kite::user_config;

// Each test starts and ends with an empty user config and with cheats off. Both live outside the
// fixture, so an option or cheat left on by one test would change what the next one reads.
class StatPanel : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        user_config().clear();
        set_cheats(false);
    }
    void TearDown() override
    {
        user_config().clear();
        set_cheats(false);
        Hud::TearDown();
    }
    // Writes the value to the application config and then registers the setting again.
    // CheatKeysOnlyWithCheats relies on the pair taking effect on a panel that already exists.
    static void set_cheats(bool on)
    {
        oxlin::kite::app_config().set_bool("debug/@cheats_enabled", on);
        oxlin::kite::settings::cheats_enabled.register_default();
    }
    // Every key the panel sees stays unhandled, so the screen's other controls get it too.
    void press(ItemStatControl& panel, int key)
    {
        oxlin::kite::KeyPressEvent event(&input, key);
        EXPECT_TRUE(panel.wants_event(event).get());
        EXPECT_FALSE(panel.on_event(event).get());
    }
    // The canvas is 400 by 200, the same size as the panel in the layout of ExperienceBarAndLevel,
    // so layout positions can be used there as pixel positions.
    std::shared_ptr<Kite::MemoryImage> draw_panel(ItemStatControl& panel) { return draw(panel, 400, 200); }

    oxlin::kite::Input input;
};

TEST_F(StatPanel, DayAndMoneyFollowTheGameAtEveryDraw)
{
    start();
    ItemStatControl panel(root.get(), game);
    EXPECT_EQ(panel.parent(), root.get());
    EXPECT_EQ(panel.name(), "root/game_screen/item_stat");
    // Day 0 is shown as 1, while later days are shown as they are. The four digits of 1234 must
    // come without the comma that money gets.
    const struct {
        int day;
        const wchar_t* shown;
    } days[] = {{0, L"1"}, {7, L"7"}, {1234, L"1234"}};
    for (const auto& c : days) {
        // The game is only ever moved forward, so the rows must stay in rising order; a row with a
        // smaller day than the one before it would be checked against the wrong day.
        while (game->day() < c.day)
            game->next_day();
        draw_panel(panel);
        EXPECT_EQ(panel.shown_text(ItemStatControl::day_count), c.shown) << c.day;
    }
    // Between days (the town, the farm shop) the panel names the day to come: the second morning is day 2.
    ItemStatControl between(root.get(), game);
    between.set_shows_coming_day(true);
    const int played = game->day();
    draw_panel(between);
    EXPECT_EQ(between.shown_text(ItemStatControl::day_count), std::to_wstring(played + 1));
    // 999 is the last amount without a comma and 1,000 the first with one; 1,234,567 needs two.
    // Zero must give "0" and not an empty text.
    const struct {
        int money;
        const wchar_t* shown;
    } money[] = {{1234567, L"1,234,567"}, {999, L"999"}, {1000, L"1,000"}, {0, L"0"}};
    for (const auto& c : money) {
        game->set_money(c.money);
        draw_panel(panel);
        EXPECT_EQ(panel.shown_text(ItemStatControl::money_count), c.shown) << c.money;
    }
}

TEST_F(StatPanel, CountsWithAndWithoutCapacity)
{
    start();
    // The stock is emptied first so that the count is exactly the 3 added, whatever the new game
    // starts with.
    empty_water();
    add_water(3);
    // The option is set before the panel is built, because the first texts are checked with no
    // draw or key press in between.
    user_config().set_int("options/@show_capacity", 0);
    ItemStatControl panel(root.get(), game);
    // The capacities are asked of the farm, so the expected texts stay right if its starting
    // values change.
    const std::wstring capacity = std::to_wstring(farm->water_capacity());
    const std::wstring products = std::to_wstring(farm->product_capacity());
    EXPECT_EQ(panel.shown_text(ItemStatControl::water_count), L"3");
    EXPECT_EQ(panel.shown_text(ItemStatControl::product_count), L"0");
    // C switches the option and rebuilds both texts at once; twice gives the first value back.
    press(panel, 'C');
    // The fallback of -1 tells a missing option from a stored 0, which the second press must leave
    // behind.
    EXPECT_EQ(user_config().get_int("options/@show_capacity", -1), 1);
    EXPECT_EQ(panel.shown_text(ItemStatControl::water_count), L"3 / " + capacity);
    EXPECT_EQ(panel.shown_text(ItemStatControl::product_count), L"0 / " + products);
    press(panel, 'C');
    EXPECT_EQ(user_config().get_int("options/@show_capacity", -1), 0);
    EXPECT_EQ(panel.shown_text(ItemStatControl::water_count), L"3");
    // Listeners follow the inventory; a change that keeps the count keeps the text (and its layout).
    add_water(2);
    EXPECT_EQ(panel.shown_text(ItemStatControl::water_count), L"5");
    // The marker is put in behind the panel's back. The notification finds the count still at 5,
    // so the marker must survive; a panel that rebuilt its text each time would put "5" back.
    panel.text(ItemStatControl::water_count).spot()->set_text(L"marker");
    farm->inventory_manager().notify_changed();
    EXPECT_EQ(panel.shown_text(ItemStatControl::water_count), L"marker");
}

TEST_F(StatPanel, DamagedCapacityOptionCountsAsZero)
{
    start();
    empty_water();
    add_water(2);
    // "abc" is stored as raw text because set_int could not produce a value that isn't a number.
    user_config().add_attribute("options/@show_capacity", "abc");
    std::unique_ptr<ItemStatControl> panel;
    ASSERT_NO_THROW(panel = std::make_unique<ItemStatControl>(root.get(), game));
    EXPECT_EQ(panel->shown_text(ItemStatControl::water_count), L"2");
    // The inventory change makes the panel renew its count while the damaged option is still
    // there, so this path must bear it as well as the constructor.
    ASSERT_NO_THROW(add_water(1));
    EXPECT_EQ(panel->shown_text(ItemStatControl::water_count), L"3");
    // The damaged value counts as 0, so the switch turns it to 1 and a proper number replaces
    // "abc".
    ASSERT_NO_THROW(press(*panel, 'C'));
    EXPECT_EQ(user_config().get_int("options/@show_capacity", -1), 1);
}

TEST_F(StatPanel, CheatKeysOnlyWithCheats)
{
    start();
    ItemStatControl panel(root.get(), game);
    game->set_money(500);
    const int exp = game->exp();
    // press() also checks that the panel still asks for these keys with cheats off; only their
    // effect is missing.
    for (int key : {'E', 'M', 'Z'})
        press(panel, key);
    EXPECT_EQ(game->money(), 500);
    EXPECT_EQ(game->exp(), exp);
    // Cheats are switched on after the panel was built, so it must not settle the question once in
    // its constructor.
    set_cheats(true);
    press(panel, 'E');
    EXPECT_EQ(game->exp(), exp + 100);
    // M adds 1000 to the 500 set above, which gives 1500. Z then sets the money to 0 rather than
    // taking off a fixed sum.
    press(panel, 'M');
    EXPECT_EQ(game->money(), 1500);
    press(panel, 'Z');
    EXPECT_EQ(game->money(), 0);
    // A key release is not a press.
    oxlin::kite::KeyReleaseEvent release(&input, 'M');
    EXPECT_FALSE(panel.on_event(release).get());
    EXPECT_EQ(game->money(), 0);
}

// A control of the same screen that takes every key press.
class KeyProbe : public oxlin::kite::Control {
public:
    explicit KeyProbe(oxlin::kite::Control& parent) : Control(parent, "") {}
    // Detaches while the parent control is still alive: the probe is declared after the screen in
    // its test and so is destroyed before it.
    ~KeyProbe() override { detach(); }
    oxlin::kite::EventFilterResult wants_event(const oxlin::kite::events::Event& event) override
    {
        return oxlin::kite::EventFilterResult(dynamic_cast<const oxlin::kite::KeyPressEvent*>(&event) != nullptr);
    }
    oxlin::kite::EventHandleResult on_event(const oxlin::kite::events::Event& event) override
    {
        // An event that another control has already handled is not counted, so presses shows how
        // many keys arrived here still free.
        if (event.is_handled())
            return oxlin::kite::EventHandleResult(false);
        ++presses;
        return oxlin::kite::EventHandleResult(true);
    }
    int presses = 0;
};

TEST_F(StatPanel, KeysStillReachTheScreensOtherControls)
{
    start();
    auto screen = std::make_shared<oxlin::brackenfold::BFBasicScreen>(&screens, "");
    screens.push(screen);
    screens.calculate();
    KeyProbe probe(screen->control());
    ItemStatControl panel(&screen->control(), game);
    user_config().set_int("options/@show_capacity", 0);
    // Q must leave the option alone: if it switched it too, C would make it 1 and Q would turn it
    // back to 0. The probe takes both keys, yet the panel must still see C.
    for (int key : {'C', 'Q'}) {
        oxlin::kite::KeyPressEvent event(&input, key);
        screens.dispatch(event);
    }
    EXPECT_EQ(probe.presses, 2);
    EXPECT_EQ(user_config().get_int("options/@show_capacity", -1), 1) << "the panel saw C as well";
}

TEST_F(StatPanel, MenuButtonOnlySetsTheRequest)
{
    start();
    ItemStatControl panel(root.get(), game);
    EXPECT_FALSE(panel.is_menu_requested());
    panel.menu_button().set_pressed(true);
    EXPECT_TRUE(panel.is_menu_requested());
    panel.clear_menu_request();
    EXPECT_FALSE(panel.is_menu_requested());
}

// Nothing is asserted: a listener the panel left behind would run on the destroyed panel below, a use after free
// that only the AddressSanitizer build (the test build) reports.
TEST_F(StatPanel, ListenersGoWithThePanel)
{
    start();
    {
        // The inner scope destroys the panel before the inventory changes, while the farm and its
        // listeners live on.
        ItemStatControl panel(root.get(), game);
    }
    add_water(1);
    farm->inventory_manager().notify_changed();
    SUCCEED();
}

TEST_F(StatPanel, ExperienceBarAndLevel)
{
    // Written before start() so that the new game finds these levels. The amounts count per level
    // and not as totals: of 150 points, 100 complete the first level and the other 50 are a
    // quarter of the 200 for the next.
    write_document("locations/skills.xml", R"(<exp_levels><level l="100"/><level l="200"/></exp_levels>)");
    start(R"(<game_screen><item_stat position="0; 0" dimensions="400; 200"><experience position="20; 60"/>
        </item_stat></game_screen>)");
    add_common_image("data/game/level_up/exp_progress", flat_image(100, 10, 0xFFFFFFFFu));
    add_common_image("data/game/stat_control", flat_image(400, 100, 0xFF304050u));
    ItemStatControl panel(root.get(), game);
    EXPECT_EQ(panel.shown_text(ItemStatControl::hero_level), L"1");
    game->add_experience(150);
    // The game's own level is still 1 right after the points are added, although they pass the
    // first 100.
    ASSERT_EQ(game->level(), 1);
    EXPECT_FLOAT_EQ(panel.experience_fraction(), 0.25f);
    const auto picture = draw_panel(panel);
    EXPECT_FLOAT_EQ(panel.experience_bar().progress(), 0.25f);
    EXPECT_FLOAT_EQ(panel.experience_bar().next_progress(), 0.0f);
    // A quarter of the bar over the background.
    EXPECT_TRUE(near(pixel(*picture, 20 + 10, 65), 0xFFFFFFFFu));
    EXPECT_TRUE(near(pixel(*picture, 20 + 30, 65), 0xFF304050u));
    EXPECT_TRUE(near(pixel(*picture, 5, 5), 0xFF304050u));
    // The level gained during the day shows at the next draw.
    EXPECT_EQ(panel.shown_text(ItemStatControl::hero_level), L"2");
    screenshot(*picture, "stat_panel");
}

TEST_F(StatPanel, FlatExperienceTableGivesAFullBar)
{
    start();
    ItemStatControl panel(root.get(), game);
    // A division of zero by zero would give NaN, which equals nothing, so this check would catch
    // that too.
    EXPECT_FLOAT_EQ(panel.experience_fraction(), 1.0f);
}

} // namespace
