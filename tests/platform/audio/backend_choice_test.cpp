// Which sound device the game gets on a desktop, and what it says. OpenAL Soft reads its choice of backends once
// per process, so each case runs the child test below in a process of its own: with OpenAL Soft's ALSA backend
// on a machine without a sound card, ALSA's error lines go to the log at debug level instead of the terminal,
// and the fallback to the null device is told once, in words; OpenAL Soft's own null output counts as no
// device; the null device chosen on purpose is no fallback and says nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio_testing.h"
#include "platform/audio/backend.h"
#include "platform/core/notices.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

const char* const fallback_text = "No sound device could be opened; the game plays silently";

std::vector<std::string> g_debug_lines;
std::vector<std::string> g_user_lines;

void collect_notice(platform::NoticeLevel level, const std::string& text)
{
    (level == platform::NoticeLevel::debug ? g_debug_lines : g_user_lines).push_back(text);
}

// The body of every case, run only in the child process that the cases start. It opens the output twice, as a
// run that opens its sound again does, and reports on stdout what it got.
TEST(SoundDeviceChild, OpensTheOutputTwice)
{
    const char* wanted = std::getenv("OX_SOUND_CHILD");
    if (wanted == nullptr)
        GTEST_SKIP() << "run by the SoundDevice cases, each in a process of its own";
    const platform::NoticeSink previous = platform::set_notice_sink(&collect_notice);
    platform::audio::testing::use_backend(wanted);
    const auto first = platform::audio::choose_backend();
    const auto second = platform::audio::choose_backend();
    platform::set_notice_sink(previous);
    platform::audio::testing::use_backend("");
    int alsa_lines = 0;
    for (const std::string& line : g_debug_lines)
        alsa_lines += line.rfind("ALSA: ", 0) == 0 ? 1 : 0;
    std::printf("backends: %s %s\nuser notices: %zu\nALSA debug lines: %d\n", first ? first->name() : "none",
                second ? second->name() : "none", g_user_lines.size(), alsa_lines);
}

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

ChildRun run_child(const std::string& backend, const std::string& drivers)
{
    ox_test::TempDir dir;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ALSOFT_", 0) != 0 && std::string(*e).rfind("BRACKENFOLD_AUDIO=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("OX_SOUND_CHILD=" + backend);
    if (!drivers.empty())
        env.push_back("ALSOFT_DRIVERS=" + drivers);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=SoundDeviceChild.*";
    char* argv[] = {self.data(), filter.data(), nullptr};
    const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ChildRun run;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = dir.read("out");
    run.err = dir.read("err");
    return run;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(SoundDevice, WithoutASoundCardAlsasLinesGoToTheLogAndTheFallbackIsToldOnce)
{
    const ChildRun run = run_child("openal", "alsa");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (run.out.find("backends: openal") != std::string::npos)
        GTEST_SKIP() << "this machine has a sound card: ALSA opened it";
    EXPECT_NE(run.out.find("backends: null null"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("user notices: 1\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("AL lib"), std::string::npos) << run.err;
    EXPECT_EQ(count(run.err, fallback_text), 1) << run.err;
    EXPECT_EQ(run.out.find("ALSA debug lines: 0\n"), std::string::npos) << run.out;
}

TEST(SoundDevice, OpenAlsOwnNullOutputIsNoDeviceAndTheNullDeviceChosenOnPurposeSaysNothing)
{
    const ChildRun silent = run_child("openal", "null");
    ASSERT_EQ(silent.status, 0) << silent.out << silent.err;
    EXPECT_NE(silent.out.find("backends: null null\nuser notices: 1\n"), std::string::npos) << silent.out;
    EXPECT_EQ(count(silent.err, fallback_text), 1) << silent.err;

    const ChildRun chosen = run_child("null", "");
    ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
    EXPECT_NE(chosen.out.find("backends: null null\nuser notices: 0\n"), std::string::npos) << chosen.out;
    EXPECT_EQ(chosen.err.find(fallback_text), std::string::npos) << chosen.err;
}

} // namespace
