// The render-target image: its texture, its drawing passes and the read-back of its pixels.
#include "appframework/d3d/rt_image.h"

#include <cstring>

#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "d3d/device/device.h"
#include "d3d/resources/texture.h"
#include "oxlin/core/profiler.h"

namespace Kite {

using oxlin::g::d3d::Device;

RTImage::RTImage() : RTImage(nullptr, ApplicationD3DInterface()) {}

RTImage::RTImage(D3DInterface* d3d) : RTImage(nullptr, d3d) {}

// The other constructors end here. The flag makes plain white draws of this image use
// D3DBLEND_ONE, as draw_triangles decides.
RTImage::RTImage(MemoryImageHost* app, D3DInterface* d3d) : D3DImage(app, d3d) { SetTextureDrawFlag(true); }

RTImage::~RTImage()
{
    // This gives up the image's own references. A texture wrapped by GetTextureData has another
    // one, held by the tile, so it lives on until the texture data is released below.
    cleanup();
    if (mD3DInterface != nullptr) {
        mD3DInterface->RemoveRenderTargetImage(this);
        // Whatever host the image has, the texture data must not outlive it.
        mD3DInterface->ReleaseImageTextures(this);
    }
}

// Null unless both the wrapper and the Direct3D device behind it exist. Callers take null as a
// sign to skip the device work.
Device* RTImage::device() const
{
    if (mD3DInterface == nullptr)
        return nullptr;
    Device* d = mD3DInterface->GetDevice();
    return d != nullptr && d->get_direct3d_device() != nullptr ? d : nullptr;
}

// Takes the pointer by reference and clears it, so releasing the same member twice does nothing
// the second time.
void RTImage::release_surface(IDirect3DSurface9*& surface)
{
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

void RTImage::release_texture(IDirect3DTexture9*& texture)
{
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
}

void RTImage::Create(int width, int height)
{
    oxlin::ProfileScope scope("RTImage:Create");
    // Without a device only the memory pixels can be made; drawing then does nothing.
    Device* d = device();
    if (d != nullptr) {
        // A texture of the old size must go, and with it the texture data that still points at it.
        cleanup();
        // Needed because GetTextureData returns a render target's existing data unchanged and
        // would go on drawing the old texture.
        mD3DInterface->ReleaseImageTextures(this);
        // Direct3D allows render targets only in the default pool, so the contents are lost on a
        // device reset.
        mRenderTarget = d->create_direct3d_texture(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_A8R8G8B8,
                                                   1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        // Each new target starts with a viewport over its full area, which discards an earlier
        // SetViewport.
        mViewport = D3DVIEWPORT9{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    }
    // The memory pixels are made by the first GetBits, as for any memory image: a picture drawn and shown by the
    // device alone (the veil under an overlay, made anew each frame) never reads them, and zeroing a window's
    // worth of pixels per frame for nothing cost a tenth of the frame.
    MemoryImage::Create(width, height);
    if (mRenderTarget != nullptr)
        mD3DInterface->AddRenderTargetImage(this);
}

// The viewport is stored as well as set, so later passes start with it too, until Create replaces
// it.
void RTImage::SetViewport(DWORD x, DWORD y, DWORD width, DWORD height, float minZ, float maxZ)
{
    Device* d = device();
    if (d == nullptr || mRenderTarget == nullptr)
        return;
    mViewport = D3DVIEWPORT9{x, y, width, height, minZ, maxZ};
    d->set_viewport(mViewport);
}

void RTImage::begin_draw()
{
    oxlin::ProfileScope scope("RTImage:begin_draw");
    Device* d = device();
    if (d == nullptr)
        return;
    // A target that is missing is made now, at the image's present size.
    if (mRenderTarget == nullptr)
        Create(mWidth, mHeight);
    if (mRenderTarget == nullptr)
        return;
    // Drops the surface of an earlier pass that was not ended.
    release_surface(mRenderTargetSurface);
    // The surface doubles as the mark of an open pass: left null on failure, it makes end_draw do
    // nothing.
    if (FAILED(mRenderTarget->GetSurfaceLevel(0, &mRenderTargetSurface)) || mRenderTargetSurface == nullptr) {
        mRenderTargetSurface = nullptr;
        return;
    }
    // Saved before the target changes, because Direct3D resets the viewport to the full surface
    // whenever a render target is set. For the same reason the image's own viewport is set after
    // the target.
    d->get_viewport(mSavedViewport);
    mSavedRenderTarget = d->get_render_target(0);
    mSavedDepthStencil = d->get_depth_stencil_surface();
    d->set_render_target(mRenderTargetSurface, nullptr);
    d->set_viewport(mViewport);
    mD3DInterface->ApplyGraphicsState(GetCurrentGraphics());
    mD3DInterface->BeginScene();
    // Each pass starts from transparent black. Direct3D clears inside the current viewport only,
    // so a narrowed one leaves the rest of the picture.
    d->clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 0, 1.0f);

    mSavedSeparateAlphaBlend = d->render_state(D3DRS_SEPARATEALPHABLENDENABLE);
    mSavedBlendOpAlpha = d->render_state(D3DRS_BLENDOPALPHA);
    mSavedBlendOp = d->render_state(D3DRS_BLENDOP);
    // Alpha is blended apart from colour and keeps the larger value: 0x40 drawn over 0x80 leaves
    // 0x80, so overlapping pieces do not thin out the picture's coverage. Colour uses the image's
    // own blend operation.
    SetRenderStateIfNeeded(*d, D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    SetRenderStateIfNeeded(*d, D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
    SetRenderStateIfNeeded(*d, D3DRS_BLENDOP, mBlendOp);
}

void RTImage::end_draw()
{
    oxlin::ProfileScope scope("RTImage:end_draw");
    Device* d = device();
    // Only a pass that begun has a target to give back.
    if (d == nullptr || mRenderTargetSurface == nullptr)
        return;
    SetRenderStateIfNeeded(*d, D3DRS_SEPARATEALPHABLENDENABLE, mSavedSeparateAlphaBlend);
    SetRenderStateIfNeeded(*d, D3DRS_BLENDOPALPHA, mSavedBlendOpAlpha);
    SetRenderStateIfNeeded(*d, D3DRS_BLENDOP, mSavedBlendOp);
    mD3DInterface->EndScene();
    // The target goes back before the viewport, since setting it resets the viewport.
    d->set_render_target_surfaces(mSavedRenderTarget.get(), mSavedDepthStencil.get());
    d->set_viewport(mSavedViewport);
    // Also marks the pass as closed, so a second end_draw returns early.
    release_surface(mRenderTargetSurface);
    // Direct3D refuses to reset a device while default-pool surfaces are still referenced, so
    // these are not kept beyond the pass.
    mSavedRenderTarget.reset();
    mSavedDepthStencil.reset();
    mDrawnInto = 1;
    MemoryImage::BitsChanged();
}

// Copies the whole target into system memory and locks the wanted part of the copy. The lock mode
// is ignored: the copy is read-only, and nothing written to it would reach the target. On failure
// lock.bits is not set.
void RTImage::do_lock(Lock& lock, const Rect& rect, int)
{
    oxlin::ProfileScope scope("RTImage:do_lock");
    Device* d = device();
    if (d == nullptr || mRenderTarget == nullptr)
        return;
    // A lock still open would lose its surface reference.
    if (mReadBackSurface != nullptr) {
        mReadBackSurface->UnlockRect();
        release_surface(mReadBackSurface);
    }
    // GetRenderTargetData demands a system memory surface of the same size and format as the
    // target.
    if (mReadBackTexture == nullptr)
        mReadBackTexture = d->create_direct3d_texture(static_cast<UINT>(mWidth), static_cast<UINT>(mHeight),
                                                      D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_SYSTEMMEM);
    if (mReadBackTexture == nullptr)
        return;
    IDirect3DSurface9* target = nullptr;
    bool ok = SUCCEEDED(mRenderTarget->GetSurfaceLevel(0, &target)) && target != nullptr;
    if (!ok)
        target = nullptr;
    if (ok) {
        ok = SUCCEEDED(mReadBackTexture->GetSurfaceLevel(0, &mReadBackSurface)) && mReadBackSurface != nullptr;
        if (!ok)
            mReadBackSurface = nullptr;
    }
    if (ok) {
        oxlin::ProfileScope copy_scope("RTImage:do_lock:CopyRects");
        ok = SUCCEEDED(d->get_direct3d_device()->GetRenderTargetData(target, mReadBackSurface));
    }
    D3DLOCKED_RECT locked{};
    if (ok) {
        oxlin::ProfileScope lock_scope("RTImage:do_lock:LockRect");
        // Right and bottom are exclusive: x = 10 with width 30 gives right = 40.
        const RECT r{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
        ok = SUCCEEDED(mReadBackSurface->LockRect(&locked, &r, D3DLOCK_READONLY)) && locked.pBits != nullptr;
    }
    release_surface(target);
    // The texture can go while its surface is locked, because a Direct3D texture lives as long as
    // one of its surfaces is referenced. Releasing the surface in do_unlock then frees the copy.
    release_texture(mReadBackTexture);
    if (!ok) {
        // No bits: the lock is never unlocked, so nothing may stay referenced for it.
        release_surface(mReadBackSurface);
        return;
    }
    lock.rect = rect;
    lock.bits = static_cast<std::uint32_t*>(locked.pBits);
    // The pitch is in bytes and bits points at the rectangle's top left pixel, not the image's.
    lock.pitch = locked.Pitch;
}

void RTImage::do_unlock(Lock&)
{
    if (mReadBackSurface == nullptr)
        return;
    mReadBackSurface->UnlockRect();
    release_surface(mReadBackSurface);
}

// Calls Image's version by name, passing over the classes in between.
Color RTImage::do_get_pixel(int x, int y) { return Image::do_get_pixel(x, y); }

// Returns the memory pixels, refreshed from the target on each call, so repeated calls repeat the
// costly read-back.
std::uint32_t* RTImage::GetBits()
{
    oxlin::ProfileScope scope("RTImage:GetBits");
    std::uint32_t* bits = MemoryImage::GetBits();
    if (mRenderTarget == nullptr || bits == nullptr || mWidth <= 0 || mHeight <= 0)
        return bits;
    Lock lock(this, Rect(0, 0, mWidth, mHeight), Lock::Read);
    // If the target cannot be read, the caller gets the memory pixels as they were.
    if (lock.bits == nullptr)
        return bits;
    const std::size_t row_bytes = static_cast<std::size_t>(mWidth) * 4;
    const auto* from = reinterpret_cast<const std::uint8_t*>(lock.bits);
    // Copied row by row because the locked pitch may be wider than the picture. The destination
    // steps in pixels, the source in bytes.
    for (int row = 0; row < mHeight; ++row)
        std::memcpy(bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(mWidth),
                    from + static_cast<std::ptrdiff_t>(row) * lock.pitch, row_bytes);
    return bits;
}

// Drops every device object the image holds. The interface's texture data is not touched here, so
// both callers release it afterwards.
void RTImage::cleanup()
{
    oxlin::ProfileScope scope("RTImage:cleanup");
    // An open read-back lock has to be closed before its surface is released.
    if (mReadBackSurface != nullptr)
        CheckDXError(mReadBackSurface->UnlockRect(), "RTImage::cleanup");
    release_surface(mRenderTargetSurface);
    mSavedRenderTarget.reset();
    mSavedDepthStencil.reset();
    release_surface(mReadBackSurface);
    release_texture(mReadBackTexture);
    release_texture(mRenderTarget);
}

namespace {

// Gives the fader its screen size and its off-screen images. It borrows the interface, which must
// not be null and must outlive the host.
class RenderTargetFaderHost : public WidgetsFaderHost {
public:
    explicit RenderTargetFaderHost(D3DInterface* d3d) : d3d_(d3d) {}
    // The application's size counts if there is one, otherwise the interface's own.
    int GetAppWidth() override { return d3d_->GetApp() != nullptr ? d3d_->GetApp()->mWidth : d3d_->mWidth; }
    int GetAppHeight() override { return d3d_->GetApp() != nullptr ? d3d_->GetApp()->mHeight : d3d_->mHeight; }
    std::shared_ptr<Image> CreateRenderTargetImage(int width, int height) override
    {
        auto image = std::make_shared<RTImage>(d3d_->GetApp(), d3d_);
        // Without a device the image still comes back with its size set, and drawing into it does
        // nothing.
        image->Create(width, height);
        return image;
    }

private:
    D3DInterface* d3d_;
};

} // namespace

std::unique_ptr<WidgetsFaderHost> MakeRenderTargetFaderHost(D3DInterface* d3d)
{
    return std::make_unique<RenderTargetFaderHost>(d3d);
}

} // namespace Kite
