// The interface's set-up, scenes, frame end, cursor, device loss and error report.
#include <sstream>

#include "appframework/d3d/rt_image.h"
#include "appframework/resources/cursor_drawer.h"
#include "tests/appframework/d3d/d3d_fixture.h"
#include "tests/oxlin/core/log_capture.h"

namespace d3d_test {
namespace {

// These tests set the interface up with different adapters, display modes and capabilities, then
// follow a frame from its first draw through Present to the loss of the device. They read the
// result from the recorded calls, the device's state and the interface's own members. start()
// leaves the recording empty, so a test that wants to see the device's creation cleans up and
// initialises a second time. Tests that need several configurations destroy the app before they
// start the next one.
std::vector<std::string> split_args(const std::string& text)
{
    // The text must end with its closing bracket: the length drops that last character and
    // everything up to the opening one. "F(0, 1)" gives "0" and "1".
    const std::size_t open = text.find('(');
    std::vector<std::string> out;
    std::stringstream s(text.substr(open + 1, text.size() - open - 2));
    std::string part;
    // Commas inside braces split too, so only arguments before a nested rectangle keep their
    // index. Each part needs a character that is not a space, because substr throws when
    // find_first_not_of finds none.
    while (std::getline(s, part, ','))
        out.push_back(part.substr(part.find_first_not_of(' ')));
    return out;
}

TEST_F(D3DTest, AdapterRequestAndMultithreading)
{
    start();
    const auto created = t::call_texts("CreateDevice");
    ASSERT_TRUE(created.empty()); // emptied after set-up; set up again to see it
    d3d->Cleanup();
    ASSERT_TRUE(d3d->InitFromWindow(window, true));
    const auto args = split_args(t::call_texts("CreateDevice").at(0));
    EXPECT_EQ(args[0], "0");                            // adapter 0
    EXPECT_EQ(args[1], std::to_string(D3DDEVTYPE_HAL)); // any kind: the best, a HAL
    // The fourth argument of CreateDevice holds the behaviour flags, so one bit is tested and the
    // others are left open.
    EXPECT_TRUE(std::stoul(args[3]) & D3DCREATE_MULTITHREADED);
    EXPECT_EQ(device().kind(), oxlin::g::d3d::HAL_MIXED_VP);
}

TEST_F(D3DTest, PerfHudAdapterIsChosenWithTheReferenceKind)
{
    t::Config config = t::default_config();
    config.adapters.push_back(t::default_adapter(1));
    // The adapter is picked by its description. It is the second in the list, so adapter 0, the
    // usual choice, must be passed over.
    std::strcpy(config.adapters[1].identifier.Description, "NVIDIA PerfHUD");
    start(800, 600, config);
    d3d->Cleanup();
    t::clear_calls();
    ASSERT_TRUE(d3d->InitFromWindow(window, true));
    const auto args = split_args(t::call_texts("CreateDevice").at(0));
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], std::to_string(D3DDEVTYPE_REF));
    EXPECT_EQ(device().kind(), oxlin::g::d3d::REF);
}

TEST_F(D3DTest, FullScreenRequestsTwoBackBuffersOfClassThree)
{
    // The fourth argument asks for full screen instead of a window.
    start(800, 600, t::default_config(), false);
    const D3DPRESENT_PARAMETERS& p = device().present_parameters();
    EXPECT_EQ(p.Windowed, FALSE);
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferWidth, 800u);
}

