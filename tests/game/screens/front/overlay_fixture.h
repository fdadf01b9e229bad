#pragma once
// The overlay and credits screens' fixture over the screen-test harness: the real game application on the layout
// properties a test names, the null sound output (so that previews are heard on the loopback device), a game
// session on the application, the cursor pictures on disk, a profiles folder of the test's own for the high-score
// tables, and the fixed-metrics test font (8-pixel glyphs, ascent 12) that records its draws and paints blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/screens/front/credits_screen.h"
#include "game/session/game_session.h"
#include "game/session/high_scores_testing.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin/utils/path_utils.h"
#include "platform/audio/audio_testing.h"
#include "platform/files/paths.h"
#include "platform/ui/message_box_testing.h"
#include "tests/game/screens/support/screen_harness.h"
#include "tests/support/test_font.h"

namespace overlay_test {

// The recording test font that also paints each glyph as a block, so that screenshots show the texts.
class RecordingBlockFont : public test_support::TestFont {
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
    Font* Duplicate() override { return new RecordingBlockFont(*this); }
};

inline std::shared_ptr<Kite::MemoryImage> solid(int w, int h, std::uint32_t colour)
{
    return oxlin::brackenfold::testing::flat_image(w, h, colour);
}

class OverlayTest : public oxlin::brackenfold::testing::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        platform::audio::testing::use_backend("null");
        for (const char* name :
             {"normal", "gather_product", "select", "select_helper", "pour", "attack", "buy", "sell", "talk"})
            picture(std::string("data/cursors/") + name, 4, 4, 0xFFFF0000);
        properties("", lang_body());
        launch();
        // The profiles folder (high-score tables) of this test alone, under the per-user root.
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        oxlin::kite::testing::reset_app_paths();
        static int run = 0;
        oxlin::kite::set_publisher_name("front_test_" + std::to_string(++run));
        oxlin::brackenfold::testing::reset_high_scores();
        platform::testing::clear_shown_message_boxes();
        for (const char* id : {"root/font/default", "root/credits/font"})
            skin().add_font(id, recording_font);
        session = std::make_unique<oxlin::brackenfold::GameSession>(&app);
    }
    void TearDown() override
    {
        oxlin::brackenfold::release_credits_screen();
        system().reset();
        session.reset();
        oxlin::brackenfold::testing::reset_high_scores();
        std::error_code error;
        std::filesystem::remove_all(platform::native_path(oxlin::kite::profiles_dir()), error);
        oxlin::kite::testing::reset_app_paths();
        platform::testing::clear_shown_message_boxes();
        ScreenHarness::TearDown();
        platform::audio::testing::use_backend("");
    }

    // The language properties' body (under "<root>").
    virtual std::string lang_body() { return ""; }

    oxlin::kite::testing::SkinTables& tables() { return skin(); }
    oxlin::screens::ScreenSystem& screens() { return system(); }
    // Applies what is queued and calculates the stack once, without drawing.
    void pass() { system().calculate(); }
    void advance_ms(std::uint64_t ms) { tracing_clock.inner.advance(ms); }

    std::shared_ptr<RecordingBlockFont> recording_font = std::make_shared<RecordingBlockFont>();
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
};

} // namespace overlay_test
