// The device around the draws: the adapter it offers, render targets and copies between surfaces, batching,
// releases from other threads, and a reset of the context.
#include <SDL.h>

#include <csignal>
#include <thread>

#include "platform/core/clock.h"
#include "platform/window/display.h"
#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

class GlDeviceLife : public GlDevice {
protected:
    // A render target of the whole size made for one frame (as a fade's picture is) and set as the target; the
    // caller releases both. Null when it could not be made.
    IDirect3DSurface9* frame_target(D3DFORMAT format, IDirect3DTexture9*& texture)
    {
        texture = nullptr;
        if (FAILED(device_->CreateTexture(static_cast<UINT>(size), static_cast<UINT>(size), 1, D3DUSAGE_RENDERTARGET,
                                          format, D3DPOOL_DEFAULT, &texture, nullptr)))
            return nullptr;
        IDirect3DSurface9* s = nullptr;
        if (FAILED(texture->GetSurfaceLevel(0, &s)) || FAILED(device_->SetRenderTarget(0, s)))
            ADD_FAILURE() << "the frame's target cannot be drawn into";
        return s;
    }
};

TEST_F(GlDeviceLife, DrawsOnTheFocusWindowWhereThereIsAScreen)
{
    EXPECT_EQ(gt::own_window(device_), platform::windows::running_headless());
}

// The window's framebuffer has no depth buffer: nothing draws with one, and at the window's size it is memory for
// nothing (SDL asks for 16 bits a pixel unless told otherwise). Held where the device makes its own window; on an
// X display the server's visuals decide what a window without depth gets (Xvfb's all have depth).
TEST_F(GlDeviceLife, TheWindowHasNoDepthBuffer)
{
    if (!gt::own_window(device_))
        GTEST_SKIP() << "the X server's visuals decide";
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    using Bind = void (*)(unsigned, unsigned);
    using Query = void (*)(unsigned, unsigned, unsigned, int*);
    auto bind = reinterpret_cast<Bind>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameteriv"));
    ASSERT_TRUE(bind && query && SDL_GL_GetCurrentContext());
    constexpr unsigned framebuffer = 0x8D40, depth = 0x1801, object_type = 0x8CD0, none = 0;
    bind(framebuffer, 0);
    int type = -1;
    query(framebuffer, depth, object_type, &type);
    EXPECT_EQ(type, static_cast<int>(none));
}

// With the device's video running, SIGTERM still has the process's own disposition: SDL would have turned it into a
// quit event that no message pump delivers, and a stop request before the program's handler would be lost.
TEST_F(GlDeviceLife, VideoLeavesTheStopSignalsToTheProgram)
{
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signal, nullptr, &current), 0);
        EXPECT_TRUE(current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) << signal;
    }
}

TEST_F(GlDeviceLife, OneHalAdapterWithWhatTheRendererNeeds)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.TextureCaps &
                  (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_SQUAREONLY),
              0u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureWidth, caps.MaxTextureHeight);
    EXPECT_EQ(caps.MaxTextureAspectRatio, 0u);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxStreams, 16u);
    EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    ASSERT_GT(d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(mode.Width, 0u);

    for (D3DFORMAT f :
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5})
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                      D3DFMT_R5G6B5),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                      D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
}

TEST_F(GlDeviceLife, RenderTargetsKeepRowZeroAtTheTopAndDrawPointExact)
{
    IDirect3DTexture9* picture = nullptr;
    IDirect3DSurface9* rt = target(D3DFMT_A8R8G8B8, size, size, &picture);
    clear(argb(255, 0, 0, 255));
    const DWORD red = argb(255, 255, 0, 0), green = argb(128, 0, 255, 0);
    ASSERT_EQ(quad(-0.5f, -0.5f, 31.5f, 15.5f, red), D3D_OK);   // the top-left of the picture
    ASSERT_EQ(quad(31.5f, 47.5f, 63.5f, 63.5f, green), D3D_OK); // the bottom-right
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(0, 0), red);
    EXPECT_EQ(p.at(31, 15), red);
    EXPECT_EQ(p.at(32, 15), argb(255, 0, 0, 255));
    EXPECT_EQ(p.at(63, 63), green);
    EXPECT_EQ(p.at(32, 48), green);

    // Drawn texel for texel onto the back buffer (no alpha there: it reads 255).
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    clear(0);
    ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels shown = read(back);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(shown.at(x, y), p.at(x, y) | 0xFF000000u) << x << ", " << y;
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
}

