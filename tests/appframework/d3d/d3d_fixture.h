#pragma once
// A test application whose drawing interface is set up on a headless window over the recording device, with a
// manual clock, and helpers that read the recorded calls and their vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "d3d/device/device.h"
#include "platform/core/clock.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"
#include "platform/window/window_core_testing.h"

namespace d3d_test {

namespace t = platform::d3d::testing;

inline LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

inline std::string rs(DWORD state, DWORD value)
{
    return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}
inline std::string tss(DWORD stage, DWORD type, DWORD value)
{
    return "SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
           std::to_string(value) + ")";
}
inline std::string ss(DWORD sampler, DWORD type, DWORD value)
{
    return "SetSamplerState(" + std::to_string(sampler) + ", " + std::to_string(type) + ", " + std::to_string(value) +
           ")";
}

// The vertices of a recorded draw.
template <class V>
std::vector<V> vertices_of(const t::Call& call)
{
    std::vector<V> out(call.vertices.size() / sizeof(V));
    if (!out.empty())
        std::memcpy(out.data(), call.vertices.data(), out.size() * sizeof(V));
    return out;
}

inline std::vector<t::Call> calls_of(const std::string& method)
{
    std::vector<t::Call> out;
    for (const t::Call& c : t::calls())
        if (c.method == method)
            out.push_back(c);
    return out;
}

// Both kinds of draw, in order.
inline std::vector<t::Call> draws()
{
    std::vector<t::Call> out;
    for (const t::Call& c : t::calls())
        if (c.method == "DrawPrimitive" || c.method == "DrawPrimitiveUP")
            out.push_back(c);
    return out;
}

// The state-setting calls, in order.
inline std::vector<std::string> state_calls()
{
    std::vector<std::string> out;
    for (const t::Call& c : t::calls())
        if (c.method == "SetRenderState" || c.method == "SetTextureStageState" || c.method == "SetSamplerState" ||
            c.method == "SetScissorRect" || c.method == "SetTexture")
            out.push_back(c.text);
    return out;
}

// A memory image of the size, every pixel the colour; opaque images have neither alpha nor transparency.
inline std::unique_ptr<Kite::MemoryImage> make_image(int w, int h, std::uint32_t colour = 0x80FF0000u,
                                                     bool opaque = false)
{
    auto image = std::make_unique<Kite::MemoryImage>();
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i)
        bits[i] = colour;
    image->mHasAlpha = !opaque;
    image->mHasTrans = !opaque;
    return image;
}

// The texture limits of a device with power-of-two textures up to 2048 and no aspect limit.
inline void pow2_limits(bool power_of_two = true)
{
    Kite::gMaxTextureWidth = Kite::gMaxTextureHeight = 2048;
    Kite::gMinTextureWidth = Kite::gMinTextureHeight = 2;
    Kite::gMaxTextureAspectRatio = 65536;
    Kite::gTexturePowerOfTwo = power_of_two;
    Kite::gSupportedPixelFormats = 7;
}

class D3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
        platform::set_clock(&clock);
        t::reset();
    }

    void TearDown() override
    {
        images.clear();
        app.reset();
        EXPECT_EQ(t::live(t::Kind::device), 0);
        EXPECT_EQ(t::live(t::Kind::texture), 0);
        t::reset();
        platform::windows::testing::reset();
        platform::set_clock(nullptr);
        platform::testing::set_headless(std::nullopt);
    }

    // The application of 800 x 600 with its interface set up on a window of the client size; the call log is
    // emptied after set-up.
    Kite::D3DInterface& start(int client_width = 800, int client_height = 600,
                              const t::Config& config = t::default_config(), bool windowed = true, bool expected = true)
    {
        t::configure(config);
        app = std::make_unique<Kite::KiteAppBase>();
        app->mWidth = 800;
        app->mHeight = 600;
        app->mRegKey = "Oxlinworks\\D3DTest";
        d3d = app->mD3DInterface;
        window = make_window(client_width, client_height);
        EXPECT_EQ(d3d->InitFromWindow(window, windowed), expected);
        t::clear_calls();
        return *d3d;
    }

    static HWND make_window(int w, int h)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = plain_window_proc;
        wc.lpszClassName = L"D3DTestWindow";
        RegisterClassW(&wc); // again after every reset of the window system; a second time only fails
        return CreateWindowExW(0, L"D3DTestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    }

    oxlin::g::d3d::Device& device() { return *d3d->GetDevice(); }

    // An image the test keeps until the application goes.
    Kite::MemoryImage* keep(std::unique_ptr<Kite::MemoryImage> image)
    {
        images.push_back(std::move(image));
        return images.back().get();
    }

    platform::ManualClock clock{5000000000ull};
    std::unique_ptr<Kite::KiteAppBase> app;
    Kite::D3DInterface* d3d = nullptr;
    HWND window = nullptr;
    std::vector<std::unique_ptr<Kite::MemoryImage>> images;
};

} // namespace d3d_test
