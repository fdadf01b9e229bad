#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "oxlin/core/report_folder.h"
#include "platform/registry/registry_file_testing.h"
#include "tests/appframework/app/app_fixture.h"

using namespace app_test;
using Kite::KiteAppBase;

namespace {

struct OptionsApp : KiteAppBase {
    std::vector<std::pair<std::string, std::string>> seen;
    bool HandleGameCommandLineParam(const std::string& o, const std::string& v) override
    {
        seen.emplace_back(o, v);
        return o != "-foo";
    }
};

TEST_F(AppTest, RegistrySettings)
{
    KiteAppBase app;
    configure(app);
    // No key: nothing is read or written.
    EXPECT_FALSE(app.WriteRegistryInteger("MusicVolume", 5));
    app.mRegKey = "Oxlinworks\\SettingsTest\\";
    ASSERT_TRUE(app.WriteRegistryString("MusicVolume", "50"));
    app.mSfxVolume = 0.857;
    app.WriteSettings();
    std::int32_t v = 0;
    ASSERT_TRUE(app.ReadRegistryInteger("SfxVolume", &v));
    EXPECT_EQ(v, 85);
    ASSERT_TRUE(app.ReadRegistryInteger("InProgress", &v));
    EXPECT_EQ(v, 0);
    for (double volume : {0.29, 0.57, 0.58}) {
        app.mSfxVolume = volume;
        app.WriteSettings();
        ASSERT_TRUE(app.ReadRegistryInteger("SfxVolume", &v));
        EXPECT_EQ(v, static_cast<int>(volume * 100 + 0.5)) << volume;
    }
    app.WriteRegistryInteger("SfxVolume", 85);
    KiteAppBase again;
    again.mRegKey = app.mRegKey;
    again.ReadSettings();
    EXPECT_DOUBLE_EQ(again.mMusicVolume, 0.85); // a string value does not count
    EXPECT_DOUBLE_EQ(again.mSfxVolume, 0.85);
    ASSERT_TRUE(again.ReadRegistryInteger("InProgress", &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(app.WriteRegistryString("Test3D\\RuntimeError", "lost"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Oxlinworks\\SettingsTest\\Test3D", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[16] = {};
    DWORD size = sizeof text, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "RuntimeError", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(text, 4), "lost");
    RegCloseKey(key);
}

// A run writes the settings file twice at most, even the first run that makes every key and value: the mark of a
// run in progress when the settings are read (kept on the disk, so that a crash is known at the next start), and
// the settings in one go at the end.
TEST_F(AppTest, ARunWritesTheSettingsFileAtMostTwice)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const int before = platform::testing::registry_writes();
        KiteAppBase app;
        configure(app);
        app.mRegKey = "Oxlinworks\\WritesTest\\";
        app.ReadSettings();
        EXPECT_EQ(platform::testing::registry_writes(), before + 1);
        app.mSfxVolume = 0.4 + 0.1 * run;
        app.mPreferredX = 10 + run;
        app.WriteSettings();
        EXPECT_EQ(platform::testing::registry_writes(), before + 2);
        std::int32_t v = 0;
        platform::testing::reload_registry();
        ASSERT_TRUE(app.ReadRegistryInteger("PreferredX", &v));
        EXPECT_EQ(v, 10 + run);
        ASSERT_TRUE(app.ReadRegistryInteger("InProgress", &v));
        EXPECT_EQ(v, 0);
    }
}

TEST_F(AppTest, CommandLineSplitting)
{
    const struct {
        const char* line;
        std::vector<std::pair<std::string, std::string>> options;
    } cases[] = {
        {"\"C:\\Program Files\\Game\\game.exe\" -x -Y=2", {{"-x", ""}, {"-Y", "2"}}},
        {"\"C:\\Program Files\\game.exe -x", {}},
        {"game.exe -demo=\"my demo.dmo\" -k", {{"-demo", "my demo.dmo"}, {"-k", ""}}},
        {"game.exe -a=b=c", {{"-a", "bc"}}},
        {"game.exe -PLAY", {{"-PLAY", ""}}},
    };
    for (const auto& c : cases) {
        platform::testing::set_command_line_text(std::string(c.line));
        OptionsApp app;
        app.DoParseCommandLine();
        EXPECT_TRUE(app.mCommandLineParsed);
        EXPECT_EQ(app.seen, c.options) << c.line;
    }
    OptionsApp app;
    app.mAppDataFolder = "/data/";
    app.ParseCommandLine("-demofile=\"my demo.dmo\" -changedir=/x");
    EXPECT_EQ(app.mDemoFilePath, "/data/my demo.dmo");
    EXPECT_EQ(app.mWorkingFolder, "/x");
    app.ParseCommandLine("-demofile=C:\\d.dmo");
    EXPECT_EQ(app.mDemoFilePath, "C:\\d.dmo");
}

TEST_F(AppTest, NumberedRecordingsLiveInTheApplicationDataFolder)
{
    KiteAppBase app;
    app.mAppDataFolder = dir.str() + "/";
    for (int i = 1; i <= 3; ++i)
        dir.write("kiteapp" + std::to_string(i) + ".dmo", "x");
    dir.write("kiteappx.dmo", "x");
    app.ParseCommandLine("-recnum=3");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "kiteapp1.dmo"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "kiteapp2.dmo"));
    EXPECT_EQ(app.mDemoFilePath, dir.str() + "/kiteapp4.dmo");
    EXPECT_TRUE(app.mRecordingDemo);
    app.ParseCommandLine("-recnum=x"); // keeps 5: two files, nothing deleted
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "kiteapp2.dmo"));
    const struct {
        const char* option;
        const char* file;
    } plays[] = {{"-playnum=1", "kiteapp3.dmo"}, {"-playnum=2", "kiteapp2.dmo"}, {"-playnum=0", "kiteapp3.dmo"}};
    for (const auto& p : plays) {
        app.ParseCommandLine(p.option);
        EXPECT_EQ(app.mDemoFilePath, dir.str() + "/" + p.file) << p.option;
        EXPECT_TRUE(app.mPlayingDemo);
        EXPECT_FALSE(app.mRecordingDemo);
    }
}

