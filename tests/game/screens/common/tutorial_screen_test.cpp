#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/common/blink_control.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::TutorialScreen;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

// A button that counts the presses that began on it.
struct PressProbe : oxlin::kite::BasicButton {
    using BasicButton::BasicButton;
    void on_selected() override
    {
        ++presses;
        BasicButton::on_selected();
    }
    int presses = 0;
};

std::uint32_t alpha(Kite::MemoryImage& image, int x, int y)
{
    return image.GetBits()[static_cast<std::size_t>(y) * image.GetWidth() + x] >> 24;
}

// The hole is a 40 x 40 opaque picture at (100, 100); the test screen has a button under it and one in the dark.
class Tutorial : public Harness {
protected:
    void SetUp() override
    {
        Harness::SetUp();
        properties("", tutorial_layout(""));
        picture("data/tutorial/hole", 40, 40, 0xFFFFFFFFu);
        text("root/tutorial/@hint", L"Press the seed");
        text("root/button/tutorial_baloon_close/@label", L"Close");
    }

    static std::string tutorial_layout(const std::string& extra)
    {
        return R"(<tutorial text_dim="160; 40" text_font="font">)" + button("close_button", 0, 0, 60, 20) +
               R"(<hint baloon_pos="400; 300" unfade_img_path="data/tutorial/hole" unfade_img_pos="100; 100"/>
<skip any_click_to_skip="true" unfade_img_path="data/tutorial/hole" unfade_img_pos="100; 100"/>)" +
               extra + "</tutorial><test_screen>" + button("under_hole", 110, 110, 20, 20) +
               button("in_dark", 600, 500, 40, 30) + "</test_screen>";
    }

    // The test screen with its two buttons, then the hint pushed as the tutorial manager does.
    std::shared_ptr<TutorialScreen> show(const std::string& hint)
    {
        push_test_screen();
        under_hole = std::make_unique<PressProbe>(test_screen->control(), "root/test_screen/under_hole");
        in_dark = std::make_unique<PressProbe>(test_screen->control(), "root/test_screen/in_dark");
        auto tutorial = std::make_shared<TutorialScreen>(nullptr, hint);
        system().push_overlay(tutorial);
        steps(1);
        return tutorial;
    }
    // Past the click delay of 0.5 s.
    void wait_out_the_delay() { steps(20); }
    bool on_top(const std::shared_ptr<TutorialScreen>& tutorial) { return system().top() == tutorial; }

    void TearDown() override
    {
        under_hole.reset();
        in_dark.reset();
        Harness::TearDown();
    }

    std::unique_ptr<PressProbe> under_hole;
    std::unique_ptr<PressProbe> in_dark;
};

TEST_F(Tutorial, TheDarkLayerAndItsHole)
{
    auto tutorial = show("hint");
    Kite::MemoryImage& fader = tutorial->fader();
    ASSERT_EQ(fader.GetWidth(), 800);
    ASSERT_EQ(fader.GetHeight(), 600);
    EXPECT_EQ(alpha(fader, 10, 10), 128u);
    EXPECT_EQ(alpha(fader, 100, 100), 0u);
    EXPECT_EQ(alpha(fader, 139, 139), 0u);
    EXPECT_EQ(alpha(fader, 140, 120), 128u);

    const struct {
        float fader_alpha;
        std::uint32_t expected;
    } cases[] = {{1.3f, 255u}, {-0.2f, 0u}, {0.5f, 128u}, {0.25f, 64u}};
    for (const auto& c : cases) {
        tutorial->set_fader_alpha(c.fader_alpha);
        EXPECT_EQ(alpha(fader, 10, 10), c.expected) << c.fader_alpha;
        EXPECT_EQ(alpha(fader, 120, 120), 0u) << "an opaque cut-out pixel makes a hole";
    }
}

TEST_F(Tutorial, HalfTransparentAndClippedCutOuts)
{
    // Columns of alpha 255, 128 and 0; the picture reaches past the window's right edge.
    write_png("data/tutorial/soft.png", 3, 2, 0xFFFFFFFFu);
    picture("data/tutorial/half", 30, 30, 0x80FFFFFFu);
    auto tutorial = show("hint");
    Kite::MemoryImage& fader = tutorial->fader();
    tutorial->set_unfade_img_path("data/tutorial/half");
    EXPECT_EQ(alpha(fader, 110, 110), 64u) << "128 over 128";
    EXPECT_EQ(alpha(fader, 100, 99), 128u);
    tutorial->set_unfade_img_pos(Point2<int>(780, 590));
    EXPECT_EQ(alpha(fader, 799, 599), 64u);
    EXPECT_EQ(alpha(fader, 779, 599), 128u);
    tutorial->set_unfade_img_path("data/tutorial/none");
    EXPECT_EQ(alpha(fader, 799, 599), 128u) << "no picture, no hole";
}

