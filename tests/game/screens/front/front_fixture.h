#pragma once
// The front screens' fixture: the game application (headless, manual clock, 800 x 600, 32 ms frames) with its
// screen system, a game session on a fresh per-user root, a skin holding the fonts, pictures and texts the front
// screens name, and a script of input through the widget manager, frames of the screen system and screenshots.
//
// Fonts paint every glyph as a 6 x 12 block 8 pixels apart, so text shows in pixels and in screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "appframework/codecs/image_files.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/session/background_patches_downloader.h"
#include "game/screens/front/loading_screen.h"
#include "game/screens/front/loading_screen_testing.h"
#include "game/screens/front/logo_screen.h"
#include "game/services/user_options.h"
#include "game/session/game_session.h"
#include "game/session/high_scores_testing.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/screens/support/screen_harness.h"

namespace front_test {

// The screen harness's block font: 8 pixels a glyph, each a 6 x 12 block above the baseline.
using BlockFont = oxlin::brackenfold::testing::BlockFont;

inline std::shared_ptr<Kite::MemoryImage> flat_image(int w, int h, std::uint32_t argb)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i)
        bits[i] = argb;
    image->BitsChanged();
    return image;
}

class FrontTest : public game_app_test::GameAppTest {
protected:
    // Before the application starts: the layout files, the options, then the application and the skin.
    void SetUp() override
    {
        GameAppTest::SetUp();
        dir.write("xml/properties.xml", "<root>" + common_properties() + "</root>");
        dir.write("xml/properties_en.xml", "<root>" + language_properties() + "</root>");
        app.set_language_property_file((dir.path() / "xml" / "properties_en.xml").string());
        write_png("data/bugs/snail/move/right.png", 40, 20, 0xFF00A000u);
        start(app);
        screens = dynamic_cast<oxlin::kite::ScreenSystem*>(app.screen_system());
        ASSERT_NE(screens, nullptr);
        oxlin::kite::testing::reset_skins();
        auto& skin = tables();
        for (const char* id :
             {"root/loading/font", "root/font/default", "root/select_user/list_box/font", "root/new_user/edit/font"})
            skin.add_font(id, font);
        skin.add_image("root/loading/progress", flat_image(200, 20, 0xFF2060FFu));
        skin.set_value("root/loading/progress", "position", L"300; 500");
        skin.set_value("root/select_user/list_box", "position", L"100; 100");
        skin.set_value("root/select_user/list_box", "dimensions", L"200; 160");
        skin.set_value("root/new_user/edit", "position", L"100; 100");
        skin.set_value("root/new_user/edit", "dimensions", L"200; 20");
        skin.set_value("root/main_menu/adventure", "position", L"300; 200");
        skin.set_text("root/loading/@text", L"%percent% %");
        skin.set_text("root/main_change_user/@text", L"Change user");
        skin.set_text("root/main_change_user/@text2", L"(%name%)");
        skin.set_text("root/delete_confirmation/@text", L"Delete %name%?");
        skin.set_text("root/button/ok/@label", L"OK");
        skin.set_text("root/button/game_adventure/@label", L"Adventure");
        // A profiles folder of the test's own under the scratch per-user root.
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        oxlin::kite::testing::reset_app_paths();
        static int run = 0;
        oxlin::kite::set_publisher_name("front_test_" + std::to_string(++run));
        oxlin::brackenfold::testing::reset_high_scores();
        ASSERT_FALSE(Kite::GetRoamingAppDataPath().empty());
        ASSERT_EQ(oxlin::kite::profiles_dir().rfind(Kite::GetRoamingAppDataPath(), 0), 0u)
            << oxlin::kite::profiles_dir();
        session = std::make_unique<oxlin::brackenfold::GameSession>(&app);
    }

    void TearDown() override
    {
        // The screens first: their workers end before the hooks they may call change.
        screens->reset();
        oxlin::brackenfold::release_logo_screen();
        oxlin::brackenfold::release_loading_screen();
        oxlin::brackenfold::release_main_menu();
        oxlin::brackenfold::testing::set_thread_creation_fails(false);
        oxlin::brackenfold::testing::set_after_load_step(nullptr);
        oxlin::brackenfold::BackgroundPatchesDownloader::release();
        session.reset();
        oxlin::brackenfold::testing::reset_high_scores();
        // The sound API keeps the buttons' playing sounds beyond the application that made them.
        oxlin::kite::testing::reset_sound_api();
        oxlin::kite::testing::clear_skins();
        GameAppTest::TearDown();
    }

