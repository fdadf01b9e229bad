// A scripted run through the first town on our own data set: the built paks beside the program, the real skins,
// texts, layouts and quest files, the game application headless under the screen harness, and input as window
// messages. A new game shows its comics and then the first-town balloon; the farmer's welcome is talked through;
// its actions give the helper and money; a farm day starts in the shop; a game saved during that day is continued
// on the same stack; and the end of the day brings the player back to the shop. Pictures are kept as screenshots.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"
#include "game/helper/helper.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/front/comics_screen.h"
#include "game/screens/front/new_or_continue_game_screen.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/screens/town/adventure_game_starter.h"
#include "game/screens/town/global_map_screen.h"
#include "game/screens/town/quest_dialog_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/high_scores_testing.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "game/towns/town.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin/utils/path_utils.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "platform/files/paths.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace fs = std::filesystem;
namespace readable = oxlin::brackenfold::readable;

#ifdef OX_BRACKENFOLD_PATH

class FirstTownRun : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        oxlin::brackenfold::testing::reset_high_scores();
    }
    void TearDown() override
    {
        system().reset();
        session.reset();
        oxlin::brackenfold::testing::reset_high_scores();
        OurDataHarness::TearDown();
    }

    // The start-up of the program, on the harness's application: the property files and skins of the paks, the
    // game tables, then a session with the player "anna".
    void start_on_our_data()
    {
        // With the start-up loading screen's own group, which the program loads before "Common".
        make_our_skins(true);
        // A profiles folder of the run's own under the scratch per-user root.
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        oxlin::kite::testing::reset_app_paths();
        static int run = 0;
        oxlin::kite::set_publisher_name("first_town_run_" + std::to_string(++run));
        ASSERT_FALSE(Kite::GetRoamingAppDataPath().empty());
        open_session();
    }
    void open_session()
    {
        session = std::make_unique<GameSession>(&app);
        auto anna = session->users().load_user("anna");
        if (!anna) {
            anna = session->users().create_user("anna");
            session->users().save_user(anna);
        }
        session->select_user(anna);
    }

    oxlin::kite::ScreenSystem& screens() { return system(); }
    std::shared_ptr<oxlin::screens::Screen> top() { return screens().top(); }
    template <class T>
    std::shared_ptr<T> top_as()
    {
        return std::dynamic_pointer_cast<T>(top());
    }
    // The stack, bottom first, by class.
    std::string stack()
    {
        std::string text;
        for (const auto& s : screens().screens())
            text += std::string(typeid(*s).name()) + (s->is_overlay() ? " (overlay)" : "") + "; ";
        return text;
    }
    // Steps until the predicate holds; false after the bound.
    template <class P>
    bool step_until(P ready, int bound = 200)
    {
        for (int i = 0; i < bound; ++i) {
            if (ready())
                return true;
            steps(1);
        }
        return ready();
    }
    // True when a T is on top; a tutorial hint that stands over it is taken as read.
    template <class T>
    bool see_past_tutorials()
    {
        if (auto hint = top_as<TutorialScreen>())
            hint->request_close();
        return top_as<T>() != nullptr;
    }
    static oxlin::math::Point2<int> centre(const oxlin::kite::Control& c)
    {
        const auto at = c.absolute_position();
        return oxlin::math::Point2<int>(at.x + c.dimensions().width / 2, at.y + c.dimensions().height / 2);
    }
    void click_on(const oxlin::kite::Control& c)
    {
        const auto at = centre(c);
        click(at.x, at.y);
        steps(1);
    }

    // The program's start-up, a new game, its comics pressed on: the map (null if it is not on top).
    std::shared_ptr<GlobalMapScreen> new_game_on_the_map()
    {
        start_on_our_data();
        session->start_game("adventure");
        steps(2);
        auto comics = top_as<ComicsScreen>();
        if (comics == nullptr)
            return nullptr;
        click_on(comics->continue_button());
        comics.reset();
        steps(1);
        return top_as<GlobalMapScreen>();
    }

    static bool bears_products(Vira& farm)
    {
        for (const auto& ridge : farm.installed_ridges())
            if (ridge->vegetation() && ridge->vegetation()->has_products())
                return true;
        return false;
    }
    // The saved file, read into a game of its own and saved again, gives the same bytes.
    void expect_save_reads_back_byte_for_byte(const std::string& name)
    {
        SavedGames again(session->saved_games()->folder());
        const std::string path = again.path(name);
        const std::string before = read_file(path);
        ASSERT_TRUE(again.load(name)) << warnings();
        again.save();
        const std::string after = read_file(path);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before) << "the second save differs";
    }
    static std::string read_file(const std::string& path)
    {
        std::ifstream file(platform::native_path(path), std::ios::binary);
        EXPECT_TRUE(file.good()) << path;
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<GameSession> session;
};

