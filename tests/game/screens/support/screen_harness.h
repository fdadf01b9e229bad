#pragma once
// The screen tests' harness: the real game application, 800 x 600, headless, on the recording Direct3D device
// and the manual clock, in a scratch program folder with the layout properties and pictures the cases write (the
// skin texts and fonts go into the test tables of the skins); a plain test screen to host a control under test; a
// script of input (moves, presses, clicks, keys, characters) sent as window messages through the window procedure,
// the widget manager and the input processor to the controls as typed events; steps of one frame (the clock
// advanced by the frame time, one update, one frame drawn); and screenshots of the widget tree with the cursor.
//
// Pictures are flat colours; the font paints every glyph as a block, so text shows in pixels and in screenshots.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/codecs/image_files.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/app/brackenfold_app.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/number_format_testing.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "platform/win32.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

#ifndef OX_SCREENSHOT_DIR
#define OX_SCREENSHOT_DIR "screenshots/game.screens"
#endif

namespace oxlin::brackenfold::testing {

// A plain game screen on "root/test_screen" that counts the presses no control of it handled.
class TestScreen : public BFBasicScreen {
public:
    // It fills the window, so that every control on it can be hit.
    explicit TestScreen(kite::ScreenSystem* system) : BFBasicScreen(system, "root/test_screen")
    {
        control().set_dimensions(math::Dimensions2<int>(800, 600));
    }
    void on_click() override { ++clicks; }
    int clicks = 0;
};

// Glyphs 8 pixels apart, each a 6 x 12 block above the baseline, drawn through the Graphics (so its translation
// applies; the clip is the Graphics' own).
class BlockFont : public Kite::Font {
public:
    BlockFont()
    {
        mHeight = 16;
        mAscent = 12;
    }
    int StringWidth(const std::wstring& text) override { return 8 * static_cast<int>(text.size()); }
    void DrawString(Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color,
                    const Kite::Rect&) override
    {
        const Kite::Color saved = g->GetColor();
        g->SetColor(color);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] != L' ')
                g->FillRect(x + 8 * static_cast<int>(i) + 1, y - 12, 6, 12);
        g->SetColor(saved);
    }
    Font* Duplicate() override { return new BlockFont(*this); }
};

inline std::shared_ptr<Kite::MemoryImage> flat_image(int w, int h, std::uint32_t argb)
{
    return controls_test::make_image(w, h, [argb](int, int) { return argb; });
}

class ScreenHarness : public game_app_test::GameAppTest {
public:
    void SetUp() override
    {
        GameAppTest::SetUp();
        // The sound service keeps instances of the application it last played through.
        kite::testing::reset_sound_api();
        kite::testing::reset_skins();
        testing::reset_number_format();
        skin().add_font("font", font);
        properties("", "");
    }
    void TearDown() override
    {
        test_screen.reset();
        if (launched_) {
            app.BeforeShutdown();
            app.Shutdown();
        }
        testing::reset_number_format();
        kite::testing::reset_skins();
        kite::testing::reset_sound_api();
        GameAppTest::TearDown();
    }

