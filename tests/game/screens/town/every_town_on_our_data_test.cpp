// Every town of the valley on our own data set, reached as the map reaches it: a new game with the town opened,
// its button pressed, the first hints taken as read. Each street shows its picture under its characters, each
// character where the location's layout stands it, and the whole screen is held to the readable-screens check.
// The screenshots are kept for the gallery.
#include <memory>
#include <string>

#include "game/screens/common/tutorial_screen.h"
#include "game/screens/town/global_map_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;
using oxlin::math::Point2;

#ifdef OX_BRACKENFOLD_PATH

class EveryTownOnOurData : public oxlin::brackenfold::testing::OurDataHarness,
                           public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("every_town_on_our_data");
        ASSERT_NE(session->game(), nullptr);
        oxlin::kite::clear_missing_lookups();
    }
    void TearDown() override
    {
        system().reset();
        session.reset();
        OurDataHarness::TearDown();
    }

    std::unique_ptr<GameSession> session;
};

// Where the layout stands each town's characters, as the location document gives them.
struct Standing {
    const char* name;
    Point2<int> at;
};
const Standing standings[4][3] = {
    {{"farmer", {140, 300}}, {"miller", {360, 280}}, {"mayor", {580, 300}}},
    {{"trader", {200, 300}}, {"well_keeper", {440, 300}}, {"carter", {640, 280}}},
    {{"shepherd", {140, 300}}, {"baker", {360, 280}}, {"warden", {580, 300}}},
    {{"fisher", {140, 300}}, {"florist", {360, 280}}, {"elder", {580, 300}}},
};

TEST_P(EveryTownOnOurData, TheStreetShowsItsPeopleWhereTheLayoutStandsThemAndReads)
{
    const int n = GetParam();
    const std::string location = "location_" + std::to_string(n);
    Game* game = session->game();
    game->enable_town(location);
    push_test_screen();
    auto map = std::make_shared<GlobalMapScreen>(session.get());
    system().push(map);
    steps(2);
    map->on_town_pressed(location);
    std::shared_ptr<TownScreen> town;
    for (int i = 0; i < 600; ++i) {
        if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
            hint->request_close();
        town = std::dynamic_pointer_cast<TownScreen>(system().top());
        // The featured character's circle has faded in whole.
        if (town != nullptr && town->large_holder() != nullptr && town->large_holder()->alpha() == 1.0f)
            break;
        steps(1);
    }
    ASSERT_NE(town, nullptr);
    // What the map showed on its way (a new game's comics) is the front screens' business.
    oxlin::kite::clear_missing_lookups();
    steps(12);
    EXPECT_EQ(game->location_name(), location);
    ASSERT_NE(town->background(), nullptr);

    // A new game's town offers an errand from at least one of its people; each one shown stands where the
    // layout puts it, with its picture.
    ASSERT_FALSE(town->holders().empty());
    for (const auto& holder : town->holders()) {
        SCOPED_TRACE(holder->name());
        const Standing* standing = nullptr;
        for (const auto& s : standings[n - 1])
            if (holder->name() == s.name)
                standing = &s;
        ASSERT_NE(standing, nullptr) << "not one of the town's people";
        EXPECT_EQ(holder->absolute_position(), standing->at);
        EXPECT_GT(holder->dimensions().width, 0);
    }
    const auto failures = readable::check(readable::take_look(*app.mWidgetManager, &system(), location + "_town"));
    EXPECT_TRUE(failures.empty()) << readable::describe(location + "_town", failures.front());
    screenshot(location + "_town_on_our_data");
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// The map's hints on our data, each held to the check with what it covers: a new player's "Click the town to
// visit it." over the first town, and, once that is read, the recurring "Visit the town" over the newest open one
// (the road east open), which waits its ten seconds.
class MapHintsOnOurData : public EveryTownOnOurData {};

TEST_P(MapHintsOnOurData, EachReadsOverTheTownItPointsAt)
{
    Game* game = session->game();
    game->set_comics_shown();
    const bool first_visit = GetParam() == 1;
    if (!first_visit) {
        session->user()->add_flag("first_town");
        game->enable_town("location_2");
    }
    push_test_screen();
    auto map = std::make_shared<GlobalMapScreen>(session.get());
    system().push(map);
    const auto hint = [&] { return first_visit ? map->first_town_hint() : map->town_hint(); };
    for (int i = 0; i < 2000 && hint() == nullptr; ++i)
        steps(1);
    ASSERT_NE(hint(), nullptr);
    ASSERT_EQ(system().top(), map);
    steps(12);
    const std::string name = first_visit ? "map_first_town_hint" : "map_town_hint";
    const auto failures = readable::check(readable::take_look(*app.mWidgetManager, &system(), name));
    EXPECT_TRUE(failures.empty()) << readable::describe(name, failures.front());
    screenshot(name);
}

INSTANTIATE_TEST_SUITE_P(Hints, MapHintsOnOurData, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("first_visit") : std::string("road_east_open");
                         });

INSTANTIATE_TEST_SUITE_P(Towns, EveryTownOnOurData, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "location_" + std::to_string(info.param);
                         });

#endif

} // namespace