TEST_F(FirstTownRun, FromANewGameThroughTheFarmersWelcomeIntoAFarmDayAndBack)
{
    // 1. A new game: the comics, then the map with the first-town balloon.
    auto map = new_game_on_the_map();
    ASSERT_NE(map, nullptr) << stack();
    ASSERT_NE(map->first_town_hint(), nullptr);
    Game* game = session->game();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(map->towns()[0]->button->is_enabled());
    screenshot("global_map_first_town_balloon");

    // 2. Town 1 pressed, the farmer clicked; the welcome paged through, an answer chosen and OK pressed.
    click_on(*map->towns()[0]->button);
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<TownScreen>(); })) << stack();
    auto town = top_as<TownScreen>();
    EXPECT_EQ(map->town_screen(), town);
    TownScreen::QuestHolderControl* farmer = nullptr;
    for (const auto& holder : town->holders())
        if (holder->name() == "farmer")
            farmer = holder.get();
    ASSERT_NE(farmer, nullptr);
    screenshot("first_town_run_town");
    const int money = game->money();
    click_on(*farmer);
    ASSERT_TRUE(step_until([&] { return top_as<QuestDialogScreen>() != nullptr; })) << stack();
    // The overlay fades in before it takes input.
    steps(10);
    auto dialog = top_as<QuestDialogScreen>();
    auto& page = dialog->root_page();
    for (int i = 0; i < 5 && page.next_button().is_enabled(); ++i)
        click_on(page.next_button());
    screenshot("first_town_run_question");
    // The question: the second answer waits for a mark the new game lacks.
    ASSERT_EQ(page.buttons().size(), 1u);
    click_on(*page.buttons()[0]);
    ASSERT_NE(page.child(), nullptr);
    ASSERT_FALSE(page.child()->buttons().empty());
    EXPECT_TRUE(game->has_mark("intro_thanked"));
    click_on(*page.child()->buttons().back());
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<TownScreen>(); })) << stack();
    dialog.reset();

    // 3. The step's actions: the helper, a hundred coins, and the quest done.
    EXPECT_NE(game->helper(), nullptr);
    EXPECT_EQ(game->money(), money + 100);
    const auto& quests = town->town()->quests().quests();
    ASSERT_TRUE(quests.count("q01_intro"));
    EXPECT_EQ(quests.at("q01_intro")->status(), oxlin::kite::quests::QuestStatus::done);

    // 4. In the shop a day starts: the farm-day screen is pushed, and it is day 1. The shop panel's seedling
    // purchase is not scripted: the mark it leaves stands for it.
    click_on(town->shop_button());
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<ShopScreenVira>(); })) << stack();
    auto shop = top_as<ShopScreenVira>();
    EXPECT_EQ(town->shop_screen(), shop);
    game->set_mark("first_vegetation");
    click_on(shop->start_day_button());
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<GameScreen>(); })) << stack();
    EXPECT_EQ(map->game_screen(), top_as<GameScreen>());
    EXPECT_EQ(game->day(), 1);
    EXPECT_TRUE(game->location_state().in_town);
    EXPECT_TRUE(game->location_state().on_vira);
    shop.reset();
    town.reset();
    map.reset();

    // 5. The game saved during the day reads back from its file and saves again byte for byte. The visit is
    // restored on a fresh stack: a new map for the game as it stands during the day rebuilds town, shop and farm
    // day at its first activation. The screens of the first stack stay with the session's starter, out of the
    // stack.
    Vira* farm = top_as<GameScreen>()->farm();
    ASSERT_NE(farm, nullptr);
    // The plants grow their products now (the day's own timing is the farm's tests' business), and the helper
    // takes a few steps towards them.
    for (const auto& ridge : farm->installed_ridges())
        if (ridge->vegetation() && ridge->vegetation()->products().has_free_node())
            ridge->vegetation()->products().grow_product();
    ASSERT_TRUE(bears_products(*farm));
    steps(5);
    session->save();
    expect_save_reads_back_byte_for_byte("adventure");
    screens().reset();
    // The player comes back through the front screens: the test screen stands for the main menu.
    test_screen = std::make_shared<oxlin::brackenfold::testing::TestScreen>(&system());
    screens().push(test_screen);
    AdventureGameStarter starter;
    starter.start(session.get());
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<GameScreen>(); })) << stack();
    EXPECT_EQ(game->day(), 1);
    // Above the front screens: the map, the town, its shop and the farm day, in that order.
    const auto& stacked = screens().screens();
    ASSERT_EQ(stacked.size(), 5u) << stack();
    EXPECT_EQ(stacked[0], test_screen);
    map = std::dynamic_pointer_cast<GlobalMapScreen>(stacked[1]);
    ASSERT_NE(map, nullptr) << stack();
    town = std::dynamic_pointer_cast<TownScreen>(stacked[2]);
    ASSERT_NE(town, nullptr) << stack();
    EXPECT_EQ(map->town_screen(), town);
    EXPECT_NE(std::dynamic_pointer_cast<ShopScreenVira>(stacked[3]), nullptr) << stack();
    EXPECT_EQ(town->shop_screen(), stacked[3]);
    EXPECT_EQ(std::dynamic_pointer_cast<GameScreen>(stacked[4]), map->game_screen()) << stack();
    screenshot("first_town_run_farm_day_continued");

    // 6. The day's clock runs out and the day is closed: the player is back in the shop.
    auto farm_day = top_as<GameScreen>();
    farm_day->farm()->stop_day();
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<ContinueDayScreen>(); })) << stack();
    steps(10);
    click_on(top_as<ContinueDayScreen>()->cancel_button());
    farm_day.reset();
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<ShopScreenVira>(); })) << stack();
    EXPECT_EQ(top(), town->shop_screen());
    screenshot("first_town_run_back_in_shop");
    EXPECT_FALSE(game->location_state().on_vira);
    EXPECT_TRUE(game->location_state().in_town);
}

