// The global map on a real game session: which towns and farms can be pressed and where their particles go, the
// button pictures and their sizes, the hint balloons, the story moments of activation (comics, the won game's
// table and closing message, the exit request, a saved visit restored) and the actions it starts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/message_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/front/comics_screen.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/town/global_map_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game_session_testing.h"
#include "game/session/high_scores.h"
#include "game/session/high_scores_testing.h"
#include "game/vira/vira_testing.h"
#include "appframework/pak/pak_interface.h"
#include "oxlin/utils/particle_math.h"
#include "oxlin/utils/random.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/particles.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using namespace oxlin::brackenfold;

std::shared_ptr<Kite::MemoryImage> picture(int w, int h)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    return image;
}

const char* const one_step = R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
<qa enabled_sub_quests="a"><sub_quests><a holder="anna"><dialog><phrase text="hello"/></dialog></a></sub_quests></qa>
</quests>)";
const char* const no_steps = R"(<?xml version="1.0" encoding="utf-8"?>
<quests></quests>)";

const char* const map_layout = R"(<global_map>
  <town_1 position="100; 50" dimensions="40; 30"/><town_2 position="200; 50" dimensions="40; 30"/>
  <town_3 position="301; 150" dimensions="41; 31"/><town_4 position="400; 50" dimensions="40; 30"/>
  <show_town_tt color="0; 0; 0"/>
</global_map>)";

class GlobalMapTest : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        write_document("locations/location_1_quests.xml", one_step);
        write_document("locations/location_3_quests.xml", no_steps);
    }
    void TearDown() override
    {
        map.reset();
        screens.reset();
        Hud::TearDown();
    }
    // A particle effect of the common skin with a picture, or (shown false) without one, so it adds nothing.
    static void effect(const std::string& path, bool shown = true)
    {
        const std::string file = "fx/" + path.substr(path.rfind('/') + 1);
        common().set_value(path, "path", shown ? std::wstring(file.begin(), file.end()) : std::wstring());
        common().path_images[::skin_data_folder() + file] = picture(4, 4);
    }
    static oxlin::kite::testing::SkinTables& common()
    {
        return oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
    }

    void open(const std::vector<int>& enabled, const std::string& body = map_layout)
    {
        start_session(body);
        for (int n = 1; n <= 4; ++n) {
            if (std::find(enabled.begin(), enabled.end(), n) != enabled.end())
                game->enable_town(make_location_name(n));
            else
                game->disable_town(make_location_name(n));
        }
        game->set_location("location_1");
        game->clear_in_town();
        map = std::make_shared<GlobalMapScreen>(session.get());
    }
    // Pushed, with the comics of a new game taken as seen.
    void push_seen()
    {
        game->set_comics_shown();
        screens.push(map);
        screens.calculate();
    }
    oxlin::kite::ImagePushButton& town(int n) const { return *map->towns()[static_cast<std::size_t>(n - 1)]->button; }
    oxlin::kite::ImagePushButton& farm(int n) const { return *map->farms()[static_cast<std::size_t>(n - 1)]->button; }

    // A new game queues the town's first tutorial hints above it: seen once, then the town is on top.
    void expect_town_on_top()
    {
        for (int i = 0; i < 10 && screens.top() != map->town_screen(); ++i) {
            screens.pop_top();
            screens.calculate();
        }
        EXPECT_EQ(screens.top(), map->town_screen());
    }

    std::shared_ptr<GlobalMapScreen> map;
};

TEST_F(GlobalMapTest, LocationNames)
{
    EXPECT_EQ(make_location_name(1), "location_1");
    EXPECT_EQ(make_location_name(12), "location_12");
}

TEST_F(GlobalMapTest, RefreshEnablesTheEnabledTownsAndTheGivenFarms)
{
    effect("root/particles/level-available");
    effect("root/particles/level-available-quests");
    open({1, 3});
    ASSERT_EQ(map->towns().size(), 4u);
    ASSERT_EQ(map->farms().size(), 4u);
    EXPECT_TRUE(town(1).is_enabled());
    EXPECT_FALSE(town(2).is_enabled());
    EXPECT_TRUE(town(3).is_enabled());
    EXPECT_FALSE(town(4).is_enabled());
    // A new game is given the first farm only; a farm given later shows its picture at the next refresh.
    EXPECT_TRUE(farm(1).is_enabled());
    EXPECT_FALSE(farm(3).is_enabled());

    auto& system = map->particles().system();
    ASSERT_EQ(system.count(), 2);
    // Button centres in window coordinates, with integer halves.
    EXPECT_EQ(system.emitter(0)->x(), 120.0f);
    EXPECT_EQ(system.emitter(0)->y(), 65.0f);
    EXPECT_EQ(system.emitter(1)->x(), 321.0f);
    EXPECT_EQ(system.emitter(1)->y(), 165.0f);

    game->enable_vira("location_3");
    push_seen();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(farm(n).is_enabled(), n == 1 || n == 3) << "farm " << n;
}

