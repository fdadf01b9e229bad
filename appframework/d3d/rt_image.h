#pragma once
// A memory image with a render-target texture of its own. The drawing interface keeps every render-target image
// that holds a texture and releases the texture when the device loses its video memory (cleanup); when the image
// is drawn as a source, its render-target texture is its one tile.
//
// This form neither makes its texture nor draws into it: a texture is handed to it (SetRenderTarget), and
// cleanup releases it.
#include "appframework/image/memory_image.h"

namespace Kite {

class D3DInterface;

class RTImage : public MemoryImage {
public:
    RTImage(MemoryImageHost* app, D3DInterface* d3d);
    ~RTImage() override;

    IDirect3DTexture9* GetRenderTarget() override { return mRenderTarget; }
    bool IsReady() override { return mRenderTarget != nullptr; }
    // Takes over one reference of the texture and registers with the interface.
    void SetRenderTarget(IDirect3DTexture9* texture);
    // Releases the render-target texture; the memory pixels and the size stay.
    virtual void cleanup();

    D3DInterface* mD3DInterface;
    IDirect3DTexture9* mRenderTarget = nullptr;
};

} // namespace Kite
