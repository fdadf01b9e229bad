// The message box drawn on the OpenGL device (Mesa's llvmpipe in CI) matches the software screenshot of the same
// frame: the back buffer is read just before it is presented.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "appframework/d3d/d3d_interface.h"
#include "game/screens/common/message_screen.h"
#include "d3d/device/device.h"
#include "platform/d3d/backend.h"
#include "tests/game/screens/support/render_target_readback.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::MessageScreen;
using Harness = oxlin::brackenfold::testing::ScreenHarness;

using oxlin::brackenfold::testing::read_back_render_target;

class MessageBoxOnGl : public Harness {};

TEST_F(MessageBoxOnGl, TheFrameMatchesTheSoftwareScreenshot)
{
    ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the test runs with BRACKENFOLD_D3D=gl";
    properties("", R"(<message_screen><text position="20; 20" dimensions="260; 100" font="font"
        color="255; 255; 255"/>)" +
                       Harness::button("yes", 20, 140, 100, 40) + Harness::button("no", 180, 140, 100, 40) +
                       "</message_screen>");
    picture("data/main_menu/dialog_roll", 300, 200, 0xFF806040u);
    text("root/button/yes/@label", L"Yes");
    text("root/button/no/@label", L"No");
    push_test_screen();
    auto box = std::make_shared<MessageScreen>(&app, 1, L"Replace the saved game?", MessageScreen::Callback());
    system().push_overlay(box);
    steps(12);

    // One frame drawn into the back buffer, read, then presented.
    int width = 0, height = 0;
    app.mWidgetManager->MarkAllDirty();
    ASSERT_TRUE(app.mWidgetManager->DrawScreen());
    std::vector<std::uint32_t> gl =
        read_back_render_target(app.mD3DInterface->GetDevice()->get_direct3d_device(), width, height);
    app.Redraw(nullptr);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    auto software = screenshot("message_box_software");
    {
        ImageLib::Image png;
        png.width = 800;
        png.height = 600;
        png.pixels = new std::uint32_t[800 * 600];
        std::copy(gl.begin(), gl.end(), png.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage(std::string(OX_SCREENSHOT_DIR) + "/message_box-gl.png", png));
    }

    // The box itself is opaque: its colours compare directly, within the blenders' rounding and the 16-bit
    // (5-6-5) textures the device chooses for opaque pictures, whose steps are 8 apart.
    int off = 0;
    for (int y = 200; y < 400; ++y)
        for (int x = 250; x < 550; ++x) {
            const std::uint32_t a = gl[static_cast<std::size_t>(y) * 800 + x];
            const std::uint32_t b = software->GetBits()[static_cast<std::size_t>(y) * 800 + x];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) {
                    ++off;
                    break;
                }
        }
    EXPECT_EQ(off, 0) << "pixels of the box that differ; at (260, 210) " << std::hex << gl[210 * 800 + 260]
                      << " against " << software->GetBits()[210 * 800 + 260];
}

} // namespace