TEST_F(GlDeviceLife, ARenderTargetMadeInEveryFrameStartsBlackEachTime)
{
    // A fade makes a whole-screen target and drops it in every frame; the next one of that size must not show
    // what the last one was drawn with, in either format.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    const std::pair<D3DFORMAT, DWORD> cases[] = {{D3DFMT_A8R8G8B8, 0}, {D3DFMT_X8R8G8B8, argb(255, 0, 0, 0)}};
    for (const auto& [format, fresh] : cases) {
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            IDirect3DTexture9* t = nullptr;
            IDirect3DSurface9* s = frame_target(format, t);
            ASSERT_NE(s, nullptr);
            const Pixels p = read(s);
            EXPECT_EQ(p.at(0, 0), fresh);
            EXPECT_EQ(p.at(size - 1, size - 1), fresh);
            ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, argb(255, 255, 0, 0)), D3D_OK);
            ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
            s->Release();
            t->Release();
        }
    }
}

// A fade's picture is made and cleared whole in every frame: the clear alone fills it (one fill of the software
// rasterizer instead of two), while a target cleared only in part still starts black around it, even when its
// texture is the last frame's, which holds that frame's pixels.
TEST_F(GlDeviceLife, ANewTargetClearedWholeIsFilledOnce)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    const DWORD blue = argb(128, 0, 0, 255);
    struct Case {
        bool whole;
        int fills;
        DWORD corner; // the pixel outside the partial rectangle
    };
    const Case cases[] = {{true, 1, blue}, {false, 2, 0}, {true, 1, blue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole ? "whole" : "part");
        IDirect3DTexture9* t = nullptr;
        IDirect3DSurface9* s = frame_target(D3DFMT_A8R8G8B8, t);
        ASSERT_NE(s, nullptr);
        gt::reset_counters();
        const D3DRECT part{0, 0, 8, 8};
        ASSERT_EQ(device_->Clear(c.whole ? 0 : 1, c.whole ? nullptr : &part, D3DCLEAR_TARGET, blue, 1.0f, 0), D3D_OK);
        const Pixels p = read(s);
        EXPECT_EQ(p.at(0, 0), blue);
        EXPECT_EQ(p.at(size - 1, size - 1), c.corner);
        EXPECT_EQ(gt::target_clears(), c.fills);
        ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        s->Release();
        t->Release();
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }
}

TEST_F(GlDeviceLife, StretchRectFiltersBilinearly)
{
    IDirect3DSurface9* small = target(D3DFMT_A8R8G8B8, 32, 32);
    // A pattern with steps and slopes.
    for (int y = 0; y < 32; y += 4)
        for (int x = 0; x < 32; x += 4)
            ASSERT_EQ(quad(x - 0.5f, y - 0.5f, x + 3.5f, y + 3.5f,
                           argb(255, static_cast<DWORD>(x * 8), static_cast<DWORD>(y * 8), ((x + y) % 8) * 30)),
                      D3D_OK);
    const Pixels source = read(small);
    IDirect3DSurface9* large = target(D3DFMT_A8R8G8B8, 64, 64);
    ASSERT_EQ(device_->StretchRect(small, nullptr, large, nullptr, D3DTEXF_LINEAR), D3D_OK);
    const Pixels p = read(large);
    auto texel = [&](int x, int y, int shift) {
        return channel(source.at(std::clamp(x, 0, 31), std::clamp(y, 0, 31)), shift);
    };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Destination centres map onto source coordinates; the four nearest texels are weighed.
            const double sx = (x + 0.5) / 2.0 - 0.5, sy = (y + 0.5) / 2.0 - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            DWORD want = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const double v = (1 - fy) * ((1 - fx) * texel(x0, y0, shift) + fx * texel(x0 + 1, y0, shift)) +
                                 fy * ((1 - fx) * texel(x0, y0 + 1, shift) + fx * texel(x0 + 1, y0 + 1, shift));
                want |= static_cast<DWORD>(std::lround(v)) << shift;
            }
            ASSERT_TRUE(near(p.at(x, y), want)) << x << ", " << y;
        }
}

