// The farm-day screen on the screen stack: its order of precedence, the end of the day, the flags and hints of
// its activation, Space, level-ups, skill notices, the well balloon, music, background and the exit reques
#include "game/items/product.h"
#include "game/items/water.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/screens/farm/farm_screen_hud.h"
#include "game/vira/well.h"
#include "game/screens/front/bug_loading_screen_testing.h"
#include "game/session/game.h"
#include "game/vira/game_events.h"
#include "game/session/users.h"
#include "game/towns/skill_events_testing.h"
#include "game/towns/skills.h"
#include "game/session/tutorial_manager.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "tests/game/screens/farm/farm_day_support.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::GameScreen;
namespace hooks = oxlin::brackenfold::testing;

// Runs the farm-day screen on a real screen stack and checks which dialog it opens, whether the
// day's clock moves and what it shows. A test starts a farm without HUD controls, since the screen
// lays them out itself, then show() pushes the screen and runs the first pass. After that the test
// changes the farm, game or application state, calls pass() for one step and asks held() what came
// up. The document here gives the one skill two levels, so two level-ups leave nothing to raise.
const char* const farm_skills_document = R"(<exp_levels><level l="100"/><level l="100"/><level l="100"/></exp_levels>
<character><skills><a_skill><level><speed k="0.25"/></level><level><speed k="0.25"/></level></a_skill></skills>
<skill_limits speed="1" b_skill="1" c_skill="1"/></character>)";

class GameScreenTest : public farm_day_test::FarmDay {
protected:
    void SetUp() override
    {
        FarmDay::SetUp();
        // Written before any start_farm, so that the game finds the skills when it starts.
        write_document("locations/skills.xml", farm_skills_document);
    }
    void TearDown() override
    {
        // The stack lets go of its screens first, then the fixture drops its own pointer, so the
        // screen is gone before the base class releases the HUD and the session's surroundings.
        // Some tests call this by hand, also before a screen was made, when the pointer is null.
        screens.reset();
        screen.reset();
        hooks::set_bug_loading_active(false);
        FarmDay::TearDown();
    }
    // The screen made for the session and pushed, then one pass of the stack.
    void show(bool continue_day = false)
    {
        screen = std::make_shared<GameScreen>(session.get());
        // The HUD exists as soon as the screen is constructed, so the field can be taken before
        // the screen is pushed.
        field = farm_screen_hud(*farm)->field_control();
        // The request has to be in place before the first pass, because the first activation is
        // what answers it.
        if (continue_day)
            screen->request_continue_day();
        screens.push(screen);
        screens.calculate();
    }
    // One pass of the stack; whether the farm's day moved on in it (the end of the day winds the clock back).
    bool pass()
    {
        const float before = farm->time_left();
        screens.calculate();
        // A clock that stands still gives false, and so does the end of a day: the time goes from
        // 0 back up to the full length, which is not less than before.
        return farm->time_left() < before;
    }
    // The dialog the screen holds: "pause", "continue", "menu", "level" or "".
    std::string held() const
    {
        // The first match wins, so a dialog lower in this list goes unreported while a higher one
        // is held. The tutorial hint is asked of the game, as the screen does not hold it.
        if (screen->pause_screen())
            return "pause";
        if (screen->continue_day_screen())
            return "continue";
        if (screen->game_menu())
            return "menu";
        if (screen->level_up_screen())
            return "level";
        if (game->tutorial_manager().current())
            return "tutorial";
        return "";
    }
    void exhaust_skills()
    {
        // One round for each of the skill's two levels; whichever choice comes first by key is
        // taken.
        for (int i = 0; i < 2; ++i) {
            std::map<std::string, oxlin::brackenfold::SkillChoice> choices;
            game->skills().make_choices(choices);
            ASSERT_FALSE(choices.empty());
            game->skills().level_up(choices.begin()->second);
        }
        ASSERT_FALSE(game->skills().can_level_up());
    }

    // Shared with the stack, so a test can still look at the screen after it has been taken off.
    std::shared_ptr<GameScreen> screen;
};

