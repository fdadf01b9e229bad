// The start-up loading screen: the bar that fills at a limited speed whatever the worker does, the click that
// catches up, completion only once the worker has ended, the fade-in, the crawling bug and its text, the
// worker's failure surfacing on the main thread, and the main-thread path without a worker.
#include <atomic>
#include <cmath>
#include <set>
#include <stdexcept>

#include "appframework/pak/damaged_data.h"
#include "game/screens/front/main_menu_screen.h"
#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;
namespace hooks = oxlin::brackenfold::testing;
using hooks::loading_screen_view;

class LoadingScreenTest : public FrontTest {
protected:
    void start_loading(const std::vector<std::string>& files = {"data/a.png", "data/b.png"})
    {
        for (const std::string& file : files)
            write_png(file, 4, 4, 0xFF808080u);
        common_group(files);
        show_loading_screen(session.get());
        steps(1);
    }
    bool worker_done()
    {
        return wait_for([] { return loading_screen_view().worker_ended; });
    }
    // Keeps the worker running after its last load step until release_worker.
    void hold_worker_at_the_end()
    {
        hooks::set_after_load_step([this](float progress) {
            if (progress < 1.0f)
                return;
            held = true;
            wait_for([this] { return !hold.load(); });
        });
    }
    void release_worker() { hold = false; }
    void TearDown() override
    {
        release_worker();
        FrontTest::TearDown();
    }

    std::atomic<bool> hold{true};
    std::atomic<bool> held{false};
    // The menu is made at completion (and opens the user selection over itself at once).
    bool menu_on_top() const { return main_menu() != nullptr; }
};

TEST_F(LoadingScreenTest, AnInstantLoadStillFillsTheBarForEightSecondsOfSteps)
{
    start_loading();
    EXPECT_TRUE(app.mDemoSuspended);
    ASSERT_TRUE(loading_screen_view().has_worker);
    ASSERT_TRUE(worker_done());
    // 32 ms steps over 8 s: 250 updates from empty to full; the first one ran in start_loading.
    const int taken = steps_until([this] { return menu_on_top(); }, 400);
    EXPECT_GE(taken, 248);
    EXPECT_LE(taken, 252);
    EXPECT_FALSE(app.mDemoSuspended);
    EXPECT_EQ(app.cursor_manager().is_enabled(), custom_cursor_option());
}

TEST_F(LoadingScreenTest, AClickCatchesUpAndTheNextUpdateCompletes)
{
    start_loading();
    ASSERT_TRUE(worker_done());
    steps(10);
    EXPECT_LT(loading_screen_view().shown_progress, 0.1f);
    click(400, 300);
    EXPECT_FLOAT_EQ(loading_screen_view().shown_progress, 1.0f);
    EXPECT_EQ(steps_until([this] { return menu_on_top(); }, 3), 1);
}

TEST_F(LoadingScreenTest, NeverCompletesWhileTheWorkerRunsEvenWithAllLoaded)
{
    hold_worker_at_the_end();
    start_loading();
    ASSERT_TRUE(wait_for([this] { return held.load(); }));
    click(400, 300);
    steps(300);
    EXPECT_FALSE(menu_on_top());
    EXPECT_FLOAT_EQ(loading_screen_view().shown_progress, 1.0f);
    release_worker();
    bool completed = false;
    wait_for([&] {
        steps(1);
        completed = menu_on_top();
        return completed;
    });
    EXPECT_TRUE(completed);
}

TEST_F(LoadingScreenTest, TheFadeInTakesSevenDrawnUpdates)
{
    start_loading();
    int updates = 0;
    while (loading_screen_view().fade < 1.0f && updates < 20) {
        drawn_steps(1);
        ++updates;
    }
    EXPECT_EQ(updates, 7);
    // Updates without a draw between them do not fade.
    show_loading_screen(session.get());
    steps(5);
    EXPECT_EQ(loading_screen_view().fade, 0.0f);
}