TEST_F(GlDeviceLife, DrawsInOneStateAreOneGlDraw)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    read(rt); // nothing pending from here on
    gt::reset_counters();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(quad(static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 6, i % 10 * 6 + 5.0f,
                       i / 10 * 6 + 5.0f, argb(255, 255, 255, 255)),
                  D3D_OK);
    EXPECT_EQ(gt::draw_calls(), 0); // still waiting in the batch
    const Pixels p = read(rt);
    EXPECT_EQ(gt::draw_calls(), 1);
    EXPECT_EQ(p.at(56, 56), 0xFFFFFFFFu);

    // A texture change or a Clear between two quads ends the batch.
    IDirect3DTexture9* a = texture(1, 1, D3DFMT_A8R8G8B8, {0xFF112233});
    IDirect3DTexture9* b = texture(1, 1, D3DFMT_A8R8G8B8, {0xFF445566});
    gt::reset_counters();
    ASSERT_EQ(device_->SetTexture(0, a), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, b), D3D_OK);
    ASSERT_EQ(quad(0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels two = read(rt);
    EXPECT_EQ(gt::draw_calls(), 2);
    EXPECT_EQ(two.at(0, 0), 0xFF112233u);
    EXPECT_EQ(two.at(1, 0), 0xFF445566u);

    gt::reset_counters();
    ASSERT_EQ(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    clear(0);
    ASSERT_EQ(quad(0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    read(rt);
    EXPECT_EQ(gt::draw_calls(), 2);
}

TEST_F(GlDeviceLife, WhileAskedTheBackBufferAloneGoesUndrawn)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    const DWORD blue = argb(255, 0, 0, 255), green = argb(255, 0, 255, 0), white = 0xFFFFFFFF;
    clear(blue);

    gt::discard_back_buffer_draws(true);
    gt::reset_counters();
    clear(argb(255, 255, 0, 0));
    ASSERT_EQ(quad(-0.5f, -0.5f, 63.5f, 63.5f, white), D3D_OK);
    // A target made and drawn meanwhile starts black and takes its draws.
    IDirect3DSurface9* rt = target();
    ASSERT_EQ(quad(-0.5f, -0.5f, 7.5f, 7.5f, green), D3D_OK);
    EXPECT_TRUE(covers(read(rt), 0, 0, 8, 8, green, argb(0, 0, 0, 0)));
    EXPECT_EQ(gt::draw_calls(), 2); // both draws reached GL
    EXPECT_TRUE(covers(read(back), 0, 0, 0, 0, white, blue));
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);

    // Off again, the back buffer is drawn as ever.
    gt::discard_back_buffer_draws(false);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, white), D3D_OK);
    EXPECT_TRUE(covers(read(back), 0, 0, 4, 4, white, blue));
}

