// A press that began before an overlay opened is no click on it: for every kind of overlay the game opens over a
// screen (the level-up, a tutorial hint, a message box, the game menu, the pause, the journal), on our own data,
// a press on the screen below, the overlay opened as the button is held, and the release over each of the
// overlay's buttons and skills: nothing of the overlay acts and the screen below takes no click. A whole click on
// the same overlay still acts.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/message_screen.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/level_up_control.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/screens/town/quest_info_screen.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
using oxlin::math::Point2;

#ifdef OX_BRACKENFOLD_PATH

// A button over the whole test screen that counts its clicks: the screen the press began on.
struct ClickProbe : oxlin::kite::BasicButton {
    using BasicButton::BasicButton;
    void on_pressed() override { ++clicks; }
    int clicks = 0;
};

// The middle of every shown and enabled button and skill of the overlay: where a release could act.
void hot_points(oxlin::kite::Control& control, std::vector<Point2<int>>& into)
{
    if (!control.is_visible() || !control.is_enabled())
        return;
    if (dynamic_cast<oxlin::kite::BasicButton*>(&control) || dynamic_cast<LevelUpControl::SkillSelecter*>(&control)) {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        into.push_back({at.x + size.width / 2, at.y + size.height / 2});
    }
    for (Kite::Widget* child : control.widget()->mWidgets)
        if (auto* c = oxlin::kite::Control::from_widget(child))
            hot_points(*c, into);
}

class PressBeforeOverlay : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("press_before_overlay");
        push_test_screen();
        probe = std::make_unique<ClickProbe>(test_screen->control(), std::string());
        probe->set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
        game = session->game();
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override
    {
        system().reset();
        probe.reset();
        town.reset();
        session.reset();
        OurDataHarness::TearDown();
    }

    // The overlay of each kind, made afresh for each press.
    struct Kind {
        const char* name;
        std::function<std::shared_ptr<oxlin::kite::BasicScreen>()> make;
        // What the overlay did, seen from outside: a level spent, a skill chosen, an answer given.
        std::function<std::string()> state;
    };
    std::vector<Kind> kinds()
    {
        auto skill = [this]() -> std::string {
            auto* level_up = dynamic_cast<LevelUpScreen*>(system().top().get());
            const auto* chosen = level_up ? level_up->dialog().selected() : nullptr;
            return std::to_string(game->pending_level_ups()) + " " + (chosen ? chosen->name() : "-");
        };
        auto answers = [this] { return std::to_string(answered); };
        auto none = [] { return std::string(); };
        return {
            {"level-up",
             [this] {
                 game->add_experience(100000);
                 return std::make_shared<LevelUpScreen>(session.get(), false);
             },
             skill},
            {"tutorial hint",
             [this] {
                 // Anchored as the farm anchors it: at the bug, here one at the first ridge.
                 auto hint = std::make_shared<TutorialScreen>(session.get(), "bug");
                 hint->set_anchor(Point2<int>(250, 250));
                 return hint;
             },
             none},
            {"message box",
             [this] {
                 return std::make_shared<MessageScreen>(&app, 1, L"Leave the farm?",
                                                        [this](MessageScreen::ButtonType) { ++answered; });
             },
             answers},
            {"game menu", [this] { return std::make_shared<GameMenuScreen>(session.get()); }, none},
            {"pause", [this] { return std::make_shared<PauseScreen>(&app); }, none},
            {"journal",
             [this] {
                 town = std::make_unique<Town>(nullptr);
                 return std::make_shared<QuestInfoScreen>(&app, town->quest_manager());
             },
             none},
        };
    }

    // The overlay pushed and brought in past its effects and the hints' click delay.
    std::shared_ptr<oxlin::kite::BasicScreen> open(const Kind& kind)
    {
        auto overlay = kind.make();
        system().push_overlay(overlay);
        steps(30);
        return overlay;
    }
    void close_all_overlays()
    {
        while (system().top() != test_screen && !system().screens().empty()) {
            system().pop_top();
            steps(2);
        }
    }

    std::unique_ptr<GameSession> session;
    Game* game = nullptr;
    std::unique_ptr<ClickProbe> probe;
    std::unique_ptr<Town> town;
    int answered = 0;
};