TEST_F(LoadingScreenTest, TheSnailCrawlsFromTheRightEdgeToTheLeftWithItsText)
{
    hold_worker_at_the_end();
    start_loading();
    hooks::LoadingScreenView view = loading_screen_view();
    ASSERT_TRUE(view.has_sprite);
    EXPECT_EQ(view.sprite_y, 300 - 10);
    EXPECT_EQ(view.text, L"0 %");
    EXPECT_EQ(view.text_x, view.sprite_x + view.sprite_frame_width);
    // The text follows the snail in from the right edge, whole: "0 %" ends short of it by the two digits that
    // "100 %" has more, less than the width of "0 %".
    EXPECT_LE(view.text_x + view.text_width, 800);
    EXPECT_GT(view.text_x + view.text_width, 800 - view.text_width);
    const int start = view.sprite_x;

    drawn_steps(125);
    view = loading_screen_view();
    EXPECT_NEAR(view.sprite_x, start / 2, 4);
    EXPECT_LE(view.text_x + view.text_width, 800);
    screenshot("loading-half");

    ASSERT_TRUE(wait_for([this] { return held.load(); }));
    click(400, 300);
    drawn_steps(1);
    view = loading_screen_view();
    EXPECT_EQ(view.sprite_x, 0);
    EXPECT_EQ(view.text, L"100 %");
    EXPECT_EQ(view.text_x, view.sprite_frame_width);
}

// The number beside the snail is the fill rounded to the nearest whole percent, not cut: at 0.4 % a step most
// steps leave the fill between two whole numbers, and on each drawn step the text says the nearer one.
TEST_F(LoadingScreenTest, ThePercentageIsTheFillRoundedToTheNearest)
{
    hold_worker_at_the_end();
    start_loading();
    std::set<std::wstring> said;
    for (int step = 0; step < 20; ++step) {
        drawn_steps(1);
        const hooks::LoadingScreenView view = loading_screen_view();
        EXPECT_EQ(view.text, std::to_wstring(std::lround(view.shown_progress * 100.0f)) + L" %")
            << "at a fill of " << view.shown_progress;
        said.insert(view.text);
    }
    // The steps went through several numbers, some of them between whole ones.
    EXPECT_GE(said.size(), 6u);
}

TEST_F(LoadingScreenTest, AWorkerFailureSurfacesOnTheMainThreadWithTheCataloguesText)
{
    write_png("data/a.png", 4, 4, 0xFF808080u);
    common_group({"data/a.png", "data/missing.png"});
    show_loading_screen(session.get());
    std::string error;
    wait_for([&] {
        try {
            steps(1);
        } catch (const Kite::DamagedGameData& e) {
            // The data's fault, told as such: the program's box under a C++ type name is for its own faults.
            error = e.what();
        }
        return !error.empty();
    });
    EXPECT_NE(error.find("Failed to load image: data/missing.png"), std::string::npos) << error;
}

TEST_F(LoadingScreenTest, WithoutAWorkerThreadTheMainThreadLoadsOneStepPerUpdate)
{
    hooks::set_thread_creation_fails(true);
    start_loading({"data/a.png", "data/b.png", "data/c.png", "data/d.png"});
    EXPECT_FALSE(loading_screen_view().has_worker);
    const float before = loading_screen_view().progress;
    EXPECT_GT(before, 0.0f);
    steps(1);
    EXPECT_FLOAT_EQ(loading_screen_view().progress, before + 0.25f);
    steps(3);
    EXPECT_FLOAT_EQ(loading_screen_view().progress, 1.0f);
    EXPECT_GT(steps_until([this] { return menu_on_top(); }, 400), 0);
}

TEST_F(LoadingScreenTest, AnEmptyGroupCompletesInsteadOfLoadingForever)
{
    hooks::set_thread_creation_fails(true);
    start_loading({});
    EXPECT_FLOAT_EQ(loading_screen_view().progress, 1.0f);
    EXPECT_GT(steps_until([this] { return menu_on_top(); }, 400), 0);
}

class LoadingBugKinds : public LoadingScreenTest {
protected:
    std::string common_properties() override { return "<loading bugs=\"ant\"/>"; }
};

TEST_F(LoadingBugKinds, AKindWithoutAPictureGivesNoSpriteAndNoText)
{
    start_loading();
    const hooks::LoadingScreenView view = loading_screen_view();
    EXPECT_FALSE(view.has_sprite);
    EXPECT_EQ(view.text, L"");
    ASSERT_TRUE(worker_done());
    click(400, 300);
    EXPECT_GT(steps_until([this] { return menu_on_top(); }, 3), 0);
}

} // namespace