TEST(D3DCaps, CapsBecomeTextureLimits)
{
    struct Case {
        DWORD max_width, max_height, aspect, texture_caps;
        int want_max_w, want_max_h, want_min, want_aspect;
        bool want_pow2;
    };
    // Row one: size limits of 0 become 64, equal to the minimum, and the ratio falls to 1 although
    // the caps say 8. Row two: 4096 is cut to 2048, and conditional support for other sizes still
    // counts as needing powers of two. Row three: sizes below 2048 pass unchanged, and a ratio of
    // 0, which means no limit, becomes 65536.
    const Case cases[] = {
        {0, 0, 8, D3DPTEXTURECAPS_POW2, 64, 64, 64, 1, true},
        {4096, 4096, 8, D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 2048, 2048, 2, 8, true},
        {1024, 512, 0, 0, 1024, 512, 2, 65536, false},
    };
    for (const Case& c : cases) {
        // Zeroed, so that only the four fields set below differ from nothing.
        D3DCAPS9 caps{};
        caps.MaxTextureWidth = c.max_width;
        caps.MaxTextureHeight = c.max_height;
        caps.MaxTextureAspectRatio = c.aspect;
        caps.TextureCaps = c.texture_caps;
        // Set to true first, so the check at the end proves that SetTextureLimits switches it off.
        Kite::gLinearFilter = true;
        Kite::SetTextureLimits(caps);
        EXPECT_EQ(Kite::gMaxTextureWidth, c.want_max_w) << c.max_width;
        EXPECT_EQ(Kite::gMaxTextureHeight, c.want_max_h) << c.max_width;
        EXPECT_EQ(Kite::gMinTextureWidth, c.want_min) << c.max_width;
        EXPECT_EQ(Kite::gMinTextureHeight, c.want_min) << c.max_width;
        EXPECT_EQ(Kite::gMaxTextureAspectRatio, c.want_aspect) << c.max_width;
        EXPECT_EQ(Kite::gTexturePowerOfTwo, c.want_pow2) << c.max_width;
        EXPECT_EQ(Kite::gSupportedPixelFormats, 7);
        EXPECT_FALSE(Kite::gLinearFilter);
    }
}

TEST_F(D3DTest, SetUpReadsTheLimitsFromTheDevice)
{
    t::Config config = t::default_config();
    // Both device kinds get the same caps, so the result does not depend on which one the set-up
    // takes.
    for (auto* type : {&config.adapters[0].hal, &config.adapters[0].ref}) {
        type->caps.MaxTextureWidth = 4096;
        type->caps.MaxTextureHeight = 1024;
        type->caps.MaxTextureAspectRatio = 0;
    }
    start(800, 600, config);
    // Width and height are limited separately: 4096 is cut to 2048 while 1024 stays.
    EXPECT_EQ(Kite::gMaxTextureWidth, 2048);
    EXPECT_EQ(Kite::gMaxTextureHeight, 1024);
    EXPECT_EQ(Kite::gMaxTextureAspectRatio, 65536);
    EXPECT_TRUE(Kite::gTexturePowerOfTwo);
}

TEST_F(D3DTest, RefreshRateAndFrameTime)
{
    // A rate of 0 is the adapter's default and is taken as 60. The frame time is in whole
    // milliseconds, rounded down: 1000 / 60 gives 16 and 1000 / 75 gives 13.
    for (auto [rate, want_rate, want_time] : {std::tuple{0u, 60, 16}, std::tuple{75u, 75, 13}}) {
        t::Config config = t::default_config();
        config.adapters[0].desktop.RefreshRate = rate;
        // The modes get the desktop's rate as well, so both sources agree.
        for (auto& mode : config.adapters[0].modes)
            mode.RefreshRate = rate;
        start(800, 600, config);
        EXPECT_EQ(d3d->GetRefreshRate(), want_rate);
        EXPECT_EQ(d3d->GetFrameTime(), want_time);
        app.reset();
    }
}

// A failed set-up leaves no screen image, and the interface object must still accept calls.
TEST_F(D3DTest, NoAcceptableDeviceFailsTheSetUp)
{
    t::Config none = t::default_config();
    none.available = false;
    // The last argument is false for the set-ups in this test that are meant to fail.
    start(800, 600, none, true, false);
    EXPECT_EQ(d3d->GetScreenImage(), nullptr);
    app.reset();
    // A full-screen size the adapter has no mode for.
    start(1000, 700, t::default_config(), false, false);
    EXPECT_EQ(d3d->GetScreenImage(), nullptr);
    // Presenting without a device does nothing.
    EXPECT_TRUE(d3d->Present());
}

