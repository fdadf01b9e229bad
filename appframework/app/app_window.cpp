// The main window: its creation in the windowed or full-screen mode, its placement on the work area, the
// letterboxed game area, the renderer's initialisation with its fallbacks, and the switch between the modes.
#include <cmath>
#include <numeric>

#include "appframework/app/app_base_testing.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/window/display.h"

namespace Kite {

namespace {

constexpr DWORD kWindowedStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Renderer failures in a row, over every creation of the window: the second one in a row forces the other mode.
int g_renderer_failures = 0;
// Whether the latest attempt brought the renderer up; nested attempts of a fallback overwrite it.
bool g_renderer_running = false;

} // namespace

namespace testing {
void reset_renderer_failures()
{
    g_renderer_failures = 0;
    g_renderer_running = false;
}
} // namespace testing

bool KiteAppBase::IsWidescreen() const
{
    if (mWidth <= 0 || mHeight <= 0)
        return false;
    const int divisor = std::gcd(mWidth, mHeight);
    return mWidth / divisor != 4 || mHeight / divisor != 3;
}

void KiteAppBase::place_windowed(int outer_width, int outer_height, int* x, int* y, bool* centre_after) const
{
    RECT work{0, 0, mScreenWidth, mScreenHeight};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    *x = 64;
    *y = 64;
    *centre_after = mPreferredX == -1 && mPreferredY == -1;
    if (*centre_after)
        return;
    *x = std::max<int>(mPreferredX, work.left + 4);
    *y = std::max<int>(mPreferredY, work.top + 4);
    *x = std::min<int>(*x, work.right - 4 - outer_width);
    *y = std::min<int>(*y, work.bottom - 4 - outer_height);
}

void KiteAppBase::CreateMainWindow()
{
    if (mMainWindow != nullptr) {
        HWND old = mMainWindow;
        mMainWindow = nullptr;
        SetWindowLongPtrW(old, GWLP_USERDATA, 0);
        DestroyWindow(old);
        mWidgetManager->mImage = nullptr;
    }

    mScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    mScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (mOuterWidth > 0 && mOuterHeight > 0) {
        mWidth = mOuterWidth;
        mHeight = mOuterHeight;
    }
    mOuterWidth = 0;
    mOuterHeight = 0;
    mGameAreaOffset = POINT{0, 0};
    if (mFullScreenAreaWidth > 0 && mFullScreenAreaHeight > 0 && mLetterbox) {
        mOuterWidth = mWidth;
        mOuterHeight = mHeight;
        mGameAreaOffset = POINT{(mWidth - mFullScreenAreaWidth) / 2, (mHeight - mFullScreenAreaHeight) / 2};
        mWidth = mFullScreenAreaWidth;
        mHeight = mFullScreenAreaHeight;
    }

    const bool windowed = mIsWindowed || mPlayingDemo;
    HWND window = nullptr;
    if (windowed) {
        RECT frame{0, 0, GetOuterWidth(), GetOuterHeight()};
        AdjustWindowRect(&frame, kWindowedStyle, FALSE);
        const int outer_width = frame.right - frame.left;
        const int outer_height = frame.bottom - frame.top;
        int x = 0, y = 0;
        bool centre = false;
        place_windowed(outer_width, outer_height, &x, &y, &centre);
        window = CreateWindowExW(0, L"MainWindow", mTitle.c_str(), kWindowedStyle, x, y, outer_width, outer_height,
                                 nullptr, nullptr, nullptr, nullptr);
        if (window != nullptr && centre) {
            RECT work{0, 0, mScreenWidth, mScreenHeight};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            const int free_height = (work.bottom - work.top) - outer_height;
            const int cx = work.left + ((work.right - work.left) - outer_width) / 2;
            const int cy = work.top + static_cast<int>(free_height * 0.382);
            SetWindowPos(window, nullptr, cx, cy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else {
        window = CreateWindowExW(WS_EX_TOPMOST, L"MainWindow", mTitle.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
                                 mScreenWidth, mScreenHeight, nullptr, nullptr, nullptr, nullptr);
    }
    mMainWindow = window;
    mIsPhysWindowed = windowed;
    if (window != nullptr)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    ReleaseImageCaches();
    mD3DInterface->Cleanup();
    const bool ok = window != nullptr && mD3DInterface->InitD3D(window, windowed);
    g_renderer_running = ok;
    if (ok) {
        g_renderer_failures = 0;
        NoteScreenMode();
        update_mouse_mapping();
    } else if (!mShutdown && renderer_failed()) {
        return;
    }
    if (!ok || mShutdown)
        return;

    const bool was_minimized = mMinimized;
    mMinimized = false;
    mActive = GetActiveWindow() == mMainWindow;
    if (was_minimized) {
        if (mMuteOnLostFocus)
            Unmute(true);
        RefreshFocus();
    }
    ApplyCursor();
    mWidgetManager->mImage = mD3DInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
    SetTimer(mMainWindow, FrameTimerId, static_cast<UINT>(mFrameTime), nullptr);
}

// The fallbacks after the renderer failed to start in the window just made; true when a fallback has taken over
// (or the application has shut down), so that the caller stops. The run goes on in the mode that works: the box
// and the shut-down come only when no mode brought the renderer up.
bool KiteAppBase::renderer_failed()
{
    const bool failed_windowed = mIsPhysWindowed;
    const int before = g_renderer_failures++;
    if (before == 1) {
        if (failed_windowed) {
            mForceFullscreen = true;
            SwitchScreenMode(false, true, false);
        } else {
            mForceWindowed = true;
            SwitchScreenMode(true, true, false);
        }
        if (g_renderer_running || mShutdown)
            return true;
    }
    mForceFullscreen = false;
    mForceWindowed = true;
    SwitchScreenMode(true, true, false);
    if (g_renderer_running || mShutdown)
        return true;
    ShowMessageBox(L"This application requires 3D Acceleration to run.", L"You need 3D Acceleration", MB_ICONERROR);
    mShutdown = true;
    return true;
}

void KiteAppBase::update_mouse_mapping()
{
    RECT client{0, 0, 0, 0};
    if (mMainWindow != nullptr)
        GetClientRect(mMainWindow, &client);
    const int client_width = client.right - client.left;
    const int client_height = client.bottom - client.top;
    const int outer_width = GetOuterWidth();
    const int outer_height = GetOuterHeight();
    if (client_width <= 0 || client_height <= 0 || outer_width <= 0 || outer_height <= 0)
        return;
    // The game area lies at its offset inside the presented picture, which the renderer fits into the client
    // area at its own shape (black bars where the screen's shape differs).
    const RECT picture = platform::windows::fit_keeping_shape(outer_width, outer_height, client_width, client_height);
    const int picture_width = picture.right - picture.left;
    const int picture_height = picture.bottom - picture.top;
    const auto scale_x = [&](int v) {
        return static_cast<int>(static_cast<long long>(v) * picture_width / outer_width);
    };
    const auto scale_y = [&](int v) {
        return static_cast<int>(static_cast<long long>(v) * picture_height / outer_height);
    };
    const Rect source(picture.left + scale_x(mGameAreaOffset.x), picture.top + scale_y(mGameAreaOffset.y),
                      scale_x(mWidth), scale_y(mHeight));
    mWidgetManager->SetScreenMapping(Rect(0, 0, mWidth, mHeight), source);
}

void KiteAppBase::SwitchScreenMode(bool windowed, bool, bool force)
{
    if (mShutdown)
        return;
    // Full screen failed on this display and the run fell back to a window: asking for full screen again (the
    // options' mode, applied after the first window is up) would build a device only to fail and fall back once
    // more. A window that failed as well forces full screen, which wins.
    if (mForceWindowed && !force)
        windowed = true;
    if (mForceFullscreen)
        windowed = false;
    if (windowed == mIsWindowed && !force)
        return;
    mIsWindowed = windowed || mPlayingDemo;
    CreateMainWindow();
    if (mMainWindow == nullptr || mShutdown)
        return;
    if (mIsOpeningUrl) {
        // The desktop is bringing up the link: taking the activation back would hide it.
        ShowWindow(mMainWindow, SW_SHOWNOACTIVATE);
    } else {
        ShowWindow(mMainWindow, SW_SHOWNORMAL);
        SetForegroundWindow(mMainWindow);
    }
    if (mSoundManager != nullptr)
        mSoundManager->SetCooperativeWindow(mMainWindow, mIsPhysWindowed);
}

void KiteAppBase::SwitchScreenMode(bool windowed) { SwitchScreenMode(windowed, true, false); }

void KiteAppBase::SwitchScreenMode() { SwitchScreenMode(mIsWindowed, true, true); }

} // namespace Kite
