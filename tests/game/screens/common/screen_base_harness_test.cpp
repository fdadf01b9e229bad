// The screen base as the running game shows it: an overlay's fade captured afresh at each push, and the list box
// with its bar and the custom cursor in a screenshot.
#include <gtest/gtest.h>

#include <memory>

#include "appframework/image/memory_image.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/list_box_control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::BFBasicScreen;
using oxlin::brackenfold::FaderPushScreenEffect;
using oxlin::math::Dimensions2;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

// An overlay of one colour that fades in as the game's dialogs do.
class FadingOverlay : public BFBasicScreen {
public:
    FadingOverlay(oxlin::kite::ScreenSystem* system, Kite::KiteAppBase* app, std::uint32_t colour)
        : BFBasicScreen(system, ""), effect(this, app, 0.25f), colour_(colour)
    {
        control().set_dimensions(Dimensions2<int>(301, 201));
    }
    void on_background(Kite::Graphics* g) override
    {
        g->SetColor(Kite::Color(static_cast<int>(colour_)));
        g->FillRect(0, 0, 301, 201);
    }
    oxlin::kite::PushScreenEffect* show_effect() override { return &effect; }

    FaderPushScreenEffect effect;

private:
    std::uint32_t colour_;
};

class ScreenBase : public Harness {};

TEST_F(ScreenBase, EachPushCapturesTheOverlayAgain)
{
    push_test_screen();
    auto overlay = std::make_shared<FadingOverlay>(&system(), &app, 0xFF2060C0u);
    system().push_overlay(overlay);
    steps(4);
    ASSERT_NE(overlay->effect.captured(), nullptr);
    EXPECT_EQ(overlay->effect.captured()->GetWidth(), 301);
    EXPECT_GT(overlay->effect.progress(), 0.0f);
    EXPECT_LT(overlay->effect.progress(), 1.0f);
    screenshot("overlay_half_faded_in");
    steps(6);
    EXPECT_EQ(overlay->effect.captured(), nullptr) << "released when the fade ends";
    EXPECT_FLOAT_EQ(overlay->effect.progress(), 1.0f);

    system().pop_top();
    steps(1);
    system().push_overlay(overlay);
    steps(2);
    ASSERT_NE(overlay->effect.captured(), nullptr) << "a new picture at the second push";
    EXPECT_LT(overlay->effect.progress(), 0.5f);
}

TEST_F(ScreenBase, AListBoxWithItsBarAndTheCursor)
{
    properties("", R"(<list><scrollbar width="16" height="120" thumb_height="30"/></list>)");
    skin().add_font("root/list/font", font);
    skin().set_value("root/list", "position", L"200 150");
    skin().set_value("root/list", "dimensions", L"300 120");
    skin().set_value("root/list/scrollbar", "dimensions", L"16 120");
    picture("data/cursors/normal", 12, 12, 0xFFFFD000u);
    push_test_screen();
    oxlin::brackenfold::ListBoxControl list(test_screen->control().widget(), "root/list");
    for (int i = 0; i < 12; ++i)
        list.add_line(L"Player " + std::to_wstring(i + 1));
    ASSERT_NE(dynamic_cast<oxlin::brackenfold::ScrollBarControl*>(list.scroll_bar().get()), nullptr);
    app.cursor_manager().set_enabled(true);
    // The position the cursor control hands on from the pointer.
    app.cursor_manager().set_position(oxlin::math::Point2<int>(420, 320));
    steps(2);
    auto image = screenshot("list_box_and_cursor");
    // The cursor's picture at the pointer, give or take the blender's rounding.
    const std::uint32_t at = image->GetBits()[325 * 800 + 425];
    EXPECT_GE((at >> 16) & 0xFF, 250u) << std::hex << at;
    EXPECT_NEAR(static_cast<int>((at >> 8) & 0xFF), 0xD0, 3) << std::hex << at;
}

} // namespace
