/*
 * Gives the widgets a drawing target whose size may differ from the back buffer's, and places the
 * result in the window. Create fixes the sizes and the destination rectangle on which the later
 * steps rely. When the sizes differ, begin_draw redirects the device to a texture, end_draw
 * restores the earlier target, and copy_to_back_buffer then stretches the texture into that
 * rectangle. The passes share one depth count, which stays zero while drawing goes straight to the
 * back buffer.
 */
#include "appframework/d3d/d3d_screen_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "d3d/device/device.h"
#include "d3d/resources/texture.h"

namespace Kite {

using oxlin::g::d3d::Device;

D3dScreenImage::D3dScreenImage(D3DInterface* d3d) : mD3DInterface(d3d) { mScreenImage = true; }

D3dScreenImage::~D3dScreenImage()
{
    mSavedRenderTarget.reset();
    mSavedDepthStencil.reset();
    // Normally gone already (the interface releases it with the device); never left behind.
    release();
}

// Also null when the wrapper exists but holds no Direct3D device, so callers need only one test
// before using either.
Device* D3dScreenImage::device() const
{
    if (mD3DInterface == nullptr)
        return nullptr;
    Device* d = mD3DInterface->GetDevice();
    return d != nullptr && d->get_direct3d_device() != nullptr ? d : nullptr;
}

void D3dScreenImage::Create(int width, int height)
{
    mWidth = width;
    mHeight = height;
    mBackBufferWidth = mD3DInterface != nullptr ? mD3DInterface->mClientWidth : width;
    mBackBufferHeight = mD3DInterface != nullptr ? mD3DInterface->mClientHeight : height;
    const int bw = mBackBufferWidth;
    const int bh = mBackBufferHeight;
    if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0) {
        mDestRect = RECT{0, 0, bw, bh};
        return;
    }
    // Only a back buffer of the picture's very shape is filled: any other (a 5:4 screen as much as a 16:9 one)
    // shows the picture at its own shape between black bars. Cross-multiplied, so that no rounding calls a
    // near shape the same.
    if (static_cast<long long>(bw) * height == static_cast<long long>(bh) * width) {
        mDestRect = RECT{0, 0, bw, bh};
        return;
    }
    // The smaller ratio makes both sides fit. An 800x600 screen in a 1920x1080 back buffer has
    // ratios 2.4 and 1.8, so it becomes 1440x1080 with left = 240, and the rectangle is (240, 0,
    // 1680, 1080).
    const float scale = std::min(static_cast<float>(bw) / static_cast<float>(width),
                                 static_cast<float>(bh) / static_cast<float>(height));
    const int w = static_cast<int>(static_cast<float>(width) * scale + 0.5f);
    const int h = static_cast<int>(static_cast<float>(height) * scale + 0.5f);
    const int left = (bw - w) / 2;
    const int top = (bh - h) / 2;
    mDestRect = RECT{left, top, left + w, top + h};
}

void D3dScreenImage::FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                               const std::uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                               int coverHeight)
{
    if (spans == nullptr || count <= 0 || mD3DInterface == nullptr)
        return;
    // The box is summed in 64 bits because x + width can exceed the int range. Spans at (100, 50)
    // of width 20 and (95, 51) of width 30 give left 95, right 125, top 50, bottom 52: a 30x2
    // image.
    long long left = LLONG_MAX;
    long long top = LLONG_MAX;
    long long right = LLONG_MIN;
    long long bottom = LLONG_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min<long long>(left, spans[i].x);
        right = std::max<long long>(right, static_cast<long long>(spans[i].x) + spans[i].width);
        top = std::min<long long>(top, spans[i].y);
        bottom = std::max<long long>(bottom, static_cast<long long>(spans[i].y) + 1);
    }
    // Spans far outside any screen would make a temporary image of absurd size: they draw nothing here either.
    const long long box_w = right - left;
    const long long box_h = bottom - top;
    if (box_w <= 0 || box_h <= 0 || box_w > 16384 || box_h > 16384)
        return;
    const int x0 = static_cast<int>(left);
    const int y0 = static_cast<int>(top);
    // The caller's spans are const, so a copy is shifted to the box's origin. The coverage origin
    // below must move by the same offset to stay aligned with them.
    std::vector<ScanSpan> moved(spans, spans + count);
    for (ScanSpan& s : moved) {
        s.x -= x0;
        s.y -= y0;
    }
    const int w = static_cast<int>(box_w);
    const int h = static_cast<int>(box_h);
    MemoryImage temporary(mD3DInterface->GetApp());
    temporary.Create(w, h);
    temporary.GetBits();
    temporary.MemoryImage::FillScanLinesWithCoverage(moved.data(), count, color, drawMode, coverage, coverX - x0,
                                                     coverY - y0, coverWidth, coverHeight);
    // The colour already went into the temporary's pixels, so the blit passes white instead of the
    // colour again.
    Blt(&temporary, x0, y0, Rect(0, 0, w, h), Color(255, 255, 255, 255), drawMode);
    // Whatever host the image has, its textures go with it.
    mD3DInterface->ReleaseImageTextures(&temporary);
}

