// The window procedure of the main and the invisible window, the queue of input and state messages that the
// update step empties, the focus and mute rule, the cursor kinds and the debug keys.
#include <cstdio>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

namespace {

// Takes the window's messages in two stages. MainWindowProc finds the application behind the
// window, and window_message answers at once what Windows needs answered, while input and state
// changes go into mMessageQueue. HandleQueuedMessages later empties that queue in order, records
// each message and, outside a replay, passes it to handle_queued, which drives the widget manager.
// Activity, minimizing and the pointer's presence are kept in members that RefreshFocus and
// ApplyCursor read, so these must be called after such a member changes.
constexpr LPARAM kRepeatBit = 1L << 30;

bool is_queued_message(UINT message)
{
    switch (message) {
    case WM_MOVE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_ACTIVATEAPP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
        return true;
    default:
        // The range runs from 0x200 to 0x208 and covers moves and button messages; the wheel at
        // 0x20A lies beyond it and is listed above.
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

bool is_colour_message(UINT message) { return message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE; }

} // namespace

LRESULT CALLBACK KiteAppBase::MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The pointer is null while the window is being created, since CreateMainWindow stores it
    // afterwards, and again once it is cleared before an old window is destroyed. Such messages
    // get the default treatment.
    auto* app = reinterpret_cast<KiteAppBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (app == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    if (app->mScreenSaver) {
        LRESULT result = 0;
        if (app->ScreenSaverInputFilter(window, message, wparam, lparam, &result))
            return result;
    }
    return app->window_message(window, message, wparam, lparam);
}

// A case that returns has finished with its message; one that breaks goes on to the activation,
// queue and notification steps below the switch.
LRESULT KiteAppBase::window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY: {
        char line[64];
        std::snprintf(line, sizeof line, "DESTROYED HWND: %d\r\n",
                      static_cast<int>(reinterpret_cast<std::uintptr_t>(window)));
        OutputDebugStringA(line);
        break;
    }
    case WM_SIZE:
        // Only a change to or from the minimized state alters mMinimized, but any new size moves
        // the picture inside the client area, so the mouse mapping is worked out again.
        if (window == mMainWindow) {
            if (wparam == SIZE_MINIMIZED)
                mMinimized = true;
            else if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)
                mMinimized = false;
            update_mouse_mapping();
        }
        break;
    case WM_ENABLE:
        mWindowDisabled = wparam == 0;
        break;
    case WM_QUERYOPEN:
        // Returning 0 refuses to open the minimized window.
        if (!IsWindowEnabled())
            return 0;
        break;
    case WM_PAINT:
        if (mInitialized && !mClosing) {
            PAINTSTRUCT paint;
            // BeginPaint validates the update region; without it Windows would keep sending
            // WM_PAINT. It is therefore called even when the loop isn't running and nothing is
            // drawn.
            BeginPaint(window, &paint);
            if (mLoopRunning) {
                mWidgetManager->MarkAllDirty();
                DrawDirtyStuff();
            }
            EndPaint(window, &paint);
            return 0;
        }
        break;
    case WM_ENDSESSION:
        Shutdown();
        break;
    case WM_SETCURSOR:
        if (!mClosing)
            ApplyCursor();
        // A nonzero answer ends the processing, so the default procedure doesn't put the class
        // cursor over the one just set.
        return 1;
    case WM_ERASEBKGND:
        // Claims the background as erased, so that no brush is painted over the picture between
        // frames.
        return 1;
    case WM_NCLBUTTONDOWN: {
        // Dragging the frame stops the loop; the time it took must not be caught up afterwards.
        const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
        reset_timing();
        return result;
    }
    case WM_SYSCHAR:
        if (SysCharHook(static_cast<wchar_t>(wparam)))
            return 0;
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing. Monitor power is only noted here; the command still reaches the default
        // procedure.
        if ((wparam & 0xFFF0) == SC_MONITORPOWER) {
            mMonitorPowerSeen = true;
            mMonitorPowerTick = GetTickCount();
        }
        // The system's screen saver is held off only while the window is full screen.
        if ((wparam & 0xFFF0) == SC_SCREENSAVE && !mIsPhysWindowed)
            return 0;
        break;
    default:
        break;
    }

    // mActive changes on arrival, but sound and widgets follow when the queued copy reaches
    // RefreshFocus. During a replay that isn't suspended, real activation changes leave it alone.
    if (message == WM_ACTIVATEAPP && window == mMainWindow && (!mPlayingDemo || mDemoSuspended))
        mActive = wparam != 0;

    if (is_queued_message(message)) {
        // While mSysPopup is set, these messages are dropped, WM_CLOSE among them.
        if (mSysPopup)
            return 0;
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) {
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            // The modifiers are updated before the hook is asked, so it sees the state that
            // includes this key. A key the hook takes doesn't reach the queue or a recording.
            if (wparam == VK_CONTROL)
                mCtrlDown = down;
            if (wparam == VK_MENU)
                mAltDown = down;
            if (down && KeyDownHook(static_cast<int>(wparam), mCtrlDown, mAltDown))
                return 0;
        }
        // Queued input isn't acted on during a replay, so the keys that control it are handled
        // here, on arrival.
        if (IsPlayingDemo()) {
            if (message == WM_CHAR)
                HandleDemoChar(static_cast<wchar_t>(wparam));
            if (message == WM_KEYDOWN)
                HandleDebugKey(static_cast<int>(wparam));
        }

        const UINT last = mMessageQueue.empty() ? 0 : mMessageQueue.back().mMessage;
        // Nothing is queued behind a close request.
        bool queue = last != WM_CLOSE;
        if (queue && message == WM_TIMER && last == WM_TIMER)
            return 0; // a burst of timer ticks is one tick
        // The whole queue is searched, not just its end: one pending colour change already
        // refreshes the colours and redraws everything.
        if (queue && is_colour_message(message))
            for (const QueuedMessage& m : mMessageQueue)
                if (is_colour_message(m.mMessage))
                    queue = false;
        // Both parameters are cut to 32 bits, so a message that carries a pointer can't be added
        // to is_queued_message without widening these fields.
        if (queue)
            mMessageQueue.push_back(
                QueuedMessage{window, message, static_cast<std::uint32_t>(wparam), static_cast<std::int32_t>(lparam)});
        // Alt+F4 must go through, because the default procedure turns it into the close request.
        if (message == WM_SYSKEYDOWN && wparam != VK_F4)
            return 0; // Alt combinations open no system menu
        // Returning here keeps the default procedure from destroying the window; the shutdown
        // comes when the queued message is handled.
        if (message == WM_CLOSE) {
            CloseRequestHook();
            return 0;
        }
    }

    // An unset mNotifyMessage is 0, which is also the number of WM_NULL, hence the test against 0.
    if (message == mNotifyMessage && mNotifyMessage != 0 && window == mMainWindow) {
        OnNotifyMessage(wparam, lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// With one_only a single message is handled per call, and the result tells whether more are
// waiting.
bool KiteAppBase::HandleQueuedMessages(bool one_only)
{
    while (!mMessageQueue.empty()) {
        // The message is copied and removed before it is handled, because handling it, for example
        // by switching the screen mode, can bring new messages into the queue.
        const QueuedMessage m = mMessageQueue.front();
        mMessageQueue.pop_front();
        record_queued(m);
        if (!IsPlayingDemo())
            handle_queued(m);
        // Closing works during a replay too, unlike the other messages, which handle_queued
        // doesn't get then.
        if (m.mMessage == WM_CLOSE && (m.mWindow == mMainWindow || m.mWindow == mInvisWindow)) {
            mDemoNoMoreReads = true;
            Shutdown();
        }
        if (one_only)
            break;
    }
    return !mMessageQueue.empty();
}

void KiteAppBase::handle_queued(const QueuedMessage& m)
{
    switch (m.mMessage) {
    case WM_MOVE:
        if (m.mWindow == mMainWindow && mIsPhysWindowed) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            // The position is kept only in the normal state, so minimizing doesn't overwrite it.
            // WriteSettings stores it and place_windowed uses it for the next window.
            if (GetWindowPlacement(mMainWindow, &placement) &&
                (placement.showCmd == SW_SHOW || placement.showCmd == SW_SHOWNORMAL)) {
                mPreferredX = placement.rcNormalPosition.left;
                mPreferredY = placement.rcNormalPosition.top;
            }
        }
        break;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        mWidgetManager->SystemColorsChangedAll();
        mWidgetManager->MarkAllDirty();
        break;
    case WM_ACTIVATEAPP:
        if (m.mWindow == mMainWindow && !mClosing && !mShutdown) {
            RefreshFocus();
            // Going back to full screen needs a complete redraw.
            if (mActive && !mIsPhysWindowed)
                mWidgetManager->MarkAllDirty();
            check_url_opening(false);
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        handle_key_down(m);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        mWidgetManager->KeyUp(static_cast<int>(m.mWParam));
        break;
    case WM_CHAR:
        mWidgetManager->KeyChar(static_cast<wchar_t>(m.mWParam & 0xFFFF));
        break;
    case WM_TIMER:
        if (!mClosing && mLoopRunning) {
            const std::uint32_t tick = GetTickCount();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x100 is 0x200, or 512 ms, which counts as a gap.
            if (tick - mLastTimerTick > 500)
                mLastTimerGapTick = tick;
            mLastTimerTick = tick;
            check_url_opening(true);
            POINT cursor{};
            GetCursorPos(&cursor);
            POINT origin{0, 0};
            ClientToScreen(mMainWindow, &origin);
            // The pointer's presence is polled on the timer. It must be over this window and not
            // one covering it, and within the presented picture measured from the client area's
            // corner.
            const bool inside = WindowFromPoint(cursor) == mMainWindow && cursor.x >= origin.x &&
                                cursor.y >= origin.y && cursor.x < origin.x + mD3DInterface->GetPresentationWidth() &&
                                cursor.y < origin.y + mD3DInterface->GetPresentationHeight();
            if (inside != mMouseIn) {
                record_mouse_presence(inside);
                if (!inside) {
                    int x = cursor.x - origin.x, y = cursor.y - origin.y;
                    mWidgetManager->RemapMouse(x, y);
                    mWidgetManager->MouseExit(x, y);
                }
                // Set before ApplyCursor, which shows the plain arrow while this is false.
                mMouseIn = inside;
                ApplyCursor();
            }
        }
        break;
    case WM_MOUSEWHEEL:
        // The upper word is signed: 0xFF88 is -120, one notch towards the user, and gives -1.
        mWidgetManager->MouseWheel(static_cast<signed char>(static_cast<short>(HIWORD(m.mWParam)) / WHEEL_DELTA));
        break;
    case WM_MOUSEHOVER: {
        int x = 0, y = 0;
        map_mouse(m.mLParam, &x, &y);
        mWidgetManager->MouseHover(x, y);
        break;
    }
    case WM_MOUSELEAVE:
        mWidgetManager->MouseLeaveWindow();
        break;
    default:
        if (m.mMessage >= WM_MOUSEMOVE && m.mMessage <= WM_MBUTTONUP)
            handle_mouse(m);
        break;
    }
}

void KiteAppBase::handle_key_down(const QueuedMessage& m)
{
    const int key = static_cast<int>(m.mWParam);
    // One toggle per press: the keyboard's auto-repeat must not flip the mode back and forth.
    const bool repeat = (m.mLParam & kRepeatBit) != 0;
    // Alt+Enter switches the mode unless renderer_failed has forced one. The key is used up either
    // way and doesn't reach the widgets.
    if (m.mMessage == WM_SYSKEYDOWN && key == VK_RETURN) {
        if (!mForceFullscreen && !mForceWindowed && !repeat) {
            SwitchScreenMode(!mIsWindowed, true, false);
            // The switch destroys the window that got the key presses, so their releases can't be
            // relied on to clear the key states.
            ReleaseAllKeys();
        }
        return;
    }
    // With Ctrl held as well, Enter arrives as WM_KEYDOWN and so passes the branch above. The
    // widget manager's key states are used because they advance with the queue, while mCtrlDown
    // and mAltDown may already be ahead of it.
    if (mWidgetManager->IsKeyDown(VK_CONTROL) && mWidgetManager->IsKeyDown(VK_MENU) && !repeat) {
        if (key == VK_RETURN && !(mRecordingDemo && mDemoSuspended)) {
            mLetterbox = !mLetterbox;
            // The letterbox is laid out in CreateMainWindow, so the window is built again in its
            // present mode; this overload forces that.
            SwitchScreenMode();
        } else if (key == 'D') {
            mDebugKeysEnabled = !mDebugKeysEnabled;
            // The recording so far is saved, with a mark where it was asked for.
            if (IsRecordingDemo()) {
                record_demo_message(31);
                WriteDemoFile();
            }
        }
    }
    if (mDebugKeysEnabled && HandleDebugKey(key))
        return;
    mWidgetManager->KeyDown(key);
}

// The coordinates are read as signed, because a captured pointer left of or above the client area
// gives negative ones. RemapMouse then applies the mapping that update_mouse_mapping set.
void KiteAppBase::map_mouse(LPARAM lparam, int* x, int* y) const
{
    *x = GET_X_LPARAM(lparam);
    *y = GET_Y_LPARAM(lparam);
    mWidgetManager->RemapMouse(*x, *y);
}

void KiteAppBase::handle_mouse(const QueuedMessage& m)
{
    int x = 0, y = 0;
    map_mouse(m.mLParam, &x, &y);
    // The position goes ahead of the button, so the widget manager knows what lies under the
    // pointer before a click arrives.
    mWidgetManager->MouseMove(x, y);
    if (!mMouseIn) {
        record_mouse_presence(true);
        mMouseIn = true;
        ApplyCursor();
    }
    // The capture lasts until the last button held is up.
    const auto button_up = [&](int bit, int code) {
        // The released button is still in mDownButtons here, so it is masked out. With left and
        // right held the mask is 3: releasing left leaves 2 and keeps the capture, releasing right
        // then leaves 0 and ends it.
        if ((mWidgetManager->mDownButtons & ~bit) == 0)
            ReleaseCapture();
        mWidgetManager->MouseUp(x, y, code);
    };
    switch (m.mMessage) {
    case WM_LBUTTONDOWN:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, 1);
        break;
    case WM_LBUTTONDBLCLK:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, 2);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, -1);
        break;
    case WM_RBUTTONDBLCLK:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, -2);
        break;
    case WM_MBUTTONDOWN:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, 3);
        break;
    case WM_LBUTTONUP:
        button_up(1, 1);
        break;
    case WM_RBUTTONUP:
        button_up(2, -1);
        break;
    case WM_MBUTTONUP:
        button_up(4, 3);
        break;
    default:
        break;
    }
}

