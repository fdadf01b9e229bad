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
std::pair<int, std::string> run_program(const ox_test::TempDir& home)
{
    const std::string command = "env XDG_DATA_HOME='" + home.str() + "/data' XDG_CONFIG_HOME='" + home.str() +
                                "/config' TMPDIR='" + home.str() + "' HOME='" + home.str() +
                                "' SDL_VIDEODRIVER=dummy BRACKENFOLD_D3D=null BRACKENFOLD_AUDIO=null timeout 60 '" +
                                OX_BRACKENFOLD_PATH "' 2>&1 >/dev/null";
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
    const auto [status, output] = run_program(home);
    EXPECT_EQ(status, 1);
    const std::string folder = std::filesystem::path(OX_BRACKENFOLD_PATH).parent_path().string();
    EXPECT_NE(output.find(oxlin::brackenfold::missing_data_message(folder)), std::string::npos) << output;
    // No options, profiles or registry file: nothing was loaded, so nothing was saved over the player's files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}
#endif

} // namespace
