// The front screens on our own data set: the built paks beside the program, the real skins, texts and layouts,
// the game application headless under the screen harness. Each case checks that what the data names for a screen
// is drawn: a text counts as drawn when the frame with it differs from the frame without it.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/screens/front/loading_screen_testing.h"
#include "game/screens/front/comics_screen.h"
#include "game/screens/front/loading_screen.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/screens/front/options_screen.h"
#include "game/screens/common/list_box_control.h"
#include "game/screens/front/user_screens.h"
#include "game/session/users.h"
#include "game/session/game_session.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "animation/render/animation_render.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "oxlin_kite/gui/controls/edit_box.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace fs = std::filesystem;
namespace hooks = oxlin::brackenfold::testing;
namespace readable = oxlin::brackenfold::readable;

#ifdef OX_BRACKENFOLD_PATH

class FrontOnOurData : public oxlin::brackenfold::testing::OurDataSession {
protected:
    static bool same(Kite::MemoryImage& a, Kite::MemoryImage& b)
    {
        const std::size_t count = static_cast<std::size_t>(a.GetWidth()) * static_cast<std::size_t>(a.GetHeight());
        return std::equal(a.GetBits(), a.GetBits() + count, b.GetBits());
    }
};

// The new player's box leaves the list of players in sight, whose names a new one must differ from; the check
// reads the box and the list under it.
TEST_F(FrontOnOurData, TheNewPlayersBoxStandsBelowTheListOfPlayers)
{
    for (const char* name : {"anna", "bert"})
        session->users().save_user(session->users().create_user(name));
    auto select = std::make_shared<SelectUserScreen>(session.get(), false);
    system().push_overlay(select);
    steps(20);
    select->open_new_user_screen();
    steps(20);
    auto box = std::dynamic_pointer_cast<NewUserScreen>(select->opened_screen());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(system().top(), box);
    // The list is a widget of the select screen's root: its place is the root's plus its own.
    const int list_bottom = select->control().absolute_position().y + select->list().mY + select->list().mHeight;
    EXPECT_GE(box->control().absolute_position().y, list_bottom);
    EXPECT_LE(box->control().absolute_position().y + box->control().dimensions().height, 600);
    const auto failures = readable::check(readable::take_look(*app.mWidgetManager, &system(), "new_player"));
    EXPECT_TRUE(failures.empty()) << readable::describe("new_player", failures.front());
    screenshot("new_player_below_the_list_on_our_data");
    // The names and the typed one stand a margin inside their pictures, which the layout places at (40, 64) on the
    // list's screen and (80, 80) on the box.
    EXPECT_GE(select->list().mX - 40, 6);
    EXPECT_GE(select->list().mY - 64, 6);
    EXPECT_GE(box->edit().mX - 80, 6);
    // A name typed to the field's full width.
    box->edit().set_text(L"WWWWWWWWWWWWWWWW");
    steps(2);
    const auto typed = readable::check(readable::take_look(*app.mWidgetManager, &system(), "new_player_typed"));
    EXPECT_TRUE(typed.empty()) << readable::describe("new_player_typed", typed.front());
    screenshot("new_player_typed_on_our_data");
}

// Every caption takes its font and rectangle from the options layout of the language file, and each one shows.
TEST_F(FrontOnOurData, OptionsScreenDrawsEachCaptionInItsLayout)
{
    push_test_screen();
    auto options = std::make_shared<OptionsScreen>(session.get());
    system().push_overlay(options);
    // Past the fade-in.
    steps(12);
    ASSERT_EQ(system().top(), options);

    struct Caption {
        const char* text_key;
        int x, y, width, height;
    };
    // As laid out under root/options in the language file.
    const Caption captions[6] = {
        {"root/options/@title", 0, 16, 400, 36},           {"root/options/@music", 50, 76, 300, 24},
        {"root/options/@sound", 50, 146, 300, 24},         {"root/options/@fullscreen", 86, 214, 280, 24},
        {"root/options/@custom_cursor", 86, 254, 280, 24}, {"root/options/@game_warnings", 86, 294, 306, 24}};
    const auto shown = screenshot("options_on_our_data");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(captions[i].text_key);
        auto& spot = *options->caption(i).spot();
        EXPECT_EQ(spot.text(), oxlin::kite::get_skin().get_text(captions[i].text_key));
        EXPECT_FALSE(spot.text().empty());
        EXPECT_NE(spot.font(), nullptr);
        EXPECT_EQ(spot.rect().left, captions[i].x);
        EXPECT_EQ(spot.rect().top, captions[i].y);
        EXPECT_EQ(spot.dimensions().width, captions[i].width);
        EXPECT_EQ(spot.dimensions().height, captions[i].height);
        const std::wstring text = spot.text();
        spot.set_text(L"");
        EXPECT_FALSE(same(*shown, *frame())) << "the caption is not drawn";
        spot.set_text(text);
    }
}

