#pragma once
// The drawing interface of the application: it initialises the renderer for the main window in a windowed or
// full-screen mode, tells the presentation size and refresh rate, owns the screen image the widgets draw into,
// presents frames, draws the software cursor and drops the renderer's data of one image. Every operation is
// virtual so that the renderer over the Direct3D 9 device can take its place.
//
// This form draws nothing: initialising always succeeds, the screen image is a memory image of the game area,
// and presenting only counts frames.
#include <memory>

#include "appframework/base/rect.h"
#include "oxlin/core/critical_section.h"
#include "platform/win32.h"

namespace Kite {

class Image;
class KiteAppBase;
class MemoryImage;

class D3DInterface {
public:
    explicit D3DInterface(KiteAppBase* app);
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Releases the device and the screen image.
    virtual void Cleanup();
    // Initialises for the window in the mode; false when the renderer cannot run in it.
    virtual bool InitD3D(HWND window, bool windowed);
    virtual int GetRefreshRate();
    // The size of the presented picture (the window's client area).
    virtual int GetPresentationWidth();
    virtual int GetPresentationHeight();
    // The image the widgets draw into; null before InitD3D.
    virtual Image* GetScreenImage();
    virtual bool Present(const Rect* clip);
    // The software cursor's picture (empty: none); true when it changed.
    virtual bool SetCursorImage(const std::shared_ptr<Image>& image);
    virtual void SetCursorPos(int x, int y);
    virtual void ReleaseTextureData(MemoryImage* image);

    KiteAppBase* mApp;
    HWND mWindow = nullptr;
    bool mWindowed = true;
    int mPresentationWidth = 0;
    int mPresentationHeight = 0;
    int mRefreshRate = 60;
    int mPresentCount = 0;
    int mCursorX = 0;
    int mCursorY = 0;
    std::shared_ptr<Image> mCursorImage;
    std::unique_ptr<MemoryImage> mScreenImage;
    // Guards the application's set of live images, which loader threads change too.
    CriticalSection mCritSect;
};

} // namespace Kite
