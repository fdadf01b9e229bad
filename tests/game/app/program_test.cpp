// The program itself, started as a child process: without its data it fails with a clear message and status 1,
// and writes nothing for the player.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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
#endif

} // namespace
