/*
 * Checks the image caches behind bug animations: which slots share an image, which folder a kind's
 * paths use, and when the caches empty. A selecter is looked up in the game by state name, such as
 * "move" or "stand", and keeps an entry per kind. Tests fill entries either by calling animations
 * directly or by giving a bug its kind and then calling load_animations; is_bug_kind_loaded reads
 * the result back, in one test while another thread is still loading.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appframework/image/image.h"
#include "game/bugs/bug_animation_selecter.h"
#include "tests/game/bugs/bug_support.h"

namespace {

using namespace bug_test;
using oxlin::brackenfold::BugAnimationSelecter;
using oxlin::brackenfold::is_bug_kind_loaded;

class Selecters : public BugField {
protected:
    void SetUp() override
    {
        BugField::SetUp();
        start();
    }
    BugAnimationSelecter& selecter(const std::string& state) { return game_->bug_animation_selecter(state); }
};

TEST_F(Selecters, LeftFacingSlotsShareTheRightFacingImages)
{
    const BugAnimationSelecter::Images& images = selecter("move").animations("beetle", "beetle");
    ASSERT_EQ(images.size(), 8u);
    for (const auto& image : images)
        ASSERT_NE(image, nullptr);
    // Slots 0, 4 and 6 reuse the image of the slot after them, while 2 and 3 have no partner, so
    // eight slots hold five images.
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[4], images[5]);
    EXPECT_EQ(images[6], images[7]);
    EXPECT_EQ(
        (std::set<Kite::Image*>{images[1].get(), images[2].get(), images[3].get(), images[5].get(), images[7].get()})
            .size(),
        5u);
    // Sets drop repeats, so this fixes which paths were asked for, not how often.
    EXPECT_EQ(std::set<std::string>(loaded_paths_.begin(), loaded_paths_.end()),
              (std::set<std::string>{"data/bugs/beetle/move/up", "data/bugs/beetle/move/right_up",
                                     "data/bugs/beetle/move/right", "data/bugs/beetle/move/right_down",
                                     "data/bugs/beetle/move/down"}));
    EXPECT_EQ(images[1]->mColumns, 4) << "the frame grid of the kind's state";
    EXPECT_EQ(images[1]->mRows, 1);
    // The paths are named by the slots' own directions.
    EXPECT_EQ(selecter("move").image_path("beetle", "beetle", 0), "data/bugs/beetle/move/left");
}

TEST_F(Selecters, TheFirstFolderSticks)
{
    // Asking for a path, before any image is loaded, already ties "moth" to the folder "wings" in
    // this selecter. The folders passed afterwards, "moth" and "elsewhere", have no effect.
    EXPECT_EQ(selecter("eat").image_path("moth", "wings", 6), "data/bugs/wings/eat/left_down");
    const auto& first = selecter("eat").animations("moth", "moth");
    EXPECT_EQ(&selecter("eat").animations("moth", "elsewhere"), &first);
    EXPECT_EQ(selecter("eat").image_path("moth", "elsewhere", 1), "data/bugs/wings/eat/right");
    for (const std::string& path : loaded_paths_)
        EXPECT_EQ(path.rfind("data/bugs/wings/", 0), 0u) << path;
}

TEST_F(Selecters, AKindCountsAsLoadedByItsStandImagesAlone)
{
    selecter("move").animations("moth", "moth");
    EXPECT_FALSE(is_bug_kind_loaded(farm_.get(), "moth"));
    selecter("stand").animations("moth", "moth");
    EXPECT_TRUE(is_bug_kind_loaded(farm_.get(), "moth"));
    EXPECT_FALSE(is_bug_kind_loaded(farm_.get(), "beetle"));
}

TEST_F(Selecters, KindsSharingAFolderBindTheirOwnGridsAndTheLastBoundWins)
{
    write_table("bugs", "<bugs><red folder=\"shared\"><anims><move anim_rows=\"2\" anim_cols=\"3\"/></anims></red>"
                        "<blue folder=\"shared\"><anims><move anim_cols=\"5\"/></anims></blue></bugs>");
    Bug red(farm_.get());
    red.set_kind("red");
    red.load_animations();
    const auto& red_images = selecter("move").animations("red", "shared");
    // Read before blue loads: its binding writes 1 x 5 into these same image objects, and the 2 x
    // 3 is gone.
    EXPECT_EQ(red_images[1]->mRows, 2);
    EXPECT_EQ(red_images[1]->mColumns, 3);
    Bug blue(farm_.get());
    blue.set_kind("blue");
    blue.load_animations();
    const auto& blue_images = selecter("move").animations("blue", "shared");
    EXPECT_NE(&red_images, &blue_images) << "entries of their own";
    EXPECT_EQ(red_images[1], blue_images[1]) << "over the same image objects";
    // Blue's entry has no anim_rows, which comes out as one row.
    EXPECT_EQ(red_images[1]->mRows, 1);
    EXPECT_EQ(red_images[1]->mColumns, 5);
}

TEST_F(Selecters, AnotherLocationEmptiesTheCachesTheSameOneKeepsThem)
{
    selecter("stand").animations("beetle", "beetle");
    game_->set_location("location_1");
    EXPECT_TRUE(is_bug_kind_loaded(farm_.get(), "beetle"));
    game_->set_location("location_2");
    EXPECT_FALSE(is_bug_kind_loaded(farm_.get(), "beetle"));
}

// The bug-loading screen's worker: throw-away bugs load three kinds while the main thread asks about them.
TEST_F(Selecters, AWorkerThreadLoadsKindsWhileTheMainThreadPolls)
{
    const std::vector<std::string> kinds{"beetle", "caterpillar", "moth"};
    std::atomic<int> done{0};
    // The async policy forces a real thread; a deferred task would not run until the wait after
    // the polling loop. The lambda borrows kinds and done, which are declared earlier and so
    // outlive the future, whose destructor waits for the worker even when an assertion leaves the
    // test early.
    std::future<int> worker = std::async(std::launch::async, [&] {
        try {
            for (const std::string& kind : kinds) {
                Bug bug(farm_.get());
                bug.set_kind(kind);
                bug.load_animations();
                ++done;
            }
            return 0;
        } catch (...) {
            // Turns an exception into a value to compare, where get() would otherwise throw it
            // again in the test.
            return -1;
        }
    });
    std::set<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.size() < kinds.size() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& kind : kinds)
            if (is_bug_kind_loaded(farm_.get(), kind))
                seen.insert(kind);
        std::this_thread::yield();
    }
    // Seeing all three kinds does not mean the worker is finished: a kind counts as loaded once
    // its stand images are there, possibly before load_animations returns and done is raised.
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(worker.get(), 0);
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(seen.size(), 3u);
    // Nothing of the farm was touched: the throw-away bugs hold no square and join no list.
    EXPECT_TRUE(farm_->bugs().empty());
    // The same load_animations call enters the caterpillar in this state and not the beetle, so
    // the states filled depend on the kind.
    EXPECT_TRUE(selecter("reincorn").has_kind("caterpillar"));
    EXPECT_FALSE(selecter("reincorn").has_kind("beetle"));
}

} // namespace
