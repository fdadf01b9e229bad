/*
 * Drives the profiler with a clock that moves only when told, so the figures in a report can be
 * compared as exact text. A test usually opens its scopes in a fresh thread and reads the last
 * part of the report, which holds that thread's tree alone. The concurrency test takes the manual
 * clock out and checks that reports and resets work while trees grow. The closing test covers the
 * conversion between ticks and milliseconds by itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "oxlin/core/profiler.h"
#include "platform/core/clock.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::ProfileScope;

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::set_clock(&clock_); }
    // clock_ belongs to the fixture, so it is taken out of use before the fixture is destroyed.
    void TearDown() override { platform::set_clock(nullptr); }

    static std::string report(float threshold = 1.0f)
    {
        std::ostringstream out;
        oxlin::write_profile(out, threshold);
        return out.str();
    }
    // Every thread has its own tree, written in order of creation: the newest thread's part is the last one.
    static std::string last_thread(const std::string& text)
    {
        return text.substr(text.rfind("Time lost on profile: "));
    }
    std::string run_in_new_thread(const std::function<void()>& body, float threshold = 1.0f)
    {
        // The join closes the scopes before the report is written; the tree outlives its thread.
        std::thread(body).join();
        return last_thread(report(threshold));
    }

    platform::ManualClock clock_{1000000000};
};

TEST_F(ProfilerTest, ReportShowsTheTreeAboveTheThreshold)
{
    // The run lasts 600 + 3 x 100 + 8 + 92 = 1000 ms, and A takes 908 of them. The bracket is the
    // children's share of the node's own time, hidden children included: (300 + 8) / 908 = 33.92%.
    // A node without children has no bracket.
    const std::string text = run_in_new_thread([this] {
        {
            ProfileScope a("A");
            clock_.advance(600);
            for (int i = 0; i < 3; ++i) {
                ProfileScope b("B");
                clock_.advance(100);
            }
            ProfileScope c("C"); // 0.8%: left out
            clock_.advance(8);
        }
        ProfileScope d("D");
        clock_.advance(92);
    });
    EXPECT_EQ(text, "Time lost on profile: 0\n"
                    "all: 100.00%[100.00]. time: 1.00\n"
                    "  A: 90.80%[33.92]. time: 0.91. n: 1. average: 908.00\n"
                    "    B: 30.00%. time: 0.30. n: 3. average: 100.00\n"
                    "  D: 9.20%. time: 0.09. n: 1. average: 92.00\n");
}

TEST_F(ProfilerTest, NodesAreKeyedByNameAddressAndOnePercentIsShown)
{
    // Two arrays have two addresses, whereas equal literals might be merged into one.
    static const char first[] = "same";
    static const char second[] = "same";
    const std::string text = run_in_new_thread([this] {
        {
            ProfileScope a(first);
            clock_.advance(990);
        }
        ProfileScope b(second);
        // 10 of 1000 ms is exactly the threshold of 1%, which counts as reached.
        clock_.advance(10);
    });
    EXPECT_EQ(text, "Time lost on profile: 0\n"
                    "all: 100.00%[100.00]. time: 1.00\n"
                    "  same: 99.00%. time: 0.99. n: 1. average: 990.00\n"
                    "  same: 1.00%. time: 0.01. n: 1. average: 10.00\n");
}

TEST_F(ProfilerTest, MarkedAndRootScopes)
{
    const std::string text = run_in_new_thread(
        [this] {
            ProfileScope a("outer");
            clock_.advance(1000);
            {
                ProfileScope root("at root", false, true); // beside "outer", not inside it
                clock_.advance(0);
            }
            ProfileScope small("small");
            ProfileScope marked("marked", true);
        },
        50.0f);
    // Nothing but "outer" reaches 50%, yet the marked chain is walked and written where it reaches the threshold.
    EXPECT_EQ(text, "Time lost on profile: 0\n"
                    "all: 100.00%[100.00]. time: 1.00\n"
                    "  outer: 100.00%[0.00]. time: 1.00. n: 1. average: 1000.00\n");
    // With a threshold of 0 the nodes that took no time appear too. Two blanks stand for one
    // level, so the six before "marked" place it under "small", which lies under "outer".
    const std::string all = last_thread(report(0.0f));
    EXPECT_NE(all.find("\n  at root: 0.00%. time: 0.00. n: 1. average: 0.00\n"), std::string::npos) << all;
    EXPECT_NE(all.find("\n      marked: 0.00%"), std::string::npos) << all;
}

TEST_F(ProfilerTest, RunningScopeIsCountedUpToTheReportAndAfterTheReset)
{
    // entered tells the main thread that the scope is open and the 50 ms have passed; leave keeps
    // the scope open until both reports are read.
    std::promise<void> entered;
    std::promise<void> leave;
    std::thread worker([&] {
        ProfileScope r("running");
        clock_.advance(50);
        entered.set_value();
        leave.get_future().wait();
    });
    entered.get_future().wait();
    EXPECT_EQ(last_thread(report()), "Time lost on profile: 0\n"
                                     "all: 100.00%[100.00]. time: 0.05\n"
                                     "  running: 100.00%. time: 0.05. n: 1. average: 50.00\n");
    // The open scope keeps its node and its count of 1, but its time starts again here: the next
    // report shows the 20 ms alone.
    oxlin::reset_profile();
    clock_.advance(20);
    EXPECT_EQ(last_thread(report()), "Time lost on profile: 0\n"
                                     "all: 100.00%[100.00]. time: 0.02\n"
                                     "  running: 100.00%. time: 0.02. n: 1. average: 20.00\n");
    leave.set_value();
    worker.join();
}

TEST_F(ProfilerTest, ResetKeepsTheNodesWithoutCounts)
{
    const std::string text = run_in_new_thread(
        [] {
            {
                ProfileScope a("gone quiet");
            }
            // After the reset the node has no calls, so its line ends without n and average, and
            // the total of zero gives 0.00%.
            oxlin::reset_profile();
        },
        0.0f);
    EXPECT_EQ(text, "Time lost on profile: 0\n"
                    "all: 0.00%[0.00]. time: 0.00\n"
                    "  gone quiet: 0.00%. time: 0.00\n");
}

TEST_F(ProfilerTest, ReportsWhileOtherThreadsAddNodes)
{
    // Workers keep growing one node's children while the main thread reports and resets all trees.
    platform::set_clock(nullptr);
    // Nodes are keyed by address, so the 2000 rows make 2000 different children.
    static const char names[2000][2] = {};
    std::atomic<int> running{2};
    std::thread workers[2];
    for (auto& w : workers)
        w = std::thread([&] {
            {
                ProfileScope outer("growing");
                for (const auto& name : names)
                    ProfileScope inner(name);
            }
            --running;
        });
    int reports = 0;
    // Goes on for at least three rounds, even if the workers finish at once.
    while (running > 0 || reports < 3) {
        EXPECT_NE(report(0.0f).find("all: "), std::string::npos);
        oxlin::reset_profile();
        ++reports;
    }
    for (auto& w : workers)
        w.join();
    const std::string last = last_thread(report(0.0f));
    EXPECT_NE(last.find("\n  growing: "), std::string::npos);
}

TEST_F(ProfilerTest, WritesProfileLogInTheCurrentFolder)
{
    ox_test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    dir.write("profile.log", "old contents that are longer than the report will be, by quite a lot of text here");
    std::thread([] { ProfileScope a("file"); }).join();
    oxlin::write_profile(1.0f);
    std::filesystem::current_path(previous);
    const std::string text = dir.read("profile.log");
    EXPECT_EQ(text.rfind("Time lost on profile: ", 0), 0u);
    // If the file were not emptied first, the tail of the longer old text would remain behind the
    // report.
    EXPECT_EQ(text.find("old contents"), std::string::npos);
}

TEST(Clock, TicksAndMilliseconds)
{
    platform::ManualClock manual(5000000000);
    platform::set_clock(&manual);
    EXPECT_EQ(oxlin::clock_frequency(), 10000000u);
    const std::uint64_t t0 = oxlin::clock_ticks();
    manual.advance(1234);
    // 10,000,000 ticks a second make 10,000 per millisecond: 1234 x 10,000 = 12,340,000.
    EXPECT_EQ(oxlin::clock_ticks() - t0, 12340000u);
    platform::set_clock(nullptr);
    // Fractions are dropped: 1234.5678 ms becomes 1234.
    EXPECT_EQ(oxlin::ticks_to_ms(12345678), 1234u);
    // No overflow where ticks x 1000 would pass 64 bits.
    EXPECT_EQ(oxlin::ticks_to_ms(0xFFFFFFFFFFFFFFFFull), 1844674407370955u);
}

} // namespace
