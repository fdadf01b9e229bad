// The drawing interface in its form without a renderer.
#include "appframework/d3d/d3d_interface.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/image/memory_image.h"

namespace Kite {

D3DInterface::D3DInterface(KiteAppBase* app) : mApp(app) {}

D3DInterface::~D3DInterface() = default;

void D3DInterface::Cleanup()
{
    mScreenImage.reset();
    mWindow = nullptr;
}

bool D3DInterface::InitD3D(HWND window, bool windowed)
{
    mWindow = window;
    mWindowed = windowed;
    mPresentationWidth = mApp->GetOuterWidth();
    mPresentationHeight = mApp->GetOuterHeight();
    mScreenImage = std::make_unique<MemoryImage>(mApp);
    mScreenImage->Create(mApp->mWidth, mApp->mHeight);
    return true;
}

int D3DInterface::GetRefreshRate() { return mRefreshRate; }
int D3DInterface::GetPresentationWidth() { return mPresentationWidth; }
int D3DInterface::GetPresentationHeight() { return mPresentationHeight; }
Image* D3DInterface::GetScreenImage() { return mScreenImage.get(); }

bool D3DInterface::Present(const Rect*)
{
    ++mPresentCount;
    return mWindow != nullptr;
}

bool D3DInterface::SetCursorImage(const std::shared_ptr<Image>& image)
{
    if (image == mCursorImage)
        return false;
    mCursorImage = image;
    return true;
}

void D3DInterface::SetCursorPos(int x, int y)
{
    mCursorX = x;
    mCursorY = y;
}

void D3DInterface::ReleaseTextureData(MemoryImage*) {}

} // namespace Kite
