// The player's options: typed reads and writes of the user configuration, and their application to the running
// game (volumes, display mode, custom cursors).
#include <gtest/gtest.h>

#include "game/app/brackenfold_app.h"
#include "game/services/user_options.h"
#include "kite_base/config/config.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using game_app_test::GameApp;
using game_app_test::GameAppTest;

// Every fallback passed to the configuration differs from the value just stored, such as -1
// against 70, so a setter that wrote to another key cannot pass by way of the fallback. The typed
// readers are then checked against the same values.
TEST_F(GameAppTest, OptionsAreStoredInTheUserConfiguration)
{
    set_music_volume_option(70);
    set_sound_volume_option(20);
    set_full_screen_option(true);
    set_acceleration_option(false);
    set_custom_cursor_option(true);
    set_game_warnings_option(false);
    auto& user = oxlin::kite::user_config();
    EXPECT_EQ(user.get_int("options/@music_volume", -1), 70);
    EXPECT_EQ(user.get_int("options/@sound_volume", -1), 20);
    EXPECT_TRUE(user.get_bool("options/@full_screen", false));
    EXPECT_FALSE(user.get_bool("options/@acceleration", true));
    EXPECT_TRUE(user.get_bool("options/@custom_cursor", false));
    EXPECT_FALSE(user.get_bool("options/@game_warnings", true));
    EXPECT_EQ(music_volume_option(), 70);
    EXPECT_EQ(sound_volume_option(), 20);
    EXPECT_TRUE(full_screen_option());
    EXPECT_FALSE(acceleration_option());
    EXPECT_TRUE(custom_cursor_option());
    EXPECT_FALSE(game_warnings_option());
}

TEST_F(GameAppTest, ApplyingSetsTheVolumesAsFractionsAndTheCustomCursors)
{
    GameApp app;
    start(app);
    struct Case {
        int music, sound;
        double music_volume, sound_volume;
        bool cursors;
    };
    // Percentages become fractions, so 50 gives 0.5. The cases cover both ends of the range, with
    // music and sound always different so that mixing them up shows. The cursor flag alternates,
    // so each round has to change it.
    for (const Case& c : {Case{50, 100, 0.5, 1.0, true}, Case{0, 50, 0.0, 0.5, false}, Case{100, 0, 1.0, 0.0, true}}) {
        set_music_volume_option(c.music);
        set_sound_volume_option(c.sound);
        set_custom_cursor_option(c.cursors);
        // Windowed with acceleration is the combination that asks for no mode switch, which keeps
        // the display out of this case.
        set_full_screen_option(false);
        set_acceleration_option(true);
        app.apply_user_options();
        EXPECT_DOUBLE_EQ(app.CurrentMusicVolume(), c.music_volume) << c.music;
        EXPECT_DOUBLE_EQ(app.CurrentSfxVolume(), c.sound_volume) << c.sound;
        EXPECT_EQ(app.cursor_manager().is_enabled(), c.cursors);
    }
}

TEST_F(GameAppTest, TheDisplayModeSwitchesOnlyWhenItDiffersOrWithoutAcceleration)
{
    GameApp app;
    start(app);
    // The counts below assume a windowed start; otherwise the first application would already
    // switch.
    ASSERT_TRUE(app.mIsWindowed);
    set_acceleration_option(true);
    set_full_screen_option(false);
    app.apply_user_options();
    app.apply_user_options();
    EXPECT_EQ(app.screen_mode_switches, 0);

    set_full_screen_option(true);
    app.apply_user_options();
    EXPECT_EQ(app.screen_mode_switches, 1);
    EXPECT_FALSE(app.mIsWindowed);
    // The mode now matches the option, so applying it again leaves the count at 1.
    app.apply_user_options();
    EXPECT_EQ(app.screen_mode_switches, 1);

    // Without acceleration every application asks for the switch.
    set_acceleration_option(false);
    // The game is already full screen, yet both calls count: 1 from before and 2 here make 3.
    app.apply_user_options();
    app.apply_user_options();
    EXPECT_EQ(app.screen_mode_switches, 3);
}

} // namespace
