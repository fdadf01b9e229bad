// The framework application's configuration: file names, the two files at start-up, the publisher document and
// the frame step taken from the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "appframework/pak/damaged_data.h"
#include "kite_base/config/config_values.h"
#include "kite_base/files/application_paths.h"
#include "platform/files/paths.h"
#include "tests/oxlin_kite/app/app_fixture.h"

namespace {

using namespace oxlin::kite;
using kite_app_test::KiteAppTest;
using kite_app_test::TestApp;

TEST(AppConfigFiles, NamesBesideTheExecutableAndPerUser)
{
    // Sets the program path and the per-user base that make_user_data_path builds on; the call at
    // the end resets them for later tests.
    oxlin::kite::testing::reset_application_paths("/opt/g/brackenfold", "/home/u/.local/share");
    const ConfigFiles files = app_config_files("/opt/g/brackenfold", "config");
    EXPECT_EQ(files.application, "/opt/g/config/config.cfg.xml");
    EXPECT_EQ(files.installed_user, "/opt/g/config/config_user.cfg.xml");
    EXPECT_EQ(files.user, make_user_data_path("config/config_user.cfg.xml"));

    // The per-user base falls back to the executable's name, then to "config".
    EXPECT_EQ(app_config_files("/opt/g/brackenfold", "").user, make_user_data_path("config/brackenfold_user.cfg.xml"));
    EXPECT_EQ(app_config_files("", "").user, make_user_data_path("config/config_user.cfg.xml"));

    // Without the executable's path: two distinct files in the current folder.
    const ConfigFiles bare = app_config_files("", "config");
    // The names must differ: with a single name, the application's settings and the user's options
    // would share one file.
    EXPECT_EQ(bare.application, "_oxlin.cfg.xml");
    EXPECT_EQ(bare.installed_user, "_oxlin_user.cfg.xml");
    oxlin::kite::testing::reset_application_paths();
}

TEST_F(KiteAppTest, AFirstRunWarnsAndWritesBothFiles)
{
    TestApp app;
    configure(app);
    // Neither file exists yet, so both are reported and then written: the application's beside the
    // program, the user's below the per-user folder and not in the program's.
    app.load_config();
    const std::string log = warnings();
    EXPECT_NE(log.find("Cannot load application configuration file"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot load user configuration file"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "config/config.cfg.xml"));
    const std::string user_file = user_path("config/config_user.cfg.xml");
    // The folders run company, product, publisher; the publisher here is the default, oxlinworks.
    EXPECT_NE(user_file.find("/user/Oxlinworks/" + app.mProductName + "/oxlinworks/config/"), std::string::npos)
        << user_file;
    EXPECT_TRUE(std::filesystem::exists(user_file));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config/config_user.cfg.xml"));
    EXPECT_EQ(app.configs_loaded, 1);

    // The body runs once; the publisher settings at every call.
    set_skin_language("");
    // The emptied language shows the difference: it is filled with "en" again, while
    // configs_loaded stays at 1.
    app.load_config();
    EXPECT_EQ(app.configs_loaded, 1);
    EXPECT_EQ(skin_language(), "en");
}

TEST_F(KiteAppTest, ACompleteSettingsFileIsLeftAloneAndTheInstalledOptionsAreRead)
{
    {
        // The first run writes a complete settings file, which serves below as the file that needs
        // no change.
        TestApp first;
        configure(first);
        first.load_config();
    }
    // The added comment marks the text, so a file written anew by the program would differ.
    const std::string complete = dir.read("config/config.cfg.xml") + "<!-- mine -->";
    dir.write("config/config.cfg.xml", complete);
    dir.write("config/config_user.cfg.xml", "<root><options music_volume=\"30\"/></root>");
    const std::string user_file = user_path("config/config_user.cfg.xml");
    // The first run left both this file and the options in memory; either could hide whether the
    // installed file is read.
    std::filesystem::remove(user_file);
    user_config().clear();
    // The first run has already put its warnings in the log, so the check below looks just at what
    // comes after this length.
    const std::size_t logged = warnings().size();
    TestApp app;
    configure(app);
    app.load_config();
    EXPECT_EQ(dir.read("config/config.cfg.xml"), complete);
    EXPECT_EQ(warnings().substr(logged).find("Cannot load"), std::string::npos) << warnings().substr(logged);
    // No per-user file: the installed one is read, and the per-user one written from it.
    EXPECT_NE(ox_test::read_file(user_file).find("music_volume=\"30\""), std::string::npos);
}

TEST_F(KiteAppTest, PublisherDocument)
{
    {
        // The program's folder has no app.xml here, so the document is completed from the
        // defaults, "en" and "oxlinworks".
        TestApp app;
        configure(app);
        app.load_config();
        // The completed document goes under the per-user folder; the program's folder is only read.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "publisher/app.xml"));
        const std::string text = ox_test::read_file(platform::user_root() + "/" + app.mCompanyName + "/" +
                                                    app.mProductName + "/publisher/app.xml");
        EXPECT_NE(text.find("language=\"en\""), std::string::npos) << text;
        EXPECT_NE(text.find("publisher=\"oxlinworks\""), std::string::npos) << text;
        EXPECT_EQ(skin_language(), "en");
        EXPECT_EQ(app.publisher(), "oxlinworks");
    }
    {
        // A language already set would win over the document, as the third block shows, so it is
        // emptied first.
        set_skin_language("");
        dir.write("publisher/app.xml", "<app language=\"de\" publisher=\"bigfish\"/>");
        TestApp app;
        configure(app);
        app.load_config();
        EXPECT_EQ(skin_language(), "de");
        EXPECT_EQ(app.publisher(), "bigfish");
    }
    {
        // A language set before is kept.
        set_skin_language("fr");
        // The app.xml from the block above still says "de", so "fr" can only be the language set
        // before.
        TestApp app;
        configure(app);
        app.load_config();
        EXPECT_EQ(skin_language(), "fr");
    }
}

// The files the program ships beside its archives are the game's data: damaged, each stops the start with its
// name and the remedy, before anything is written over it or in the player's folder.
TEST_F(KiteAppTest, ADamagedShippedSettingsFileStopsTheStartAndIsLeftAsItIs)
{
    // symptom is a part of the message that tells what was wrong. The cases are of two kinds:
    // documents cut off in the middle, and whole ones with a misspelt name, which the message
    // gives as element and attribute, such as options/@full_sceen.
    const struct {
        const char* file;
        const char* bytes;
        const char* symptom;
    } cases[] = {
        {"config/config.cfg.xml", "<root><app grm_create=\"false\" dt=\"0.03", "not a whole XML document"},
        {"config/config.cfg.xml", "<root><debug cheats_enabled=\"false\" show_load_prugress=\"false\"/></root>",
         "names no setting has: debug/@show_load_prugress"},
        {"config/config_user.cfg.xml", "<root><options music_volume=\"30\" full_scre", "not a whole XML document"},
        {"config/config_user.cfg.xml", "<root><options full_sceen=\"false\"/></root>", "options/@full_sceen"},
        {"publisher/app.xml", "<app language=\"en\" publisher=\"oxl", "Unexpected End of File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.bytes);
        // The cases share one fixture: files and options left by one would change the start of the
        // next.
        std::filesystem::remove_all(dir.path() / "config");
        std::filesystem::remove_all(dir.path() / "publisher");
        std::filesystem::remove_all(dir.path() / "user");
        app_config().clear();
        user_config().clear();
        set_skin_language("");
        // Just this one file is put in place. The others are missing, which alone does not stop
        // the start, as the first-run test shows.
        dir.write(c.file, c.bytes);
        TestApp app;
        configure(app);
        try {
            app.load_config();
            // Reached only if load_config returns without throwing.
            ADD_FAILURE() << "the start went on";
        } catch (const Kite::DamagedGameData& e) {
            const std::string words = e.what();
            EXPECT_NE(words.find(std::string(c.file) + "\" is damaged"), std::string::npos) << words;
            EXPECT_NE(words.find("Reinstalling the game should mend it."), std::string::npos) << words;
            EXPECT_NE(words.find(c.symptom), std::string::npos) << words;
        }
        EXPECT_EQ(dir.read(c.file), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(user_path("config/config_user.cfg.xml")));
    }
}

TEST_F(KiteAppTest, ThePublisherFolderOfTheDataRootNamesThePerUserFolder)
{
    // Profiles and downloads follow "/publisher.xml"; the options, the catalogue and the patches read at start-up
    // must lie beside them, whatever app.xml says.
    dir.write("xml/publisher.xml", "<root><path folder=\"bigfish\"/></root>");
    // app.xml names another publisher, so "bigfish" in the path must come from publisher.xml.
    dir.write("publisher/app.xml", "<app language=\"en\" publisher=\"oxlinworks\"/>");
    TestApp app;
    configure(app);
    app.load_config();
    EXPECT_NE(user_path("grm.dat").find("/Oxlinworks/" + app.mProductName + "/bigfish/grm.dat"), std::string::npos)
        << user_path("grm.dat");
}

TEST(AppFrameStep, MillisecondsOfTheConfiguredSeconds)
{
    // 0.0166 s is 16.6 ms and rounds to 17; 0.0004 s would round to 0 and is raised to 1, so the
    // step does not vanish.
    const struct {
        float dt;
        std::int64_t ms;
    } cases[] = {{0.032f, 32}, {0.0166f, 17}, {0.0325f, 32}, {0.0005f, 1}, {0.0004f, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(frame_step_ms(c.dt), c.ms) << c.dt;
}

TEST_F(KiteAppTest, TheFrameStepComesFromTheSettings)
{
    dir.write("config/config.cfg.xml", "<root><app dt=\"0.0166\" dt_fixed=\"true\"/></root>");
    TestApp app;
    configure(app);
    // init reads the settings file itself, so load_config is not called here.
    app.init();
    EXPECT_EQ(app.FrameTime(), 17);
    EXPECT_EQ(app.frame_time_ms(), 17);
    EXPECT_FALSE(app.mVariableStep);
    EXPECT_EQ(app.mRegKey, "Oxlinworks\\" + app.mProductName);
}

TEST_F(KiteAppTest, VariableStepsReachTheScreensAsTheyCome)
{
    // No dt is given, so FrameTime reports the default of 32 ms; the steps recorded below do not
    // follow it.
    dir.write("config/config.cfg.xml", "<root><app dt_fixed=\"false\"/></root>");
    TestApp app;
    configure(app);
    app.init();
    EXPECT_TRUE(app.mVariableStep);
    EXPECT_EQ(app.FrameTime(), 32);
    // The advances are uneven, so a constant step would be noticed.
    for (int ms : {25, 40, 13}) {
        tracing_clock.inner.advance(static_cast<std::uint64_t>(ms));
        app.UpdateApp();
    }
    ASSERT_GE(app.steps.size(), 3u);
    bool differ = false;
    // The two times of an update must agree, and at least one update must differ from the first.
    for (const auto& [reported, step] : app.steps) {
        EXPECT_EQ(reported, step);
        differ = differ || reported != app.steps.front().first;
    }
    // Not the configured 32 ms: the time each update really covered.
    EXPECT_TRUE(differ);
    // 40 ms is longer than the configured step, so finding it shows that a long update is neither
    // cut short nor split.
    EXPECT_NE(std::find_if(app.steps.begin(), app.steps.end(), [](const auto& s) { return s.first == 40; }),
              app.steps.end());
}

} // namespace
