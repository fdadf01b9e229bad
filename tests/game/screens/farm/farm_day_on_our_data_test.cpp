// The farm day on our own data set: the built paks beside the program, the real skins, texts, layouts and
// location files, the game application headless under the screen harness. A new game of "anna" on location_1 with
// the helper and the well is shown on the farm-day screen; each case checks that what the data names for the
// screen is laid out where the layout puts it and is drawn: a thing counts as drawn when the frame with it differs
// from the frame without it.
#include <algorithm>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "game/bugs/bug.h"
#include "oxlin/utils/string_utils.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "game/helper/helper.h"
#include "game/vira/farm_items.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/progress_spot.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/field_control.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/farm/skill_up_control.h"
#include "game/screens/farm/farm_screen_hud.h"
#include "game/screens/farm/well_control.h"
#include "game/vira/well.h"
#include "game/screens/farm/whether_time_control.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/session/game.h"
#include "game/vira/game_events.h"
#include "game/session/game_session.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "game/towns/skills.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin/utils/path_utils.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

#ifdef OX_BRACKENFOLD_PATH

class FarmDayOnOurData : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("farm_day_on_our_data");
        game = session->game();
        ASSERT_NE(game, nullptr);
        oxlin::kite::clear_missing_lookups();
    }
    void TearDown() override
    {
        farm_day.reset();
        system().reset();
        release_bug_loading_screen();
        game = nullptr;
        session.reset();
        OurDataHarness::TearDown();
    }

    Vira& farm() { return *game->current_vira(); }

    // Steps until a T is on top, the tutorial's hints taken as read; then the fades run out.
    template <class T>
    std::shared_ptr<T> step_to()
    {
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 400 && !std::dynamic_pointer_cast<T>(system().top()); ++i) {
                if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top()))
                    hint->request_close();
                steps(1);
            }
            steps(12);
            // A hint that the first steps raised (the helper's, a bug's) comes up over it: read as well.
            if (std::dynamic_pointer_cast<T>(system().top()))
                break;
        }
        auto top = std::dynamic_pointer_cast<T>(system().top());
        EXPECT_NE(top, nullptr);
        return top;
    }
    // The farm-day screen over the harness's screen, pushed, its bugs loaded and its first hints taken as read.
    GameScreen& open_farm_day()
    {
        push_test_screen();
        farm_day = std::make_shared<GameScreen>(session.get());
        system().push(farm_day);
        step_to<GameScreen>();
        return *farm_day;
    }

    static bool same(Kite::MemoryImage& a, Kite::MemoryImage& b)
    {
        const std::size_t count = static_cast<std::size_t>(a.GetWidth()) * static_cast<std::size_t>(a.GetHeight());
        return std::equal(a.GetBits(), a.GetBits() + count, b.GetBits());
    }
    static std::uint32_t pixel(Kite::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) +
                               static_cast<std::size_t>(x)];
    }

    std::unique_ptr<GameSession> session;
    Game* game = nullptr;
    std::shared_ptr<GameScreen> farm_day;
};