// Presses and moves read the mask, not the layer's pixels: it must say "dark" exactly where a pixel's alpha is not
// 0, for every pixel of the window, whatever the cut-out, its place and the darkness.
TEST_F(Tutorial, TheMaskAnswersEveryPointAsThePixels)
{
    picture("data/tutorial/half", 30, 30, 0x80FFFFFFu);
    auto tutorial = show("hint");
    Kite::MemoryImage& fader = tutorial->fader();
    const struct {
        const char* picture;
        Point2<int> at;
        float darkness;
    } cases[] = {
        {"data/tutorial/hole", {100, 100}, 0.5f},   // opaque: a hole
        {"data/tutorial/half", {100, 100}, 0.5f},   // half: darker than nothing
        {"data/tutorial/half", {300, 200}, 0.004f}, // darkness 1: half a hole rounds to none
        {"data/tutorial/hole", {780, 590}, 0.5f},   // cut by the window's corner
        {"data/tutorial/hole", {-20, -30}, 0.5f},   // cut by the window's top left
        {"data/tutorial/half", {900, 100}, 0.5f},   // wholly outside
        {"data/tutorial/hole", {100, 100}, 0.0f},   // no darkness at all
        {"data/tutorial/none", {100, 100}, 1.0f},   // no picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " at " + std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        tutorial->set_unfade_img_path(c.picture);
        tutorial->set_unfade_img_pos(c.at);
        tutorial->set_fader_alpha(c.darkness);
        const auto& mask = tutorial->dark_mask();
        ASSERT_EQ(mask.width(), fader.GetWidth());
        ASSERT_EQ(mask.height(), fader.GetHeight());
        int wrong = 0;
        for (int y = 0; y < fader.GetHeight(); ++y)
            for (int x = 0; x < fader.GetWidth(); ++x)
                wrong += mask.dark(x, y) != (alpha(fader, x, y) != 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(mask.dark(-1, 10));
        EXPECT_FALSE(mask.dark(800, 10));
        EXPECT_FALSE(mask.dark(10, 600));
    }
}

// Drawn, the layer is its texture: its 32-bit pixels go to their compressed copy, and moves over it and presses
// on it do not bring them back.
TEST_F(Tutorial, TheDrawnLayerKeepsNoPixels)
{
    auto tutorial = show("hint");
    wait_out_the_delay();
    Kite::MemoryImage& fader = tutorial->fader();
    ASSERT_TRUE(fader.HasCompressedBits() || fader.HasBits());
    if (fader.mTextureData == nullptr)
        GTEST_SKIP() << "no renderer made the layer a texture";
    for (int x = 10; x < 800; x += 97) {
        move(x, 300);
        steps(1);
    }
    press(610, 510);
    release(610, 510);
    steps(2);
    EXPECT_FALSE(fader.HasBits());
    EXPECT_TRUE(on_top(tutorial));
}

TEST_F(Tutorial, AnAnchorMovesTheCutOutAndTheBalloon)
{
    auto tutorial = show("hint");
    const Point2<int> unanchored = tutorial->balloon()->position();
    tutorial->set_anchor(Point2<int>(-300, -100));
    // The corner is unfade_img_pos + anchor + baloon_pos = (100, 100) + (-300, -100) + (400, 300).
    EXPECT_EQ(alpha(tutorial->fader(), 120, 120), 128u);
    EXPECT_EQ(alpha(tutorial->fader(), 200, 300), 0u);
    EXPECT_EQ(alpha(tutorial->fader(), 239, 339), 0u);
    EXPECT_EQ(tutorial->balloon_point(), Point2<int>(100, 200));
    EXPECT_NE(tutorial->balloon()->position(), unanchored);
    EXPECT_EQ(tutorial->balloon()->parent(), &tutorial->control());
}

TEST_F(Tutorial, PressesBeforeAndAfterTheDelay)
{
    auto tutorial = show("hint");
    steps(8); // 0.3 s
    press(600, 510);
    steps(1);
    EXPECT_FALSE(tutorial->close_requested()) << "during the delay a press is not the tutorial's";
    EXPECT_TRUE(on_top(tutorial));
    release(600, 510);

    wait_out_the_delay();
    const int dark_presses = in_dark->presses;
    press(610, 510);
    release(610, 510);
    steps(2);
    EXPECT_TRUE(on_top(tutorial)) << "a press on the darkness is swallowed";
    EXPECT_EQ(in_dark->presses, dark_presses);

    press(120, 120);
    EXPECT_EQ(under_hole->presses, 1) << "the press goes on to what lies under the hole";
    release(120, 120);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
    screenshot("tutorial_closed");
}

// A click made as the hint opens was meant for what lay there before: for half a second no press closes it, not
// even one on its hole or on a hint that any press skips; the same press after the delay does.
TEST_F(Tutorial, AClickAsTheHintOpensDoesNotCloseIt)
{
    show("hint");
    system().pop_top();
    steps(1);
    for (const char* hint : {"hint", "skip"}) {
        SCOPED_TRACE(hint);
        auto tutorial = std::make_shared<TutorialScreen>(nullptr, hint);
        system().push_overlay(tutorial);
        steps(1);
        for (int frame = 0; frame < 12; ++frame) { // 0.4 s
            click(120, 120);
            steps(1);
            ASSERT_TRUE(on_top(tutorial)) << "closed " << frame << " frames after it opened";
        }
        wait_out_the_delay();
        click(120, 120);
        steps(2);
        EXPECT_EQ(system().top(), test_screen);
    }
}

TEST_F(Tutorial, AnyClickToSkipClosesWhereverAndIsSwallowed)
{
    auto tutorial = show("skip");
    EXPECT_TRUE(tutorial->any_click_to_skip());
    wait_out_the_delay();
    press(120, 120);
    release(120, 120);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_EQ(under_hole->presses, 0);
}

TEST_F(Tutorial, WhatTheRootControlSwallows)
{
    auto tutorial = show("hint");
    wait_out_the_delay();
    oxlin::kite::Input& input = system().input();
    auto& root = tutorial->control();
    auto moved = [&](int x, int y) {
        move(x, y);
        oxlin::kite::PositionEvent event(&input, Point2<int>(0, 0));
        return root.on_event(event).get();
    };
    EXPECT_TRUE(moved(300, 300));
    EXPECT_FALSE(moved(0, 300)) << "x = 0 is never swallowed";
    EXPECT_FALSE(moved(300, 0)) << "y = 0 is never swallowed";
    EXPECT_FALSE(moved(120, 120)) << "over the hole";
    EXPECT_TRUE(root.on_event(oxlin::kite::SelectReleaseEvent(&input)).get());
    EXPECT_TRUE(root.on_event(oxlin::kite::ContextPressEvent(&input)).get());
    EXPECT_TRUE(root.on_event(oxlin::kite::WheelEvent(&input, 120)).get());
    EXPECT_TRUE(root.on_event(oxlin::kite::KeyPressEvent(&input, 'A')).get());
    EXPECT_TRUE(root.on_event(oxlin::kite::CharEvent(&input, L'a')).get());
    key(VK_ESCAPE);
    key(VK_RETURN);
    steps(2);
    EXPECT_TRUE(on_top(tutorial)) << "Escape and Enter do nothing";
    EXPECT_FALSE(tutorial->close_requested());
}

TEST_F(Tutorial, TheScreensBelowSwallowWhatTheTutorialLeaves)
{
    auto tutorial = show("hint");
    oxlin::kite::Input& input = system().input();
    auto handled_below = [&] {
        oxlin::kite::SelectPressEvent press_event(&input);
        return test_screen->control().on_event(press_event).get();
    };
    EXPECT_TRUE(handled_below()) << "the tutorial is on top";
    // Another overlay instead: the test screen, inactive below it, no longer swallows.
    system().pop_top();
    system().push_overlay(std::make_shared<oxlin::brackenfold::BFBasicScreen>(&system(), ""));
    steps(2);
    EXPECT_FALSE(handled_below());
}

TEST_F(Tutorial, TheBalloonsCloseButtonAndContent)
{
    auto tutorial = show("hint");
    auto& balloon = *tutorial->balloon();
    auto& content = *balloon.content();
    // The text of 14 glyphs (112 x 16 in the harness's font) with the 60 x 20 button centred under it.
    EXPECT_EQ(content.dimensions(), Dimensions2<int>(112, 16 + 20));
    steps(9); // the fade is over, the click delay (0.5 s) is not
    ASSERT_GT(tutorial->click_delay_left(), 0.0f);
    screenshot("tutorial_hint");
    // The close button works during the delay too.
    const Point2<int> at = content.absolute_position();
    click(at.x + 26 + 30, at.y + 16 + 10);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
}

TEST_F(Tutorial, TheCloseButtonTakesAClickWhileTheBalloonFadesIn)
{
    // A person goes for the OK as soon as it shows: the click comes while the balloon is still fading in.
    for (int frames : {1, 3, 5}) {
        auto tutorial = show("hint");
        steps(frames);
        ASSERT_NE(tutorial->running_show_effect(), nullptr) << frames;
        const Point2<int> at = tutorial->balloon()->content()->absolute_position();
        press(at.x + 26 + 30, at.y + 16 + 10);
        steps(1);
        release(at.x + 26 + 30, at.y + 16 + 10);
        steps(12);
        EXPECT_EQ(system().top(), test_screen) << "pressed " << frames << " frames into the fade";
        EXPECT_EQ(in_dark->presses + under_hole->presses, 0) << frames;
    }
}

TEST_F(Tutorial, TheBlinkStartsOnceWhenTheDelayHasRunOut)
{
    auto tutorial = show("hint");
    // The balloon's blink control is a child of its content.
    oxlin::brackenfold::BlinkControl* blink = nullptr;
    for (Kite::Widget* widget : tutorial->balloon()->content()->widget()->mWidgets)
        if (auto* found = dynamic_cast<oxlin::brackenfold::BlinkControl*>(
                oxlin::kite::Control::from_widget(static_cast<Kite::WidgetContainer*>(widget))))
            blink = found;
    ASSERT_NE(blink, nullptr);
    int guard = 0;
    while (tutorial->click_delay_left() >= 0 && ++guard < 100) {
        EXPECT_TRUE(blink->is_shown()) << "resting during the delay";
        steps(1);
    }
    steps(1);
    EXPECT_FALSE(blink->is_shown()) << "the first on-phase";
    steps(80);
    EXPECT_TRUE(blink->is_shown());
    for (int i = 0; i < 40; ++i) {
        steps(1);
        ASSERT_TRUE(blink->is_shown()) << "restarted once only";
    }
}

TEST_F(Tutorial, FarmHintsHaveNoCloseButtonAndUnknownHintsShowTheirKey)
{
    launch();
    text("root/tutorial/@flower", L"Pick it");
    text("root/tutorial/@water", L"Pour it");
    for (const char* hint : {"flower", "water"}) {
        auto tutorial = std::make_shared<TutorialScreen>(nullptr, hint);
        EXPECT_EQ(tutorial->balloon()->content()->dimensions().height, 16) << hint << ": the text alone";
    }
    auto unknown = show("nobody_knows");
    EXPECT_FLOAT_EQ(unknown->fader_alpha(), 0.5f);
    EXPECT_EQ(unknown->baloon_pos(), Point2<int>(0, 0));
    EXPECT_FALSE(unknown->any_click_to_skip());
    // No hole: after the delay a press is swallowed; the close button still ends the hint.
    wait_out_the_delay();
    press(120, 120);
    release(120, 120);
    steps(2);
    EXPECT_TRUE(on_top(unknown));
    unknown->request_close();
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
}

TEST_F(Tutorial, TheLayerIsDrawnOnlyWhileOnTopAndNotClosing)
{
    auto tutorial = show("hint");
    steps(10);
    auto on = frame();
    EXPECT_EQ(on->GetBits()[10 * 800 + 10] >> 24, 128u);
    // Covered by an overlay that lays no veil of its own: the darkening goes.
    auto cover = std::make_shared<oxlin::brackenfold::BFBasicScreen>(&system(), "");
    cover->control().disable_background_fader();
    system().push_overlay(cover);
    steps(12);
    EXPECT_EQ(frame()->GetBits()[10 * 800 + 10] >> 24, 0u);
    // Back on top, then closing: from the close request on it is not drawn.
    system().pop_top();
    steps(2);
    EXPECT_EQ(frame()->GetBits()[10 * 800 + 10] >> 24, 128u);
    tutorial->request_close();
    EXPECT_EQ(frame()->GetBits()[10 * 800 + 10] >> 24, 0u);
}

TEST_F(Tutorial, AFlippedBalloonNearACorner)
{
    properties("", tutorial_layout(R"(<corner baloon_pos="30; 30"/>)"));
    text("root/tutorial/@corner", L"Up here");
    auto tutorial = show("corner");
    EXPECT_TRUE(tutorial->balloon()->is_flipped_horizontally());
    EXPECT_TRUE(tutorial->balloon()->is_flipped_vertically());
    steps(10);
    screenshot("tutorial_flipped_balloon");
}

} // namespace
