#pragma once
// The screen tests' harness: an 800 x 600 application with the framework screen system over its widget manager, a
// scratch program folder with the skin texts, layout properties and pictures the cases write, a plain test screen
// to host a control under test, a script of input (moves, presses, clicks, keys, characters) that goes through the
// widget manager and the input processor to the controls as typed events, steps of one frame (the screen system's
// calculation and the widgets' update), and screenshots of the whole widget tree.
//
// Pictures are flat colours; fonts paint every glyph as a box, so text shows in pixels and in screenshots.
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
#include "game/app/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/number_format_testing.h"
#include "oxlin/kite/gui/screens/screen_system.h"
#include "oxlin/kite/gui/skins/skin_testing.h"
#include "platform/win32.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

#ifndef OX_SCREENSHOT_DIR
#define OX_SCREENSHOT_DIR "screenshots/game.screens"
#endif

namespace oxlin::brackenfold::testing {

// A plain game screen on "root/test_screen" that counts the presses no control of it handled.
class TestScreen : public BFBasicScreen {
public:
    TestScreen() : BFBasicScreen(nullptr, "root/test_screen") {}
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

class ScreenHarness : public properties_test::SelecterTest {
public:
    void SetUp() override
    {
        SelecterTest::SetUp();
        app.mWidth = 800;
        app.mHeight = 600;
        app.mFrameTime = 32;
        kite::testing::reset_skins();
        testing::reset_number_format();
        ResourceManager::instance().clear();
        skin().add_font("font", font);
    }
    void TearDown() override
    {
        if (test_screen)
            test_screen.reset();
        system.reset();
        ResourceManager::instance().clear();
        testing::reset_number_format();
        kite::testing::reset_skins();
        SelecterTest::TearDown();
    }

    kite::testing::SkinTables& skin() { return kite::testing_tables(kite::get_skin()); }
    // The layout properties: the common and the language files, each the body of a "<root>" document. The
    // language file also gets the button styles the game's dialogs name, all in the harness's font.
    void properties(const std::string& common_body, const std::string& lang_body)
    {
        const std::string styles = R"(<button_styles>
  <normal normal_font="font" active_font="font" normal_color="20; 20; 20" active_color="200; 0; 0"/>
  <normal_small normal_font="font" active_font="font" normal_color="20; 20; 20" active_color="200; 0; 0"/>
</button_styles>)";
        register_files("<root>" + common_body + "</root>", "<root>" + styles + lang_body + "</root>");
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
    // A flat picture the skin and the game's image cache find by its path.
    std::shared_ptr<Kite::MemoryImage> picture(const std::string& path, int w, int h, std::uint32_t argb)
    {
        auto image = flat_image(w, h, argb);
        skin().path_images[path] = image;
        return image;
    }

    // The test screen, pushed and settled.
    TestScreen& push_test_screen()
    {
        test_screen = std::make_shared<TestScreen>();
        system.push(test_screen);
        steps(1);
        return *test_screen;
    }

    // The script.
    void move(int x, int y) { manager.MouseMove(x, y); }
    void press(int x, int y)
    {
        move(x, y);
        manager.MouseDown(x, y, 1);
    }
    void release(int x, int y) { manager.MouseUp(x, y, 1); }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    void right_click(int x, int y)
    {
        move(x, y);
        manager.MouseDown(x, y, -1);
        manager.MouseUp(x, y, -1);
    }
    void double_click(int x, int y)
    {
        click(x, y);
        manager.MouseDown(x, y, 2);
        manager.MouseUp(x, y, 2);
    }
    void wheel(int notches) { manager.MouseWheel(notches); }
    void key(int vk)
    {
        manager.KeyDown(vk);
        manager.KeyUp(vk);
    }
    void type(const std::wstring& text)
    {
        for (wchar_t c : text)
            manager.KeyChar(c);
    }
    // n frames: the screen system's calculation (queued commands first), then the widgets' update.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            system.calculate();
            manager.UpdateFrame();
        }
    }

    // Every widget drawn into an 800 x 600 image of transparent black.
    std::shared_ptr<Kite::MemoryImage> frame()
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(800, 600);
        image->Clear();
        Kite::Graphics g(image.get());
        manager.DrawWidgetsTo(&g);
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

    Kite::KiteAppBase app;
    Kite::WidgetManager& manager = *app.mWidgetManager;
    kite::ScreenSystem system{&manager};
    std::shared_ptr<BlockFont> font = std::make_shared<BlockFont>();
    std::shared_ptr<TestScreen> test_screen;
};

} // namespace oxlin::brackenfold::testing
