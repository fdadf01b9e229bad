// The game screen base: the background hook before the root control draws, the textures dropped at every
// activation, and the overlay fade with its fixed step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/bf_basic_screen.h"
#include "platform/d3d/null/null_testing.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using game_app_test::GameApp;
using game_app_test::GameAppTest;
using oxlin::math::Dimensions2;

// Notes the order of its drawing hooks; with a colour, paints its whole root control in it as the background.
class NotingScreen : public BFBasicScreen {
public:
    NotingScreen(std::vector<std::string>* log, std::uint32_t colour = 0)
        : BFBasicScreen(nullptr, ""), log_(log), colour_(colour)
    {
    }
    void on_background(Kite::Graphics* g) override
    {
        log_->push_back("background");
        if (colour_ != 0) {
            g->SetColor(Kite::Color(static_cast<int>(colour_)));
            const Dimensions2<int> size = control().dimensions();
            g->FillRect(0, 0, size.width, size.height);
        }
    }
    void on_draw(Kite::Graphics*) override { log_->push_back("draw"); }

private:
    std::vector<std::string>* log_;
    std::uint32_t colour_;
};

TEST_F(GameAppTest, TheBackgroundHookRunsBeforeTheRootControlDraws)
{
    std::vector<std::string> log;
    NotingScreen screen(&log);
    EXPECT_NE(dynamic_cast<BFScreenControl*>(&screen.control()), nullptr);
    screen.control().set_dimensions(Dimensions2<int>(10, 10));
    Kite::MemoryImage target;
    target.Create(10, 10);
    Kite::Graphics g(&target);
    screen.control().draw_at(g, 0, 0);
    EXPECT_EQ(log, std::vector<std::string>({"background", "draw"}));
}

TEST_F(GameAppTest, EveryActivationDropsTheImagesTextures)
{
    namespace d3d = platform::d3d::testing;
    GameApp app;
    start(app);
    ASSERT_NE(app.mD3DInterface, nullptr);
    auto* screens = dynamic_cast<oxlin::kite::ScreenSystem*>(app.screen_system());
    auto first = std::make_shared<BFBasicScreen>(screens, "");
    screens->push(first);
    screens->calculate();

    Kite::MemoryImage picture;
    picture.Create(16, 16);
    auto draw_picture = [&] { ASSERT_TRUE(app.mD3DInterface->GetTextureData(&picture)); };
    draw_picture();
    const int with_picture = d3d::live(d3d::Kind::texture);
    ASSERT_GT(with_picture, 0);

    // An overlay on top, then the first screen on top again: each activation drops the textures.
    auto overlay = std::make_shared<BFBasicScreen>(screens, "");
    screens->push_overlay(overlay);
    screens->calculate();
    EXPECT_LT(d3d::live(d3d::Kind::texture), with_picture);
    draw_picture();
    EXPECT_EQ(d3d::live(d3d::Kind::texture), with_picture);
    screens->pop_top();
    screens->calculate();
    EXPECT_TRUE(first->is_active());
    EXPECT_LT(d3d::live(d3d::Kind::texture), with_picture);
}

class FaderTest : public app_test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        configure(app);
        app.mFrameTime = 32;
    }
    Kite::KiteAppBase app;
};

TEST_F(FaderTest, AQuarterSecondAtThirtyTwoMillisecondsEndsAtTheEighthAdvance)
{
    std::vector<std::string> log;
    NotingScreen screen(&log);
    FaderPushScreenEffect fader(&screen, &app, 0.25f);
    EXPECT_FLOAT_EQ(fader.step(), 0.032f);
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(fader.advance()) << i;
    EXPECT_FALSE(fader.advance());
    EXPECT_FALSE(fader.advance());
    EXPECT_FLOAT_EQ(fader.progress(), 1.0f);

    // No length: over at once, never a division by zero.
    FaderPushScreenEffect instant(&screen, &app, 0.0f);
    EXPECT_FALSE(instant.advance());
    EXPECT_FLOAT_EQ(instant.progress(), 1.0f);
}

// Component c (16 red, 8 green, 0 blue) of a pixel is within 2 of the expected value.
::testing::AssertionResult near(std::uint32_t pixel, int shift, int expected)
{
    const int value = static_cast<int>((pixel >> shift) & 0xFF);
    if (std::abs(value - expected) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "component " << value << ", expected " << expected;
}

TEST_F(FaderTest, TheWindowIsDimmedThroughTheGraphicsAndThePictureCentredOnTheImage)
{
    std::vector<std::string> log;
    NotingScreen screen(&log, 0xFFFF0000);
    screen.control().set_dimensions(Dimensions2<int>(301, 201));
    FaderPushScreenEffect fader(&screen, &app, 0.25f);
    fader.on_started();
    ASSERT_NE(fader.captured(), nullptr);
    EXPECT_EQ(fader.captured()->GetWidth(), 301);

    Kite::MemoryImage window;
    window.Create(800, 600);
    auto clear = [&] {
        std::fill(window.GetBits(), window.GetBits() + 800 * 600, 0xFFFFFFFFu);
        window.BitsChanged();
    };
    clear();
    {
        // At progress 0: neither dimming nor picture.
        Kite::Graphics g(&window);
        fader.on_draw(&g);
        EXPECT_EQ(window.GetBits()[300 * 800 + 400], 0xFFFFFFFFu);
        EXPECT_EQ(window.GetBits()[10 * 800 + 10], 0xFFFFFFFFu);
    }
    for (int i = 0; i < 4; ++i)
        fader.advance();
    {
        Kite::Graphics g(&window);
        g.Translate(50, 50);
        g.ClipRect(0, 0, 20, 20);
        fader.on_draw(&g);
    }
    const std::uint32_t* bits = window.GetBits();
    // Dimmed at alpha 65 only where the translated clip lets the fill through.
    EXPECT_TRUE(near(bits[55 * 800 + 55], 16, 190));
    EXPECT_TRUE(near(bits[55 * 800 + 55], 0, 190));
    EXPECT_EQ(bits[10 * 800 + 10], 0xFFFFFFFFu);
    // The picture at alpha 131 over white, its corner at (250, 200) whatever the translation and clip.
    EXPECT_TRUE(near(bits[200 * 800 + 250], 16, 255));
    EXPECT_TRUE(near(bits[200 * 800 + 250], 8, 124));
    EXPECT_TRUE(near(bits[400 * 800 + 550], 8, 124));
    EXPECT_EQ(bits[199 * 800 + 250], 0xFFFFFFFFu);
    EXPECT_EQ(bits[200 * 800 + 249], 0xFFFFFFFFu);
    EXPECT_EQ(bits[401 * 800 + 550], 0xFFFFFFFFu);

    // At the end: black at alpha 128 and the picture opaque.
    while (fader.advance()) {
    }
    clear();
    {
        Kite::Graphics g(&window);
        fader.on_draw(&g);
    }
    EXPECT_TRUE(near(window.GetBits()[10 * 800 + 10], 0, 127));
    EXPECT_TRUE(near(window.GetBits()[300 * 800 + 400], 16, 255));
    EXPECT_TRUE(near(window.GetBits()[300 * 800 + 400], 8, 0));

    fader.on_stopped();
    EXPECT_EQ(fader.captured(), nullptr);
}

} // namespace