TEST_F(PressBeforeOverlay, ItsReleaseActsOnNothing)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        std::vector<Point2<int>> points;
        {
            auto overlay = open(kind);
            hot_points(overlay->control(), points);
            close_all_overlays();
        }
        // An overlay without buttons (the pause) is left by a click anywhere.
        if (points.empty())
            points.push_back({400, 300});
        for (const Point2<int>& at : points) {
            SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
            press(at.x, at.y);
            steps(1);
            auto overlay = open(kind);
            ASSERT_EQ(system().top(), overlay);
            const std::string before = kind.state();
            release(at.x, at.y);
            steps(3);
            EXPECT_EQ(system().top(), overlay) << "the release closed the overlay";
            EXPECT_EQ(kind.state(), before) << "the release acted on the overlay";
            EXPECT_EQ(probe->clicks, 0) << "the screen below took the click";
            close_all_overlays();
        }
    }
}

// The same releases end a whole click: the overlay's buttons are live, only the press that began below is not
// theirs.
TEST_F(PressBeforeOverlay, AWholeClickStillActs)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        auto overlay = open(kind);
        std::string shot = std::string("overlay_") + kind.name;
        std::replace(shot.begin(), shot.end(), ' ', '_');
        screenshot(shot);
        std::vector<Point2<int>> points;
        hot_points(overlay->control(), points);
        if (points.empty())
            points.push_back({400, 300});
        bool acted = false;
        for (const Point2<int>& at : points) {
            const std::string before = kind.state();
            click(at.x, at.y);
            steps(3);
            if (system().top() != overlay || kind.state() != before) {
                acted = true;
                break;
            }
        }
        EXPECT_TRUE(acted) << "no button of the overlay took a click";
        close_all_overlays();
    }
    EXPECT_EQ(probe->clicks, 0);
}

// The level-up opens by itself as the field earns a level, mostly while the player clicks on: whole clicks on its
// skills and buttons in its first 0.4 s choose and spend nothing, the same clicks after half a second do.
TEST_F(PressBeforeOverlay, TheLevelUpTakesNoClickAsItOpens)
{
    const Kind kind = kinds().front();
    std::vector<Point2<int>> points;
    {
        auto overlay = open(kind);
        hot_points(overlay->control(), points);
        close_all_overlays();
    }
    ASSERT_FALSE(points.empty());
    game->add_experience(100000);
    auto level_up = std::make_shared<LevelUpScreen>(session.get(), false);
    system().push_overlay(level_up);
    steps(1);
    const std::string before = kind.state();   // the dialog comes with a skill chosen at random
    for (int frame = 0; frame < 12; ++frame) { // 0.4 s
        const Point2<int>& at = points[static_cast<std::size_t>(frame) % points.size()];
        click(at.x, at.y);
        steps(1);
        ASSERT_EQ(system().top(), level_up) << "closed " << frame << " frames after it opened";
        ASSERT_EQ(kind.state(), before) << "a click " << frame << " frames after it opened acted";
    }
    EXPECT_EQ(probe->clicks, 0) << "the field took a click";
    steps(4);
    screenshot("level_up_on_our_data");
    bool acted = false;
    for (const Point2<int>& at : points) {
        click(at.x, at.y);
        steps(2);
        acted = acted || system().top() != level_up || kind.state() != before;
    }
    EXPECT_TRUE(acted);
}

// Opening the level-up or a hint loads its pictures: on a slow machine the frame that opens it runs long, and the
// clicks the player made meanwhile arrive after it. That long frame is no time the overlay was seen: its clicks,
// and those of the next frames, act on nothing.
TEST_F(PressBeforeOverlay, ALongFrameAsItOpensDoesNotEndTheGuard)
{
    for (const Kind& kind : kinds()) {
        if (std::string(kind.name) != "level-up" && std::string(kind.name) != "tutorial hint")
            continue;
        SCOPED_TRACE(kind.name);
        // Where a click could act: the level-up's buttons and skills once it takes clicks; the hint's hole and its
        // veil (its balloon's own button closes it at once, which is meant).
        std::vector<Point2<int>> points{{250, 250}, {120, 120}};
        if (std::string(kind.name) == "level-up") {
            points.clear();
            auto shown = open(kind);
            hot_points(shown->control(), points);
            close_all_overlays();
        }
        auto overlay = kind.make();
        system().push_overlay(overlay);
        tracing_clock.inner.advance(2000);
        steps(1);
        const std::string before = kind.state();
        for (int frame = 0; frame < 6; ++frame) { // 0.2 s after the long frame
            const Point2<int>& at = points[static_cast<std::size_t>(frame) % points.size()];
            click(at.x, at.y);
            steps(1);
            ASSERT_EQ(system().top(), overlay) << "closed " << frame << " frames after the long frame";
            ASSERT_EQ(kind.state(), before) << "a click " << frame << " frames after the long frame acted";
        }
        EXPECT_EQ(probe->clicks, 0) << "the screen below took a click";
        close_all_overlays();
    }
}

#endif

} // namespace