TEST_F(GlobalMapTest, AGivenFarmTakesNoPressATownDoes)
{
    open({1}, std::string(map_layout)
                  .insert(std::string(map_layout).rfind("</global_map>"),
                          R"(<vira_1 position="100; 300" dimensions="40; 30"/>)"));
    push_seen();
    ASSERT_TRUE(farm(1).is_enabled());
    const auto press = [this](const oxlin::kite::Control& at) {
        const auto p = at.absolute_position();
        const auto size = at.dimensions();
        manager.mInputProcessor->MouseMove(p.x + size.width / 2, p.y + size.height / 2);
        manager.mInputProcessor->MouseDown(p.x + size.width / 2, p.y + size.height / 2, 1);
        manager.mInputProcessor->MouseUp(p.x + size.width / 2, p.y + size.height / 2, 1);
        screens.calculate();
    };
    press(farm(1));
    EXPECT_FALSE(game->location_state().on_vira);
    EXPECT_EQ(map->game_screen(), nullptr);
    EXPECT_EQ(screens.top(), map);
    // The same press on a town goes in: the farm's is refused by the farm alone.
    press(town(1));
    EXPECT_NE(map->town_screen(), nullptr);
    EXPECT_TRUE(game->location_state().in_town);
}

TEST_F(GlobalMapTest, TheParticleKindFollowsTheTownsOfferedSteps)
{
    struct Case {
        int town;
        const char* effect;
        int emitters;
    };
    // Only one effect has a picture: the other kind adds nothing.
    const Case cases[] = {
        {1, "root/particles/level-available-quests", 1},
        {1, "root/particles/level-available", 0},
        {3, "root/particles/level-available", 1},
        {3, "root/particles/level-available-quests", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.town) + " " + c.effect);
        effect("root/particles/level-available", false);
        effect("root/particles/level-available-quests", false);
        effect(c.effect);
        open({c.town});
        EXPECT_EQ(map->particles().system().count(), c.emitters);
        map.reset();
        session.reset();
    }
}

TEST_F(GlobalMapTest, NoTownEnabledMeansNoParticlesAndNoTownHint)
{
    effect("root/particles/level-available");
    open({});
    push_seen();
    EXPECT_EQ(map->particles().system().count(), 0);
    for (const auto& t : map->towns())
        EXPECT_FALSE(t->button->is_enabled());
    for (int i = 0; i < 400; ++i)
        screens.calculate();
    EXPECT_EQ(map->town_hint(), nullptr);
}

// Once the story is won (and its table shown), the map no longer urges a visit: the game is over.
TEST_F(GlobalMapTest, AfterTheWinTheTownHintStaysAway)
{
    open({1, 3});
    session->user()->add_flag("first_town");
    game->set_mark("win");
    game->set_mark("highscored");
    push_seen();
    for (int i = 0; i < 400; ++i)
        screens.calculate();
    EXPECT_EQ(map->town_hint(), nullptr);
}

TEST_F(GlobalMapTest, ButtonImagesSizeTheButtonAndStayInsideTheFolder)
{
    add_common_image("data/game/global_map/t1", picture(70, 20));
    add_common_image("data/game/global_map/t2", picture(33, 44));
    add_common_image("data/game/x", picture(90, 90));
    open({1}, R"(<global_map>
  <town_1 position="100; 50" dimensions="40; 30" normal_image="t1" disabled_image="t2"/>
  <town_2 position="200; 50" dimensions="40; 30" normal_image="missing"/>
  <town_3 position="300; 50" dimensions="40; 30" normal_image="../x"/>
</global_map>)");
    // The last picture found wins.
    EXPECT_EQ(town(1).dimensions(), oxlin::math::Dimensions2<int>(33, 44));
    EXPECT_NE(town(1).normal_image(), nullptr);
    // A missing picture leaves the size; a path out of the folder fetches nothing.
    EXPECT_EQ(town(2).dimensions(), oxlin::math::Dimensions2<int>(40, 30));
    EXPECT_EQ(town(2).normal_image(), nullptr);
    EXPECT_EQ(town(3).dimensions(), oxlin::math::Dimensions2<int>(40, 30));
    EXPECT_EQ(town(3).normal_image(), nullptr);
}

