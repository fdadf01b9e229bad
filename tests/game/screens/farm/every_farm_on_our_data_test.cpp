// Every farm of the valley on our own data set: a new game set on the location, its farm entered and its day shown
// on the farm-day screen, the first hints taken as read. Each field lies on its location's picture with every
// ridge and named obstacle drawn, and the whole screen is held to the readable-screens check. The screenshots are
// kept for the gallery.
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;

#ifdef OX_BRACKENFOLD_PATH

class EveryFarmOnOurData : public oxlin::brackenfold::testing::OurDataHarness,
                           public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("every_farm_on_our_data");
        ASSERT_NE(session->game(), nullptr);
        oxlin::kite::clear_missing_lookups();
    }
    void TearDown() override
    {
        farm_day.reset();
        system().reset();
        release_bug_loading_screen();
        session.reset();
        OurDataHarness::TearDown();
    }

    std::unique_ptr<GameSession> session;
    std::shared_ptr<GameScreen> farm_day;
};

TEST_P(EveryFarmOnOurData, TheFieldLiesOnItsPictureWithEverythingDrawnAndReads)
{
    const std::string location = "location_" + std::to_string(GetParam());
    Game* game = session->game();
    game->set_location(location);
    game->enable_vira(location);
    game->enter_vira();
    push_test_screen();
    farm_day = std::make_shared<GameScreen>(session.get());
    system().push(farm_day);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 400 && system().top() != farm_day; ++i) {
            if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
                hint->request_close();
            steps(1);
        }
        steps(12);
        if (system().top() == farm_day)
            break;
    }
    ASSERT_EQ(system().top(), farm_day);
    auto farm = game->current_vira();
    ASSERT_NE(farm, nullptr);
    EXPECT_EQ(game->location_name(), location);
    ASSERT_NE(farm_day->control().background_image(), nullptr);
    for (const auto& ridge : farm->installed_ridges()) {
        ASSERT_TRUE(ridge->obstacle());
        EXPECT_TRUE(ridge->obstacle()->image()) << ridge->obstacle()->name();
    }
    for (const auto& obstacle : farm->obstacles())
        if (!obstacle->name().empty()) {
            EXPECT_TRUE(obstacle->image()) << obstacle->name();
        }
    const auto failures = readable::check(readable::take_look(*app.mWidgetManager, &system(), location + "_farm"));
    EXPECT_TRUE(failures.empty()) << readable::describe(location + "_farm", failures.front());
    screenshot(location + "_farm_on_our_data");
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// The first farm's hints about its plants, each shown at the first and at the last ridge as the day shows it, and
// those about full boxes and empty barrels, each read as it stands over the field: a balloon covers only what it
// points at.
class FirstFarmHints : public EveryFarmOnOurData {};

TEST_F(FirstFarmHints, EachReadsWhereItPoints)
{
    Game* game = session->game();
    game->enable_vira("location_1");
    game->enter_vira();
    push_test_screen();
    farm_day = std::make_shared<GameScreen>(session.get());
    system().push(farm_day);
    steps(12);
    for (int i = 0; i < 400 && system().top() != farm_day; ++i) {
        if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
            hint->request_close();
        steps(1);
    }
    ASSERT_EQ(system().top(), farm_day);
    auto farm = game->current_vira();
    ASSERT_FALSE(farm->installed_ridges().empty());
    const std::vector<oxlin::math::Point2<int>> places = {farm->installed_ridges().front()->position(),
                                                          farm->installed_ridges().back()->position()};
    struct Shown {
        const char* hint;
        bool anchored;
    };
    // The bug's and the helper's hints point at where the bug or the helper stands: here by a ridge.
    const Shown hints[] = {{"flower", true},         {"water", true},           {"first_vegetation_dead", true},
                           {"first_no_room", false}, {"first_no_water", false}, {"bug", true},
                           {"helper", true}};
    std::string found;
    int read = 0;
    for (const Shown& h : hints)
        for (std::size_t p = 0; p < (h.anchored ? places.size() : 1); ++p) {
            SCOPED_TRACE(std::string(h.hint) + " at place " + std::to_string(p));
            // Each is shown afresh: a hint once seen is not queued again.
            session->user()->remove_flag(h.hint);
            ASSERT_TRUE(game->tutorial_manager().enqueue("vira_location_1", h.hint));
            if (h.anchored)
                game->tutorial_manager().set_anchor("vira_location_1", h.hint, places[p]);
            std::shared_ptr<TutorialScreen> shown;
            for (int i = 0; i < 200 && shown == nullptr; ++i) {
                steps(1);
                shown = std::dynamic_pointer_cast<TutorialScreen>(system().top());
            }
            ASSERT_NE(shown, nullptr);
            // Past its fade-in.
            steps(12);
            const std::string name = std::string("location_1_farm_hint_") + h.hint + "_" + std::to_string(p);
            for (const auto& f : readable::check(readable::take_look(*app.mWidgetManager, &system(), name)))
                found += readable::describe(name, f) + "\n";
            ++read;
            screenshot(name);
            shown->request_close();
            for (int i = 0; i < 60 && system().top() != farm_day; ++i)
                steps(1);
            ASSERT_EQ(system().top(), farm_day);
        }
    EXPECT_EQ(read, 12);
    EXPECT_TRUE(found.empty()) << found;
}