TEST_F(D3DTest, AFrameWithoutDrawingIsLoggedOnce)
{
    start();
    // Made after start(), and read once both frames are done.
    ox_test::DefaultLogTail log;
    // The first frame has no draws and is the one to be logged; the second pretends to have two.
    // Redraw sets the counter back to 0 for the next frame.
    app->mDrawsSinceFrame = 0;
    EXPECT_TRUE(d3d->Redraw(nullptr));
    app->mDrawsSinceFrame = 2;
    EXPECT_TRUE(d3d->Redraw(nullptr));
    EXPECT_EQ(app->mDrawsSinceFrame, 0);
    const std::string text = log.text();
    // First and last position are equal when the message occurs once, but also when it is missing,
    // so the next check is needed too.
    EXPECT_EQ(text.find("Flush without drawing"), text.rfind("Flush without drawing"));
    EXPECT_NE(text.find("Flush without drawing"), std::string::npos);
    // The frame without drawing is still presented.
    EXPECT_EQ(t::call_texts("Present").size(), 2u);
}

TEST_F(D3DTest, BordersAroundTheDrawAreaAreClearedAfterPresenting)
{
    // No rectangles: the whole back buffer is cleared.
    const std::string whole = "Clear(0, null, 1, 0, 1, 0)";
    start();
    EXPECT_EQ(d3d->mDrawArea, Kite::Rect(0, 0, 800, 600));
    d3d->Present();
    EXPECT_EQ(t::call_texts("Clear"), std::vector<std::string>{whole});
    app.reset();

    start(1920, 1080);
    // This Rect is position and size, while the cleared rectangles are edges: 240 + 1440 = 1680 is
    // where the right border starts.
    EXPECT_EQ(d3d->mDrawArea, Kite::Rect(240, 0, 1440, 1080));
    d3d->Present();
    EXPECT_EQ(t::call_texts("Clear"),
              std::vector<std::string>{"Clear(2, {0, 0, 240, 1080} {1680, 0, 1920, 1080}, 1, 0, 1, 0)"});

    t::clear_calls();
    // An area with space on all sides gives four borders. The right one starts at 10 + 1900 = 1910
    // and the lower one at 20 + 1050 = 1070. Left and right run the full height and the other two
    // the full width, so the corners are covered twice.
    d3d->mDrawArea = Kite::Rect(10, 20, 1900, 1050);
    d3d->Present();
    EXPECT_EQ(t::call_texts("Clear"),
              std::vector<std::string>{"Clear(4, {0, 0, 10, 1080} {1910, 0, 1920, 1080} {0, 0, 1920, 20} "
                                       "{0, 1070, 1920, 1080}, 1, 0, 1, 0)"});
    // The present comes first: the clear prepares the next frame.
    const auto all = t::calls();
    ASSERT_GE(all.size(), 2u);
    // Exactly one call follows the Present.
    EXPECT_EQ(all[all.size() - 2].method, "Present");
}

// Keeps the arguments of the calls in order, so the test can compare whole frames afterwards.
// Drawing without a Graphics fails the test at once.
struct RecordingDrawer : Kite::BaseCursorDrawer {
    std::vector<float> updates;
    std::vector<std::pair<int, int>> points;
    void update(float seconds) override { updates.push_back(seconds); }
    void draw(Kite::Graphics* g, int x, int y) override
    {
        EXPECT_NE(g, nullptr);
        points.emplace_back(x, y);
    }
};