void D3dScreenImage::begin_draw()
{
    Device* d = device();
    if (d == nullptr)
        return;
    // A nested pass only counts; saving again here would replace the outer target with the
    // screen's own texture.
    if (draw_depth_ > 0) {
        ++draw_depth_;
        return;
    }
    if (mRenderTarget == nullptr && (mWidth != mBackBufferWidth || mHeight != mBackBufferHeight) && mWidth > 0 &&
        mHeight > 0) {
        mRenderTarget = d->create_direct3d_texture(static_cast<UINT>(mWidth), static_cast<UINT>(mHeight),
                                                   D3DFMT_X8R8G8B8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        mViewport = D3DVIEWPORT9{0, 0, static_cast<DWORD>(mWidth), static_cast<DWORD>(mHeight), 0.0f, 1.0f};
    }
    if (mRenderTarget == nullptr)
        return; // drawn straight into the back buffer
    if (FAILED(mRenderTarget->GetSurfaceLevel(0, &mSurface)) || mSurface == nullptr) {
        mSurface = nullptr;
        return;
    }
    // Counted only once the surface is held. The earlier returns leave the depth at zero, so the
    // matching end_draw does nothing.
    draw_depth_ = 1;
    d->get_viewport(mSavedViewport);
    mSavedRenderTarget = d->get_render_target(0);
    mSavedDepthStencil = d->get_depth_stencil_surface();
    // The old viewport and surfaces must be saved before this call. Direct3D 9 resets the viewport
    // when render target 0 changes, so the screen's own viewport is set afterwards.
    d->set_render_target(mSurface, nullptr);
    d->set_viewport(mViewport);
    mD3DInterface->ApplyGraphicsState(GetCurrentGraphics());
    mD3DInterface->BeginScene();
}

void D3dScreenImage::end_draw()
{
    if (draw_depth_ == 0)
        return;
    // With two nested passes the count goes 2, 1, 0, and only the last end restores the device.
    if (--draw_depth_ > 0)
        return;
    Device* d = device();
    if (d != nullptr && mRenderTarget != nullptr) {
        d->set_render_target_surfaces(mSavedRenderTarget.get(), mSavedDepthStencil.get());
        d->set_viewport(mSavedViewport);
    }
    mSavedRenderTarget.reset();
    mSavedDepthStencil.reset();
    if (mSurface != nullptr) {
        mSurface->Release();
        mSurface = nullptr;
    }
    mD3DInterface->EndScene();
}

// Call it after the outermost end_draw: it takes whatever render target 0 is current as the
// destination, and during a pass that would be the screen's texture itself.
void D3dScreenImage::copy_to_back_buffer()
{
    Device* d = device();
    if (d == nullptr || mRenderTarget == nullptr)
        return;
    IDirect3DDevice9* device = d->get_direct3d_device();
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(mRenderTarget->GetSurfaceLevel(0, &level)) && level != nullptr &&
        SUCCEEDED(device->GetRenderTarget(0, &back)) && back != nullptr)
        CheckDXError(device->StretchRect(level, nullptr, back, &mDestRect, D3DTEXF_LINEAR), "");
    // GetSurfaceLevel and GetRenderTarget each add a reference, which must be given back even when
    // the other call failed.
    if (back != nullptr)
        back->Release();
    if (level != nullptr)
        level->Release();
}

// A texture in the default pool must be gone before a Direct3D 9 device can be reset. Every
// pointer is cleared, so a second call is harmless and the next begin_draw sees that it needs a
// new texture.
void D3dScreenImage::release()
{
    if (mSurface != nullptr) {
        mSurface->Release();
        mSurface = nullptr;
    }
    if (mRenderTarget != nullptr) {
        mRenderTarget->Release();
        mRenderTarget = nullptr;
    }
    mSavedRenderTarget.reset();
    mSavedDepthStencil.reset();
    draw_depth_ = 0;
}

} // namespace Kite