// The farm-day screen's own balloons on the first farm, each read over the field it stands on: "the first flower"
// over the first ridge of a new player's first day and the ripe flower's hint once that daisy flowers, the well's once the well stands full with room for its water,
// and the level-up screen's first balloon over the farm it opens on.
TEST_F(FirstFarmHints, TheFarmDaysOwnBalloonsRead)
{
    Game* game = session->game();
    game->enable_vira("location_1");
    game->enter_vira();
    push_test_screen();
    farm_day = std::make_shared<GameScreen>(session.get());
    system().push(farm_day);
    const auto on_top = [&] {
        for (int i = 0; i < 400 && system().top() != farm_day; ++i) {
            if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
                hint->request_close();
            steps(1);
        }
        ASSERT_EQ(system().top(), farm_day);
    };
    steps(12);
    on_top();
    std::string found;
    int read = 0;
    const auto look = [&](const std::string& name) {
        for (const auto& f : readable::check(readable::take_look(*app.mWidgetManager, &system(), name)))
            found += readable::describe(name, f) + "\n";
        ++read;
        screenshot(name);
    };
    ASSERT_NE(farm_day->first_flower_balloon(), nullptr) << "a new player's first day";
    steps(12);
    look("location_1_farm_first_flower");

    // The daisy it speaks of flowers: "A flower is ripe" opens over the flower itself, as a player first meets it.
    std::shared_ptr<TutorialScreen> ripe;
    for (int i = 0; i < 3000 && ripe == nullptr; ++i) {
        steps(1);
        ripe = std::dynamic_pointer_cast<TutorialScreen>(system().top());
    }
    ASSERT_NE(ripe, nullptr) << "the first flower grown";
    EXPECT_EQ(ripe->hint(), "flower");
    steps(12);
    look("location_1_farm_first_flower_ripe");
    ripe->request_close();

    // Left unwatered the daisy grows thirsty: "water" opens over it (the bug's and the helper's hints on the way,
    // read where they open elsewhere, are taken as read).
    std::shared_ptr<TutorialScreen> thirsty;
    for (int i = 0; i < 20000 && thirsty == nullptr; ++i) {
        steps(1);
        auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top());
        if (hint != nullptr && hint->hint() == "water")
            thirsty = hint;
        else if (hint != nullptr)
            hint->request_close();
    }
    ASSERT_NE(thirsty, nullptr) << "the daisy thirsty";
    steps(12);
    look("location_1_farm_thirsty_plant");
    thirsty->request_close();

    // The next day's farm, the first flower seen, the well bought in the shop and full, the barrels poured out on
    // the ridges: the well's balloon alone.
    system().pop_top();
    steps(12);
    farm_day.reset();
    session->user()->add_flag("first_flower");
    auto farm = game->current_vira();
    farm->add_well();
    ASSERT_NE(farm->well(), nullptr);
    farm->well()->fill_up();
    farm->inventory_manager().reset_group("water");
    farm_day = std::make_shared<GameScreen>(session.get());
    system().push(farm_day);
    steps(12);
    on_top();
    for (int i = 0; i < 60 && farm_day->well_balloon() == nullptr; ++i)
        steps(1);
    EXPECT_EQ(farm_day->first_flower_balloon(), nullptr);
    ASSERT_NE(farm_day->well_balloon(), nullptr) << "a full well with room for its water";
    steps(12);
    look("location_1_farm_well");

    // A level gained on the field opens the level-up screen with its first balloon.
    for (int i = 0; i < 1000 && game->pending_level_ups() <= 0; ++i)
        game->add_experience(10);
    ASSERT_GT(game->pending_level_ups(), 0);
    std::shared_ptr<LevelUpScreen> level_up;
    for (int i = 0; i < 200 && level_up == nullptr; ++i) {
        steps(1);
        level_up = std::dynamic_pointer_cast<LevelUpScreen>(system().top());
    }
    ASSERT_NE(level_up, nullptr);
    steps(30);
    ASSERT_NE(level_up->balloon(), nullptr);
    look("location_1_farm_level_up");
    EXPECT_EQ(read, 5);
    EXPECT_TRUE(found.empty()) << found;
}

INSTANTIATE_TEST_SUITE_P(Farms, EveryFarmOnOurData, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "location_" + std::to_string(info.param);
                         });

#endif

} // namespace
