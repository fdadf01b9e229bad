// The program itself, started as a child process: without its data it fails with a clear message and status 1,
// and writes nothing for the player; on the shipped data it comes to the user selection over the main menu, and
// SIGTERM ends it through the orderly shutdown with status 0 and its options written.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/program.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef OX_BRACKENFOLD_PATH
// Runs the program with a scratch per-user root, registry and temp folder; its status and what it wrote on
// stderr.
std::pair<int, std::string> run_program(const ox_test::TempDir& home, const std::string& program)
{
    const std::string command = "env XDG_DATA_HOME='" + home.str() + "/data' XDG_CONFIG_HOME='" + home.str() +
                                "/config' TMPDIR='" + home.str() + "' HOME='" + home.str() +
                                "' SDL_VIDEODRIVER=dummy BRACKENFOLD_D3D=null BRACKENFOLD_AUDIO=null timeout 60 '" + program +
                                "' 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Program, WithoutItsDataTheProgramSaysSoAndFailsWritingNothingForThePlayer)
{
    ox_test::TempDir home;
    // The program alone in a folder of its own: the build's folder holds the data set beside it.
    ox_test::TempDir bin;
    const std::filesystem::path program = bin.path() / "brackenfold";
    std::error_code linked;
    std::filesystem::create_hard_link(OX_BRACKENFOLD_PATH, program, linked);
    if (linked)
        std::filesystem::copy_file(OX_BRACKENFOLD_PATH, program);
    const auto [status, output] = run_program(home, program.string());
    EXPECT_EQ(status, 1);
    const std::string folder = bin.path().string();
    EXPECT_NE(output.find(oxlin::brackenfold::missing_data_message(folder)), std::string::npos) << output;
    // No options, profiles or registry file: nothing was loaded, so nothing was saved over the player's files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// The program's folder as the build lays it out (executable, paks or loose folders, config/, publisher/), linked
// into a folder of the test's own, so that what the run writes beside itself (its log, the publisher settings)
// never touches the build.
void lay_out_program_folder(const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(OX_BRACKENFOLD_PATH).parent_path();
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "mem_leaks.txt" || name.find(".log") != std::string::npos)
            continue;
        std::error_code linked;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked)
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
    }
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user options file under the per-user root, wherever the publisher folder puts it.
std::filesystem::path find_options_file(const std::filesystem::path& home)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home, error))
        if (entry.path().filename() == "config_user.cfg.xml")
            return entry.path();
    return {};
}

// A running child: waits have a bound, and one left running at the end is killed.
class Child {
public:
    Child(const std::filesystem::path& program, const ox_test::TempDir& home)
    {
        const std::string h = home.str();
        std::vector<std::string> env = {"XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
                                        "TMPDIR=" + h, "HOME=" + h, "SDL_VIDEODRIVER=dummy",
                                        "BRACKENFOLD_D3D=null", "BRACKENFOLD_AUDIO=null"};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string file = program.string();
        char* argv[] = {file.data(), nullptr};
        if (posix_spawn(&pid_, file.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
    }
    ~Child()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the child has ended (its status is then kept).
    bool poll()
    {
        if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            exited_ = true;
        return exited_;
    }
    bool wait_for_exit(std::chrono::seconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!poll() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exited_;
    }
    void signal(int number) const { kill(pid_, number); }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

TEST(Program, OnItsDataTheProgramComesToTheUserSelectionAndSigtermEndsItCleanly)
{
    ox_test::TempDir home;
    ox_test::TempDir bin;
    lay_out_program_folder(bin.path());
    ASSERT_TRUE(std::filesystem::exists(bin.path() / "brackenfold"));
    // The log opens only where a ".log.ini" beside the executable says so.
    std::ofstream(bin.path() / "brackenfold.log.ini") << "[!]\n=+*\n[*]\n=+*\n";

    Child child(bin.path() / "brackenfold", home);
    ASSERT_TRUE(child.started());
    // With no player yet, the user selection over the main menu opens the new-user question by itself: the
    // road from the logos through the loading screen has been gone whole.
    const std::filesystem::path log = bin.path() / "brackenfold.log";
    const char* const road[] = {"screen shown: loading", "screen shown: root/main_menu",
                                "overlay shown: root/select_user", "overlay shown: root/new_user"};
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (text.find(road[3]) == std::string::npos && !child.poll() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = read_file(log);
    }
    ASSERT_FALSE(child.poll()) << "the program ended on its own, status "
                               << (WIFEXITED(child.status()) ? WEXITSTATUS(child.status()) : -1) << ":\n" << text;
    std::size_t at = 0;
    for (const char* step : road) {
        at = text.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " missing in:\n" << text;
    }
    // Every picture and font the screens on the way ask for is in the data.
    EXPECT_EQ(text.find("resource not found"), std::string::npos) << text;

    // The options are written again at shutdown.
    const std::filesystem::path options = find_options_file(home.path());
    ASSERT_FALSE(options.empty());
    std::filesystem::remove(options);
    child.signal(SIGTERM);
    ASSERT_TRUE(child.wait_for_exit(std::chrono::seconds(60))) << "no end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(child.status())) << "ended by signal " << WTERMSIG(child.status());
    EXPECT_EQ(WEXITSTATUS(child.status()), 0) << read_file(log);
    EXPECT_NE(read_file(options).find("full_screen"), std::string::npos);
}
#endif

} // namespace