TEST_F(GlDeviceLife, ATextureUpdatedBetweenDrawsShowsOldThenNewTexels)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    IDirect3DTexture9* t = texture(1, 1, D3DFMT_A8R8G8B8, {0xFF0000FF});
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    fill(t, D3DFMT_A8R8G8B8, {0xFF00FF00});
    ASSERT_EQ(quad(0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(p.at(1, 0), 0xFF00FF00u);
}

TEST_F(GlDeviceLife, LinesEndBeforeTheirLastPixel)
{
    IDirect3DSurface9* rt = target();
    clear(argb(255, 0, 0, 0));
    const DWORD white = 0xFFFFFFFF;
    const TLVertex line[2] = {{0, 0, 0, 1, white, 0, 0, 0, 0, 0}, {10, 0, 0, 1, white, 0, 0, 0, 0, 0}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, line, sizeof(TLVertex)), D3D_OK);
    EXPECT_TRUE(covers(read(rt), 0, 0, 10, 1, white, argb(255, 0, 0, 0)));
}

// The figures the benchmark prints: a managed texture's CPU copies (with their row padding) and its RGBA8
// levels, a render target's texture alone, and both given back when they go.
TEST_F(GlDeviceLife, StoreFiguresCountCopiesAndTexturesWhileTheyLive)
{
    const std::int64_t copies = gt::cpu_copy_bytes();
    const std::int64_t textures = gt::texture_bytes();
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device_->CreateTexture(3, 2, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    // Levels 3x2 and 1x1 (rows of 8 and 4 bytes), held as 4-byte texels by the driver.
    EXPECT_EQ(gt::cpu_copy_bytes() - copies, 8 * 2 + 4);
    EXPECT_EQ(gt::texture_bytes() - textures, 4 * (6 + 1));
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    EXPECT_EQ(gt::cpu_copy_bytes() - copies, 8 * 2 + 4);
    EXPECT_EQ(gt::texture_bytes() - textures, 4 * (6 + 1) + 4 * 16 * 8);
    managed->Release();
    rt->Release();
    EXPECT_EQ(gt::cpu_copy_bytes(), copies);
    EXPECT_EQ(gt::texture_bytes(), textures);
}

TEST_F(GlDeviceLife, ATextureReleasedOnAnotherThreadGoesAtTheNextPresent)
{
    target();
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    fill(t, D3DFMT_A8R8G8B8, std::vector<DWORD>(64, 0xFF808080));
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    const int before = gt::live_gl_textures();

    // The loader thread that drops the last reference makes no GL call: the deletion waits for the device.
    std::thread loader([t] { t->Release(); });
    loader.join();
    EXPECT_EQ(gt::queued_releases(device_), 1);
    EXPECT_EQ(gt::live_gl_textures(), before);
    EXPECT_EQ(gt::off_thread_calls(), 0);

    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(gt::queued_releases(device_), 0);
    EXPECT_EQ(gt::live_gl_textures(), before - 1);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
}

// A loop that presents faster than the driver draws (llvmpipe takes a frame's commands at the swap and draws them
// on threads of its own) is held back at Present instead of queueing frames, and their memory, without bound.
TEST_F(GlDeviceLife, PresentRunsAtMostOneFrameAheadOfTheDriver)
{
    constexpr UINT big = 1024;
    target(D3DFMT_A8R8G8B8, big, big);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    int most = 0;
    for (int frame = 0; frame < 12; ++frame) {
        // Each frame blends the whole big target many times over: far slower to draw than to submit.
        for (int layer = 0; layer < 40; ++layer)
            ASSERT_EQ(quad(-0.5f, -0.5f, big - 0.5f, big - 0.5f, argb(16, 255, layer * 6, frame * 20)), D3D_OK);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        most = std::max(most, gt::frames_in_flight(device_));
    }
    EXPECT_LE(most, 1);
}

// A swap waits for the display's refresh only on the machine's clock, and there only where the driver takes the
// interval: a loop on a replaced clock (a replay, a fast-forward) must never be held to the display.
TEST_F(GlDeviceLife, SwapsWaitForTheDisplayOnlyOnTheMachinesClock)
{
    const auto present = [&] {
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    };
    present();
    const int on_machine = gt::swap_interval(device_);
    EXPECT_EQ(on_machine, SDL_GL_GetSwapInterval());
    platform::ManualClock manual;
    platform::set_clock(&manual);
    present();
    EXPECT_EQ(gt::swap_interval(device_), 0);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    platform::set_clock(nullptr);
    present();
    EXPECT_EQ(gt::swap_interval(device_), on_machine);
}

TEST_F(GlDeviceLife, AResetContextIsLostThenMadeAnew)
{
    IDirect3DTexture9* t = texture(2, 1, D3DFMT_A8R8G8B8, {0xFF102030, 0xFF405060});
    ASSERT_EQ(device_->EndScene(), D3D_OK);

    gt::fake_reset();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS p = windowed();
    ASSERT_EQ(device_->Reset(&p), D3D_OK) << gt::last_error();
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

    // The managed texture comes back from its CPU copy.
    begin_after_reset();
    IDirect3DSurface9* rt = target();
    clear(0);
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels shown = read(rt);
    EXPECT_EQ(shown.at(0, 0), 0xFF102030u);
    EXPECT_EQ(shown.at(1, 0), 0xFF405060u);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
}

TEST_F(GlDeviceLife, ResetIsRefusedWhileADefaultPoolResourceLives)
{
    target(); // a render-target texture in the default pool
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    gt::fake_reset();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = windowed();
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The device's own reference (the target) goes too.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    for (IUnknown* o : held_)
        o->Release();
    held_.clear();
    EXPECT_EQ(device_->Reset(&p), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
}

// The back buffer drawn straight into the window's framebuffer, whose rows run from the bottom, gives the frame
// the offscreen back buffer gives, pixel for pixel: clears of rectangles, edges through pixel centres, a
// viewport and a scissor rectangle away from the origin, and copies from and onto the back buffer.
class GlWindowTarget : public GlDevice {
protected:
    // The back buffer drawn whole into the window, frame after frame.
    GlWindowTarget() { gt::allow_redraw_of_changes(false); }
    void TearDown() override
    {
        gt::allow_window_target(true);
        GlDevice::TearDown();
        gt::allow_redraw_of_changes(true);
    }

    // The device started again (by a Reset) with the window target allowed or not.
    void restart(bool window, D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD)
    {
        for (IUnknown* o : held_)
            o->Release();
        held_.clear();
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        gt::allow_window_target(window);
        D3DPRESENT_PARAMETERS p = windowed();
        p.SwapEffect = swap;
        ASSERT_EQ(device_->Reset(&p), D3D_OK) << gt::last_error();
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->SetFVF(tl_fvf), D3D_OK);
        stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    IDirect3DSurface9* back_buffer()
    {
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        return hold(back);
    }

    Pixels frame()
    {
        IDirect3DSurface9* back = back_buffer();
        EXPECT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        clear(argb(255, 10, 20, 30));
        const RECT band{0, 40, 64, 48};
        EXPECT_EQ(
            device_->Clear(1, reinterpret_cast<const D3DRECT*>(&band), D3DCLEAR_TARGET, argb(255, 200, 0, 0), 1.0f, 0),
            D3D_OK);
        // Edges on pixel centres: Direct3D's top-left rule decides which pixels they take.
        EXPECT_EQ(quad(3.0f, 5.0f, 20.0f, 12.0f, argb(255, 0, 255, 0)), D3D_OK);
        EXPECT_EQ(quad(20.0f, 12.0f, 33.5f, 29.0f, argb(255, 0, 0, 255)), D3D_OK);
        // A viewport and a scissor rectangle off the origin.
        const D3DVIEWPORT9 view{8, 30, 40, 20, 0.0f, 1.0f};
        EXPECT_EQ(device_->SetViewport(&view), D3D_OK);
        state(D3DRS_SCISSORTESTENABLE, TRUE);
        const RECT cut{12, 33, 30, 44};
        EXPECT_EQ(device_->SetScissorRect(&cut), D3D_OK);
        EXPECT_EQ(quad(0.0f, 0.0f, 63.0f, 63.0f, argb(255, 255, 255, 0)), D3D_OK);
        state(D3DRS_SCISSORTESTENABLE, FALSE);
        const D3DVIEWPORT9 whole{0, 0, size, size, 0.0f, 1.0f};
        EXPECT_EQ(device_->SetViewport(&whole), D3D_OK);
        // A target drawn into, scaled onto the back buffer: the window's framebuffer still holds it.
        IDirect3DSurface9* corner = target(D3DFMT_X8R8G8B8, 16, 16);
        clear(argb(255, 90, 0, 90));
        EXPECT_EQ(quad(2.0f, 3.0f, 9.0f, 11.0f, argb(255, 0, 255, 0)), D3D_OK);
        EXPECT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        const RECT all{0, 0, 16, 16}, wide{40, 4, 64, 36};
        EXPECT_EQ(device_->StretchRect(corner, &all, back, &wide, D3DTEXF_POINT), D3D_OK);
        window_after_copy_onto = gt::window_target(device_);
        // A corner of the back buffer into the target, halved, and back onto the back buffer: a copy from it.
        const RECT from{0, 0, 32, 32}, back_to{4, 48, 20, 64};
        EXPECT_EQ(device_->StretchRect(back, &from, corner, &all, D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(device_->StretchRect(corner, &all, back, &back_to, D3DTEXF_POINT), D3D_OK);
        return read(back);
    }

    bool window_after_copy_onto = false;
};

// A copy of the same size out of the window (a read-back's first step) leaves the back buffer there, and the
// copy holds the pixels of its moment however it is used next: read back at once, read after the window was
// drawn over, or drawn from.
TEST_F(GlWindowTarget, ASameSizeCopyOutOfTheWindowHoldsThePixelsOfItsMoment)
{
    restart(true);
    if (!gt::clip_control(device_))
        GTEST_SKIP() << "without clip control the back buffer stays offscreen";
    enum class Then { read, overdraw_then_read, draw_from };
    for (const Then then : {Then::read, Then::overdraw_then_read, Then::draw_from}) {
        SCOPED_TRACE(static_cast<int>(then));
        IDirect3DSurface9* back = back_buffer();
        IDirect3DTexture9* copy_texture = nullptr;
        IDirect3DSurface9* copy = target(D3DFMT_X8R8G8B8, 2, 2, &copy_texture);
        ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        clear(argb(255, 10, 20, 30));
        ASSERT_EQ(quad(4.0f, 4.0f, 12.0f, 12.0f, argb(255, 0, 200, 0)), D3D_OK);
        // Pixel (11, 11) is the quad's last, the other three the clear's: the rows must not come mirrored.
        const RECT from{11, 11, 13, 13}, all{0, 0, 2, 2};
        ASSERT_EQ(device_->StretchRect(back, &from, copy, &all, D3DTEXF_POINT), D3D_OK);
        EXPECT_TRUE(gt::window_target(device_));
        if (then != Then::read) {
            ASSERT_EQ(quad(0.0f, 0.0f, 64.0f, 64.0f, argb(255, 255, 0, 0)), D3D_OK);
        }
        Pixels got;
        if (then == Then::draw_from) {
            ASSERT_EQ(device_->SetTexture(0, copy_texture), D3D_OK);
            stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            ASSERT_EQ(quad(20.0f, 20.0f, 22.0f, 22.0f, argb(255, 255, 255, 255)), D3D_OK);
            ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
            stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            const Pixels frame = read(back);
            got.width = got.height = 2;
            got.argb = {frame.at(20, 20), frame.at(21, 20), frame.at(20, 21), frame.at(21, 21)};
        } else {
            got = read(copy);
        }
        ASSERT_EQ(got.argb.size(), 4u);
        EXPECT_EQ(got.at(0, 0), argb(255, 0, 200, 0));
        EXPECT_EQ(got.at(1, 0), argb(255, 10, 20, 30));
        EXPECT_EQ(got.at(0, 1), argb(255, 10, 20, 30));
        EXPECT_EQ(got.at(1, 1), argb(255, 10, 20, 30));
        EXPECT_TRUE(gt::window_target(device_));
    }
}

TEST_F(GlWindowTarget, TheWindowsFramebufferGivesTheOffscreenBackBuffersFrame)
{
    restart(false);
    ASSERT_FALSE(gt::window_target(device_));
    const Pixels offscreen = frame();
    restart(true);
    if (!gt::clip_control(device_))
        GTEST_SKIP() << "without clip control the back buffer stays offscreen";
    ASSERT_TRUE(gt::window_target(device_));
    const Pixels window = frame();
    EXPECT_TRUE(window_after_copy_onto);
    // A copy from the back buffer took it offscreen, with the frame so far.
    EXPECT_FALSE(gt::window_target(device_));
    ASSERT_EQ(window.argb.size(), offscreen.argb.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(window.at(x, y), offscreen.at(x, y)) << x << ", " << y;
    EXPECT_EQ(offscreen.at(4, 6), argb(255, 0, 255, 0));
    EXPECT_EQ(offscreen.at(48, 16), argb(255, 0, 255, 0)); // the target, scaled onto it
}

// A whole clear of the back buffer that a copy then covers edge to edge (a full-screen frame's picture stretched
// over the display) is left out in the window, and the frame is the one the clear and the copy give offscreen.
TEST_F(GlWindowTarget, ACopyOverTheWholeWindowLeavesItsClearOut)
{
    const auto stretched_frame = [&](int& clears) {
        IDirect3DSurface9* picture = target(D3DFMT_X8R8G8B8, 40, 30);
        clear(argb(255, 90, 0, 90));
        EXPECT_EQ(quad(2.0f, 3.0f, 9.0f, 11.0f, argb(255, 0, 255, 0)), D3D_OK);
        IDirect3DSurface9* back = back_buffer();
        EXPECT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        gt::reset_counters();
        clear(argb(255, 10, 20, 30));
        EXPECT_EQ(device_->StretchRect(picture, nullptr, back, nullptr, D3DTEXF_LINEAR), D3D_OK);
        clears = gt::target_clears();
        return read(back);
    };
    restart(false);
    int offscreen_clears = 0, window_clears = 0;
    const Pixels offscreen = stretched_frame(offscreen_clears);
    restart(true);
    if (!gt::clip_control(device_))
        GTEST_SKIP() << "without clip control the back buffer stays offscreen";
    const Pixels window = stretched_frame(window_clears);
    EXPECT_EQ(offscreen_clears, 1);
    EXPECT_EQ(window_clears, 0);
    ASSERT_EQ(window.argb.size(), offscreen.argb.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(window.at(x, y), offscreen.at(x, y)) << x << ", " << y;
}

// Where the window's framebuffer cannot stand for the back buffer, it stays offscreen: a swap that keeps the back
// buffer, and a Present that scales (from then on, with the frame drawn so far kept).
TEST_F(GlWindowTarget, StaysOffscreenWhereTheWindowCannotHoldTheBackBuffer)
{
    restart(true, D3DSWAPEFFECT_COPY);
    EXPECT_FALSE(gt::window_target(device_));
    restart(true);
    if (!gt::clip_control(device_))
        GTEST_SKIP() << "without clip control the back buffer stays offscreen";
    ASSERT_TRUE(gt::window_target(device_));
    IDirect3DSurface9* back = back_buffer();
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    clear(argb(255, 0, 0, 0));
    ASSERT_EQ(quad(-0.5f, -0.5f, 9.5f, 4.5f, argb(255, 255, 0, 0)), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const RECT half{0, 0, 32, 32};
    EXPECT_EQ(device_->Present(&half, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(gt::window_target(device_));
    // The offscreen back buffer took the frame, the right way up.
    const Pixels p = read(back);
    EXPECT_TRUE(covers(p, 0, 0, 10, 5, argb(255, 255, 0, 0), argb(255, 0, 0, 0)));
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
}

} // namespace
} // namespace gl_test