    virtual std::string common_properties() { return ""; }
    // The buttons the cases press, each a fixed rectangle, in the block font.
    static std::string button(const std::string& name, int x, int y)
    {
        return "<" + name + " position=\"" + std::to_string(x) + "; " + std::to_string(y) +
               "\" dimensions=\"160; 30\" auto_resize_by_content=\"false\"/>";
    }
    static std::string language_properties()
    {
        const std::string style = " normal_font=\"root/font/default\" active_font=\"root/font/default\" "
                                  "normal_color=\"220; 220; 220\" active_color=\"255; 200; 0\"";
        return "<button_styles><normal" + style + "/><menu" + style + "/><version" + style + "/></button_styles>" +
               "<main_menu>" + button("adventure", 320, 100) + button("options", 320, 150) +
               button("highscores", 320, 200) + button("exit", 320, 250) + button("version", 620, 550) +
               button("logoff", 20, 20) + "</main_menu>" + "<select_user dimensions=\"800; 600\">" +
               button("ok", 100, 300) + button("new", 300, 300) + button("delete", 500, 300) +
               "<list_box list_box_x=\"100\" list_box_y=\"100\" list_box_width=\"200\" "
               "list_box_height=\"160\"/></select_user>" +
               "<new_user dimensions=\"800; 600\" edit_x=\"100\" edit_y=\"100\" width=\"200\" height=\"20\">" +
               button("ok", 100, 300) + button("cancel", 300, 300) + "</new_user>";
    }

    oxlin::kite::testing::SkinTables& tables() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }

    // The manifest of the group "Common" with these image files (relative to the program folder).
    void common_group(const std::vector<std::string>& files)
    {
        std::string text = "<ResourceManifest>\n<Resources id=\"Common\">\n";
        for (const std::string& file : files)
            text += "<Image path=\"" + file + "\"/>\n";
        text += "</Resources>\n</ResourceManifest>\n";
        dir.write("common.xml", text);
        ASSERT_TRUE(app.resource_manager()->ParseManifestFile((dir.path() / "common.xml").string()));
    }

    // Frames of the application's step: the widgets' update, which runs the screen system's calculation as the
    // application's update does.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            app.mCurrentStep = app.mFrameTime;
            app.mWidgetManager->UpdateFrame();
        }
    }
    // A frame drawn, then calculated.
    void drawn_steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            frame();
            steps(1);
        }
    }
    // Frames until the condition holds, at most limit; the number taken, or -1.
    int steps_until(const std::function<bool()>& done, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            steps(1);
            if (done())
                return i;
        }
        return -1;
    }
    // Waits (bounded) until the condition holds on another thread's work.
    static bool wait_for(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    template <class T>
    T* top() const
    {
        return dynamic_cast<T*>(screens->top().get());
    }

    void click(int x, int y)
    {
        Kite::WidgetManager& m = *app.mWidgetManager;
        m.MouseMove(x, y);
        m.MouseDown(x, y, 1);
        m.MouseUp(x, y, 1);
    }
    void double_click(int x, int y)
    {
        click(x, y);
        app.mWidgetManager->MouseDown(x, y, 2);
        app.mWidgetManager->MouseUp(x, y, 2);
    }
    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            app.mWidgetManager->KeyChar(c);
    }

    std::shared_ptr<Kite::MemoryImage> frame()
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(800, 600);
        image->Clear();
        Kite::Graphics g(image.get());
        app.mWidgetManager->DrawWidgetsTo(&g);
        return image;
    }
    void screenshot(const std::string& name)
    {
        auto image = frame();
#ifdef OX_GAME_SCREENSHOTS
        const std::filesystem::path folder = std::filesystem::path(OX_GAME_SCREENSHOTS) / "game.screens.front";
#else
        // Beside the test program: the test runs in a scratch folder that goes away.
        const std::filesystem::path folder =
            std::filesystem::canonical("/proc/self/exe").parent_path() / "screenshots" / "game.screens.front";
#endif
        std::filesystem::create_directories(folder);
        ImageLib::Image png;
        png.width = image->GetWidth();
        png.height = image->GetHeight();
        const std::size_t count = static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
        png.pixels = new std::uint32_t[count];
        std::copy(image->GetBits(), image->GetBits() + count, png.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage((folder / (name + ".png")).string(), png)) << name;
    }

    game_app_test::GameApp app;
    oxlin::kite::ScreenSystem* screens = nullptr;
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
    std::shared_ptr<BlockFont> font = std::make_shared<BlockFont>();
};

} // namespace front_test
