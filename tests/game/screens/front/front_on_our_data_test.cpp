// The front screens on our own data set: the built paks beside the program, the real skins, texts and layouts,
// the game application headless under the screen harness. Each case checks that what the data names for a screen
// is drawn: a text counts as drawn when the frame with it differs from the frame without it.
#include <filesystem>
#include <memory>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/screens/front/comics_screen.h"
#include "game/screens/front/options_screen.h"
#include "game/session/game_session.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace fs = std::filesystem;

#ifdef OX_BRACKENFOLD_PATH

class FrontOnOurData : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        // As the program's start-up has it: static texts take their font and colour from the layout properties.
        oxlin::kite::set_text_property_mode(true);
        make_our_skins();
        session = std::make_unique<GameSession>(&app);
    }
    void TearDown() override
    {
        system().reset();
        session.reset();
        OurDataHarness::TearDown();
        oxlin::kite::set_text_property_mode(false);
    }

    static bool same(Kite::MemoryImage& a, Kite::MemoryImage& b)
    {
        const std::size_t count = static_cast<std::size_t>(a.GetWidth()) * static_cast<std::size_t>(a.GetHeight());
        return std::equal(a.GetBits(), a.GetBits() + count, b.GetBits());
    }

    std::unique_ptr<GameSession> session;
};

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
    const Caption captions[6] = {{"root/options/@title", 0, 16, 400, 36},
                                 {"root/options/@music", 50, 76, 300, 24},
                                 {"root/options/@sound", 50, 146, 300, 24},
                                 {"root/options/@fullscreen", 86, 214, 280, 24},
                                 {"root/options/@custom_cursor", 86, 254, 280, 24},
                                 {"root/options/@game_warnings", 86, 294, 306, 24}};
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
    EXPECT_EQ(description.absolute_position().y, 24);
    EXPECT_EQ(description.dimensions().width, 520);
    EXPECT_EQ(description.dimensions().height, 60);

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

#endif

} // namespace