void KiteAppBase::RefreshFocus()
{
    const bool focus = mActive && !mMinimized;
    // Only a real change goes on, so Mute and Unmute stay paired however many activation messages
    // come in.
    if (focus == mLastFocus)
        return;
    mLastFocus = focus;
    if (focus) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->AppGotFocus();
        OnActivated();
    } else {
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->AppLostFocus();
        OnDeactivated();
        // The button releases may now go to another program, so the capture and the pressed state
        // are given up here.
        ReleaseCapture();
        mWidgetManager->ReleaseMouse();
    }
}

void KiteAppBase::ReleaseAllKeys()
{
    // Clears the states directly; the widgets get no KeyUp for these keys.
    for (bool& down : mWidgetManager->mKeyDown)
        down = false;
    mCtrlDown = false;
    mAltDown = false;
}

// Alt+R and Alt+Enter are swallowed, since the default procedure would beep at a character that
// matches no menu entry.
bool KiteAppBase::SysCharHook(wchar_t ch) { return ch == L'r' || ch == L'R' || ch == L'\r'; }

bool KiteAppBase::HandleDebugKey(int key)
{
    if (handle_loop_debug_key(key) || handle_service_debug_key(key))
        return true;
    if (key == VK_F5)
        mWireframe = !mWireframe; // the renderer draws wire frames, the screens their outlines
    // F5 is not reported as used, so handle_key_down still passes it to the widgets.
    return false;
}

