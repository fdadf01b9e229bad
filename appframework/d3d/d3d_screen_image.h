#pragma once
// The screen: the image the widgets draw into, standing for the device's back buffer. Its Create finds where the
// game's screen lies in the back buffer: the whole of it when the aspect ratios are close, else the largest
// centred rectangle with the screen's aspect ratio (the letterbox). The interface reads that rectangle as its
// draw area and clears the borders around it after each frame.
//
// A screen of the back buffer's size draws straight into the back buffer. Any other size draws each frame into
// a render-target texture of the screen's size, which the interface's Present stretches into the destination
// rectangle with a linear filter (copy_to_back_buffer). The texture is made at the first begin_draw that needs
// it, released when the device loses its video memory (release) and made again at the next begin_draw; the
// screen never clears it, since every frame covers the whole screen.
#include <boost/shared_ptr.hpp>

#include "appframework/d3d/d3d_image.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32.h"

namespace oxlin::g::d3d {
class Device;
class Surface;
} // namespace oxlin::g::d3d

namespace Kite {

class D3DInterface;

class D3dScreenImage : public D3DDraws<Image> {
public:
    explicit D3dScreenImage(D3DInterface* d3d);
    ~D3dScreenImage() override;
    D3dScreenImage(const D3dScreenImage&) = delete;
    D3dScreenImage& operator=(const D3dScreenImage&) = delete;

    // Stores the size and the interface's back-buffer size, and finds the destination rectangle.
    void Create(int width, int height) override;
    bool IsReady() override { return true; }
    IDirect3DTexture9* GetRenderTarget() override { return mRenderTarget; }
    // The spans go through a temporary memory image of their bounding box, which is then blitted here.
    void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                   const std::uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                   int coverHeight) override;
    // Switch the device to the screen's texture and back; nested passes switch once.
    void begin_draw() override;
    void end_draw() override;

    // Stretches the frame's texture into the destination rectangle of the back buffer.
    void copy_to_back_buffer();
    // Releases the texture and every surface held.
    void release();

    // Left, top, right, bottom in the back buffer.
    const RECT& GetDestRect() const { return mDestRect; }

    RECT mDestRect{0, 0, 0, 0};
    D3DInterface* mD3DInterface; // not owned
    IDirect3DTexture9* mRenderTarget = nullptr;
    IDirect3DSurface9* mSurface = nullptr; // level 0, while drawing
    D3DVIEWPORT9 mViewport{0, 0, 0, 0, 0.0f, 1.0f};
    D3DVIEWPORT9 mSavedViewport{0, 0, 0, 0, 0.0f, 1.0f};
    boost::shared_ptr<oxlin::g::d3d::Surface> mSavedRenderTarget;
    boost::shared_ptr<oxlin::g::d3d::Surface> mSavedDepthStencil;
    int mBackBufferWidth = 0;
    int mBackBufferHeight = 0;

protected:
    D3DInterface* draw_interface() const override { return mD3DInterface; }

private:
    oxlin::g::d3d::Device* device() const;
    int draw_depth_ = 0;
};

} // namespace Kite