TEST_F(GlobalMapTest, ANewGameShowsTheComicsThenTheFirstTownBalloonOnce)
{
    open({1});
    screens.push(map);
    screens.calculate();
    ASSERT_NE(map->comics_screen(), nullptr);
    EXPECT_EQ(screens.top(), map->comics_screen());
    EXPECT_EQ(map->first_town_hint(), nullptr);

    screens.pop_top();
    screens.calculate();
    ASSERT_EQ(screens.top(), map);
    EXPECT_EQ(map->comics_screen(), nullptr);
    ASSERT_NE(map->first_town_hint(), nullptr);
    EXPECT_TRUE(session->user()->has_flag("first_town"));

    // Any screen above the map takes the balloon away; it never comes back.
    map->on_escape();
    screens.calculate();
    EXPECT_EQ(map->first_town_hint(), nullptr);
    screens.pop_top();
    screens.calculate();
    EXPECT_EQ(map->first_town_hint(), nullptr);
}

TEST_F(GlobalMapTest, TheTownHintComesAfterItsCountdownAtTheHighestEnabledTown)
{
    open({1, 3});
    session->user()->add_flag("first_town");
    push_seen();
    // The countdown runs by the step taken at construction (32 ms): 313 calculations pass 10 seconds.
    EXPECT_FLOAT_EQ(map->step(), 0.032f);
    for (int i = 0; i < 311 && map->town_hint() == nullptr; ++i)
        screens.calculate();
    EXPECT_EQ(map->town_hint(), nullptr);
    for (int i = 0; i < 3 && map->town_hint() == nullptr; ++i)
        screens.calculate();
    ASSERT_NE(map->town_hint(), nullptr);
    EXPECT_EQ(map->town_hint()->parent(), &map->control());

    // The colour follows edits while the hint stands; once the hint is gone an edit touches nothing.
    auto* node = oxlin::kite::properties_of_manager(oxlin::kite::lang_property_manager_id)
                     ->find_node("root/global_map/show_town_tt");
    ASSERT_NE(node, nullptr);
    node->property("color")->set_value("10; 20; 30");
    ASSERT_NE(map->town_hint_text(), nullptr);
    EXPECT_EQ(map->town_hint_text()->text_spot().color(), Kite::Color(10, 20, 30));

    // It waits while another screen is on top.
    map->on_escape();
    screens.calculate();
    EXPECT_EQ(map->town_hint(), nullptr);
    const float before = map->hint_countdown();
    for (int i = 0; i < 20; ++i)
        screens.calculate();
    EXPECT_EQ(map->hint_countdown(), before);
    node->property("color")->set_value("40; 50; 60");
}

TEST_F(GlobalMapTest, ParticlesAdvanceByAFixedStepWhateverTheFrameTime)
{
    effect("root/particles/level-available-quests");
    for (int frame_ms : {16, 50}) {
        SCOPED_TRACE(frame_ms);
        app.mFrameTime = frame_ms;
        open({1});
        auto& system = map->particles().system();
        ASSERT_EQ(system.count(), 1);
        // The fixture's effect has no description: give it a life to watch.
        system.emitter(0)->set_lifetime(100.0f);
        for (int i = 0; i < 10; ++i)
            map->on_calculate();
        ASSERT_EQ(system.count(), 1);
        EXPECT_NEAR(system.emitter(0)->age(), 10 * 0.03f, 1e-4f);
        screens.reset();
        map.reset();
        session.reset();
    }
}