void KiteAppBase::SelectCursor(int kind)
{
    mCursorNum = kind;
    ApplyCursor();
}

void KiteAppBase::EnableCustomCursors(bool enable)
{
    mCustomCursorsEnabled = enable;
    ApplyCursor();
}

// Picks the cursor by rank: the arrow outside the window or while closing, then an image drawn by
// the renderer, then mOverrideCursor, then the system cursor for mCursorNum.
void KiteAppBase::ApplyCursor()
{
    if (mD3DInterface == nullptr)
        return;
    if (mClosing || !mMouseIn) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    // The range test must come first, because mCursorNum indexes mCursorImages on the next
    // condition.
    const bool kind_valid = mCursorNum >= 0 && mCursorNum < NumCursors;
    const bool demo = mPlayingDemo && !mDemoSuspended;
    // Kind 12 uses its image even with custom cursors switched off, and a running replay uses
    // images for every kind that has one.
    if (kind_valid && mCursorImages[mCursorNum] && (demo || mCustomCursorsEnabled || mCursorNum == 12)) {
        if (mD3DInterface->SetCursorImage(mCursorImages[mCursorNum]))
            mCursorChanged = true;
        // The system cursor is hidden so that two pointers don't show. In a replay it stays
        // visible as the "no" sign, next to the drawn pointer.
        SetCursor(demo ? LoadCursorW(nullptr, IDC_NO) : nullptr);
        mSysCursor = false;
        return;
    }
    HCURSOR cursor = nullptr;
    if (mOverrideCursor) {
        SetCursor(mOverrideCursor);
        if (mD3DInterface->SetCursorImage(nullptr))
            mCursorChanged = true;
        mSysCursor = true;
        return;
    }
    switch (mCursorNum) {
    case 1:
        cursor = mHandCursor;
        break;
    case 2:
        cursor = mDraggingCursor;
        break;
    case 3:
        cursor = LoadCursorW(nullptr, IDC_IBEAM);
        break;
    case 4:
        cursor = LoadCursorW(nullptr, IDC_NO);
        break;
    case 5:
        cursor = LoadCursorW(nullptr, IDC_SIZEALL);
        break;
    case 6:
        cursor = LoadCursorW(nullptr, IDC_SIZENESW);
        break;
    case 7:
        cursor = LoadCursorW(nullptr, IDC_SIZENS);
        break;
    case 8:
        cursor = LoadCursorW(nullptr, IDC_SIZENWSE);
        break;
    case 9:
        cursor = LoadCursorW(nullptr, IDC_SIZEWE);
        break;
    case 10:
        cursor = LoadCursorW(nullptr, IDC_WAIT);
        break;
    case 11:
    case 12:
        // A null cursor hides the pointer; kind 12 gets here when it has no image.
        cursor = nullptr;
        break;
    default:
        cursor = LoadCursorW(nullptr, IDC_ARROW);
        break;
    }
    SetCursor(cursor);
    // Takes the renderer's own cursor image away, so it isn't drawn along with the system cursor.
    if (mD3DInterface->SetCursorImage(nullptr))
        mCursorChanged = true;
    mSysCursor = true;
}

