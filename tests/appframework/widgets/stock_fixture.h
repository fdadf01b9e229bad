#pragma once
// The stock widgets' tests: an application base over the headless window system (its clipboard included) with
// a 400 x 300 manager, input helpers that go through the manager, and reading pixels drawn into a memory image.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/files/paths_testing.h"
#include "platform/window/null/null_window_testing.h"
#include "platform/window/window_core_testing.h"
#include "tests/support/test_font.h"

namespace stock_test {

// Headless for the life of the fixture, so that the clipboard is the null backend's.
struct Headless {
    Headless()
    {
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
    }
    ~Headless()
    {
        platform::windows::testing::reset();
        platform::testing::set_headless(std::nullopt);
    }
};

struct Stock {
    Headless headless;
    Kite::KiteAppBase app;
    Kite::WidgetManager& wm = *app.mWidgetManager;

    Stock() { wm.SetScreenMapping(Kite::Rect(0, 0, 400, 300), Kite::Rect(0, 0, 400, 300)); }
    ~Stock() { wm.RemoveAllWidgets(false, true); }

    void press(int x, int y, int code = 1)
    {
        wm.MouseMove(x, y);
        wm.MouseDown(x, y, code);
    }
    void click(int x, int y, int code = 1)
    {
        press(x, y, code);
        wm.MouseUp(x, y, code);
    }
    void updates(int count)
    {
        for (int i = 0; i < count; ++i)
            wm.UpdateFrame();
    }
};

inline std::shared_ptr<test_support::TestFont> test_font(int glyph_width = 8, int height = 16, int ascent = 12,
                                                         int ascent_padding = 0, int line_spacing_offset = 0)
{
    return std::make_shared<test_support::TestFont>(glyph_width, height, ascent, ascent_padding, line_spacing_offset);
}

// An image of one colour to draw widgets onto.
struct Canvas {
    Kite::MemoryImage image;

    Canvas(int width, int height, Kite::Color fill = Kite::Color(0, 0, 255))
    {
        image.Create(width, height);
        Kite::Graphics g(&image);
        g.SetColor(fill);
        g.FillRect(0, 0, width, height);
    }
    // The pixel's red, green and blue.
    Kite::Color at(int x, int y)
    {
        const std::uint32_t p = image.GetBits()[y * image.GetWidth() + x];
        return Kite::Color(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                           static_cast<int>(p & 0xFF));
    }
};

// An image filled with one colour, as a shared image for buttons, sliders and dialogs.
inline std::shared_ptr<Kite::MemoryImage> solid_image(int width, int height, Kite::Color color)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(width, height);
    Kite::Graphics g(image.get());
    g.SetColor(color);
    g.FillRect(0, 0, width, height);
    return image;
}

// Equal within one step per channel: image blits round their blend by one now and then.
inline ::testing::AssertionResult same_color(const Kite::Color& actual, const Kite::Color& expected)
{
    const auto near = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
    if (near(actual.red, expected.red) && near(actual.green, expected.green) && near(actual.blue, expected.blue))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.red << "," << actual.green << "," << actual.blue
                                         << ") is not (" << expected.red << "," << expected.green << ","
                                         << expected.blue << ")";
}

} // namespace stock_test

#define EXPECT_COLOR(actual, expected) EXPECT_TRUE(stock_test::same_color((actual), (expected)))