TEST_F(GlobalMapTest, AWonGameShowsTheTableOnceThenTheClosingMessage)
{
    open({1});
    push_seen();
    game->set_mark("win");
    map->on_escape();
    screens.calculate();
    screens.pop_top();
    screens.calculate();
    ASSERT_NE(map->high_scores_screen(), nullptr);
    EXPECT_TRUE(map->high_scores_screen()->is_overlay());
    EXPECT_EQ(screens.top(), map->high_scores_screen());
    EXPECT_TRUE(game->has_mark("highscored"));

    screens.pop_top();
    screens.calculate();
    EXPECT_EQ(map->high_scores_screen(), nullptr);
    ASSERT_NE(map->message_screen(), nullptr);
    EXPECT_EQ(screens.top(), map->message_screen());

    screens.pop_top();
    screens.calculate();
    EXPECT_EQ(screens.top(), map);
    EXPECT_EQ(map->message_screen(), nullptr);
    EXPECT_EQ(map->high_scores_screen(), nullptr);
}

TEST_F(GlobalMapTest, EscapeOpensTheMenuAndAnExitRequestClosesTheMap)
{
    open({1});
    push_seen();
    map->on_escape();
    screens.calculate();
    ASSERT_NE(map->game_menu_screen(), nullptr);
    EXPECT_TRUE(map->game_menu_screen()->is_overlay());
    EXPECT_EQ(screens.top(), map->game_menu_screen());

    session->set_exit_requested(true);
    screens.pop_top();
    screens.calculate();
    EXPECT_EQ(map->game_menu_screen(), nullptr);
    EXPECT_NE(screens.top(), map);
}

TEST_F(GlobalMapTest, PressingATownEntersItAndStartingADayPushesTheFarmDay)
{
    open({1});
    push_seen();
    map->on_town_pressed("location_1");
    screens.calculate();
    ASSERT_NE(map->town_screen(), nullptr);
    expect_town_on_top();
    EXPECT_TRUE(game->location_state().in_town);
    EXPECT_EQ(game->location_name(), "location_1");

    const int day = game->day();
    map->start_vira_day();
    screens.calculate();
    ASSERT_NE(map->game_screen(), nullptr);
    EXPECT_EQ(screens.top(), map->game_screen());
    EXPECT_TRUE(game->location_state().on_vira);
    EXPECT_EQ(game->day(), day + 1);

    map->on_vira_day_done();
    EXPECT_EQ(map->game_screen(), nullptr);
}

TEST_F(GlobalMapTest, ASavedVisitIsRestoredAtTheFirstActivation)
{
    open({1});
    game->enter_town();
    push_seen();
    ASSERT_NE(map->town_screen(), nullptr);
    expect_town_on_top();
}

TEST_F(GlobalMapTest, ASavedFarmDayFromTheTownIsRestoredAboveTownAndShop)
{
    open({1});
    game->enter_town();
    game->enter_vira();
    push_seen();
    ASSERT_NE(map->town_screen(), nullptr);
    EXPECT_NE(map->town_screen()->shop_screen(), nullptr);
    ASSERT_NE(map->game_screen(), nullptr);
    EXPECT_EQ(screens.top(), map->game_screen());
}

// A particle description record as the effect editor writes it: an endless effect of 60 particles a second that
// fly up at random speeds and directions, shrink and fade.
std::string sparkle_record()
{
    std::string bytes(128, '\0');
    auto put = [&bytes](int offset, float v) { std::memcpy(&bytes[static_cast<std::size_t>(offset)], &v, 4); };
    const std::int32_t emission = 60;
    std::memcpy(&bytes[4], &emission, 4);
    put(8, -1.0f); // endless
    put(12, 0.4f); // particle life
    put(16, 1.2f);
    put(20, 0.0f);  // direction
    put(24, 1.5f);  // spread
    put(32, 50.0f); // speed, per second
    put(36, 150.0f);
    put(40, 10.0f); // gravity
    put(44, 30.0f);
    put(64, 1.0f); // size
    put(68, 0.2f);
    put(72, 0.5f);
    for (int i = 0; i < 4; ++i) {
        put(88 + 4 * i, 1.0f);
        put(104 + 4 * i, i == 3 ? 0.0f : 0.5f);
    }
    put(120, 0.3f);
    put(124, 0.2f);
    return bytes;
}