// The first comic's description: its text from the skin texts, its font and place from the layout properties; it
// shows over the picture.
TEST_F(FrontOnOurData, ComicsScreenDrawsItsDescription)
{
    push_test_screen();
    auto comics = std::make_shared<ComicsScreen>(session.get());
    system().push(comics);
    steps(3);
    ASSERT_EQ(system().top(), comics);
    auto& description = comics->description();
    EXPECT_EQ(description.text_spot().text(), oxlin::kite::get_skin().get_text("root/first_comics/@description"));
    EXPECT_FALSE(description.text_spot().text().empty());
    EXPECT_NE(description.font(), nullptr);
    EXPECT_EQ(description.absolute_position().x, 40);
    EXPECT_EQ(description.absolute_position().y, 522);
    EXPECT_EQ(description.dimensions().width, 530);
    EXPECT_EQ(description.dimensions().height, 56);

    const auto shown = screenshot("first_comics_on_our_data");
    description.set_text(L"");
    EXPECT_FALSE(same(*shown, *frame())) << "the description is not drawn";
}

// The start-up loading screen drops its group by its own path when it goes; the bugs' loading screen at the start
// of a day still finds the progress picture of that group.
TEST_F(FrontOnOurData, TheBugLoadingScreenAfterTheStartUpOneFindsItsPictures)
{
    push_test_screen();
    oxlin::kite::Skin& skin = oxlin::kite::get_skin();
    skin.load_resources("loading");
    skin.unload_resources("loading");
    EXPECT_NO_THROW(show_bug_loading_screen(session.get(), {"snail"}));
    EXPECT_NE(skin.find_image("root/loading/progress"), nullptr);
    // The screen is the program's one, kept between days: it goes before the harness's application.
    system().reset();
    release_bug_loading_screen();
}

TEST_F(FrontOnOurData, TheLoadingBarShowsTheProgressItIsScrubbedTo)
{
    // The loading screens scrub the bar's animation by their progress (1 s of play for all of it), as their text
    // counts it: the bar is as full as the text says.
    push_test_screen();
    oxlin::kite::Skin& skin = oxlin::kite::get_skin();
    skin.load_resources("loading");
    oxlin::kite::AnimationSpot bar;
    bar.set_animation(skin.image("root/loading/progress"));
    bar.set_play_time(1.0f);
    bar.play();
    bar.set_position(oxlin::math::Point2<int>(0, 0));
    const int w = bar.canvas_size().width, h = bar.canvas_size().height;
    ASSERT_GT(w, 100);
    // Off the grid's diagonal too: a bar laid out row by row passes on it.
    for (float progress : {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.65f, 0.75f, 1.0f}) {
        SCOPED_TRACE(progress);
        Kite::MemoryImage picture;
        picture.Create(w, h);
        picture.Clear();
        bar.set_time(progress);
        {
            Kite::Graphics g(&picture);
            bar.draw(&g);
        }
        const std::uint32_t* row = picture.GetBits() + static_cast<std::size_t>(h / 2) * w;
        const int lit = static_cast<int>(std::count_if(row, row + w, [](std::uint32_t p) { return (p >> 24) != 0; }));
        EXPECT_NEAR(lit, progress * static_cast<float>(w), w / 20.0f);
    }
    skin.unload_resources("loading");
}

// The loading screens as the player sees them: after every drawn update the bar in the frame is as full as the
// percentage beside the crawling bug says, from the first frame on (the bar once showed full while the text
// counted up). Each screen's worker is held, so the frames step through the fill on the manual clock.
class LoadingBarOnOurData : public FrontOnOurData {
protected:
    // The lit width of the bar's middle row in the frame, in the skin's place for it (202, 522; 396 x 20).
    int bar_width()
    {
        const std::shared_ptr<Kite::MemoryImage> shown = frame();
        const std::uint32_t* row = shown->GetBits() + static_cast<std::size_t>(522 + 10) * 800;
        return static_cast<int>(std::count_if(row + 202, row + 202 + 396, [](std::uint32_t p) {
            // The bar's yellow, not the screen's black.
            return ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80;
        }));
    }
    // The number in the text ("Loading 12 %").
    static int percent(const std::wstring& text)
    {
        const std::size_t digit = text.find_first_of(L"0123456789");
        return digit == std::wstring::npos ? -1 : static_cast<int>(std::wcstol(text.c_str() + digit, nullptr, 10));
    }

