// The options overlay: what it shows when opened, when the sliders and switches reach the user options and the
// running program, the previews heard while a slider moves, and how it closes and opens the credits.
#include <gtest/gtest.h>

#include "game/services/resource_manager.h"
#include "game/services/user_options.h"
#include "game/screens/front/credits_screen_testing.h"
#include "game/screens/front/options_screen.h"
#include "kite_base/config/config.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/slide_bar.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32.h"
#include "tests/game/screens/front/overlay_fixture.h"
#include "tests/platform/libs/music_files.h"

namespace {

using namespace oxlin::brackenfold;

// Opens the overlay with known options and a known layout. The stored options are global, so each
// is set again before each test; the two volumes differ, so that a mix-up of the sliders shows.
class OptionsTest : public overlay_test::OverlayTest {
protected:
    // Has to match the width of the thumb pictures added in SetUp(), as drag() works out the
    // slider's range from it.
    static constexpr int thumb_size = 10;

    void SetUp() override
    {
        OverlayTest::SetUp();
        tables().add_image("root/options/music_volume/thumb", overlay_test::solid(10, 10, 0xFFFFFFFFu));
        tables().add_image("root/options/sound_volume/thumb", overlay_test::solid(10, 10, 0xFFFFFFFFu));
        tables().add_image("root/options/fullscreen/normal", overlay_test::solid(20, 20, 0xFF808080u));
        tables().add_image("root/options/fullscreen/checked-normal", overlay_test::solid(20, 20, 0xFF00FF00u));
        tables().path_images["data/options/background"] = overlay_test::solid(500, 400, 0xFF304050u);
        // The path has no extension; the tests write the sound itself as slider.ogg under
        // data/sounds.
        tables().set_value("root/sounds/slider", "path", L"sounds/slider");
        tables().set_text("root/options/@title", L"Options");
        set_music_volume_option(80);
        set_sound_volume_option(30);
        set_full_screen_option(false);
        set_custom_cursor_option(false);
        set_game_warnings_option(true);
        set_acceleration_option(true);
    }
    std::string lang_body() override
    {
        return R"(<options music_slider_x="100" music_slider_y="200" music_slider_width="200" music_slider_height="10"
                  sound_slider_x="100" sound_slider_y="250" sound_slider_width="200" sound_slider_height="10">
                  <check_fullscreen position="100; 300" dimensions="20; 20"/>
                  <check_game_warnings position="100; 340" dimensions="20; 20"/>
                  <title position="300; 100" dimensions="200; 30" font="root/font/default" color="255; 255; 255"/>
                  </options>)";
    }
    std::shared_ptr<OptionsScreen> open()
    {
        // The screen reads the stored options when it is made, so a test that wants other values
        // has to set them before this call. The returned reference keeps the screen usable after
        // it has closed.
        auto screen = std::make_shared<OptionsScreen>(session.get());
        screens().push_overlay(screen);
        pass();
        return screen;
    }
    // The thumb (10 x 10 on a track 10 high) taken by the mouse and dragged along the track until the slider
    // stands at the value.
    static void drag(oxlin::kite::Slidebar& slider, double value)
    {
        // The thumb's left edge can move 200 - 10 = 190 pixels. From 0.8 to 0.5 the mouse goes
        // from 152 + 1 to 95 + 1; the extra pixel is where the thumb is held and cancels out. The
        // value must fall on a whole pixel for the exact comparison below: tenths do, at 19 pixels
        // each.
        const int range = slider.mWidth - thumb_size;
        const int grab_x = static_cast<int>(range * slider.mVal) + 1;
        const int grab_y = 1;
        slider.MouseDownClicks(grab_x, grab_y, 1);
        const int to = static_cast<int>(std::lround(value * range)) + 1;
        slider.MouseDrag(to, grab_y);
        slider.MouseUpAt(to, grab_y);
        ASSERT_DOUBLE_EQ(slider.mVal, value);
    }
    void write_ogg_tone(const std::string& path, int ms)
    {
        // The number of samples for the length: 500 ms give 22050 x 500 / 1000 = 11025. The
        // product is an int, which is enough for tones of up to about 97 seconds.
        const auto samples = ox_test::tone(441, 22050, static_cast<std::size_t>(22050 * ms / 1000));
        const std::vector<std::uint8_t> bytes = platform::audio::testing::encode_ogg(samples, 1, 22050);
        dir.write(path, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(OptionsTest, TheSlidersAndSwitchesShowTheStoredOptionsWhereTheLayoutPutsThem)
{
    // Made but never pushed: the values and positions must be right from the constructor on,
    // without a single update.
    OptionsScreen screen(session.get());
    EXPECT_FALSE(screen.full_screen_button().is_checked());
    EXPECT_FALSE(screen.custom_cursor_button().is_checked());
    EXPECT_TRUE(screen.game_warnings_button().is_checked());
    EXPECT_EQ(screen.music_slider().percent(), 80);
    EXPECT_EQ(screen.sound_slider().percent(), 30);
    EXPECT_EQ(screen.music_slider().mX, 100);
    EXPECT_EQ(screen.music_slider().mY, 200);
    EXPECT_EQ(screen.music_slider().mWidth, 200);
    EXPECT_EQ(screen.sound_slider().mY, 250);
    EXPECT_EQ(screen.full_screen_button().position().x, 100);
    EXPECT_EQ(screen.full_screen_button().position().y, 300);
    // Without a size of the properties' own the screen is the window's size, not the layout's made-up one.
    EXPECT_EQ(screen.control().dimensions().width, 800);
    EXPECT_EQ(screen.control().dimensions().height, 600);
}

TEST_F(OptionsTest, TheMusicSliderIsHeardAtOnceAndStoredOnlyWhenTheScreenStores)
{
    struct Case {
        const char* how;
        void (*close)(OptionsScreen&);
    } cases[] = {
        {"ok", [](OptionsScreen& s) { s.ok_button().set_pressed(true); }},
        {"escape", [](OptionsScreen& s) { s.on_escape(); }},
        {"enter", [](OptionsScreen& s) { s.on_enter(); }},
        {"toggle", [](OptionsScreen& s) { s.game_warnings_button().set_checked(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The case before has stored 50, so the starting value is needed again for the check that
        // dragging alone stores nothing.
        set_music_volume_option(80);
        auto screen = open();
        drag(screen->music_slider(), 0.5);
        // Two values are kept apart here: the program's volume follows the thumb at once, while
        // the stored option waits for the screen to store it.
        EXPECT_DOUBLE_EQ(app.CurrentMusicVolume(), 0.5);
        EXPECT_EQ(music_volume_option(), 80);
        c.close(*screen);
        // Checked before the next pass: the option is stored by the call itself, not when the
        // screen is later popped.
        EXPECT_EQ(music_volume_option(), 50);
        pass();
        // The toggle stores without closing, so its screen is still there and has to be cleared
        // away like the others.
        screens().reset();
    }
}

TEST_F(OptionsTest, AScriptedDragOfTheMusicThumbSetsTheVolume)
{
    auto screen = open();
    steps(10); // the fade in over
    // The thumb of 80 % lies at 100 + 190 x 0.8 on the track at (100, 200); its middle, 95 pixels in, is 50 %.
    press(253, 205);
    // The thumb was taken one pixel in from its left edge at 252. Moving the mouse 57 pixels to
    // the left puts that edge at 195, which is 95 of 190 pixels, or 50 %.
    move(196, 205);
    release(196, 205);
    EXPECT_EQ(screen->music_slider().percent(), 50);
    EXPECT_DOUBLE_EQ(app.CurrentMusicVolume(), 0.5);
    EXPECT_EQ(music_volume_option(), 80);
}

TEST_F(OptionsTest, ASwitchStoresAllFiveAndTakesEffectAtOnce)
{
    auto screen = open();
    drag(screen->music_slider(), 0.2);
    drag(screen->sound_slider(), 0.7);
    EXPECT_EQ(music_volume_option(), 80);
    steps(10); // the fade in over
    // The middle of the game-warnings switch, which is 20 x 20 at (100, 340). The switch stores
    // the two dragged volumes along with its own state, which is why 20 and 70 appear only now.
    click(110, 350);
    EXPECT_FALSE(screen->game_warnings_button().is_checked());
    EXPECT_FALSE(game_warnings_option());
    EXPECT_EQ(music_volume_option(), 20);
    EXPECT_EQ(sound_volume_option(), 70);
    EXPECT_FALSE(full_screen_option());
    EXPECT_FALSE(custom_cursor_option());
    click(110, 350);
    EXPECT_TRUE(game_warnings_option());

    screen->custom_cursor_button().set_checked(true);
    EXPECT_TRUE(custom_cursor_option());
    EXPECT_TRUE(app.cursor_manager().is_enabled());
    EXPECT_EQ(app.cursor_manager().cache().size(), 9u);
    EXPECT_EQ(app.cursor_manager().kind(), 1);
    // Fetched while the cursor pictures are loaded, to compare with what the same request gives
    // after the switch has been turned off.
    const auto normal = ResourceManager::instance().get_image("cursor", "data/cursors/normal");
    screen->custom_cursor_button().set_checked(false);
    EXPECT_FALSE(app.cursor_manager().is_enabled());
    EXPECT_TRUE(app.cursor_manager().cache().empty());
    // The group went: asked again, the picture is a new one.
    EXPECT_NE(ResourceManager::instance().get_image("cursor", "data/cursors/normal"), normal);
}

TEST_F(OptionsTest, TheMusicPreviewPlaysOnlyWithoutPlayingMusicAndIsNotRestartedWhilePlaying)
{
    write_ogg_tone("data/sounds/slider.ogg", 1000);
    write_ogg_tone("music/track.ogg", 3000);
    // The track lasts 3 seconds, so that it is still playing when the slider is first moved.
    dir.write("music/list.txt", "music/track.ogg\n");
    auto& player = app.music_player();
    ASSERT_TRUE(player.load_playlist("music/list.txt"));
    player.play();
    ASSERT_TRUE(player.is_playing());
    auto screen = open();
    drag(screen->music_slider(), 0.3);
    // -1 stands for no preview loaded: with music playing, the player already hears the new
    // volume.
    EXPECT_EQ(screen->music_preview(), -1);

    // A paused player counts as not playing, so the next move loads the preview and starts it.
    player.pause();
    drag(screen->music_slider(), 0.4);
    const int preview = screen->music_preview();
    ASSERT_NE(preview, -1);
    EXPECT_TRUE(oxlin::kite::is_music_playing(preview));
    // The count is taken before time advances, so only sound from the following 200 ms is
    // measured. The playlist is paused, which leaves the preview as the source of any energy
    // found.
    const std::uint64_t from = platform::audio::testing::heard_frames();
    advance_ms(200);
    const auto frames = platform::audio::testing::heard_since(from);
    double energy = 0;
    for (float f : frames)
        energy += static_cast<double>(f) * f;
    EXPECT_GT(energy, 0.0) << "the decoded preview is heard";
    drag(screen->music_slider(), 0.5);
    EXPECT_EQ(screen->music_preview(), preview) << "loaded once";
    EXPECT_TRUE(oxlin::kite::is_music_playing(preview));

    // Once it has ended it plays again from the start.
    oxlin::kite::stop_music(preview);
    drag(screen->music_slider(), 0.6);
    EXPECT_EQ(screen->music_preview(), preview);
    EXPECT_TRUE(oxlin::kite::is_music_playing(preview));
}

TEST_F(OptionsTest, AMissingMusicPreviewIsTriedAgainAtTheNextMove)
{
    auto screen = open();
    drag(screen->music_slider(), 0.3);
    // A failed load leaves the preview at -1 and is not remembered as final; with the file in
    // place, the next move loads it.
    EXPECT_EQ(screen->music_preview(), -1);
    write_ogg_tone("data/sounds/slider.ogg", 500);
    drag(screen->music_slider(), 0.4);
    EXPECT_NE(screen->music_preview(), -1);
}

TEST_F(OptionsTest, TheEffectsPreviewIsNeverPlayedTwiceAtOnce)
{
    write_ogg_tone("data/sounds/slider.ogg", 1000);
    // Switched on before the screen opens, so that the list holds each start of a sound and can be
    // counted.
    oxlin::kite::testing::record_played_sounds(true);
    auto screen = open();
    drag(screen->sound_slider(), 0.5);
    EXPECT_DOUBLE_EQ(app.CurrentSfxVolume(), 0.5);
    const int first = screen->sound_preview();
    ASSERT_TRUE(oxlin::kite::is_sound_playing(first));
    drag(screen->sound_slider(), 0.6);
    EXPECT_EQ(screen->sound_preview(), first);
    // Two moves but one start: while the first sound plays, the second move only changes the
    // volume.
    EXPECT_EQ(oxlin::kite::testing::played_sounds().size(), 1u);
    // Once it has ended, the next move plays it again.
    oxlin::kite::stop_sound(first);
    drag(screen->sound_slider(), 0.7);
    // Each start of an effect gives a new number, unlike the music preview, which keeps its number
    // when it is played again.
    EXPECT_NE(screen->sound_preview(), first);
    EXPECT_TRUE(oxlin::kite::is_sound_playing(screen->sound_preview()));
    EXPECT_EQ(oxlin::kite::testing::played_sounds(),
              (std::vector<std::string>{"data/sounds/slider", "data/sounds/slider"}));
}

TEST_F(OptionsTest, ClosingPopsAndSetsTheCursorWhereItWasRead)
{
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto screen = open();
        ASSERT_EQ(screens().top(), screen);
        // Moved after the screen has opened, to a place that none of the buttons would leave it at
        // by chance. Closing must not carry the cursor elsewhere.
        SetCursorPos(123, 45);
        if (how == 0)
            screen->on_ok();
        else if (how == 1)
            screen->on_escape();
        else
            screen->on_enter();
        pass();
        EXPECT_NE(screens().top(), screen);
        POINT at{};
        ASSERT_TRUE(GetCursorPos(&at));
        EXPECT_EQ(at.x, 123);
        EXPECT_EQ(at.y, 45);
    }
    // A disabled OK button keeps the screen.
    auto screen = open();
    // Escape goes by the state of the OK button, so with the button disabled the screen must still
    // be on top after a pass.
    screen->ok_button().set_enabled(false);
    screen->on_escape();
    pass();
    EXPECT_EQ(screens().top(), screen);
}

TEST_F(OptionsTest, CreditsOpenOverTheOptionsWhichComeBackWhenTheyClose)
{
    tables().set_text("root/credits/@t0", L"Someone");
    auto screen = open();
    screen->on_credits();
    pass();
    const auto credits = oxlin::brackenfold::testing::current_credits_screen();
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(screens().top(), credits);
    // The credits are a full screen and hide the options beneath them, but do not remove them:
    // after escape the same options screen is on top again.
    EXPECT_FALSE(screen->is_visible());
    dynamic_cast<oxlin::kite::BasicScreen&>(*credits).on_escape();
    pass();
    EXPECT_EQ(screens().top(), screen);
    EXPECT_EQ(oxlin::brackenfold::testing::current_credits_screen(), nullptr);
}

TEST_F(OptionsTest, TheBackgroundIsHeldOnlyWhileShown)
{
    auto screen = open();
    for (int i = 0; i < 10; ++i)
        pass();
    screenshot("options_screen");
    ASSERT_NE(screen->background(), nullptr);
    EXPECT_EQ(screen->control().background_image(), screen->background());
    // Called directly, without popping the screen. Both references to the picture must go, the
    // screen's own and the control's, or the picture would stay in memory.
    screen->on_hidden();
    EXPECT_EQ(screen->background(), nullptr);
    EXPECT_EQ(screen->control().background_image(), nullptr);
}

// The window's mode and the end of the program: the application is the test's own, made once the platform is
// set up for the test (so that the full-screen mode comes up) and gone before the test ends.
class OptionsOwnAppTest : public game_app_test::GameAppTest {
protected:
    // The order matters: the application is started first, the skins are reset, and only then are
    // the thumbs added, since a reset would drop them. The session comes last because it is given
    // the application's pointer.
    void SetUp() override
    {
        GameAppTest::SetUp();
        app = std::make_unique<game_app_test::GameApp>();
        start(*app);
        oxlin::kite::testing::reset_skins();
        oxlin::kite::testing::reset_sound_api();
        auto& skin = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        skin.add_image("root/options/music_volume/thumb", overlay_test::solid(10, 10, 0xFFFFFFFFu));
        skin.add_image("root/options/sound_volume/thumb", overlay_test::solid(10, 10, 0xFFFFFFFFu));
        set_music_volume_option(80);
        set_sound_volume_option(30);
        set_full_screen_option(false);
        set_custom_cursor_option(false);
        set_game_warnings_option(true);
        set_acceleration_option(true);
        session = std::make_unique<GameSession>(app.get());
    }
    void TearDown() override
    {
        end_app();
        GameAppTest::TearDown();
    }
    // Can be called twice: a test may end the application early to look at what it saved, and
    // TearDown() then finds nothing left to do.
    void end_app()
    {
        if (!app)
            return;
        // The session holds a plain pointer to the application, so it has to go first.
        session.reset();
        // Sounds and pictures belong to the application's sound manager and drawing interface.
        oxlin::kite::testing::reset_sound_api();
        oxlin::kite::testing::reset_skins();
        ResourceManager::set_instance(nullptr);
        app.reset();
    }

    std::unique_ptr<game_app_test::GameApp> app;
    std::unique_ptr<GameSession> session;
};

TEST_F(OptionsOwnAppTest, OpenedFullScreenTheOptionBecomesTrueBeforeAnythingIsDrawn)
{
    // Switches the window without touching the option, which is still false from SetUp(). Making
    // the screen has to bring the option in line with the window.
    app->SwitchScreenMode(false, true, false);
    ASSERT_FALSE(app->mIsWindowed);
    // Counted after the switch above, so that any further one must come from the screen itself.
    const int switches = app->screen_mode_switches;
    OptionsScreen screen(session.get());
    EXPECT_TRUE(full_screen_option());
    EXPECT_TRUE(screen.full_screen_button().is_checked());
    // Showing the stored state applies nothing.
    EXPECT_EQ(app->screen_mode_switches, switches);
}

TEST_F(OptionsOwnAppTest, TheFullScreenSwitchChangesTheWindowAtOnceAndStoresAllFive)
{
    OptionsScreen screen(session.get());
    // Set directly, as the screen is not on display here; the option is still stored only when the
    // switch is pressed.
    screen.music_slider().SetValue(0.2);
    screen.sound_slider().SetValue(0.7);
    const int switches = app->screen_mode_switches;
    screen.full_screen_button().set_checked(true);
    // Exactly one more: storing all five options must not apply the window's mode a second time.
    EXPECT_EQ(app->screen_mode_switches, switches + 1);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(full_screen_option());
    EXPECT_EQ(music_volume_option(), 20);
    EXPECT_EQ(sound_volume_option(), 70);
    EXPECT_FALSE(custom_cursor_option());
    EXPECT_TRUE(game_warnings_option());
    screen.full_screen_button().set_checked(false);
    EXPECT_TRUE(app->mIsWindowed);
}

TEST_F(OptionsOwnAppTest, AfterTheApplicationSavedThemThePerUserFileHoldsTheFiveOptions)
{
    // A copy of the name, taken while the application exists; end_app() destroys the application
    // before the file is read.
    const std::string file = app->config_file_names().user;
    {
        OptionsScreen screen(session.get());
        screen.music_slider().SetValue(0.4);
        screen.sound_slider().SetValue(0.6);
        screen.custom_cursor_button().set_checked(true);
        screen.game_warnings_button().set_checked(false);
        // Stores the options while the screen exists; the block then ends, so that the screen is
        // gone before its session and application.
        screen.on_ok();
    }
    end_app();
    // A new object that reads from the disk, so the values cannot come from the options still held
    // in memory.
    oxlin::kite::Config fresh;
    ASSERT_TRUE(fresh.load(file.c_str()));
    // Each default differs from the value expected, so an entry missing from the file fails the
    // check. The volumes are stored as whole percents: 0.4 becomes 40.
    EXPECT_EQ(fresh.get_int("options/@music_volume", -1), 40);
    EXPECT_EQ(fresh.get_int("options/@sound_volume", -1), 60);
    EXPECT_FALSE(fresh.get_bool("options/@full_screen", true));
    EXPECT_TRUE(fresh.get_bool("options/@custom_cursor", false));
    EXPECT_FALSE(fresh.get_bool("options/@game_warnings", true));
}

} // namespace
