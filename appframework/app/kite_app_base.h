#pragma once
// The one application object of the framework. It owns the widget manager for the whole run (made in the
// constructor, destroyed with it) and answers the widgets' questions: the game area's size, the update step and
// the cursor kind. The window, the main loop, the renderer and the services build on this class.
#include <memory>

#include "platform/win32.h"

namespace Kite {

class WidgetManager;

class KiteAppBase {
public:
    KiteAppBase();
    KiteAppBase(const KiteAppBase&) = delete;
    KiteAppBase& operator=(const KiteAppBase&) = delete;
    virtual ~KiteAppBase();

    // Cursor kinds the widgets use: 0 the pointer, 1 the hand, 2 dragging, 3 the text beam.
    void SelectCursor(int kind);
    int CurrentCursor() const { return mCursorNum; }
    virtual void ApplyCursor();

    // Until the main window is built, switching only records the asked windowed state.
    virtual void SwitchScreenMode(bool windowed, bool is_3d, bool force);
    // Where the game area lies inside a larger window; screens are placed at minus this offset.
    POINT& GameAreaOffset() { return mGameAreaOffset; }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // The update step in whole milliseconds.
    int FrameTime() const { return mFrameTime; }
    bool IsActive() const { return mActive; }

    WidgetManager* mWidgetManager = nullptr;
    int mWidth = 640;
    int mHeight = 480;
    int mFrameTime = 10;
    bool mActive = true;
    int mCursorNum = 0;
    POINT mGameAreaOffset{0, 0};
    bool mIsWindowed = true;
    HWND mMainWindow = nullptr;
    // The F5 debug switch: the renderer draws wire frames and the screens their outlines.
    bool mWireframe = false;
};

// The application object, while one exists.
KiteAppBase* GetKiteApp();

} // namespace Kite