namespace {

// A 32 x 32 monochrome cursor from a shape: black outline, white inside, transparent around it.
HCURSOR make_cursor(int hot_x, int hot_y, bool (*inside)(int x, int y))
{
    // 32 rows of 4 bytes each. A set AND bit with a clear XOR bit is transparent, both clear is
    // black, and only the XOR bit set is white.
    BYTE and_mask[128];
    BYTE xor_mask[128];
    for (int y = 0; y < 32; ++y)
        for (int byte = 0; byte < 4; ++byte) {
            BYTE a = 0, x = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int px = byte * 8 + bit;
                // The leftmost pixel is the highest bit: column 10 is bit 2 of byte 1, mask 0x20.
                const BYTE mask = static_cast<BYTE>(0x80 >> bit);
                if (!inside(px, y)) {
                    a |= mask;
                    continue;
                }
                // A pixel with any of its four neighbours outside the shape is outline. The shape
                // functions are therefore also asked about -1 and 32.
                const bool edge = !inside(px - 1, y) || !inside(px + 1, y) || !inside(px, y - 1) || !inside(px, y + 1);
                if (!edge)
                    x |= mask;
            }
            and_mask[y * 4 + byte] = a;
            xor_mask[y * 4 + byte] = x;
        }
    return CreateCursor(nullptr, hot_x, hot_y, 32, 32, and_mask, xor_mask);
}

