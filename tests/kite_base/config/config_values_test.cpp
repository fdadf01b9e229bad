/*
 * Runs the start-up loading of the application and user settings against temporary folders and
 * compares the resulting files byte by byte. load_configuration reads both files into two stores,
 * app_config() and user_config(), fills gaps and malformed values from the registered defaults,
 * and writes the results back. The stores and the settings objects are shared by the whole
 * process, so each test first loads its own files and then looks at values. The last two tests
 * cover the frame step computed from dt and the real file names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kite_base/config/config_values.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::kite;

// Besides starting the expected files, its length is used further down to cut the declaration and
// the root line off a complete file.
const std::string header = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";

// Sections are in name order, but the keys inside them follow the order in which the settings are
// registered, so grm_create comes before dt. Reordering the registrations changes these bytes.
const std::string fresh_app = header + "  <app\r\n"
                                       "    grm_create=\"false\"\r\n"
                                       "    dt=\"0.0320000015\"\r\n"
                                       "    dt_fixed=\"false\"\r\n"
                                       "    allow_sleep=\"true\"\r\n"
                                       "    use_visual_property_holders=\"false\"\r\n"
                                       "    mouse_hover_time=\"-1\"\r\n"
                                       "    save_window_pos=\"false\"/>\r\n"
                                       "  <debug\r\n"
                                       "    debug_quests=\"false\"\r\n"
                                       "    product_placement=\"false\"\r\n"
                                       "    cheats_enabled=\"false\"\r\n"
                                       "    show_load_progress=\"true\"\r\n"
                                       "    create_path_in_language_xml=\"false\"\r\n"
                                       "    can_edit_text=\"false\"/>\r\n"
                                       "  <game\r\n"
                                       "    use_auto_patches_updates=\"true\"\r\n"
                                       "    use_patches=\"true\"/>\r\n"
                                       "</root>\r\n";

const std::string fresh_user = header + "  <options\r\n"
                                        "    show_capacity=\"1\"\r\n"
                                        "    music_volume=\"50\"\r\n"
                                        "    sound_volume=\"100\"\r\n"
                                        "    full_screen=\"true\"\r\n"
                                        "    acceleration=\"true\"\r\n"
                                        "    custom_cursor=\"true\"\r\n"
                                        "    game_warnings=\"true\"/>\r\n"
                                        "</root>\r\n";

class ConfigValuesTest : public ::testing::Test {
protected:
    // The order of the three paths matters: the application file, the user options beside the
    // installation, then the player's own file.
    ConfigFiles files() const
    {
        return {dir.str() + "/install/config/config.cfg.xml", dir.str() + "/install/config/config_user.cfg.xml",
                dir.str() + "/user/config/config_user.cfg.xml"};
    }
    ox_test::TempDir dir;
};

TEST_F(ConfigValuesTest, EverySettingIsRegisteredInOrder)
{
    using namespace settings;
    // Seventeen settings but only fifteen keys in the written file: debug_quests and can_edit_text
    // are each used by two settings. Addresses are compared, so both the identity and the order of
    // the registered objects have to match.
    const std::vector<BasicConfigValue*> app = {&saved_game_debug_quests,
                                                &product_placement,
                                                &quest_condition_debug_quests,
                                                &use_auto_patches_updates,
                                                &cheats_enabled,
                                                &show_load_progress,
                                                &use_patches,
                                                &grm_create,
                                                &create_path_in_language_xml,
                                                &text_spot_can_edit_text,
                                                &string_button_can_edit_text,
                                                &dt,
                                                &dt_fixed,
                                                &allow_sleep,
                                                &use_visual_property_holders,
                                                &mouse_hover_time,
                                                &save_window_pos};
    const std::vector<BasicConfigValue*> user = {&show_capacity, &music_volume,  &sound_volume, &full_screen,
                                                 &acceleration,  &custom_cursor, &game_warnings};
    EXPECT_EQ(app_config().registered_values(), app);
    EXPECT_EQ(user_config().registered_values(), user);
    EXPECT_EQ(quest_condition_debug_quests.key(), "debug/@debug_quests");
    EXPECT_EQ(string_button_can_edit_text.key(), "debug/@can_edit_text");
    EXPECT_EQ(mouse_hover_time.key(), "app/@mouse_hover_time");
    EXPECT_EQ(game_warnings.key(), "options/@game_warnings");
}

TEST_F(ConfigValuesTest, AFreshRunWritesEveryDefault)
{
    // None of the folders exist yet, so this call also has to create them; Config::save alone
    // would fail.
    load_configuration(files());
    EXPECT_EQ(dir.read("install/config/config.cfg.xml"), fresh_app);
    EXPECT_EQ(dir.read("user/config/config_user.cfg.xml"), fresh_user);
    // The options beside the installation are only a source to read from and are not created.
    EXPECT_FALSE(std::filesystem::exists(files().installed_user));
    EXPECT_TRUE(settings::show_load_progress.get());
    EXPECT_FALSE(settings::cheats_enabled.get());
}

TEST_F(ConfigValuesTest, MissingKeysAreAddedAndCompleteFilesKept)
{
    dir.write("install/config/config.cfg.xml", "<root><debug cheats_enabled=\"1\"/></root>");
    dir.write("install/config/config_user.cfg.xml", "<root><options music_volume=\"30\"/></root>");
    load_configuration(files());
    EXPECT_TRUE(settings::cheats_enabled.get());
    const std::string app = dir.read("install/config/config.cfg.xml");
    // Keys read from the file keep their place and their text, here "1" rather than "true", and
    // missing ones are appended after them in registration order.
    EXPECT_NE(app.find("  <debug\r\n    cheats_enabled=\"1\"\r\n    debug_quests=\"false\"\r\n"), std::string::npos)
        << app;
    int keys = 0;
    // Every attribute contains =" exactly once, so counting that pair of characters counts the
    // attributes.
    for (std::size_t at = app.find("=\""); at != std::string::npos; at = app.find("=\"", at + 1))
        ++keys;
    EXPECT_EQ(keys, 15 + 2); // the declaration has two
    // The installed options are read when the player has none; the player's own file is written.
    EXPECT_NE(dir.read("user/config/config_user.cfg.xml").find("music_volume=\"30\""), std::string::npos);

    // A complete application file is left as it is; the user file is written on every start.
    const std::string complete = "<root>" + fresh_app.substr(header.size());
    dir.write("install/config/config.cfg.xml", complete);
    // The player's 20 has to win over the 30 still present in the installed options. The outermost
    // element is called r here and comes back as root, so its name does not matter for reading.
    dir.write("user/config/config_user.cfg.xml", "<r><options music_volume=\"20\"/></r>");
    load_configuration(files());
    EXPECT_EQ(dir.read("install/config/config.cfg.xml"), complete);
    const std::string user = dir.read("user/config/config_user.cfg.xml");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. music_volume leads because it was read from the file; the defaults follow.
    EXPECT_EQ(user.rfind(header + "  <options\r\n    music_volume=\"20\"\r\n    show_capacity=\"1\"\r\n", 0), 0u)
        << user;
}

TEST_F(ConfigValuesTest, AMalformedValueNeverStopsTheStart)
{
    // "400ms" begins with a number, but the trailing letters make the conversion fail, so the
    // default -1 is used rather than 400.
    dir.write("install/config/config.cfg.xml", "<root><app dt=\"x\" mouse_hover_time=\"400ms\"/></root>");
    dir.write("user/config/config_user.cfg.xml", "<root><options music_volume=\"abc\"/></root>");
    load_configuration(files());
    // The fallbacks passed here are 0, so getting 0.032, -1 and 50 shows that the stores
    // themselves hold the defaults. The checks after these show that the files were repaired too.
    EXPECT_EQ(app_config().get_float("app/@dt", 0), 0.032f);
    EXPECT_EQ(app_config().get_int("app/@mouse_hover_time", 0), -1);
    EXPECT_EQ(user_config().get_int("options/@music_volume", 0), 50);
    EXPECT_NE(dir.read("install/config/config.cfg.xml").find("    dt=\"0.0320000015\"\r\n"), std::string::npos);
    EXPECT_NE(dir.read("user/config/config_user.cfg.xml").find("music_volume=\"50\""), std::string::npos);
}

TEST(FrameStepTest, MillisecondsFromSeconds)
{
    const struct {
        float dt;
        long long ms;
    } cases[] = {{0.032f, 32}, {0.0315f, 32}, {0.0004f, 1}, {0.0f, 1}, {-1.0f, 1}, {NAN, 1}, {5.0f, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(frame_step_ms(c.dt), c.ms) << c.dt;
}

TEST(ConfigFilesTest, NamesBesideTheExecutableAndPerUser)
{
    const ConfigFiles files = config_files();
    // The first two names join folder and file with a backslash, written doubled in the literal,
    // while the per-user name uses a forward slash. Code that compares or splits these paths has
    // to accept both.
    EXPECT_TRUE(files.application.ends_with("/config\\config.cfg.xml")) << files.application;
    EXPECT_TRUE(files.installed_user.ends_with("/config\\config_user.cfg.xml")) << files.installed_user;
    EXPECT_TRUE(files.user.ends_with("config/config_user.cfg.xml")) << files.user;
    EXPECT_NE(files.user, files.installed_user);
}

} // namespace
