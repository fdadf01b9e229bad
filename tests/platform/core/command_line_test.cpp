/*
 * Checks how an argument list becomes the text that GetCommandLineA and GetCommandLineW return,
 * and how ExitProcess passes its code to a hook. Each test replaces state through the testing
 * functions and resets it at its end.
 */
#include <gtest/gtest.h>

#include "platform/core/command_line.h"
#include "platform/core/command_line_testing.h"
#include "platform/win32.h"

namespace {

TEST(CommandLine, ArgumentsAreQuotedAsWindowsSplitsThem)
{
    // A backslash is doubled only where a quote follows: the one ending the directory would
    // otherwise escape the closing quote, while a\b stays as it is.
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"/opt/my game/game", "\"/opt/my game/game\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
        {"a\\b", "a\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::quote_command_line_argument(c.argument), c.quoted) << c.argument;
    platform::testing::set_command_line_arguments(std::vector<std::string>{"/opt/my game/game", "-recnum=3"});
    EXPECT_STREQ(GetCommandLineA(), "\"/opt/my game/game\" -recnum=3");
    EXPECT_STREQ(GetCommandLineW(), L"\"/opt/my game/game\" -recnum=3");
    platform::testing::set_command_line_arguments(std::nullopt);
    EXPECT_NE(std::string(GetCommandLineA()).find("platform_tests"), std::string::npos);
}

TEST(CommandLine, ExitProcessReportsItsCodeToTheHook)
{
    UINT seen = 99;
    platform::testing::set_exit_hook([&](UINT code) { seen = code; });
    // The hook returns normally, and the exit then arrives as an exception, so the test process
    // goes on.
    EXPECT_THROW(ExitProcess(3), platform::testing::ProcessExit);
    EXPECT_EQ(seen, 3u);
    platform::testing::set_exit_hook(nullptr);
}

} // namespace