// The screen, the field and the hint layer cover the window; the HUD stands where the layout puts it; the
// location's picture lies under everything; every ridge and named obstacle has its picture; nothing the screen asks
// the data for is missing.
TEST_F(FarmDayOnOurData, TheFarmDayCoversTheWindowWithItsFieldAndHudInTheirPlaces)
{
    GameScreen& screen = open_farm_day();
    const auto shown = screenshot("farm_day_on_our_data");
    EXPECT_EQ(screen.control().position(), Point2<int>(0, 0));
    EXPECT_EQ(screen.control().dimensions(), Dimensions2<int>(800, 600));
    FieldControl* field = farm_screen_hud(farm())->field_control();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->dimensions(), Dimensions2<int>(800, 600));
    ASSERT_NE(screen.control().background_image(), nullptr);
    EXPECT_EQ(pixel(*shown, 400, 560) >> 24, 0xFFu) << "the location's picture is not under the field";

    WhetherTimeControl* dial = farm_screen_hud(farm())->weather_dial();
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->absolute_position(), Point2<int>(700, 70));
    EXPECT_EQ(dial->dimensions(), Dimensions2<int>(90, 90));
    EXPECT_NE(pixel(*shown, 745, 115) >> 24, 0u) << "the dial's face is not drawn";

    ItemStatControl* panel = farm_screen_hud(farm())->stat_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->absolute_position(), Point2<int>(0, 0));
    EXPECT_EQ(panel->dimensions(), Dimensions2<int>(800, 64));
    EXPECT_EQ(panel->experience_bar().rect().left, 412);
    EXPECT_EQ(panel->experience_bar().rect().top, 36);
    EXPECT_EQ(panel->experience_bar().dimensions(), Dimensions2<int>(120, 12));

    for (const auto& ridge : farm().installed_ridges()) {
        ASSERT_TRUE(ridge->obstacle());
        EXPECT_TRUE(ridge->obstacle()->image()) << ridge->obstacle()->name();
    }
    for (const auto& obstacle : farm().obstacles()) {
        if (!obstacle->name().empty()) {
            EXPECT_TRUE(obstacle->image()) << obstacle->name();
        }
    }
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// The helper that works the farm is drawn by the field; the well stands on the field with its picture, and its
// pail where the layout of "pail_1" puts it, drawn from the pail's pictures.
TEST_F(FarmDayOnOurData, TheFieldDrawsTheHelperTheWellAndItsPail)
{
    game->set_helper(boost::make_shared<Helper>());
    auto well = boost::make_shared<WellItem>();
    well->load_kind("well_1");
    game->add_item(well);
    game->enter_vira();
    open_farm_day();
    WellControl* pail = farm_screen_hud(farm())->well_control();
    ASSERT_NE(pail, nullptr);
    EXPECT_EQ(pail->well().name(), "pail_1");
    EXPECT_EQ(pail->absolute_position(), Point2<int>(604, 182));
    EXPECT_EQ(pail->dimensions(), Dimensions2<int>(32, 46));
    bool well_shown = false;
    for (const auto& obstacle : farm().obstacles())
        if (obstacle->name() == "well_1") {
            well_shown = true;
            EXPECT_TRUE(obstacle->image());
        }
    EXPECT_TRUE(well_shown);
    const auto shown = screenshot("farm_day_helper_and_well_on_our_data");
    EXPECT_NE(pixel(*shown, 620, 205), pixel(*shown, 620, 300)) << "the pail is not drawn";

    Helper* helper = game->helper();
    ASSERT_EQ(helper->vira(), &farm());
    const Point2<int> at(static_cast<int>(helper->position().x), static_cast<int>(helper->position().y));
    game->set_helper(boost::shared_ptr<Helper>());
    const auto without = frame();
    EXPECT_NE(pixel(*shown, at.x, at.y - 10), pixel(*without, at.x, at.y - 10)) << "the helper is not drawn";
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// A hit bug and an attacked plant show their rows of hearts, each from its own picture, over the bug and over the
// plant; a thirsty plant its row of drops under its ridge.
TEST_F(FarmDayOnOurData, HitsAndThirstShowTheirRowsOfHearts)
{
    open_farm_day();
    farm().add_bug("snail", Point2<int>(200, 400));
    Bug* bug = farm().bugs().back().get();
    Vegetation* plant = nullptr;
    for (const auto& ridge : farm().installed_ridges())
        if (ridge->vegetation())
            plant = ridge->vegetation().get();
    ASSERT_NE(plant, nullptr);
    const Point2<int> ridge = plant->ridge()->position();
    const auto before = frame();
    game->events().bug_hit(bug, 1.0f);
    game->events().vegetation_attacked(plant, 1.0f);
    farm_screen_hud(*farm_day->farm())->field_control()->show_hunger_progress(plant);
    const auto after = screenshot("farm_day_hearts_on_our_data");
    struct Row {
        const char* what;
        Point2<int> at;
    };
    const Point2<int> bug_at(static_cast<int>(bug->position().x + 0.5f), static_cast<int>(bug->position().y + 0.5f));
    // Each row's middle heart, centred on its point plus the row's offset.
    const Row rows[3] = {{"bug", Point2<int>(bug_at.x, bug_at.y - 34 + 6)},
                         {"plant", Point2<int>(ridge.x, ridge.y - 84 + 6)},
                         {"thirst", Point2<int>(ridge.x, ridge.y + 24 + 6)}};
    for (const Row& row : rows) {
        bool differs = false;
        for (int dx = -20; dx <= 20 && !differs; ++dx)
            differs = pixel(*before, row.at.x + dx, row.at.y) != pixel(*after, row.at.x + dx, row.at.y);
        EXPECT_TRUE(differs) << "no row of hearts for the " << row.what;
    }
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// A raised skill's notice stands on its paper where the layout puts it, its sentence in the layout's font.
TEST_F(FarmDayOnOurData, ASkillNoticeStandsOnItsPaperUnderThePanel)
{
    GameScreen& screen = open_farm_day();
    auto notice = std::make_shared<SkillUpControl>(&game->skills(), "grow_up", 0.1f);
    screen.control().add_child(*notice);
    const auto before = frame();
    notice->update(1.0f);
    steps(1);
    const auto shown = screenshot("farm_day_skill_notice_on_our_data");
    EXPECT_EQ(notice->absolute_position(), Point2<int>(12, 76));
    EXPECT_EQ(notice->dimensions(), Dimensions2<int>(240, 100));
    EXPECT_EQ(notice->text().rect().left, 12);
    EXPECT_EQ(notice->text().rect().top, 10);
    EXPECT_NE(notice->text().font(), nullptr);
    EXPECT_EQ(notice->text().text(), L"Your growing got better!");
    EXPECT_NE(pixel(*before, 20, 90), pixel(*shown, 20, 90)) << "the paper is not drawn";
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

// The end of the day: the dialog over the farm on its own picture, its one button labelled with the next day.
TEST_F(FarmDayOnOurData, TheContinueDayDialogShowsItsButtonOnItsPicture)
{
    open_farm_day();
    farm().stop_day();
    auto dialog = step_to<ContinueDayScreen>();
    ASSERT_NE(dialog, nullptr);
    screenshot("continue_day_on_our_data");
    EXPECT_EQ(dialog->control().dimensions(), Dimensions2<int>(420, 300));
    EXPECT_EQ(dialog->control().absolute_position(), Point2<int>(190, 150));
    EXPECT_NE(dialog->control().background_image(), nullptr);
    auto& cancel = dialog->cancel_button();
    EXPECT_TRUE(cancel.is_visible());
    EXPECT_EQ(cancel.text(), L"On to day " + std::to_wstring(game->day() + 1));
    EXPECT_EQ(cancel.dimensions(), Dimensions2<int>(260, 40));
    const auto with = frame();
    cancel.set_visible(false);
    EXPECT_FALSE(same(*with, *frame())) << "the button is not drawn";
    cancel.set_visible(true);
    // The day that ended: its title, message and tally from the documents, each drawn.
    const auto& texts = dialog->day_texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text_spot().text(), L"Day " + std::to_wstring(game->day()) + L" is over");
    EXPECT_EQ(texts[2]->text_spot().text().find(L"%"), std::wstring::npos) << "every figure is filled in";
    for (const auto& text : texts) {
        EXPECT_NE(text->font(), nullptr);
        const std::wstring shown = text->text_spot().text();
        text->set_text(L"");
        EXPECT_FALSE(same(*with, *frame())) << "not drawn: " << Kite::WideToString(shown);
        text->set_text(shown);
    }
    EXPECT_TRUE(oxlin::kite::missing_lookups().empty()) << oxlin::kite::missing_lookups().front().name;
}

#endif

} // namespace
