/*
 * Runs the application and its drawing interface on the OpenGL backend and turns the render target
 * into an array of pixels that a test can compare. SetUp installs the headless window system and
 * the clock, then builds the application, the window and the device on it. A test makes its
 * pictures with image(), draws through d3d, and calls read_back_buffer() before Present. TearDown
 * closes an open frame, destroys the pictures before the application, and then checks that no GL
 * texture is left and no GL call came from another thread.
 */
#pragma once
// The Direct3D images drawing for real: an application of 800 x 600 whose drawing interface runs on the OpenGL
// device (Mesa's llvmpipe in CI), the back buffer read back before presenting, and the same drawing done in
// software for comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "d3d/device/device.h"
#include "platform/core/clock.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"
#include "platform/window/window_core_testing.h"

namespace gl_images_test {

namespace gt = platform::d3d::gl::testing;

inline LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

// Shifts of 0, 8, 16 and 24 give blue, green, red and alpha; for 0xFF9B0064 a shift of 16 gives
// 155. The result is signed so that two channels can be subtracted.
inline int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// A surface's pixels as ARGB, row 0 at the top.
struct Pixels {
    int width = 0;
    int height = 0;
    // Rows follow one another without padding, width times height values in all; empty when the
    // read back failed.
    std::vector<std::uint32_t> argb;
    // Does no range check, so a test asserts the size before it asks for a pixel.
    std::uint32_t at(int x, int y) const
    {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The members are public because helpers outside the fixture, such as a scene object, make images
// and reach the application through a reference to it.
class GlImages : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal assertion leaves SetUp at once, with d3d still null, which is why TearDown tests
        // the pointer.
        ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the tests run with BRACKENFOLD_D3D=gl";
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
        platform::set_clock(&clock);
        gt::reset_counters();
        app = std::make_unique<Kite::KiteAppBase>();
        app->mWidth = 800;
        app->mHeight = 600;
        app->mRegKey = "Oxlinworks\\GlImagesTest";
        d3d = app->mD3DInterface;
        WNDCLASSW wc{};
        wc.lpfnWndProc = plain_window_proc;
        wc.lpszClassName = L"GlImagesTest";
        RegisterClassW(&wc);
        // The client size is read here, so a derived fixture has to set it in its constructor. A
        // popup without a border has a client area as large as the window.
        window = CreateWindowExW(0, L"GlImagesTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, client_width, client_height,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(d3d->InitFromWindow(window, true)) << gt::last_error();
    }

    void TearDown() override
    {
        if (d3d != nullptr && d3d->mFrameBegun)
            d3d->Present();
        // The images were made with a pointer to the application, so they go first. The texture
        // count is read after both are gone.
        images.clear();
        app.reset();
        EXPECT_EQ(gt::live_gl_textures(), 0);
        EXPECT_EQ(gt::off_thread_calls(), 0);
        platform::windows::testing::reset();
        platform::set_clock(nullptr);
        platform::testing::set_headless(std::nullopt);
    }

    IDirect3DDevice9* device() const { return d3d->GetDevice()->get_direct3d_device(); }

    // The current render target (the back buffer between frames), read back.
    Pixels read_back_buffer()
    {
        // GetRenderTarget adds a reference, which the Release at the end gives back.
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(device()->GetRenderTarget(0, &target), D3D_OK);
        // Stays 0 x 0 if any step below fails; the size is filled in once the copy is locked.
        Pixels out;
        if (target == nullptr)
            return out;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData needs a system memory surface of the target's own size and format.
        EXPECT_EQ(device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        &copy, nullptr),
                  D3D_OK);
        if (copy != nullptr && device()->GetRenderTargetData(target, copy) == D3D_OK) {
            D3DLOCKED_RECT locked{};
            if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                out.width = static_cast<int>(desc.Width);
                out.height = static_cast<int>(desc.Height);
                out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
                // Copied row by row because Pitch, the distance between rows in bytes, may be more
                // than width * 4.
                for (int y = 0; y < out.height; ++y)
                    std::memcpy(&out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width)],
                                static_cast<const std::uint8_t*>(locked.pBits) +
                                    static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                                static_cast<std::size_t>(out.width) * 4);
                copy->UnlockRect();
            }
        }
        if (copy != nullptr)
            copy->Release();
        target->Release();
        return out;
    }

    // A memory image of the application, its pixels from f(x, y); opaque images have neither alpha nor
    // transparency and go up as A8R8G8B8 (texture flag 0x8).
    template <class F>
    Kite::MemoryImage* image(int w, int h, F&& f, bool opaque = false)
    {
        auto img = std::make_unique<Kite::MemoryImage>(app.get());
        img->Create(w, h);
        std::uint32_t* bits = img->GetBits();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[y * w + x] = f(x, y);
        img->BitsChanged();
        img->mHasAlpha = !opaque;
        img->mHasTrans = !opaque;
        if (opaque)
            img->mTextureFlags = Kite::TextureFlagNo565;
        // The fixture owns the image, so the returned pointer holds until TearDown; growth of the
        // vector moves the owners, not the images.
        images.push_back(std::move(img));
        return images.back().get();
    }

    // The window's client size, which becomes the back buffer's; the application stays 800 x 600.
    int client_width = 800;
    int client_height = 600;
    platform::ManualClock clock{5000000000ull};
    std::unique_ptr<Kite::KiteAppBase> app;
    // Taken from the application in SetUp and null before that.
    Kite::D3DInterface* d3d = nullptr;
    HWND window = nullptr;
    // Declared after app, so that even the default order of destruction removes the images first.
    std::vector<std::unique_ptr<Kite::MemoryImage>> images;
};

} // namespace gl_images_test