class SeededParticles : public GlobalMapTest {
protected:
    void SetUp() override
    {
        GlobalMapTest::SetUp();
        dir.write("pakroot/data/fx/level-available-quests.psi", sparkle_record());
        const std::string archive = (dir.path() / "fx.pak").string();
        const std::string command = std::string("\"") + OX_MKPAK_PATH + "\" --zero-times \"" + archive + "\" \"" +
                                    (dir.path() / "pakroot").string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Only the pak holds the description.
        std::filesystem::remove_all(dir.path() / "pakroot");
        ASSERT_TRUE(pak.AddPakFile(archive));
        previous_pak = publish_pak_interface(&pak);
        effect("root/particles/level-available-quests");
        common().set_value("root/particles/level-available-quests", "psi", L"fx/level-available-quests.psi");
    }
    void TearDown() override
    {
        publish_pak_interface(previous_pak);
        GlobalMapTest::TearDown();
    }

    struct Snapshot {
        std::vector<float> values;
        int count = 0;
    };
    // Every particle of every emitter after the passes: where it is, how fast, how big, its colour and age.
    Snapshot run(int frame_ms, int passes)
    {
        app.mFrameTime = frame_ms;
        Kite::SeedAppRandom(4242);
        oxlin::SeededRandScope seeded;
        open({1});
        for (int i = 0; i < passes; ++i)
            map->on_calculate();
        Snapshot shot;
        auto& system = map->particles().system();
        for (int e = 0; e < system.count(); ++e) {
            const auto* emitter = system.emitter(e);
            for (int i = 0; i < emitter->count(); ++i) {
                const oxlin::kite::Particle& p = emitter->particle(i);
                shot.values.insert(shot.values.end(),
                                   {p.x, p.y, p.velocity_x, p.velocity_y, p.size, p.red, p.alpha, p.age, p.life});
                ++shot.count;
            }
        }
        map.reset();
        session.reset();
        return shot;
    }

    PakInterface pak;
    PakInterface* previous_pak = nullptr;
};

TEST_F(SeededParticles, TheSameParticlesAfterTheSamePassesWhateverTheFrameTime)
{
    const Snapshot fast = run(16, 40);
    const Snapshot slow = run(50, 40);
    // 40 passes of 0.03 s at 60 a second: the description was read, and particles flew.
    EXPECT_GT(fast.count, 30);
    EXPECT_EQ(fast.count, slow.count);
    EXPECT_EQ(fast.values, slow.values);
    // More passes, more time: the fixed step is not a constant result.
    EXPECT_NE(run(16, 41).values, fast.values);
}

const char* const hint_layout = R"(<global_map>
  <town_1 position="300; 300" dimensions="40; 30"/><town_2 position="200; 250" dimensions="40; 30"/>
  <town_3 position="501; 350" dimensions="41; 31"/><town_4 position="600; 250" dimensions="40; 30"/>
  <show_town_tt color="0; 0; 0"/>
</global_map>
<tutorial text_offset="5; -10" text_dim="120; 40"/>)";

TEST_F(GlobalMapTest, TheBalloonsPointAtTheirTownsAndHoldTheTownHintBack)
{
    tables().set_text("root/tutorial/@first_town", L"Start here");
    tables().set_text("root/tutorial/@global_map_show_town_baloon", L"Go on");
    open({1, 3}, hint_layout);
    screens.push(map);
    // The comics are stored: no countdown, even in the pass that made them.
    screens.calculate();
    EXPECT_EQ(map->hint_countdown(), 10.0f);
    screens.pop_top();
    screens.calculate();
    ASSERT_NE(map->first_town_hint(), nullptr);

    // The first-town balloon's tip: the top edge of town 1, at its middle, moved by the text offset.
    const auto first = map->first_town_hint()->dimensions();
    ASSERT_LE(first.width, 300 + 20 + 20 + 5);
    ASSERT_LE(first.height, 290);
    EXPECT_EQ(map->first_town_hint()->position(),
              oxlin::math::Point2<int>(300 + 20 + 5 + 20 - first.width, 300 - 10 - first.height));

    // While it shows, the town hint waits.
    for (int i = 0; i < 400; ++i)
        screens.calculate();
    EXPECT_EQ(map->hint_countdown(), 10.0f);
    EXPECT_EQ(map->town_hint(), nullptr);

    // Gone with a screen above, the countdown runs once the map is on top again, and the town hint points at the
    // middle of town 3's top edge (its centre 521, 365), clear of the town's picture.
    map->on_escape();
    screens.calculate();
    screens.pop_top();
    screens.calculate();
    ASSERT_EQ(map->first_town_hint(), nullptr);
    for (int i = 0; i < 320 && map->town_hint() == nullptr; ++i)
        screens.calculate();
    ASSERT_NE(map->town_hint(), nullptr);
    const auto hint = map->town_hint()->dimensions();
    EXPECT_EQ(map->town_hint()->position(), oxlin::math::Point2<int>(521 + 20 - hint.width, 350 - hint.height));

    // Deactivation takes it away too.
    map->on_escape();
    screens.calculate();
    EXPECT_EQ(map->town_hint(), nullptr);
    EXPECT_EQ(map->town_hint_text(), nullptr);
}

