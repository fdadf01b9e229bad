#pragma once
// A Direct3D image with a render-target texture of its own. Between begin_draw and end_draw (a Graphics on it)
// the device renders into the texture, which every pass first clears to transparent black; alpha accumulates as
// the maximum of source and destination while colours blend as usual, so the picture can later be put on the
// screen with source blend ONE. Drawn as a source, the texture is its one tile.
//
// Its pixels come back from the device on demand: a lock copies the target into a system-memory texture and
// locks that; GetBits copies the rows into the memory pixels. The interface keeps every render-target image that
// holds a texture and calls cleanup when the device loses its video memory; the next begin_draw makes a texture
// of the same size again (the contents are not kept).
#include <memory>

#include <boost/shared_ptr.hpp>

#include "appframework/d3d/d3d_image.h"
#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {
class Device;
class Surface;
} // namespace oxlin::g::d3d

namespace Kite {

class WidgetsFaderHost;

class RTImage : public D3DImage {
public:
    // The application's interface.
    RTImage();
    explicit RTImage(D3DInterface* d3d);
    RTImage(MemoryImageHost* app, D3DInterface* d3d);
    ~RTImage() override;
    RTImage(const RTImage&) = delete;
    RTImage& operator=(const RTImage&) = delete;

    // Makes the render-target texture of the size (a new one when the image had one); the memory pixels are made
    // when first asked for.
    void Create(int width, int height) override;
    bool IsReady() override { return mRenderTarget != nullptr; }
    IDirect3DTexture9* GetRenderTarget() override { return mRenderTarget; }
    void begin_draw() override;
    void end_draw() override;
    // Reads back from the render target; the mode is ignored. When a step fails the lock holds no bits.
    void do_lock(Lock& lock, const Rect& rect, int mode) override;
    void do_unlock(Lock& lock) override;
    // A one-pixel lock: (0, 0, 0, 0) when there is nothing to read back.
    Color do_get_pixel(int x, int y) override;
    // The rendered pixels copied into the memory pixels, row by row; the memory pixels unchanged when nothing
    // can be read back.
    std::uint32_t* GetBits() override;

    void SetViewport(DWORD x, DWORD y, DWORD width, DWORD height, float minZ, float maxZ);
    // Drops every texture and surface; the memory pixels and the size stay.
    virtual void cleanup();

    IDirect3DTexture9* mRenderTarget = nullptr;    // owned
    IDirect3DTexture9* mReadBackTexture = nullptr; // owned while a lock is open
    D3DVIEWPORT9 mViewport{0, 0, 0, 0, 0.0f, 1.0f};
    D3DVIEWPORT9 mSavedViewport{0, 0, 0, 0, 0.0f, 1.0f};
    boost::shared_ptr<oxlin::g::d3d::Surface> mSavedRenderTarget;
    boost::shared_ptr<oxlin::g::d3d::Surface> mSavedDepthStencil;
    IDirect3DSurface9* mRenderTargetSurface = nullptr; // while drawing
    IDirect3DSurface9* mReadBackSurface = nullptr;     // while a lock is open
    DWORD mSavedSeparateAlphaBlend = 0;
    DWORD mSavedBlendOpAlpha = D3DBLENDOP_ADD;
    DWORD mSavedBlendOp = 0;
    // The colour blend operation while drawing into the image.
    DWORD mBlendOp = D3DBLENDOP_ADD;
    // Set by every end_draw (the image's own drawn flag says it was drawn as a source).
    DWORD mDrawnInto = 0;

private:
    oxlin::g::d3d::Device* device() const;
    void release_surface(IDirect3DSurface9*& surface);
    void release_texture(IDirect3DTexture9*& texture);
};

// The fader effects' host of an interface with a device: the application's size, and render-target images of
// the interface as pictures.
std::unique_ptr<WidgetsFaderHost> MakeRenderTargetFaderHost(D3DInterface* d3d);

} // namespace Kite
