// The framework's system helpers: the stopwatch, the leak table with its report at exit, module sections and
// vitality records.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "oxlin/core/leak_table.h"
#include "oxlin/core/module_section.h"
#include "oxlin/core/performance_timer.h"
#include "oxlin/core/report_folder.h"
#include "oxlin/core/vitality.h"
#include "platform/core/clock.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs as a process of its own that ends through exit() with the given folder as its report folder and a folder
// of its own as the current one: what static destructors write is what the program leaves behind, and none of it
// may land in the current folder. The child is bounded in time.
bool exit_in_folder(const std::filesystem::path& folder, const std::filesystem::path& current)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(current.c_str()) != 0)
            ::_exit(2);
        oxlin::set_report_folder(folder.string());
        std::exit(0);
    }
    if (child < 0)
        return false;
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

// Must run before any test below writes a report (which switches the table off).
TEST(LeakTable, IsOnFromStartAndReportsAtExit)
{
    EXPECT_TRUE(Kite::IsLeakTableEnabled());
    ox_test::TempDir dir;
    ox_test::TempDir current;
    ASSERT_TRUE(exit_in_folder(dir.path() / "reports", current.path()));
    EXPECT_TRUE(std::filesystem::is_empty(current.path()));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "reports/mem_leaks.txt"));
    const std::string text = dir.read("reports/mem_leaks.txt");
    EXPECT_EQ(text.rfind("Memory Leak Report for ", 0), 0u) << text;
    EXPECT_NE(text.find("Total Unfreed: 0 bytes (0KB)\n"), std::string::npos) << text;
}

TEST(LeakTable, ReportOfAnEmptyTable)
{
    ox_test::TempDir dir;
    oxlin::set_report_folder(dir.path().string());
    Kite::EnableLeakTable(true);
    Kite::WriteLeakReport();
    EXPECT_FALSE(Kite::IsLeakTableEnabled());
    oxlin::set_report_folder("");
    const std::string text = dir.read("mem_leaks.txt");
    EXPECT_EQ(text.rfind("Memory Leak Report for ", 0), 0u) << text;
    const std::string tail = std::string(59, '-') + "\nTotal Unfreed: 0 bytes (0KB)\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(LeakTable, ReportListsRecords)
{
    ox_test::TempDir dir;
    oxlin::set_report_folder(dir.path().string());
    int a = 0, b = 0, c = 0;
    Kite::EnableLeakTable(true);
    Kite::AddLeakRecord(&a, 1, "one.cpp", 10);
    Kite::AddLeakRecord(&b, 2048, "two.cpp", 20);
    Kite::AddLeakRecord(&c, 5, "freed.cpp", 30);
    Kite::RemoveLeakRecord(&c);
    Kite::WriteLeakReport();
    oxlin::set_report_folder("");
    const std::string text = dir.read("mem_leaks.txt");
    EXPECT_NE(text.find("one.cpp(10) : Leak 1 byte\n"), std::string::npos) << text;
    EXPECT_NE(text.find("two.cpp(20) : Leak 2048 bytes\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("freed.cpp"), std::string::npos) << text;
    EXPECT_NE(text.find("Total Unfreed: 2049 bytes (2KB)\n"), std::string::npos) << text;
}

TEST(PerformanceTimer, FollowsTheClock)
{
    platform::ManualClock clock(1000000000);
    platform::set_clock(&clock);
    Kite::PerformanceTimer timer;
    EXPECT_EQ(timer.ElapsedMs(), 0);
    timer.Start();
    clock.advance(25);
    EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 25);
    clock.advance(5);
    timer.Stop();
    clock.advance(100);
    EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 30);
    platform::set_clock(nullptr);
}

TEST(ModuleSection, CodeAndDataLieInSectionsOfTheExecutable)
{
    char file[4096];
    int code_section = 0, code_offset = 0;
    ASSERT_TRUE(Kite::FindModuleSection(reinterpret_cast<const void*>(&exit_in_folder), file, sizeof file, code_section,
                                        code_offset));
    EXPECT_EQ(std::filesystem::canonical(file), std::filesystem::canonical("/proc/self/exe"));
    EXPECT_GT(code_section, 0);

    // Two addresses of one function are in the same section, as far apart as their offsets.
    int section = 0, offset = 0;
    ASSERT_TRUE(Kite::FindModuleSection(reinterpret_cast<const char*>(&exit_in_folder) + 1, file, sizeof file, section,
                                        offset));
    EXPECT_EQ(section, code_section);
    EXPECT_EQ(offset, code_offset + 1);

    static int data_value = 1;
    ASSERT_TRUE(Kite::FindModuleSection(&data_value, file, sizeof file, section, offset));
    EXPECT_NE(section, code_section);
}

TEST(ModuleSection, AddressesOutsideEveryModuleAndSmallBuffersFail)
{
    char file[4096] = "x";
    int section = 7, offset = 7;
    int on_stack = 0;
    EXPECT_FALSE(Kite::FindModuleSection(&on_stack, file, sizeof file, section, offset));
    EXPECT_EQ(file[0], '\0');
    EXPECT_EQ(section, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(Kite::FindModuleSection(nullptr, file, sizeof file, section, offset));
    char tiny[4];
    EXPECT_FALSE(
        Kite::FindModuleSection(reinterpret_cast<const void*>(&exit_in_folder), tiny, sizeof tiny, section, offset));
}

TEST(Vitality, InformerOutlivedByItsObservers)
{
    oxlin::VitalityObserver watcher;
    EXPECT_FALSE(watcher.alive());
    {
        oxlin::VitalityInformer informer;
        watcher = oxlin::VitalityObserver(informer);
        const oxlin::VitalityObserver copy(watcher);
        EXPECT_TRUE(watcher.alive());
        EXPECT_TRUE(copy.alive());
    }
    EXPECT_FALSE(watcher.alive());
}

} // namespace