TEST_F(D3DTest, CursorDrawerIsUpdatedWithTheSecondsAndDrawnAtTheCursor)
{
    start();
    auto drawer = std::make_shared<RecordingDrawer>();
    EXPECT_TRUE(d3d->SetCursorDrawer(drawer));
    // The result tells whether something changed: setting the same drawer again answers false.
    EXPECT_FALSE(d3d->SetCursorDrawer(drawer));
    // A position left of the screen is passed on as it is, not clamped to 0.
    d3d->SetCursorPos(-3, 470);
    d3d->Redraw(nullptr);
    // 250 milliseconds between the two frames reach the drawer as 0.25 seconds.
    clock.advance(250);
    d3d->SetCursorPos(120, 45);
    d3d->Redraw(nullptr);
    ASSERT_EQ(drawer->updates.size(), 2u);
    EXPECT_FLOAT_EQ(drawer->updates[1], 0.25f);
    EXPECT_EQ(drawer->points, (std::vector<std::pair<int, int>>{{-3, 470}, {120, 45}}));

    // An image makes an image drawer; an empty one removes the drawer.
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(16, 16);
    EXPECT_TRUE(d3d->SetCursorImage(image));
    EXPECT_EQ(d3d->mCursorImage, image);
    // The image is wrapped in a drawer, so images and custom drawers share one path when a frame
    // is drawn.
    EXPECT_NE(dynamic_cast<Kite::CursorImageDrawer*>(d3d->mCursorDrawer.get()), nullptr);
    EXPECT_TRUE(d3d->SetCursorImage(nullptr));
    EXPECT_EQ(d3d->mCursorDrawer, nullptr);
    EXPECT_EQ(d3d->mCursorImage, nullptr);
    // There is nothing left to remove, so this answers false.
    EXPECT_FALSE(d3d->SetCursorImage(nullptr));
}

TEST_F(D3DTest, ScenesNestAndOpenTheDeviceSceneOnce)
{
    start();
    // The interface counts levels. Only the step from 0 to 1 opens the device's scene and the
    // batch, and only the step back to 0 closes them.
    d3d->BeginScene();
    d3d->BeginScene();
    EXPECT_EQ(t::call_texts("BeginScene").size(), 1u);
    EXPECT_TRUE(d3d->mScreenBatch->is_open());
    d3d->EndScene();
    EXPECT_TRUE(t::call_texts("EndScene").empty());
    d3d->EndScene();
    EXPECT_EQ(t::call_texts("EndScene").size(), 1u);
    EXPECT_FALSE(d3d->mScreenBatch->is_open());
    d3d->EndScene(); // one too many changes nothing
    // The extra EndScene must not push the depth below 0, or the next BeginScene would not open
    // the device's scene.
    EXPECT_EQ(d3d->mSceneDepth, 0);

    // The first draw opens a level that the presentation closes.
    Kite::Graphics g(d3d->GetScreenImage());
    d3d->FillRect(Kite::Rect(0, 0, 4, 4), Kite::Color::White, 0, &g);
    EXPECT_TRUE(d3d->mFrameBegun);
    EXPECT_EQ(d3d->mSceneDepth, 1);
    d3d->Present();
    EXPECT_FALSE(d3d->mFrameBegun);
    EXPECT_EQ(d3d->mSceneDepth, 0);
    // One EndScene comes from the nested pair above, the other from Present.
    EXPECT_EQ(t::call_texts("EndScene").size(), 2u);
}