TEST_F(GlobalMapTest, TheWonGamesRowHoldsTheUserTheDaysAndTheEarnings)
{
    oxlin::brackenfold::testing::reset_high_scores();
    open({1});
    push_seen();
    game->next_day();
    game->next_day();
    const int before = HighScores::get(game->name()).size();
    game->set_mark("win");
    map->on_escape();
    screens.calculate();
    screens.pop_top();
    screens.calculate();
    ASSERT_NE(map->high_scores_screen(), nullptr);

    const HighScores& table = HighScores::get(game->name());
    ASSERT_EQ(table.size(), before + 1);
    int found = 0;
    for (int i = 0; i < table.size(); ++i) {
        const HighScores::Entry& row = table.at(i);
        if (row.name == "anna") {
            ++found;
            EXPECT_EQ(row.days, game->day());
            EXPECT_EQ(row.days, 2);
            EXPECT_EQ(row.money, game->total_earned());
            EXPECT_FALSE(row.flag);
        }
    }
    EXPECT_EQ(found, 1);

    // Past the table and the message, a later activation adds no second row.
    for (int i = 0; i < 2; ++i) {
        screens.pop_top();
        screens.calculate();
    }
    map->on_escape();
    screens.calculate();
    screens.pop_top();
    screens.calculate();
    EXPECT_EQ(HighScores::get(game->name()).size(), before + 1);
    EXPECT_EQ(map->high_scores_screen(), nullptr);
    EXPECT_EQ(map->message_screen(), nullptr);
    EXPECT_EQ(screens.top(), map);
}

// Notes, at the moment a farm-day screen is posted, the day, the on-farm flag and the farm's time left.
class NotingScreens : public oxlin::kite::ScreenSystem {
public:
    NotingScreens(Kite::WidgetManager* manager, Game** game) : ScreenSystem(manager), game_(game) {}
    void on_push_queued(const ScreenPtr& screen) override
    {
        ScreenSystem::on_push_queued(screen);
        if (std::dynamic_pointer_cast<GameScreen>(screen) && *game_ != nullptr)
            notes.push_back(
                {(*game_)->day(), (*game_)->location_state().on_vira, (*game_)->current_vira()->time_left()});
    }
    struct Note {
        int day;
        bool on_vira;
        float time_left;
    };
    std::vector<Note> notes;

private:
    Game** game_;
};

TEST_F(GlobalMapTest, AFarmDayIsEnteredAndResetBeforeItsScreenAndCountedAfterIt)
{
    open({1});
    NotingScreens noting(&manager, &game);
    oxlin::brackenfold::testing::set_screen_system(*session, &noting);
    map = std::make_shared<GlobalMapScreen>(session.get());
    game->set_comics_shown();
    session->user()->add_flag("first_town");
    noting.push(map);
    noting.calculate();
    map->on_town_pressed("location_1");
    noting.calculate();

    const float day_length = game->current_vira()->time_left();
    oxlin::brackenfold::testing::set_time_left(*game->current_vira(), 1.0f);
    const int day = game->day();
    map->start_vira_day();
    ASSERT_EQ(noting.notes.size(), 1u);
    EXPECT_EQ(noting.notes[0].day, day);
    EXPECT_TRUE(noting.notes[0].on_vira);
    EXPECT_EQ(noting.notes[0].time_left, day_length);
    EXPECT_EQ(game->day(), day + 1);

    // Started from the town, the day opens without the continue-day question.
    noting.calculate();
    noting.calculate();
    ASSERT_NE(map->game_screen(), nullptr);
    EXPECT_EQ(map->game_screen()->continue_day_screen(), nullptr);
    map.reset();
    noting.reset();
}

} // namespace
