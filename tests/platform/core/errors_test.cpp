/*
 * Checks that the last error belongs to its thread and that FormatMessageA turns system codes into
 * text. Codes made by error_from_errno are fed back into it, which ties the two together.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/files/paths.h"
#include "platform/win32.h"

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Starting from 1 makes the zero below prove that the new thread stored its own value.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SystemMessages, WindowsCodesKeepTheirTextsAndErrnoValuesAreDescribedByTheCLibrary)
{
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
    char text[512];
    DWORD n = FormatMessageA(flags, nullptr, ERROR_DISK_FULL, language, text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text, n), "There is not enough space on the disk.\r\n");

    // An errno value with no Windows code of its own reaches the caller as an application code.
    const DWORD code = platform::error_from_errno(EIO);
    // The errno number stays in the low bits under the application mask, so the message lookup can
    // still find its text.
    EXPECT_EQ(code, static_cast<DWORD>(APPLICATION_ERROR_MASK | EIO));
    n = FormatMessageA(flags, nullptr, code, language, text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text, n), std::string(std::strerror(EIO)) + ".\r\n");
    EXPECT_EQ(platform::error_from_errno(ENOSPC), static_cast<DWORD>(ERROR_DISK_FULL));

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatMessageA(flags, nullptr, 123456, language, text, sizeof text, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // Eight characters cannot hold the message, and the call fails with 0 instead of returning a
    // shortened text.
    EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_DISK_FULL, language, text, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}