    // Drawn updates until `done`, at most `limit`, each frame's bar held to the text; the updates taken.
    int follow(const std::function<hooks::LoadingScreenView()>& view, int limit)
    {
        int taken = 0;
        while (taken < limit && view().exists) {
            steps(1);
            ++taken;
            const hooks::LoadingScreenView now = view();
            if (taken == 3)
                screenshot("loading_fading_in_on_our_data");
            if (!now.exists || now.fade < 1.0f)
                continue;
            const int expected = percent(now.text) * 396 / 100;
            EXPECT_NEAR(bar_width(), expected, 396 / 24 + 1)
                << "after " << taken << " updates at " << percent(now.text) << " %";
        }
        return taken;
    }
};

TEST_F(LoadingBarOnOurData, TheStartUpBarFillsAsItsTextCounts)
{
    push_test_screen();
    hooks::set_thread_creation_fails(true);
    show_loading_screen(session.get());
    follow(hooks::loading_screen_view, 30);
    const auto shown = screenshot("loading_on_our_data");
    const hooks::LoadingScreenView view = hooks::loading_screen_view();
    ASSERT_TRUE(view.exists);
    EXPECT_GT(percent(view.text), 0);
    EXPECT_LT(percent(view.text), 50);
    // The text stands whole on the screen, and the bar's frame shows where the bar is not lit yet.
    EXPECT_LE(view.text_x + view.text_width, 800);
    const std::uint32_t frame_grey = shown->GetBits()[532 * 800 + 580];
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((frame_grey >> shift) & 0xFF), 0x2A, 3) << std::hex << frame_grey;
    hooks::set_thread_creation_fails(false);
    system().reset();
    release_loading_screen();
}

// The main menu's moving background, the a3d scene of the common skin, loads and is what the menu shows: sky at
// the top corners, and its clouds drift, which the still picture the menu falls back on never does.
TEST_F(FrontOnOurData, TheMainMenuDrawsItsAnimatedSky)
{
    push_test_screen();
    show_main_menu(session.get());
    steps(4);
    MainMenuScreen* menu = main_menu();
    ASSERT_NE(menu, nullptr);
    const auto& animation = menu->control().background_animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->has_animation()) << "the menu's a3d background did not load";
    const auto shown = screenshot("main_menu_on_our_data");
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{797, 2}}) {
        const std::uint32_t pixel = shown->GetBits()[y * 800 + x];
        const int red = static_cast<int>((pixel >> 16) & 0xFF);
        const int green = static_cast<int>((pixel >> 8) & 0xFF);
        const int blue = static_cast<int>(pixel & 0xFF);
        EXPECT_TRUE(blue > green && blue > red && (pixel >> 24) == 0xFF)
            << "at " << x << "," << y << ": " << std::hex << pixel << " is not the sky";
    }
    // Three seconds later the clouds' band of the sky (above the logo's and the buttons' rows) has moved.
    steps(100);
    const auto later = screenshot("main_menu_on_our_data_later");
    int moved = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 0; x < 800; ++x)
            moved += shown->GetBits()[y * 800 + x] != later->GetBits()[y * 800 + x] ? 1 : 0;
    EXPECT_GT(moved, 500) << "the sky stands still";
    system().reset();
    release_main_menu();
}

// The play button takes its hit shape from the star animation of the common skin: a star that draws nothing
// would leave no pixel to answer a click. Its middle is opaque, and what lies beyond its points is not.
TEST_F(FrontOnOurData, TheHitStarHasAShapeToHit)
{
    const auto render = oxlin::kite::get_common_skin().get_animation_render("root/main_menu/play_button/hit_animation");
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(render->has_animation()) << "the hit star did not load";
    EXPECT_NE(render->get_pixel(oxlin::math::Point2<int>(0, 0)) >> 24, 0u) << "the star's middle is clear";
    EXPECT_EQ(render->get_pixel(oxlin::math::Point2<int>(30, 30)) >> 24, 0u);
}

#endif

} // namespace
