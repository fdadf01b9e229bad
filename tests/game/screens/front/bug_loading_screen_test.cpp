// The bug-loading screen: no wait beyond its work, the flag the farm day reads, a failed worker that ends it
// silently, damaged data that stops the game on the main thread, and the main-thread path without a worker.
#include "game/screens/front/bug_loading_screen.h"

#include "appframework/pak/damaged_data.h"
#include "game/screens/front/bug_loading_screen_testing.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"

#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;
namespace hooks = oxlin::brackenfold::testing;

class BugLoadingTest : public FrontTest {
protected:
    // The hooks go last: the worker reads them until the screen that owns it is gone (with the screen stack).
    void TearDown() override
    {
        release_bug_loading_screen();
        FrontTest::TearDown();
        hooks::set_before_bug_kind(nullptr);
        hooks::set_thread_creation_fails(false);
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

TEST_F(BugLoadingTest, AFailedWorkerEndsTheOverlayAfterAQuarterSecondOfSteps)
{
    // No game, so no farm: building the bugs fails, and nothing reports it.
    open_over_a_screen();
    EXPECT_TRUE(is_bug_loading_active());
    EXPECT_TRUE(app.mDemoSuspended);
    ASSERT_TRUE(wait_for([] { return hooks::bug_loading_screen_view().worker_ended; }));
    EXPECT_FLOAT_EQ(hooks::bug_loading_screen_view().progress, 1.0f);
    // A quarter of a second of 32 ms steps, the overlay's fade-in, however soon the work ended: 8 updates, not the
    // 157 of a 5 s fill.
    EXPECT_EQ(steps_until([] { return !is_bug_loading_active(); }, 400), 8);
    steps(1);
    EXPECT_EQ(screens->top(), day);
    EXPECT_FALSE(app.mDemoSuspended);
}

TEST_F(BugLoadingTest, WithoutAWorkerTheMainThreadLoadsAndTheOverlayEndsWithItsWork)
{
    hooks::set_thread_creation_fails(true);
    open_over_a_screen();
    EXPECT_FALSE(hooks::bug_loading_screen_view().has_worker);
    EXPECT_TRUE(is_bug_loading_active());
    EXPECT_EQ(steps_until([] { return !is_bug_loading_active(); }, 400), 8);
    EXPECT_EQ(screens->top(), day);
}

// A bug's pictures that cannot be read are the data's damage: told on the main thread, before the overlay closes
// over a farm day that would go on without them, with the worker and without one.
TEST_F(BugLoadingTest, DamagedDataMetWhileLoadingStopsTheGameWithItsWords)
{
    hooks::set_before_bug_kind([](const std::string& kind) {
        if (kind == "beetle")
            throw Kite::DamagedGameData("beetle pictures damaged");
    });
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "worker" : "main thread");
        hooks::set_thread_creation_fails(!worker);
        open_over_a_screen();
        std::string words;
        const bool stopped = wait_for([&] {
            try {
                steps(1);
            } catch (const Kite::DamagedGameData& e) {
                words = e.what();
            }
            return !words.empty() || !is_bug_loading_active();
        });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(words, "beetle pictures damaged");
        release_bug_loading_screen();
        screens->pop_top();
    }
}

TEST_F(BugLoadingTest, TheGameImageCacheExistsAndIsInstalledBeforeTheWorkerStarts)
{
    ResourceManager::set_instance(nullptr);
    open_over_a_screen();
    EXPECT_NE(ResourceManager::current(), nullptr);
}

} // namespace