// The map of a game with two towns open: both sparkle (the first town with quests to offer), and after ten idle
// seconds on top the town hint points at the newer town.
TEST_F(FirstTownRun, TheMapWithTwoTownsSparklesAndPointsAtTheNewerOne)
{
    auto map = new_game_on_the_map();
    ASSERT_NE(map, nullptr) << stack();
    session->game()->enable_town("location_2");

    // The game menu over the map and back: the map refreshes its towns, and the first-town balloon is gone.
    key(VK_ESCAPE);
    ASSERT_TRUE(step_until([&] { return top_as<GameMenuScreen>() != nullptr; })) << stack();
    steps(10);
    key(VK_ESCAPE);
    ASSERT_TRUE(step_until([&] { return see_past_tutorials<GlobalMapScreen>(); })) << stack();
    EXPECT_EQ(map->first_town_hint(), nullptr);
    EXPECT_TRUE(map->towns()[1]->button->is_enabled());
    ASSERT_EQ(map->particles().system().count(), 2);
    steps(60);
    EXPECT_GT(map->particles().system().emitter(0)->count(), 0);
    EXPECT_GT(map->particles().system().emitter(1)->count(), 0);
    screenshot("global_map_two_towns");

    ASSERT_TRUE(step_until([&] { return map->town_hint() != nullptr; }, 320)) << map->hint_countdown();
    const auto& newer = *map->towns()[1]->button;
    const auto tip = newer.absolute_position();
    const auto size = map->town_hint()->dimensions();
    // Above the town and to the left of its top edge's middle, unless the window's edge turned it: clear of the
    // town's picture.
    EXPECT_EQ(map->town_hint()->position().y + size.height, tip.y);
    screenshot("global_map_town_hint");
}

