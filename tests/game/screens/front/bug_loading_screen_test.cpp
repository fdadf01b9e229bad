// The bug-loading screen: the 5 s fill, the flag the farm day reads, a failed worker that ends it silently, and
// the main-thread path without a worker.
#include "game/screens/front/bug_loading_screen.h"

#include "game/app/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"

#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;
namespace hooks = oxlin::brackenfold::testing;

class BugLoadingTest : public FrontTest {
protected:
    void TearDown() override
    {
        release_bug_loading_screen();
        FrontTest::TearDown();
    }
    // The farm day under the overlay.
    void open_over_a_screen()
    {
        day = std::make_shared<BFBasicScreen>(screens, "");
        screens->push(day);
        steps(1);
        show_bug_loading_screen(session.get(), {"beetle", "snail"});
    }
    std::shared_ptr<BFBasicScreen> day;
};

TEST_F(BugLoadingTest, AFailedWorkerStillFillsForFiveSecondsThenTheOverlayCloses)
{
    // No game, so no farm: building the bugs fails, and nothing reports it.
    open_over_a_screen();
    EXPECT_TRUE(is_bug_loading_active());
    EXPECT_TRUE(app.mDemoSuspended);
    ASSERT_TRUE(wait_for([] { return hooks::bug_loading_screen_view().worker_ended; }));
    EXPECT_FLOAT_EQ(hooks::bug_loading_screen_view().progress, 1.0f);
    // 32 ms steps over 5 s: 157 updates.
    const int taken = steps_until([] { return !is_bug_loading_active(); }, 400);
    EXPECT_GE(taken, 155);
    EXPECT_LE(taken, 159);
    steps(1);
    EXPECT_EQ(screens->top(), day);
    EXPECT_FALSE(app.mDemoSuspended);
}

TEST_F(BugLoadingTest, WithoutAWorkerTheMainThreadLoadsAndTheClickCatchesUp)
{
    hooks::set_thread_creation_fails(true);
    open_over_a_screen();
    EXPECT_FALSE(hooks::bug_loading_screen_view().has_worker);
    steps(1);
    EXPECT_FLOAT_EQ(hooks::bug_loading_screen_view().progress, 1.0f);
    EXPECT_TRUE(is_bug_loading_active());
    click(400, 300);
    EXPECT_EQ(steps_until([] { return !is_bug_loading_active(); }, 3), 1);
}

TEST_F(BugLoadingTest, TheGameImageCacheExistsAndIsInstalledBeforeTheWorkerStarts)
{
    ResourceManager::set_instance(nullptr);
    open_over_a_screen();
    EXPECT_NE(ResourceManager::current(), nullptr);
}

} // namespace
