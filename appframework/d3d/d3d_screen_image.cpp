#include "appframework/d3d/d3d_screen_image.h"

#include <cmath>

#include "appframework/d3d/d3d_interface.h"

namespace Kite {

D3dScreenImage::D3dScreenImage(D3DInterface* d3d) : mD3DInterface(d3d)
{
    mScreenImage = true;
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
    const float back_aspect = static_cast<float>(bw) / static_cast<float>(bh);
    const float screen_aspect = static_cast<float>(width) / static_cast<float>(height);
    if (std::fabs(back_aspect - screen_aspect) < 0.2f) {
        mDestRect = RECT{0, 0, bw, bh};
        return;
    }
    const float scale = std::min(static_cast<float>(bw) / static_cast<float>(width),
                                 static_cast<float>(bh) / static_cast<float>(height));
    const int w = static_cast<int>(static_cast<float>(width) * scale + 0.5f);
    const int h = static_cast<int>(static_cast<float>(height) * scale + 0.5f);
    const int left = (bw - w) / 2;
    const int top = (bh - h) / 2;
    mDestRect = RECT{left, top, left + w, top + h};
}

} // namespace Kite