TEST_F(D3DTest, DeviceLossReleasesEveryTextureAndTheNextDrawMakesThemAgain)
{
    start();
    pow2_limits();
    Kite::MemoryImage* image = keep(make_image(300, 200));
    auto target = std::make_unique<Kite::RTImage>(app.get(), d3d);
    target->Create(64, 64);
    const int before = t::live(t::Kind::texture); // the font atlas and the render target
    ASSERT_TRUE(d3d->GetTextureData(image));
    ASSERT_TRUE(d3d->GetTextureData(target.get()));
    // Images with memory pixels and render targets are kept in separate sets, so each set has one
    // entry here.
    EXPECT_EQ(d3d->mTexturedImages.size(), 1u);
    EXPECT_EQ(d3d->mRenderTargetImages.size(), 1u);

    t::script_present({D3DERR_DEVICELOST});
    d3d->Present();
    EXPECT_EQ(image->mTextureData, nullptr);
    EXPECT_EQ(target->mTextureData, nullptr);
    EXPECT_EQ(target->GetRenderTarget(), nullptr);
    EXPECT_TRUE(d3d->mTexturedImages.empty());
    EXPECT_TRUE(d3d->mRenderTargetImages.empty());
    // The image's textures were made after `before` was counted and are gone again, and so is the
    // render target's: 2 - 1 leaves the font atlas.
    EXPECT_EQ(t::live(t::Kind::texture), before - 1);
    // One failed Present leads to one Reset.
    EXPECT_EQ(t::call_texts("Reset").size(), 1u);

    t::clear_calls();
    Kite::Graphics g(d3d->GetScreenImage());
    d3d->Blt(image, 0, 0, Kite::Rect(0, 0, 300, 200), Kite::Color::White, 0, &g, false);
    // The 300 x 200 image does not fit one texture under these limits. It takes two tiles, hence
    // two textures here and two draws below.
    EXPECT_EQ(t::call_texts("CreateTexture").size(), 2u);
    EXPECT_EQ(d3d->mTexturedImages.size(), 1u);
    EXPECT_EQ(draws().size(), 2u);
    // The draw began a frame, so it is presented before the fixture tears down.
    d3d->Present();
}

TEST_F(D3DTest, ReleasingAnImageDropsItsTextures)
{
    start();
    Kite::MemoryImage* image = keep(make_image(64, 64));
    const int before = t::live(t::Kind::texture); // the device's font atlas
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_EQ(t::live(t::Kind::texture), before + 1);
    // Called on the image, not on the interface, yet it must also remove the image from the
    // interface's set, or that set would keep a stale pointer.
    image->Delete3DBuffers();
    EXPECT_EQ(image->mTextureData, nullptr);
    EXPECT_TRUE(d3d->mTexturedImages.empty());
    EXPECT_EQ(t::live(t::Kind::texture), before);
}

TEST_F(D3DTest, CheckDXErrorStoresAndLogsTheText)
{
    start();
    ox_test::DefaultLogTail log;
    // The result is true for a failure and false for success, the opposite of a success check.
    EXPECT_FALSE(Kite::CheckDXError(D3D_OK, "Lock Texture"));
    EXPECT_TRUE(Kite::CheckDXError(D3DERR_INVALIDCALL, "Lock Texture"));
    char value[128] = {};
    DWORD type = 0;
    DWORD length = sizeof value;
    ASSERT_TRUE(app->ReadRegistryValue("Test3D\\RuntimeError", &type, reinterpret_cast<BYTE*>(value), &length,
                                       HKEY_CURRENT_USER));
    // The stored text is the caller's label, then a colon and the name of the error code.
    EXPECT_EQ(std::string(value), "Lock Texture: D3DERR_INVALIDCALL");
    const std::string text = log.text();
    EXPECT_NE(text.find("[CheckDXError]"), std::string::npos) << text;
    EXPECT_NE(text.find("Lock Texture: D3DERR_INVALIDCALL"), std::string::npos) << text;

    // A failed texture lock goes the same way, and the tile is not written.
    Kite::MemoryImage* image = keep(make_image(8, 8));
    // The first texture lock from here on fails, which is the one that would fill the image's
    // single tile.
    t::fail_call("Texture::LockRect", 1, D3DERR_NOTAVAILABLE);
    // The texture data still counts as made although its pixels could not be written.
    EXPECT_TRUE(d3d->GetTextureData(image));
    // The length is passed by address and may hold the size of the previous value, so it is set to
    // the full buffer again.
    length = sizeof value;
    ASSERT_TRUE(app->ReadRegistryValue("Test3D\\RuntimeError", &type, reinterpret_cast<BYTE*>(value), &length,
                                       HKEY_CURRENT_USER));
    // The new text has replaced the earlier one under the same name.
    EXPECT_EQ(std::string(value), "Lock Texture: D3DERR_NOTAVAILABLE");
}

} // namespace
} // namespace d3d_test