TEST_F(AppTest, AnUnknownOptionEndsTheProcessWithStatusOne)
{
    OptionsApp app;
    EXPECT_THROW(app.ParseCommandLine("-foo"), platform::testing::ProcessExit);
    EXPECT_EQ(exit_codes, (std::vector<UINT>{1}));
    auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "FATAL ERROR");
    EXPECT_EQ(boxes[0].text, "Invalid command line parameter: -foo");
}

TEST_F(AppTest, ScreensaverBoxesGoToTheErrorFile)
{
    KiteAppBase app;
    app.ParseCommandLine("-screensaver");
    ASSERT_TRUE(app.mScreenSaver);
    EXPECT_EQ(app.ShowMessageBox(L"first", L"c", 0), 1);
    app.ShowFatalMessage("second");
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());
    // In the run's report folder, never the current (the program's) folder.
    EXPECT_FALSE(std::filesystem::exists("ScrError.txt"));
    std::ifstream in(oxlin::report_file("ScrError.txt"));
    std::string line1, line2, rest;
    std::getline(in, line1);
    std::getline(in, line2);
    EXPECT_EQ(line1.rfind("first ", 0), 0u);
    EXPECT_EQ(line2.rfind("second ", 0), 0u);
    EXPECT_EQ(line2[9], ':'); // "second hh:mm:ss tick"
    EXPECT_FALSE(std::getline(in, rest));
    Kite::testing::reset_screensaver_log(); // a new run replaces the file
    app.WriteScreenSaverError("third");
    std::ifstream again(oxlin::report_file("ScrError.txt"));
    std::getline(again, line1);
    EXPECT_EQ(line1.rfind("third ", 0), 0u);
    EXPECT_FALSE(std::getline(again, rest));
}

TEST_F(AppTest, ProductVersionOfTheExecutable)
{
    KiteAppBase app;
    EXPECT_EQ(app.mProductVersion, "1.028");
    EXPECT_EQ(app.ReadProductVersion(dir.write("other.exe", "x")), "");
}

// The second copy of the program runs in a process of its own, started afresh from this test program: a fork
// alone would carry over the locks the first copy's threads held at that moment (the sanitizer's allocator's among
// them), held by threads the child does not have, and hang its first allocation now and then.
constexpr const char* second_copy_variable = "OX_TEST_SECOND_COPY";

TEST_F(AppTest, ASecondInstanceExitsBeforeAnyWindowAndRestoresTheFirst)
{
    if (const char* role = std::getenv(second_copy_variable)) {
        // The second copy: the product's name, the first's working folder and its temporary folder (where the
        // program's name lock and message sockets lie; this process's test run set its own), a line each.
        std::vector<std::string> given(1);
        for (const char* c = role; *c != '\0'; ++c) {
            if (*c == '\n')
                given.emplace_back();
            else
                given.back().push_back(*c);
        }
        given.resize(3);
        setenv("TMPDIR", given[2].c_str(), 1);
        platform::testing::set_exit_hook([](UINT code) { _exit(static_cast<int>(code)); });
        KiteAppBase second;
        second.mProductName = given[0];
        second.mWorkingFolder = given[1];
        second.Init();
        _exit(second.mMainWindow == nullptr ? 40 : 41); // Init returned: it did not exit
    }
    KiteAppBase first;
    configure(first);
    first.Init();
    ASSERT_NE(first.mMainWindow, nullptr);
    ShowWindow(first.mMainWindow, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(first.mMainWindow));

    const char* tmp = std::getenv("TMPDIR");
    const std::string role = first.mProductName + "\n" + first.mWorkingFolder + "\n" + (tmp ? tmp : "/tmp");
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Everything the new program gets is made before the fork: the child only calls execve.
    std::vector<std::string> environment{std::string(second_copy_variable) + "=" + role};
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_arg = program, filter_arg = filter;
    char* argv[] = {program_arg.data(), filter_arg.data(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execve(program.c_str(), argv, envp.data());
        _exit(42);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    pump(first);
    EXPECT_FALSE(IsIconic(first.mMainWindow));
}

} // namespace
