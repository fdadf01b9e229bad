#include "appframework/d3d/rt_image.h"

#include "appframework/d3d/d3d_interface.h"

namespace Kite {

RTImage::RTImage(MemoryImageHost* app, D3DInterface* d3d) : MemoryImage(app), mD3DInterface(d3d)
{
    SetTextureDrawFlag(true);
}

RTImage::~RTImage()
{
    cleanup();
    if (mD3DInterface != nullptr)
        mD3DInterface->RemoveRenderTargetImage(this);
}

void RTImage::SetRenderTarget(IDirect3DTexture9* texture)
{
    cleanup();
    mRenderTarget = texture;
    if (texture != nullptr && mD3DInterface != nullptr)
        mD3DInterface->AddRenderTargetImage(this);
}

void RTImage::cleanup()
{
    if (mRenderTarget != nullptr) {
        mRenderTarget->Release();
        mRenderTarget = nullptr;
    }
}

} // namespace Kite