TEST_F(GameScreenTest, PrecedenceOfOneConditionPerRow)
{
    // "updated" is what pass() must return and "pushed" what held() must name afterwards.
    // "continue_day" goes to show(), since that request cannot wait until "set" runs.
    struct Row {
        const char* condition;
        std::function<void()> set;
        const char* pushed;
        bool updated;
        bool continue_day = false;
    };
    // The actions reach the farm and screen through the fixture when they are called, so they see
    // the ones made for their own row. Losing the focus still lets the day move in the pass that
    // brings up the pause, while a pause already held stops it.
    const Row rows[] = {
        {"nothing", [] {}, "", true},
        {"day over", [this] { hooks::set_time_left(*farm, 0.0f); }, "continue", false},
        {"pause held", [this] { game_app.set_focus_lost(true), screens.calculate(); }, "pause", false},
        {"continue-day held", [] {}, "continue", false, true},
        {"menu held", [this] { screen->open_game_menu(); }, "menu", false},
        {"bug loading", [this] { hooks::set_bug_loading_active(true); }, "", false},
        {"focus lost", [this] { game_app.set_focus_lost(true); }, "pause", true},
        {"not on top",
         [this] { screens.push_overlay(std::make_shared<oxlin::brackenfold::BFBasicScreen>(&screens, "")); }, "",
         false},
        {"menu requested", [this] { farm_screen_hud(*farm)->stat_panel()->on_menu_pressed(); }, "menu", false},
        {"tutorial hint", [this] { game->tutorial_manager().enqueue("vira_location_1", "first_hint"); }, "tutorial",
         false},
        {"level-up with a raisable skill", [this] { game->add_experience(100); }, "level", false},
        {"level-up, every skill complete",
         [this] {
             // The skills must be used up first; the level-up that follows then has nothing to
             // offer, so no dialog opens and the day runs on.
             exhaust_skills();
             game->add_experience(100);
         },
         "", true},
        {"raised skills",
         [this] { oxlin::brackenfold::SkillEventsAccess::gains(game->skill_events())["speed"] = 0.1f; }, "", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        // The framework sets up only once per test, so each row renews the fixture itself. The
        // first TearDown matches the framework's SetUp, and the last SetUp is matched by its final
        // TearDown.
        TearDown();
        SetUp();
        start_farm("", "location_1", false, "player" + std::to_string(++n));
        // Given before show(), because the first-flower hint is decided when the screen is
        // activated.
        user().add_flag("first_flower");
        show(row.continue_day);
        row.set();
        // The pass must run before held() is asked, as it is the pass that opens the dialog.
        EXPECT_EQ(pass(), row.updated);
        EXPECT_EQ(held(), row.pushed);
    }
}

// A layout that gives the screen no size leaves it, and so the field, as large as the window; a laid-out size wins.
TEST_F(GameScreenTest, WithoutALaidOutSizeTheScreenAndItsFieldCoverTheWindow)
{
    start_farm("", "location_1", false);
    show();
    EXPECT_EQ(screen->control().dimensions(), oxlin::math::Dimensions2<int>(800, 600));
    EXPECT_EQ(field->dimensions(), oxlin::math::Dimensions2<int>(800, 600));
}

TEST_F(GameScreenTest, ALaidOutSizeOfTheScreenWinsOverTheWindows)
{
    start_farm(R"(<game_screen dimensions="640; 480"/>)", "location_1", false);
    show();
    EXPECT_EQ(screen->control().dimensions(), oxlin::math::Dimensions2<int>(640, 480));
    // The field takes its size from the screen, not from the window, which is still 800 by 600.
    EXPECT_EQ(field->dimensions(), oxlin::math::Dimensions2<int>(640, 480));
}

TEST_F(GameScreenTest, TheDayEndsInOrderAndTheFarmStaysStillUntilTheNextActivation)
{
    start_farm("", "location_1", false);
    user().add_flag("first_flower");
    show();
    // A gain put in directly becomes one notice on the next pass, so the end of the day has
    // something to clear.
    oxlin::brackenfold::SkillEventsAccess::gains(game->skill_events())["speed"] = 0.1f;
    pass();
    ASSERT_EQ(screen->skill_notices().size(), 1u);

    // Notes the state at the moment the listeners are called. By then the notices must be gone,
    // but the clock must still stand at 0, since end_day has yet to wind it back.
    struct Watcher : oxlin::brackenfold::GameEventsListener {
        void on_day_end() override
        {
            notices_cleared = screen->skill_notices().empty();
            before_end_day = farm->time_left() == 0.0f;
            ++ends;
        }
        GameScreen* screen;
        oxlin::brackenfold::Vira* farm;
        bool notices_cleared = false;
        bool before_end_day = false;
        int ends = 0;
    } watcher;
    watcher.screen = screen.get();
    watcher.farm = farm;
    game->events().add_listener(&watcher);
    hooks::set_time_left(*farm, 0.0f);
    pass();
    // The watcher is a local object, so it is taken off the events as soon as the day has ended.
    game->events().remove_listener(&watcher);
    EXPECT_EQ(watcher.ends, 1);
    EXPECT_TRUE(watcher.notices_cleared);
    EXPECT_TRUE(watcher.before_end_day);
    EXPECT_EQ(farm->time_left(), farm->day_length()) << "end_day ran after the listeners";
    EXPECT_TRUE(screen->is_day_ended());
    EXPECT_EQ(held(), "continue");
    // With the dialog still up, another pass must not move the clock, although it has been wound
    // back to a full day.
    EXPECT_FALSE(pass());
    // The dialog closes without leaving (as a test): the next activation lets the day run again.
    screens.pop_top();
    screens.calculate();
    EXPECT_FALSE(screen->is_day_ended());
    EXPECT_TRUE(pass());
}

TEST_F(GameScreenTest, FirstHintFlagsAreSetAwayFromTheFirstLocation)
{
    int n = 0;
    // "location_10" begins with "location_1", so it would be taken for the first location if only
    // the start of the name were compared.
    for (const char* location : {"location_1", "location_2", "location_10"}) {
        SCOPED_TRACE(location);
        TearDown();
        SetUp();
        start_farm("", location, false, "player" + std::to_string(++n));
        show();
        const bool away = std::string(location) != "location_1";
        for (const char* flag : {"first_no_water", "first_no_room", "first_vegetation_dead"})
            EXPECT_EQ(user().has_flag(flag), away) << flag;
    }
}

TEST_F(GameScreenTest, TheFirstFlowerHintShowsOnDaysZeroAndOneOverAPlantWithoutProducts)
{
    start_farm("", "location_1", false);
    // Held here: the farm's first step may take the kind-less plant off its ridge.
    const boost::shared_ptr<oxlin::brackenfold::Vegetation> plant =
        (*std::next(farm->installed_ridges().begin()))->vegetation();
    plant_on(1);
    const auto held_plant = (*std::next(farm->installed_ridges().begin()))->vegetation();
    screen = std::make_shared<GameScreen>(session.get());
    // Activated directly, without the stack, so the farm takes no step before the balloon is
    // checked.
    screen->on_activated();
    ASSERT_NE(screen->first_flower_balloon(), nullptr);
    EXPECT_EQ(screen->first_flower_balloon()->parent(), &screen->control());
    EXPECT_EQ(held_plant->product_timer(), 5.0f) << "it bears within 5 s";
    (void)plant;

    TearDown();
    SetUp();
    start_farm("", "location_1", false, "bob");
    // Two days on, the game is past days 0 and 1. The plant is there, but no balloon may show, and
    // the flag is set all the same.
    plant_on(0);
    for (int i = 0; i < 2; ++i)
        game->next_day();
    show();
    EXPECT_EQ(screen->first_flower_balloon(), nullptr);
    EXPECT_TRUE(user().has_flag("first_flower"));
}

TEST_F(GameScreenTest, SpacePausesAndStillReachesTheOtherControls)
{
    start_farm("", "location_1", false);
    show();
    GameScreen::InputHandler* handler = &screen->input_handler();
    oxlin::kite::KeyPressEvent other(&input, 'A');
    EXPECT_FALSE(handler->on_event(other).get());
    EXPECT_FALSE(game_app.is_focus_lost());
    oxlin::kite::KeyPressEvent space(&input, 32);
    EXPECT_TRUE(handler->wants_event(space).get());
    EXPECT_FALSE(handler->on_event(space).get());
    // Space only marks the focus as lost; the pause screen itself is opened by the next pass, the
    // same way as for a window that lost its focus.
    EXPECT_TRUE(game_app.is_focus_lost());
    pass();
    EXPECT_EQ(held(), "pause");
}

TEST_F(GameScreenTest, LevelUpsWithEverySkillCompleteAreDroppedOnePerCalculation)
{
    start_farm("", "location_1", false);
    show();
    exhaust_skills();
    // Each level takes 100, so 200 makes two level-ups wait; every pass then drops one, going from
    // 2 to 1 to 0.
    game->add_experience(200);
    ASSERT_EQ(game->pending_level_ups(), 2);
    pass();
    EXPECT_EQ(game->pending_level_ups(), 1);
    pass();
    EXPECT_EQ(game->pending_level_ups(), 0);
    EXPECT_EQ(held(), "");
}

TEST_F(GameScreenTest, ThreeRaisedSkillsGiveThreeNoticesOfTenSecondsInKeyOrder)
{
    start_farm("", "location_1", false);
    show();
    auto& gains = oxlin::brackenfold::SkillEventsAccess::gains(game->skill_events());
    // Put in with "speed" first, so that the sorted result below cannot come from the order of
    // insertion.
    gains["speed"] = 0.1f;
    gains["b_skill"] = 0.1f;
    gains["c_skill"] = 0.1f;
    // A step of no length picks up the gains without using up any of the first notice's time.
    screen->update_skill_notices(0.0f);
    ASSERT_EQ(screen->skill_notices().size(), 3u);
    std::vector<std::string> keys;
    for (const auto& notice : screen->skill_notices())
        keys.push_back(notice.notice->progress_key());
    EXPECT_EQ(keys, (std::vector<std::string>{"b_skill", "c_skill", "speed"}));
    EXPECT_EQ(screen->skill_notices().front().notice->parent(), &screen->control());
    // Only the front notice is attached to the screen; those behind it have no parent until their
    // turn comes.
    EXPECT_EQ(std::next(screen->skill_notices().begin())->notice->parent(), nullptr);
    screen->update_skill_notices(9.75f);
    EXPECT_EQ(screen->skill_notices().size(), 3u);
    // 9.75 and 0.25 add up to exactly ten seconds, which ends the first notice alone. The next one
    // takes its place on the screen in the same call.
    screen->update_skill_notices(0.25f);
    ASSERT_EQ(screen->skill_notices().size(), 2u);
    EXPECT_EQ(screen->skill_notices().front().notice->parent(), &screen->control());
    // One call for each remaining notice: the time a notice spends waiting does not count towards
    // its ten seconds.
    screen->update_skill_notices(10.0f);
    screen->update_skill_notices(10.0f);
    EXPECT_TRUE(screen->skill_notices().empty());
}

TEST_F(GameScreenTest, TheWellBalloonShowsExactlyWhileTheWellIsFullAndTheBarrelsCanTakeIt)
{
    start_farm("", "location_1", false);
    user().add_flag("first_flower");
    hooks::set_well(*farm, std::make_unique<oxlin::brackenfold::Well>(farm, "pail_1", 2, 10, 4, 40));
    show();
    oxlin::brackenfold::Well* well = farm->well();
    ASSERT_NE(well, nullptr);
    empty_water();
    well->fill_up();
    // The two conditions for the balloon are made sure of first: a full well, and barrels large
    // enough to take all of it.
    ASSERT_EQ(well->pails_available(), well->water_capacity());
    ASSERT_GE(farm->water_capacity(), well->water_capacity());
    pass();
    ASSERT_NE(screen->well_balloon(), nullptr);
    EXPECT_EQ(screen->well_balloon()->parent(), &screen->control());
    // Leaves room for one unit less than the well holds. With barrels of 20 and a well of 10, 11
    // are added and 9 stay free, so the well no longer fits and the balloon must go.
    add_water(farm->water_capacity() - well->water_capacity() + 1);
    pass();
    EXPECT_EQ(screen->well_balloon(), nullptr);
}

TEST_F(GameScreenTest, MusicBackgroundContinueDayRequestAndExit)
{
    dir.write("data/music/game_list.txt", "data/music/game_1.ogg\n");
    dir.write("data/music/menu_list.txt", "data/music/menu_1.ogg\n");
    start_farm("", "location_1", false);
    add_common_image("data/game/farms/location_1", flat_image(800, 600, 0xFF336633u));
    show(true);
    EXPECT_EQ(game_app.music_player().mode(), 1);
    EXPECT_EQ(game_app.music_player().playlist_path(), "data/music/game_list.txt");
    EXPECT_EQ(held(), "continue") << "the request opens the dialog at the first activation";
    auto picture = draw(screen->control(), 800, 600);
    EXPECT_NE(screen->background(), nullptr);
    EXPECT_EQ(screen->control().background_image(), screen->background());
    // Called directly rather than by covering the screen; hiding must both let go of the picture
    // and bring back the menu's playlist.
    screen->on_hidden();
    EXPECT_EQ(screen->control().background_image(), nullptr);
    EXPECT_EQ(game_app.music_player().playlist_path(), "data/music/menu_list.txt");

    session->set_exit_requested(true);
    // Takes the continue-day dialog off, so the screen is on top again and can act on the exit
    // request by leaving the stack.
    screens.pop_top();
    screens.calculate();
    screens.calculate();
    EXPECT_TRUE(std::find(screens.screens().begin(), screens.screens().end(), screen) == screens.screens().end());
}

TEST_F(GameScreenTest, ScreenshotOfAFarmDayWithHeartsARisingTextAndTheFirstFlowerBalloon)
{
    start_farm(R"(<progresses><attack_vegetation max_hearts="5" image="data/heart"/></progresses>
<tutorial text_font="block"/>)",
               "location_1", false);
    auto block = std::make_shared<oxlin::brackenfold::testing::BlockFont>();
    for (const char* font : {"root/float_points/font", "block"})
        tables().add_font(font, block);
    add_common_image("data/heart", flat_image(12, 12, 0xFFE02040u));
    add_common_image("data/game/farms/location_1", flat_image(800, 600, 0xFF4A7A3Au));
    tables().set_text("root/tutorial/@first_flower", L"A flower will grow here");
    auto* plant = plant_on(0);
    screen = std::make_shared<GameScreen>(session.get());
    // The screen is not pushed through show(), so the field is set by hand; hints() and texts()
    // reach the hint layer through it.
    field = farm_screen_hud(*farm)->field_control();
    screen->on_activated();
    ASSERT_NE(screen->first_flower_balloon(), nullptr);
    game->events().vegetation_attacked(plant, 1.0f);
    // The attack event must have made a bar under the plant's serial, as at() throws for a key it
    // does not find.
    auto& bar = hints().plant_bars.at(plant->serial());
    bar.hearts->set_max(10.0f);
    // Seven of ten over the five hearts of the layout comes to 3.5, so the picture includes a
    // heart that is only partly filled.
    bar.hearts->set_value(7.0f);
    oxlin::brackenfold::Product product;
    product.set_position(oxlin::math::Point2<int>(300, 250));
    game->events().product_harvest(plant, &product);
    ASSERT_EQ(texts().size(), 1u);
    auto picture = draw(screen->control(), 800, 600);
    screenshot(*picture, "farm_day");
}

} // namespace
