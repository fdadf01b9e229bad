#pragma once
// The front-end screens' fixture: the real game application headless (recording drawing interface, manual
// clock, null sound output), test skins with the fixed-metrics font, a game session on the application, the
// cursor pictures on disk, and drawing and screenshots of a screen's root control.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/front/credits_screen.h"
#include "game/session/game_session.h"
#include "game/session/high_scores_testing.h"
#include "oxlin/kite/app/app_paths.h"
#include "oxlin/kite/app/app_paths_testing.h"
#include "oxlin/utils/path_utils.h"
#include "platform/files/paths.h"
#include "oxlin/kite/gui/controls/control.h"
#include "oxlin/kite/gui/screens/basic_screen.h"
#include "oxlin/kite/gui/screens/screen_control.h"
#include "oxlin/kite/gui/skins/skin_testing.h"
#include "oxlin/kite/sound/sound_api_testing.h"
#include "platform/audio/audio_testing.h"
#include "platform/ui/message_box_testing.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/support/test_font.h"

namespace front_test {

inline std::shared_ptr<Kite::MemoryImage> solid(int w, int h, std::uint32_t colour)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    std::fill(bits, bits + static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
    return image;
}

// The fixed-metrics test font that also draws each glyph as a block, so that screenshots show the texts.
class BlockFont : public test_support::TestFont {
public:
    void DrawString(Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color,
                    const Kite::Rect& clip) override
    {
        TestFont::DrawString(g, x, y, text, color, clip);
        const Kite::Color saved = g->GetColor();
        g->SetColor(color);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != L' ')
                g->FillRect(x + 8 * static_cast<int>(i) + 1, y - 10, 6, 10);
        g->SetColor(saved);
    }
    Font* Duplicate() override { return new BlockFont(*this); }
};

class FrontTest : public game_app_test::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        platform::audio::testing::use_backend("null");
        for (const char* name : {"normal", "gather_product", "select", "select_helper", "pour", "attack", "buy",
                                 "sell", "talk"})
            write_png(std::string("data/cursors/") + name + ".png", 4, 4, 0xFFFF0000);
        dir.write("xml/lang.xml", "<root>" + lang_body() + "</root>");
        // Made only now, after the test set-up has configured the platform it starts on.
        app_ = std::make_unique<game_app_test::GameApp>();
        app().set_language_property_file("xml/lang.xml");
        start(app());
        oxlin::kite::testing::reset_skins();
        oxlin::kite::testing::reset_sound_api();
        // The profiles folder (high-score tables) of this test alone, under the per-user root.
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        oxlin::kite::testing::reset_app_paths();
        static int run = 0;
        oxlin::kite::set_publisher_name("front_test_" + std::to_string(++run));
        oxlin::brackenfold::testing::reset_high_scores();
        platform::testing::clear_shown_message_boxes();
        for (const char* id : {"root/font/default", "root/credits/font"})
            tables().add_font(id, font);
        session = std::make_unique<oxlin::brackenfold::GameSession>(&app());
    }
    void TearDown() override
    {
        end_app();
        oxlin::brackenfold::testing::reset_high_scores();
        std::error_code error;
        std::filesystem::remove_all(platform::native_path(oxlin::kite::profiles_dir()), error);
        oxlin::kite::testing::reset_app_paths();
        platform::audio::testing::use_backend("");
        GameAppTest::TearDown();
    }

    // The application goes, as at the end of the program (it saves the user options).
    void end_app()
    {
        if (!app_)
            return;
        oxlin::brackenfold::release_credits_screen();
        app().screen_system()->reset();
        session.reset();
        // Playing sounds belong to the application's sound manager.
        oxlin::kite::testing::reset_sound_api();
        // Pictures may hold textures of the application's drawing interface.
        oxlin::kite::testing::clear_skins();
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        app_.reset();
    }
    game_app_test::GameApp& app() { return *app_; }

    // The language properties' body (under "<root>").
    virtual std::string lang_body() { return ""; }

    static oxlin::kite::testing::SkinTables& tables() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }
    oxlin::screens::ScreenSystem& screens() { return *app().screen_system(); }
    // Applies what is queued and calculates the stack once.
    void pass() { screens().calculate(); }
    void advance_ms(std::uint64_t ms) { tracing_clock.inner.advance(ms); }

    // The screen's root control drawn into a picture of the window's size.
    static std::shared_ptr<Kite::MemoryImage> draw(oxlin::kite::BasicScreen& screen)
    {
        auto picture = solid(800, 600, 0xFF000000u);
        Kite::Graphics g(picture.get());
        screen.control().draw_at(g, 0, 0);
        return picture;
    }
    static void screenshot(Kite::MemoryImage& image, const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(OX_GAME_SCREENSHOTS);
        std::filesystem::create_directories(folder);
        ImageLib::Image out;
        out.width = image.GetWidth();
        out.height = image.GetHeight();
        out.pixels = new std::uint32_t[static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height)];
        std::copy(image.GetBits(), image.GetBits() + static_cast<std::size_t>(out.width) * out.height, out.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage((folder / (name + ".png")).string(), out));
    }

    std::unique_ptr<game_app_test::GameApp> app_;
    std::shared_ptr<BlockFont> font = std::make_shared<BlockFont>();
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
};

} // namespace front_test
