/*
 * Checks the memory, processor and debugger calls of a Win32-style layer by relations that hold on
 * different machines, such as a peak being no lower than the current figure, rather than by fixed
 * amounts.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/win32.h"

namespace {

// ---- process figures ----

TEST(Process, MemoryFiguresAndDebuggerOutput)
{
    PROCESS_MEMORY_COUNTERS counters{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    EXPECT_EQ(counters.cb, sizeof counters);
    EXPECT_GT(counters.WorkingSetSize, 0u);
    EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);
    EXPECT_GE(counters.PeakPagefileUsage, counters.PagefileUsage);
    // The size is checked against the whole structure: one byte less fails and sets the last
    // error.
    EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    MEMORYSTATUSEX status{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&status)); // dwLength not set
    // The caller has to fill in the structure's size first; with the zero left by the initializer
    // the call above fails.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);

    // Not traced in a test run: debugger output and breaks do nothing.
    if (!IsDebuggerPresent()) {
        ::testing::internal::CaptureStderr();
        OutputDebugStringA("hidden\n");
        OutputDebugStringW(L"hidden\n");
        // Execution must continue past this call, or the captured output would not be compared.
        DebugBreak();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

} // namespace
