// The program itself, started as a child process: without its data it fails with a clear message and status 1,
// and writes nothing for the player; on the shipped data it comes to the user selection over the main menu, and
// SIGTERM ends it through the orderly shutdown with status 0 and its options written.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/command_line.h"
#include "game/services/data_location.h"
#include "game/app/program.h"
#include "tests/game/app/program_support.h"
#include "tests/support/temp_dir.h"

namespace {

#ifdef OX_BRACKENFOLD_PATH
// Runs the program with a scratch per-user root, registry and temp folder; its status and what it wrote on
// stderr.
std::pair<int, std::string> run_program(const ox_test::TempDir& home, const std::string& program)
{
    const std::string command = "env XDG_DATA_HOME='" + home.str() + "/data' XDG_CONFIG_HOME='" + home.str() +
                                "/config' TMPDIR='" + home.str() + "' HOME='" + home.str() +
                                "' SDL_VIDEODRIVER=dummy BRACKENFOLD_D3D=null BRACKENFOLD_AUDIO=null timeout 60 '" +
                                program + "' 2>&1 >/dev/null";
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
    EXPECT_NE(output.find(oxlin::brackenfold::missing_data_message(oxlin::brackenfold::find_data(folder).candidates)),
              std::string::npos)
        << output;
    // No options, profiles or registry file: nothing was loaded, so nothing was saved over the player's files.
    // The run's own reports (the leak report at exit) go to their folder there, and are no player's file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_FALSE(entry.is_regular_file() && entry.path().parent_path().filename() != "reports") << entry.path();
}

TEST(Program, WithoutItsDataTheLogSaysSoAndThePlayersOptionsStayAsTheyWere)
{
    ox_test::TempDir home;
    ox_test::TempDir bin;
    const std::filesystem::path program = bin.path() / "brackenfold";
    std::error_code linked;
    std::filesystem::create_hard_link(OX_BRACKENFOLD_PATH, program, linked);
    if (linked)
        std::filesystem::copy_file(OX_BRACKENFOLD_PATH, program);
    program_test::replace_file(bin.path() / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");
    // The player's options from an earlier run, where this start would save them: without the program's
    // publisher settings its per-user folder has no publisher part.
    const std::filesystem::path options =
        home.path() / "data" / "Oxlinworks" / "Brackenfold" / "config" / "config_user.cfg.xml";
    const std::string earlier = "<root><options full_screen=\"false\" music_volume=\"7\"/></root>\n";
    program_test::replace_file(options, earlier);
    const auto written = std::filesystem::last_write_time(options);

    const auto [status, output] = run_program(home, program.string());
    EXPECT_EQ(status, 1) << output;
    const std::string message =
        oxlin::brackenfold::missing_data_message(oxlin::brackenfold::find_data(bin.path().string()).candidates);
    EXPECT_NE(program_test::read_file(bin.path() / "brackenfold.log").find(message), std::string::npos);
    EXPECT_EQ(program_test::read_file(options), earlier);
    EXPECT_EQ(std::filesystem::last_write_time(options), written);
}

using program_test::Child;
using program_test::find_options_file;
using program_test::lay_out_program_folder;
using program_test::read_file;

// The command line answered on the terminal: each case's status, and what it wrote on stdout and stderr. The
// program stands in the build's folder, beside its data, with a display it could open a box on: none opens, the
// answer comes at once, and nothing is written for the player.
TEST(Program, HelpVersionAndUnknownOptionsAreAnsweredOnTheTerminalWithoutAWindow)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out; // a part of stdout ("" when stdout must be empty)
        std::string err; // a part of stderr ("" when stderr must be empty)
    } cases[] = {
        {{"--help"}, 0, "Usage: brackenfold [OPTION]...\n", ""},
        {{"-h"}, 0, "  --version", ""},
        {{"-play", "--help"}, 0, "Usage: brackenfold", ""},
        {{"--version"}, 0, oxlin::brackenfold::program_version_line() + "\n", ""},
        {{"--bogus"}, 2, "", "brackenfold: unknown option '--bogus'\nUsage: brackenfold [OPTION]..."},
        {{"-record", "extra"}, 2, "", "unknown option 'extra'"},
        {{"-demofile"}, 2, "", "option '-demofile' needs a value"},
        {{"-screensaver=1"}, 2, "", "option '-screensaver' takes no value"},
    };
    EXPECT_EQ(oxlin::brackenfold::program_version_line().rfind("Brackenfold 1.", 0), 0u);
    for (const Case& c : cases) {
        ox_test::TempDir home;
        std::string command = "cd '" + home.str() + "' && env XDG_DATA_HOME=data XDG_CONFIG_HOME=config TMPDIR=. " +
                              "HOME=. SDL_VIDEODRIVER=dummy BRACKENFOLD_AUDIO=null timeout 20 '" +
                              std::string(OX_BRACKENFOLD_PATH) + "'";
        for (const std::string& a : c.arguments)
            command += " '" + a + "'";
        command += " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        const std::string out = read_file(home.path() / "out.txt"), err = read_file(home.path() / "err.txt");
        const std::string said = c.arguments[0] + ":\nstdout:\n" + out + "stderr:\n" + err;
        EXPECT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << said;
        if (c.out.empty())
            EXPECT_EQ(out, "") << said;
        else
            EXPECT_NE(out.find(c.out), std::string::npos) << said;
        if (c.err.empty())
            EXPECT_EQ(err, "") << said;
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(home.path() / "data")) << said;
        EXPECT_FALSE(std::filesystem::exists(home.path() / "config")) << said;
    }
}

