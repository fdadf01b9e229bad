// Where log lines go besides the file: errors and warnings to an attached debugger, and nothing at all once a
// write to the file has failed (a full disk), for the rest of the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "oxlin/core/log.h"
#include "platform/shell/process_testing.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class LogOutput : public ::testing::Test {
protected:
    void SetUp() override { oxlin::testing::reset_log_filters(); }
    void TearDown() override { platform::testing::set_debugger_output({}); }
    ox_test::TempDir dir_;
};

TEST_F(LogOutput, ErrorsAndWarningsReachTheDebuggerAndInfoDoesNot)
{
    std::string debugger;
    platform::testing::set_debugger_output([&](const std::string& text) { debugger += text; });
    ox_test::FileLog log(dir_.str() + "/debugged.log");
    oxlin::LogChannel errors(&log.stream, "e", oxlin::log_error, 0);
    oxlin::LogChannel warnings(&log.stream, "w", oxlin::log_warning, 0);
    oxlin::LogChannel infos(&log.stream, "i", oxlin::log_info, 0);

    errors << "broken" << std::endl;
    infos << "fine" << std::endl;
    warnings << "odd\nreally" << std::endl;
    EXPECT_EQ(debugger, "[e] error: broken\n[w] warning: odd\n             really\n");
    EXPECT_EQ(log.text(), "[e] error: broken\n[i] fine\n[w] warning: odd\n             really\n");
}

TEST_F(LogOutput, WithoutADebuggerNothingIsSentThere)
{
    std::string debugger;
    ox_test::FileLog log(dir_.str() + "/plain.log");
    // Attached only after the buffer was made: the buffer asks once, when it is constructed.
    platform::testing::set_debugger_output([&](const std::string& text) { debugger += text; });
    oxlin::LogChannel errors(&log.stream, "e", oxlin::log_error, 0);
    errors << "broken" << std::endl;
    EXPECT_EQ(debugger, "");
    EXPECT_EQ(log.text(), "[e] error: broken\n");
}

// The descriptor of an open file, found by its path.
int descriptor_of(const std::filesystem::path& path)
{
    const auto wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == wanted)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST_F(LogOutput, AfterAFailedWriteTheStreamStaysQuiet)
{
    const std::string path = dir_.str() + "/full.log";
    ox_test::FileLog log(path);
    oxlin::LogChannel channel(&log.stream, "c", oxlin::log_error, 0);
    channel << "before" << std::endl;
    ASSERT_EQ(log.text(), "[c] error: before\n");

    // The disk fills up under the open file ...
    const int fd = descriptor_of(path);
    ASSERT_GE(fd, 0);
    const int saved = ::dup(fd);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_GE(::dup2(full, fd), 0);
    channel << "lost" << std::endl;
    EXPECT_TRUE(log.stream.bad());

    // ... and has room again: the stream stays bad and later entries write nothing.
    ASSERT_GE(::dup2(saved, fd), 0);
    ::close(saved);
    ::close(full);
    channel << "after" << std::endl;
    EXPECT_TRUE(log.stream.bad());
    EXPECT_EQ(log.text(), "[c] error: before\n");
}

} // namespace
