#pragma once
// The screen: the image the widgets draw into, standing for the device's back buffer. Its Create finds where the
// game's screen lies in the back buffer: the whole of it when the aspect ratios are close, else the largest
// centred rectangle with the screen's aspect ratio (the letterbox). The interface reads that rectangle as its
// draw area and clears the borders around it after each frame.
//
// This form has no texture of its own: drawing goes straight into the back buffer, and copy_to_back_buffer and
// release have nothing to do.
#include "appframework/image/image.h"
#include "platform/win32.h"

namespace Kite {

class D3DInterface;

class D3dScreenImage : public Image {
public:
    explicit D3dScreenImage(D3DInterface* d3d);

    // Stores the size and the interface's back-buffer size, and finds the destination rectangle.
    void Create(int width, int height) override;
    bool IsReady() override { return true; }

    void copy_to_back_buffer() {}
    void release() {}

    // Left, top, right, bottom in the back buffer.
    const RECT& GetDestRect() const { return mDestRect; }

    RECT mDestRect{0, 0, 0, 0};
    D3DInterface* mD3DInterface;
    int mBackBufferWidth = 0;
    int mBackBufferHeight = 0;
};

} // namespace Kite