// SIGTERM ends the running program through the orderly shutdown: status 0, and the options written again.
void ends_cleanly_on_sigterm(Child& child, const std::filesystem::path& home, const std::filesystem::path& log)
{
    const std::filesystem::path options = find_options_file(home);
    ASSERT_FALSE(options.empty());
    std::filesystem::remove(options);
    child.signal(SIGTERM);
    ASSERT_TRUE(child.wait_for_exit(std::chrono::seconds(60))) << "no end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(child.status())) << "ended by signal " << WTERMSIG(child.status());
    EXPECT_EQ(WEXITSTATUS(child.status()), 0) << read_file(log);
    EXPECT_NE(read_file(options).find("full_screen"), std::string::npos);
}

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
                               << (WIFEXITED(child.status()) ? WEXITSTATUS(child.status()) : -1) << ":\n"
                               << text;
    std::size_t at = 0;
    for (const char* step : road) {
        at = text.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " missing in:\n" << text;
    }
    // Every picture and font the screens on the way ask for is in the data.
    EXPECT_EQ(text.find("resource not found"), std::string::npos) << text;

    // The options are written again at shutdown.
    ends_cleanly_on_sigterm(child, home.path(), log);
}

// With a display, the real components: the SDL window, Direct3D over Mesa's GL, the log naming the adapter; the
// first frame is logged and SIGTERM still ends the run through the orderly shutdown.
TEST(Program, OnAnXDisplayTheProgramDrawsOnGlAndSigtermEndsItCleanly)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (the suite runs under Xvfb)";
    ox_test::TempDir home;
    ox_test::TempDir bin;
    lay_out_program_folder(bin.path());
    std::ofstream(bin.path() / "brackenfold.log.ini") << "[!]\n=+*\n[*]\n=+*\n";

    std::vector<std::string> devices = {"SDL_VIDEODRIVER=x11", "BRACKENFOLD_D3D=gl", std::string("DISPLAY=") + display};
    // No leak check at this process's exit: LeakSanitizer's thread suspender faults on one of Mesa's X threads
    // about every other run (and the program then ends with status 1). The playthroughs' GL replays check the
    // program's leaks on the same display.
    devices.push_back("LSAN_OPTIONS=detect_leaks=0");
    if (const char* authority = std::getenv("XAUTHORITY"))
        devices.push_back(std::string("XAUTHORITY=") + authority);
    Child child(bin.path() / "brackenfold", home, {}, {}, devices);
    ASSERT_TRUE(child.started());
    const std::filesystem::path log = bin.path() / "brackenfold.log";
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (text.find("overlay shown: root/new_user") == std::string::npos && !child.poll() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = read_file(log);
    }
    ASSERT_FALSE(child.poll()) << "the program ended on its own:\n" << text;
    EXPECT_NE(text.find("first screen: logos after"), std::string::npos) << text;
    EXPECT_NE(read_file(bin.path() / "d3d.log").find("Adapter Description = OpenGL"), std::string::npos);

    ends_cleanly_on_sigterm(child, home.path(), log);
}
#endif

} // namespace