bool pointing_hand(int x, int y)
{
    // The finger reaches down into the palm's rows 14 to 16, so no outline is drawn between the
    // two.
    const bool finger = x >= 9 && x <= 14 && y >= 3 && y <= 16;
    const bool palm = x >= 6 && x <= 23 && y >= 14 && y <= 29;
    return finger || palm;
}

bool open_hand(int x, int y)
{
    const bool palm = x >= 8 && x <= 23 && y >= 12 && y <= 28;
    bool finger = false;
    // Fingers three columns wide start every four columns, at 8, 12, 16 and 20, which leaves one
    // empty column between them. They overlap the palm in rows 12 and 13.
    for (int f = 0; f < 4; ++f)
        finger = finger || (x >= 8 + f * 4 && x <= 10 + f * 4 && y >= 3 && y <= 13);
    const bool thumb = x >= 3 && x <= 8 && y >= 14 && y <= 19;
    return palm || finger || thumb;
}

} // namespace

void KiteAppBase::build_cursors()
{
    // An existing cursor is kept, so a second call creates no further handles. The hot spot (11,
    // 4) lies at the fingertip, one row below its outline.
    if (mHandCursor == nullptr)
        mHandCursor = make_cursor(11, 4, &pointing_hand);
    if (mDraggingCursor == nullptr)
        mDraggingCursor = make_cursor(15, 10, &open_hand);
}

} // namespace Kite