    kite::testing::SkinTables& skin() { return kite::testing_tables(kite::get_skin()); }
    // The layout properties, before the application starts: the common and the language files, each the body of a
    // "<root>" document. The language file also gets the button styles the game's dialogs name, all in the
    // harness's font.
    void properties(const std::string& common_body, const std::string& lang_body)
    {
        const std::string styles = R"(<button_styles>
  <normal normal_font="font" active_font="font" normal_color="20; 20; 20" active_color="200; 0; 0"/>
  <normal_small normal_font="font" active_font="font" normal_color="20; 20; 20" active_color="200; 0; 0"/>
</button_styles>)";
        dir.write("xml/properties.xml", "<root>" + common_body + "</root>");
        dir.write("xml/properties_en.xml", "<root>" + styles + lang_body + "</root>");
    }
    // The layout of a button that keeps its rectangle and centres its caption.
    static std::string button(const std::string& name, int x, int y, int w, int h)
    {
        return "<" + name + " position=\"" + std::to_string(x) + "; " + std::to_string(y) + "\" dimensions=\"" +
               std::to_string(w) + "; " + std::to_string(h) +
               "\" auto_resize_by_content=\"false\" align=\"center\" rect_alignment_hor=\"center\" "
               "rect_alignment_ver=\"center\"/>";
    }
    void text(const std::string& path, const std::wstring& value) { skin().set_text(path, value); }
    // A flat picture file "<path>.png" in the program folder, which the game's image cache loads by its path.
    void picture(const std::string& path, int w, int h, std::uint32_t argb) { write_png(path + ".png", w, h, argb); }

    // The real game application, 800 x 600, on the property files written so far.
    App& launch()
    {
        if (!launched_) {
            app.set_common_property_file((dir.path() / "xml/properties.xml").string());
            app.set_language_property_file((dir.path() / "xml/properties_en.xml").string());
            start(app);
            launched_ = true;
        }
        return app;
    }
    kite::ScreenSystem& system() { return *dynamic_cast<kite::ScreenSystem*>(launch().screen_system()); }

    // The test screen, pushed and settled.
    TestScreen& push_test_screen()
    {
        test_screen = std::make_shared<TestScreen>(&system());
        system().push(test_screen);
        steps(1);
        return *test_screen;
    }

    // The script: window messages through the window procedure, the widget manager and the input processor.
    void move(int x, int y) { input(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    // The window system's word that the pointer rests there (the headless window sends none by itself).
    void hover(int x, int y) { input(WM_MOUSEHOVER, 0, MAKELPARAM(x, y)); }
    void press(int x, int y)
    {
        move(x, y);
        input(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    void release(int x, int y) { input(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    void right_click(int x, int y)
    {
        move(x, y);
        input(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        input(WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void double_click(int x, int y)
    {
        click(x, y);
        input(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
        input(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void wheel(int notches) { input(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * 120)), 0); }
    void key(int vk)
    {
        input(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        input(WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
    }
    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            input(WM_CHAR, static_cast<WPARAM>(c), 1);
    }
    // n frames: the clock advances by the frame time, then one update (the screen stack's pass, the widgets'
    // update) and one frame on the recording device.
    void steps(int n)
    {
        launch();
        for (int i = 0; i < n; ++i) {
            tracing_clock.inner.advance(32);
            // The main loop's state machine: messages, then the update, then the frame; bounded.
            // The loop's first pass only takes the time it starts from: it gets one more frame time.
            bool updated = false;
            for (int pass = 0; pass < 40 && !updated; ++pass) {
                if (pass == 20)
                    tracing_clock.inner.advance(32);
                app.UpdateAppStep(&updated);
            }
            EXPECT_TRUE(updated) << "no update in one frame time";
            app.DrawDirtyStuff();
        }
    }

    // The widget tree and the custom cursor drawn by the software Graphics into an 800 x 600 image of
    // transparent black, as the application's screenshot draws them.
    std::shared_ptr<Kite::MemoryImage> frame()
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(800, 600);
        image->Clear();
        Kite::Graphics g(image.get());
        app.mWidgetManager->DrawWidgetsTo(&g);
        app.cursor_manager().draw(&g);
        return image;
    }
    // The frame written as <build>/screenshots/game.screens/<name>.png.
    std::shared_ptr<Kite::MemoryImage> screenshot(const std::string& name)
    {
        auto image = frame();
        std::filesystem::create_directories(OX_SCREENSHOT_DIR);
        ImageLib::Image png;
        png.width = image->GetWidth();
        png.height = image->GetHeight();
        const std::size_t count = static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
        png.pixels = new std::uint32_t[count];
        std::copy(image->GetBits(), image->GetBits() + count, png.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage(std::string(OX_SCREENSHOT_DIR) + "/" + name + ".png", png)) << name;
        return image;
    }

    game_app_test::GameApp app;
    std::shared_ptr<BlockFont> font = std::make_shared<BlockFont>();
    std::shared_ptr<TestScreen> test_screen;

private:
    void input(UINT message, WPARAM wparam, LPARAM lparam)
    {
        launch();
        send(app, message, wparam, lparam);
        pump(app);
    }

    bool launched_ = false;
};

} // namespace oxlin::brackenfold::testing
