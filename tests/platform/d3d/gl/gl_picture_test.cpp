// A window-sized picture drawn straight into the window: the frame under an overlay (the scene into a picture, the
// picture copied onto the window, a veil and a box over it) and every way the picture or the window may be needed
// otherwise give the pixels that drawing the picture into its own target gives.
#include <set>

#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

struct Frame {
    const char* name;
    bool left_out; // the copy onto the window is expected to be left out
    bool window_drawn_first = false;
    bool translucent_scene = false; // the scene's background has texels under alpha 255
    bool alpha_added = false;       // a draw after the background adds alpha instead of keeping the larger
    bool stretched_copy = false;    // the picture is put on the window at half its size
    bool sampled_twice = false;     // and drawn again after the veil
    bool read_while_drawn = false;  // read back before it is put on the window
    bool read_after_copy = false;   // and after
    bool released_before_copy = false;
    bool released_after_copy = false; // before anything over it reached the window, as an overlay's picture is
};

class GlPicture : public GlDevice, public ::testing::WithParamInterface<Frame> {
protected:
    // The picture goes into the window only where the back buffer is drawn whole into it.
    GlPicture() { gt::allow_redraw_of_changes(false); }
    ~GlPicture() override { gt::allow_redraw_of_changes(true); }
    // The frame, with the result read back: the picture where the case reads it, then the window.
    std::vector<DWORD> draw_frame(const Frame& f, IDirect3DTexture9* scene)
    {
        std::vector<DWORD> out;
        const auto take = [&](IDirect3DSurface9* s) {
            const Pixels p = read(s);
            out.insert(out.end(), p.argb.begin(), p.argb.end());
        };
        IDirect3DSurface9* window = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &window), D3D_OK);
        EXPECT_EQ(device_->SetRenderTarget(0, window), D3D_OK);
        state(D3DRS_ALPHABLENDENABLE, TRUE);
        state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        state(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        state(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        state(D3DRS_CULLMODE, D3DCULL_NONE);
        clear(0xFF203040);
        device_->SetTexture(0, nullptr);
        if (f.window_drawn_first)
            quad(4, 4, 20, 20, 0xFF00FF00);

        IDirect3DTexture9* picture = nullptr;
        EXPECT_EQ(device_->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &picture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        EXPECT_EQ(picture->GetSurfaceLevel(0, &level), D3D_OK);
        EXPECT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
        // The picture's pass, as the render-target image draws it: cleared transparent, larger alpha kept.
        clear(0x00000000);
        state(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        state(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
        device_->SetTexture(0, scene);
        quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF);
        device_->SetTexture(0, nullptr);
        quad(8, 8, 40, 24, 0x80FF0000);
        if (f.alpha_added) {
            state(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
            quad(16, 30, 48, 50, 0x40FFFF00);
        }
        if (f.read_while_drawn)
            take(level);
        state(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        state(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        EXPECT_EQ(device_->SetRenderTarget(0, window), D3D_OK);

        // The window: the picture (premultiplied, as a picture of the device's own is put; its triangles
        // culled by their winding, which keeps them), the veil, the box.
        state(D3DRS_CULLMODE, D3DCULL_CCW);
        const auto release = [&] {
            device_->SetTexture(0, nullptr);
            level->Release();
            picture->Release();
            level = nullptr;
            picture = nullptr;
        };
        if (f.released_before_copy) {
            // The window's clear shows under the veil.
            release();
        } else {
            device_->SetTexture(0, picture);
            state(D3DRS_SRCBLEND, D3DBLEND_ONE);
            const float edge = f.stretched_copy ? size / 2 - 0.5f : size - 0.5f;
            quad(-0.5f, -0.5f, edge, edge, 0xFFFFFFFF);
            state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            if (f.released_after_copy)
                release();
        }
        device_->SetTexture(0, nullptr);
        quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0x80000000);
        if (f.sampled_twice) {
            device_->SetTexture(0, picture);
            quad(31.5f, 31.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF);
            device_->SetTexture(0, nullptr);
        }
        quad(20, 20, 44, 44, 0xFFE0E0E0);
        if (f.read_after_copy)
            take(level);
        take(window);
        if (picture)
            release();
        window->Release();
        return out;
    }
};

TEST_P(GlPicture, GivesThePixelsOfThePictureDrawnInItsOwnTarget)
{
    const Frame& f = GetParam();
    if (!gt::window_target(device_))
        GTEST_SKIP() << "the device draws offscreen here";
    std::vector<DWORD> texels;
    for (DWORD y = 0; y < size; ++y)
        for (DWORD x = 0; x < size; ++x)
            texels.push_back(argb(f.translucent_scene && x > 40 ? 0xC0 : 0xFF, x * 4, y * 4, (x ^ y) * 4));
    IDirect3DTexture9* scene = texture(size, size, D3DFMT_A8R8G8B8, texels);

    // The shortcut first: the plain frame's picture would otherwise leave its pixels in the texture the device
    // keeps for the next picture of its size.
    gt::reset_counters();
    const std::vector<DWORD> shortcut = draw_frame(f, scene);
    const int shortcut_draws = gt::draw_calls();
    gt::allow_picture_in_window(false);
    gt::reset_counters();
    const std::vector<DWORD> plain = draw_frame(f, scene);
    const int plain_draws = gt::draw_calls();
    gt::allow_picture_in_window(true);

    ASSERT_EQ(shortcut.size(), plain.size());
    if (f.released_before_copy)
        EXPECT_TRUE(near(plain[2 * size + 2], 0xFF101820)) << "the window's clear under the veil";
    else
        EXPECT_GT(std::set<DWORD>(plain.begin(), plain.end()).size(), 50u) << "the scene shows";
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(shortcut[i], plain[i]) << "pixel " << i % (size * size) << " of image " << i / (size * size)
                                         << std::hex << ": " << shortcut[i] << " against " << plain[i];
    if (f.left_out)
        EXPECT_EQ(shortcut_draws, plain_draws - 1);
    else
        EXPECT_EQ(shortcut_draws, plain_draws);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GlPicture,
    ::testing::Values(Frame{.name = "copied_once", .left_out = true},
                      Frame{.name = "released_after_copy", .left_out = true, .released_after_copy = true},
                      Frame{.name = "sampled_twice", .left_out = true, .sampled_twice = true},
                      Frame{.name = "read_after_copy", .left_out = true, .read_after_copy = true},
                      Frame{.name = "read_while_drawn", .left_out = false, .read_while_drawn = true},
                      Frame{.name = "window_drawn_first", .left_out = false, .window_drawn_first = true},
                      Frame{.name = "translucent_scene", .left_out = false, .translucent_scene = true},
                      Frame{.name = "alpha_added", .left_out = false, .alpha_added = true},
                      Frame{.name = "stretched_copy", .left_out = false, .stretched_copy = true},
                      Frame{.name = "released_before_copy", .left_out = false, .released_before_copy = true}),
    [](const ::testing::TestParamInfo<Frame>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gl_test
