/*
 * Gives every test an open scene on a new Direct3D 9 device and the means to draw into it and
 * check the pixels. SetUp makes the window, the Direct3D object and the device in that order, and
 * TearDown takes them down in reverse. In between, target binds a texture to draw into, clear and
 * quad fill it, read copies it to memory, and covers or near judges the result. What target and
 * texture create is owned by held_, which is emptied before the device goes, so that the final
 * reference and texture counts can be expected to be zero.
 */
#pragma once
// The OpenGL device's tests: a 64 x 64 device on a window of the window system (a real SDL window on the X
// display, or none headless, when the backend makes its own on SDL's offscreen driver), render targets that
// are drawn into and read back, and quads of transformed vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32.h"

namespace gl_test {

namespace gt = platform::d3d::gl::testing;

// The transformed vertex (FVF 0x2C4) the renderer draws with.
struct TLVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    DWORD specular;
    float u, v, u2, v2;
};
// The size is also the stride quad passes, so padding or a new field would shift every vertex
// after the first: 16 bytes of position, 8 of colours and 16 of texture coordinates.
static_assert(sizeof(TLVertex) == 40);
// Must describe the fields of TLVertex in their order, as the device reads the raw bytes by this
// format.
inline constexpr DWORD tl_fvf = 0x2C4;
inline constexpr int size = 64;

// Each part must be 0 to 255, as nothing is masked: argb(255, 16, 32, 48) is 0xFF102030, but a
// blue of 256 would spill into green.
inline DWORD argb(DWORD a, DWORD r, DWORD g, DWORD b) { return (a << 24) | (r << 16) | (g << 8) | b; }
// Shift 24 gives alpha, 16 red, 8 green and 0 blue. The result is signed so that near can subtract
// two channels without wrapping.
inline int channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

inline D3DPRESENT_PARAMETERS windowed(UINT w = size, UINT h = size)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// Pixels read back from a target, row 0 at the top.
struct Pixels {
    UINT width = 0, height = 0;
    std::vector<DWORD> argb;
    // Rows are packed without padding, so in a width of 64 pixel (3, 2) is entry 2 * 64 + 3 = 131.
    // Nothing checks the range.
    DWORD at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; }
};

class GlDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counters are global to the backend, so they start afresh here for TearDown's checks
        // to concern this test alone.
        gt::reset_counters();
        gt::discard_back_buffer_draws(false);
        ASSERT_STREQ(platform::d3d::backend().name(), "gl") << "the tests run with BRACKENFOLD_D3D=gl";
        hwnd_ = make_window();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(d3d_->GetAdapterCount(), 1u) << gt::last_error();
        D3DPRESENT_PARAMETERS p = windowed();
        const HRESULT hr =
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_);
        ASSERT_EQ(hr, D3D_OK) << "no OpenGL 3.3 core context: " << gt::last_error();
        // The helpers' ASSERTs return only from the helper itself, so a failed stage call below
        // marks the test failed but SetUp goes on.
        ASSERT_EQ(device_->SetFVF(tl_fvf), D3D_OK);
        // The renderer's 2D states: the texture modulated by the diffuse colour, alpha too.
        stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // The colour operation isn't set, because modulate is already its Direct3D 9 default at
        // stage 0; the alpha operation's default takes the first argument alone.
        stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    // GoogleTest calls this even when an ASSERT in SetUp stopped it halfway, hence the null
    // checks.
    void TearDown() override
    {
        for (IUnknown* o : held_)
            o->Release();
        held_.clear();
        if (device_) {
            device_->EndScene();
            // A count above zero means that something still refers to the device, such as an
            // object a test made and neither released nor gave to hold.
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        if (hwnd_)
            DestroyWindow(hwnd_);
        // Asked only after the device is gone, so that textures the device kept for itself count
        // as well.
        EXPECT_EQ(gt::live_gl_textures(), 0);
        EXPECT_EQ(gt::off_thread_calls(), 0);
    }

    static HWND make_window()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"GlDeviceTest";
        RegisterClassW(&wc);            // a second registration fails harmlessly
        const DWORD style = 0x82CA0000; // pop-up with caption, as the game's window
        RECT r{0, 0, size, size};
        // Grows the rectangle by the frame and caption, so that the client area, not the whole
        // window, is 64 x 64. Left and top can become negative, which is why the size is taken as
        // differences.
        AdjustWindowRect(&r, style, FALSE);
        return CreateWindowExW(0, L"GlDeviceTest", L"GL device", style, 100, 100, r.right - r.left, r.bottom - r.top,
                               nullptr, nullptr, nullptr, nullptr);
    }

    template <class T>
    T* hold(T* object)
    {
        held_.push_back(object);
        return object;
    }

    // A render-target texture, made the current target; its level surface is returned.
    IDirect3DSurface9* target(D3DFORMAT format = D3DFMT_A8R8G8B8, UINT w = size, UINT h = size,
                              IDirect3DTexture9** texture = nullptr)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
        hold(t);
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
        // GetSurfaceLevel adds a reference of its own, so the surface is held as well as its
        // texture.
        hold(s);
        EXPECT_EQ(device_->SetRenderTarget(0, s), D3D_OK);
        if (texture)
            *texture = t;
        return s;
    }

    // A managed texture filled row by row from texels in its format (16 or 32 bits each).
    IDirect3DTexture9* texture(UINT w, UINT h, D3DFORMAT format, const std::vector<DWORD>& texels)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        hold(t);
        fill(t, format, texels);
        return t;
    }

    // Needs at least width * height texels, one DWORD each even for 16-bit formats. It returns
    // void because ASSERT can't be used in a function that returns a value.
    static void fill(IDirect3DTexture9* t, D3DFORMAT format, const std::vector<DWORD>& texels)
    {
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const bool wide = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                // Rows are stepped by the pitch, which may be larger than the width times the
                // texel size.
                auto* row = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
                const DWORD v = texels[static_cast<std::size_t>(y) * desc.Width + x];
                // On a little-endian machine the first two bytes are the low half of the DWORD, so
                // a 16-bit texel belongs there: 0x0000F800 is stored as 00 F8.
                std::memcpy(row + x * (wide ? 4 : 2), &v, wide ? 4 : 2);
            }
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    }

    // Goes through a system memory surface, since a default-pool render target can't simply be
    // locked. The copy is released here and never enters held_.
    Pixels read(IDirect3DSurface9* surface)
    {
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        Pixels out;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                       &copy, nullptr),
                  D3D_OK);
        if (!copy)
            return out;
        EXPECT_EQ(device_->GetRenderTargetData(surface, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        out.width = desc.Width;
        out.height = desc.Height;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                DWORD v;
                std::memcpy(
                    &v, static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch + 4 * x,
                    4);
                out.argb.push_back(v);
            }
        copy->UnlockRect();
        copy->Release();
        return out;
    }

    // A quad of transformed vertices from (x0, y0) to (x1, y1) with texture coordinates (u0, v0) to (u1, v1).
    HRESULT quad(float x0, float y0, float x1, float y1, DWORD colour, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1)
    {
        // The strip runs top left, top right, bottom left, bottom right, which makes the first
        // triangle clockwise and so kept by the default culling. An rhw of 1 leaves the
        // coordinates as pixels, and both texture coordinate sets get the same values.
        const TLVertex v[4] = {{x0, y0, 0, 1, colour, 0, u0, v0, u0, v0},
                               {x1, y0, 0, 1, colour, 0, u1, v0, u1, v0},
                               {x0, y1, 0, 1, colour, 0, u0, v1, u0, v1},
                               {x1, y1, 0, 1, colour, 0, u1, v1, u1, v1}};
        return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    }

    // Whether exactly the pixels of columns [x0, x1) and rows [y0, y1) have the colour inside, the rest outside.
    static ::testing::AssertionResult covers(const Pixels& p, int x0, int y0, int x1, int y1, DWORD inside,
                                             DWORD outside)
    {
        for (int y = 0; y < static_cast<int>(p.height); ++y)
            for (int x = 0; x < static_cast<int>(p.width); ++x) {
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                const DWORD want = in ? inside : outside;
                if (p.at(x, y) != want) {
                    // At the first wrong pixel the whole image is searched for the box around the
                    // inside colour, to show how a shape is misplaced. If columns 8 to 16 were
                    // expected and the quad landed one to the right, pixel (8, 8) fails and the
                    // box says 9 to 17, its end exclusive like the arguments. If the colour is
                    // nowhere, the start values are printed, ending at -1.
                    int bx0 = 1 << 20, by0 = 1 << 20, bx1 = -1, by1 = -1;
                    for (int yy = 0; yy < static_cast<int>(p.height); ++yy)
                        for (int xx = 0; xx < static_cast<int>(p.width); ++xx)
                            if (p.at(xx, yy) == inside) {
                                bx0 = std::min(bx0, xx), by0 = std::min(by0, yy);
                                bx1 = std::max(bx1, xx + 1), by1 = std::max(by1, yy + 1);
                            }
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << std::hex << p.at(x, y) << ", not " << want
                           << std::dec << "; the colour covers columns " << bx0 << " to " << bx1 << ", rows " << by0
                           << " to " << by1;
                }
            }
        return ::testing::AssertionSuccess();
    }

    // Compares channel by channel, not as one number: 0xFF800000 is within 1 of 0xFF7F0000, but
    // 0x00000100 isn't within 1 of 0x000000FF, as blue differs by 255.
    static ::testing::AssertionResult near(DWORD got, DWORD want, int tolerance = 1)
    {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(channel(got, shift) - channel(want, shift)) > tolerance)
                return ::testing::AssertionFailure()
                       << std::hex << got << " is not within " << std::dec << tolerance << " of " << std::hex << want;
        return ::testing::AssertionSuccess();
    }

    void state(D3DRENDERSTATETYPE s, DWORD v) { ASSERT_EQ(device_->SetRenderState(s, v), D3D_OK); }
    void stage(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v)
    {
        ASSERT_EQ(device_->SetTextureStageState(stage, s, v), D3D_OK);
    }
    void sampler(DWORD stage, D3DSAMPLERSTATETYPE s, DWORD v)
    {
        ASSERT_EQ(device_->SetSamplerState(stage, s, v), D3D_OK);
    }
    // After a Reset: the scene begun again with the vertex format and the stage states SetUp gives that a reset
    // took back to their defaults.
    void begin_after_reset()
    {
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->SetFVF(tl_fvf), D3D_OK);
        stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    // Only the colour is cleared; the depth and stencil values are ignored without their flags.
    void clear(DWORD colour) { ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK); }

    HWND hwnd_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    // One entry for each reference owned, released in the order they were added.
    std::vector<IUnknown*> held_;
};

} // namespace gl_test