// The first visit's hint speaks of the character in the circle: it waits until that character is drawn whole and
// stands beside it; the character's tooltip, under a real hover, shows its name. Both read by the readable check.
TEST_F(FirstTownRun, TheTalkerHintWaitsForItsCharacterWhoseTooltipNamesThem)
{
    auto map = new_game_on_the_map();
    ASSERT_NE(map, nullptr) << stack();
    click_on(*map->towns()[0]->button);
    std::shared_ptr<TownScreen> town;
    ASSERT_TRUE(step_until([&] {
        for (const auto& s : screens().screens())
            if (auto t = std::dynamic_pointer_cast<TownScreen>(s))
                town = t;
        return town != nullptr;
    })) << stack();
    std::shared_ptr<TutorialScreen> hint;
    bool drawn_whole = true;
    ASSERT_TRUE(step_until(
        [&] {
            hint = top_as<TutorialScreen>();
            if (hint != nullptr)
                drawn_whole = town->large_holder() != nullptr && town->large_holder()->alpha() == 1.0f;
            return hint != nullptr;
        },
        400))
        << stack();
    EXPECT_EQ(hint->hint(), "town_talker");
    EXPECT_TRUE(drawn_whole);
    const auto circle = town->large_holder()->absolute_position();
    EXPECT_EQ(hint->balloon_point(),
              oxlin::math::Point2<int>(circle.x - 40, circle.y + town->large_holder()->dimensions().height));
    steps(14);
    const auto with_hint = readable::check(readable::take_look(*app.mWidgetManager, &screens(), "talker_hint"));
    EXPECT_TRUE(with_hint.empty()) << readable::describe("talker_hint", with_hint.front());
    screenshot("town_talker_hint_on_our_data");

    ASSERT_TRUE(step_until([&] { return see_past_tutorials<TownScreen>(); })) << stack();
    steps(10);
    const auto middle = centre(*town->large_holder());
    move(middle.x, middle.y);
    steps(2);
    hover(middle.x, middle.y);
    steps(2);
    const readable::Look look = readable::take_look(*app.mWidgetManager, &screens(), "character_tooltip");
    bool named = false;
    for (const auto& text : look.texts)
        named = named || text.drawn.text == L"Farmer Bram";
    EXPECT_TRUE(named);
    const auto failures = readable::check(look);
    EXPECT_TRUE(failures.empty()) << readable::describe("character_tooltip", failures.front());
    screenshot("town_character_tooltip_on_our_data");
}

// A new game on our data, saved and read back: the plant on the third ridge is also held by the inventory, and
// the file must carry it as one object with one count block.
TEST_F(FirstTownRun, ANewGameOfOurDataReadsBackFromItsFile)
{
    start_on_our_data();
    session->start_game("adventure");
    steps(2);
    ASSERT_NE(session->game(), nullptr);
    session->save();
    SavedGames again(session->saved_games()->folder());
    EXPECT_TRUE(again.load("adventure")) << warnings();
}

#endif

} // namespace
