// The demo message stream: what the recorder writes for each thing that reaches the program from outside, and
// how the player hands it back at the same update count.
//
// A message is a 4-bit update delta, a short flag and a 1- or 5-bit id, then its payload. Every update writes a
// marker, so the deltas stay small; a longer gap is bridged with fillers. The player reads one header ahead and
// holds the next update while that message is due, so every message is applied at exactly its update count.
// The messages that an operation writes for itself (registry results, data blocks, HTTP transfer results) are
// left pending here and taken by that operation when it runs again at the same point of the replay.
#include <cstdlib>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/utils/random.h"

namespace Kite {

namespace {

// The shortest message is 10 bits (a long header without payload); what is left after the last message is the
// padding of its last byte.
constexpr int kShortestMessageBits = 10;

enum LongId {
    kMouseAt = 0,
    kActivate = 1,
    kMinimize = 2,
    kKeyDown = 3,
    kKeyUp = 4,
    kChar = 5,
    kClose = 6,
    kMouseEnter = 7,
    kMouseLeave = 8,
    kUpdateMarker = 9,
    kRegistryRead = 11,
    kRegistryWrite = 12,
    kHttpResult = 14,
    kDataBlock = 15,
    kWheel = 18,
    kScreenMode = 20,
    kHover = 21,
    kLeaveNotice = 22,
    kStep = 23,
    kFiller = 31,
};

enum ShortId { kMouseBy = 0, kButton = 1 };

bool taken_by_its_operation(int id)
{
    return id == kRegistryRead || id == kRegistryWrite || id == kHttpResult || id == kDataBlock;
}

bool is_mouse_message(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

} // namespace

void KiteAppBase::write_demo_header(bool is_short, int id)
{
    mDemoBuffer.WriteBits(is_short ? 1 : 0, 1);
    mDemoBuffer.WriteBits(id, is_short ? 1 : 5);
}

void KiteAppBase::WriteDemoDelta()
{
    while (mUpdateCount - mLastDemoUpdateCnt > 15) {
        mDemoBuffer.WriteBits(15, 4);
        write_demo_header(false, kFiller);
        mLastDemoUpdateCnt += 15;
    }
    // The count never runs backwards while recording; should it, the message goes at the last count.
    const int delta = mUpdateCount - mLastDemoUpdateCnt;
    mDemoBuffer.WriteBits(delta > 0 ? delta : 0, 4);
    if (delta > 0)
        mLastDemoUpdateCnt = mUpdateCount;
}

bool KiteAppBase::ReadDemoHeader()
{
    if (!IsPlayingDemo())
        return false;
    if (!mDemoHeaderPending) {
        if (mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition() < kShortestMessageBits)
            return false;
        mDemoCmdBitPos = mDemoBuffer.GetReadPosition();
        const int delta = mDemoBuffer.ReadBits(4, false);
        mDemoIsShort = mDemoBuffer.ReadBits(1, false) != 0;
        mDemoCmdNum = mDemoBuffer.ReadBits(mDemoIsShort ? 1 : 5, false);
        mLastDemoUpdateCnt += delta;
        demo_pending_delta_ = delta;
        mDemoHeaderPending = true;
    }
    return mLastDemoUpdateCnt == mUpdateCount;
}

bool KiteAppBase::take_demo_message(int id)
{
    if (mDemoNoMoreReads || !ReadDemoHeader() || mDemoIsShort || mDemoCmdNum != id)
        return false;
    mDemoHeaderPending = false;
    return true;
}

void KiteAppBase::ReadDemoMessages()
{
    if (!IsPlayingDemo())
        return;
    // Messages of one update are read together; a move read at an earlier update belongs to another message.
    mDemoMoveApplied = false;
    if (!mDemoHeaderPending && mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition() < kShortestMessageBits) {
        // The recording is over: from here on the program runs on live input.
        mPlayingDemo = false;
        ApplyCursor();
        return;
    }
    while (!mShutdown && IsPlayingDemo()) {
        if (!ReadDemoHeader())
            break;
        if (!mDemoIsShort && taken_by_its_operation(mDemoCmdNum))
            break;
        mDemoHeaderPending = false;
        apply_demo_message();
    }
}

void KiteAppBase::skip_untaken_demo_message()
{
    if (!mDemoHeaderPending || mDemoIsShort || !taken_by_its_operation(mDemoCmdNum))
        return;
    mDemoHeaderPending = false;
    Buffer& b = mDemoBuffer;
    const auto skip_bytes = [&](int n) {
        const int left = (b.GetBitSize() - b.GetReadPosition()) / 8;
        if (n < 0 || n > left) {
            mPlayingDemo = false; // damaged: the replay ends here
            return;
        }
        for (int i = 0; i < n; ++i)
            b.ReadByte();
    };
    switch (mDemoCmdNum) {
    case kRegistryRead:
        if (b.ReadBits(1, false) != 0) {
            b.ReadInt32();
            skip_bytes(b.ReadInt32());
        }
        break;
    case kRegistryWrite:
        b.ReadBits(1, false);
        break;
    case kDataBlock:
        skip_bytes(b.ReadInt32());
        break;
    default:
        mPlayingDemo = false; // a transfer result has no length of its own to step over
        break;
    }
}

void KiteAppBase::apply_demo_message()
{
    Buffer& b = mDemoBuffer;
    const bool after_move = mDemoMoveApplied;
    mDemoMoveApplied = false;
    if (mDemoIsShort) {
        if (mDemoCmdNum == kMouseBy) {
            const int dx = b.ReadBits(6, true);
            const int dy = b.ReadBits(6, true);
            mLastDemoMouseX += dx;
            mLastDemoMouseY += dy;
            mWidgetManager->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
            mDemoMoveApplied = true;
        } else {
            const bool down = b.ReadBits(1, false) != 0;
            const int button = b.ReadBits(3, true);
            // Live, every mouse message moves the mouse before its button acts, also where it did not move and
            // so no move was written. The replay makes that move too, although the stream holds none: controls
            // answer a move at the same place (the cursor kind of what lies under it), and a replayed click must
            // find them as the live one did. Older recordings replay the same way, since nothing is read for it.
            if (!after_move)
                mWidgetManager->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
            if (down)
                mWidgetManager->MouseDown(mLastDemoMouseX, mLastDemoMouseY, button);
            else
                mWidgetManager->MouseUp(mLastDemoMouseX, mLastDemoMouseY, button);
        }
        return;
    }
    switch (mDemoCmdNum) {
    case kMouseAt:
        mLastDemoMouseX = b.ReadBits(12, false);
        mLastDemoMouseY = b.ReadBits(12, false);
        mWidgetManager->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        mDemoMoveApplied = true;
        break;
    case kActivate:
        mActive = b.ReadBits(1, false) != 0;
        RefreshFocus();
        if (mActive && !mIsPhysWindowed)
            mWidgetManager->MarkAllDirty();
        break;
    case kMinimize: {
        const bool minimized = b.ReadBool();
        if (!mShutdown && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
                Mute(true);
            } else {
                Unmute(true);
                mWidgetManager->MarkAllDirty();
            }
            RefreshFocus();
        }
        break;
    }
    case kKeyDown: {
        const int key = b.ReadBits(8, false);
        if (key == VK_RETURN && mWidgetManager->IsKeyDown(VK_CONTROL) && mWidgetManager->IsKeyDown(VK_MENU)) {
            mLetterbox = !mLetterbox;
            SwitchScreenMode();
        }
        mWidgetManager->KeyDown(key);
        break;
    }
    case kKeyUp:
        mWidgetManager->KeyUp(b.ReadBits(8, false));
        break;
    case kChar: {
        const bool wide = b.ReadBits(1, false) != 0;
        mWidgetManager->KeyChar(static_cast<wchar_t>(b.ReadBits(wide ? 16 : 8, false)));
        break;
    }
    case kClose:
        Shutdown();
        break;
    case kMouseEnter:
        mMouseIn = true;
        ApplyCursor();
        break;
    case kMouseLeave:
        mWidgetManager->MouseExit(mLastDemoMouseX, mLastDemoMouseY);
        mMouseIn = false;
        ApplyCursor();
        break;
    case kWheel:
        mWidgetManager->MouseWheel(b.ReadBits(8, true));
        break;
    case kScreenMode:
        read_screen_mode();
        break;
    case kHover: {
        const int x = b.ReadBits(12, false);
        const int y = b.ReadBits(12, false);
        mWidgetManager->MouseHover(x, y);
        break;
    }
    case kLeaveNotice:
        mWidgetManager->MouseLeaveWindow();
        break;
    case kStep:
        mCurrentStep = b.ReadInt32();
        break;
    default:
        break; // markers, fillers and the unused ids carry nothing
    }
}

void KiteAppBase::read_screen_mode()
{
    Buffer& b = mDemoBuffer;
    mIsWindowed = b.ReadBool();
    mRefreshRate = b.ReadByte();
    mOuterWidth = b.ReadInt32();
    mOuterHeight = b.ReadInt32();
    mWidth = b.ReadInt32();
    mHeight = b.ReadInt32();
    mGameAreaOffset.x = b.ReadInt32();
    mGameAreaOffset.y = b.ReadInt32();
    mLetterbox = b.ReadBool();
}

bool KiteAppBase::read_recorded_screen_mode()
{
    if (!take_demo_message(kScreenMode))
        return false;
    read_screen_mode();
    return true;
}

void KiteAppBase::NoteScreenMode()
{
    if (mD3DInterface != nullptr)
        mRefreshRate = mD3DInterface->GetRefreshRate();
    if (!IsRecordingDemo())
        return;
    WriteDemoDelta();
    write_demo_header(false, kScreenMode);
    mDemoBuffer.WriteBool(mIsWindowed);
    mDemoBuffer.WriteByte(static_cast<unsigned char>(mRefreshRate));
    mDemoBuffer.WriteInt32(mOuterWidth);
    mDemoBuffer.WriteInt32(mOuterHeight);
    mDemoBuffer.WriteInt32(mWidth);
    mDemoBuffer.WriteInt32(mHeight);
    mDemoBuffer.WriteInt32(mGameAreaOffset.x);
    mDemoBuffer.WriteInt32(mGameAreaOffset.y);
    mDemoBuffer.WriteBool(mLetterbox);
}

void KiteAppBase::record_demo_message(int id)
{
    WriteDemoDelta();
    write_demo_header(false, id);
}

void KiteAppBase::PassThroughDemo(std::string& bytes)
{
    if (IsRecordingDemo()) {
        record_demo_message(kDataBlock);
        mDemoBuffer.WriteInt32(static_cast<int>(bytes.size()));
        mDemoBuffer.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        return;
    }
    if (!IsPlayingDemo() || !take_demo_message(kDataBlock))
        return;
    const int length = mDemoBuffer.ReadInt32();
    const int left = (mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition()) / 8;
    // A length beyond what the recording holds is a damaged recording: it ends here.
    if (length < 0 || length > left) {
        mPlayingDemo = false;
        return;
    }
    bytes.assign(static_cast<std::size_t>(length), '\0');
    mDemoBuffer.ReadByteBlock(bytes.data(), length);
}

bool KiteAppBase::record_registry_result(int id, bool result)
{
    if (IsRecordingDemo()) {
        record_demo_message(id);
        mDemoBuffer.WriteBits(result ? 1 : 0, 1);
    }
    return result;
}

void KiteAppBase::record_queued(const QueuedMessage& m)
{
    if (!IsRecordingDemo() || mShutdown)
        return;
    const bool ours = m.mWindow == mMainWindow || m.mWindow == mInvisWindow;
    switch (m.mMessage) {
    case WM_CLOSE:
        if (ours)
            record_demo_message(kClose);
        return;
    case WM_ACTIVATEAPP:
        if (m.mWindow == mMainWindow) {
            record_demo_message(kActivate);
            mDemoBuffer.WriteBits(m.mWParam != 0 ? 1 : 0, 1);
        }
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        record_demo_message(m.mMessage == WM_KEYDOWN || m.mMessage == WM_SYSKEYDOWN ? kKeyDown : kKeyUp);
        mDemoBuffer.WriteBits(static_cast<int>(m.mWParam & 0xFF), 8);
        return;
    case WM_CHAR:
        record_demo_message(kChar);
        mDemoBuffer.WriteBits(1, 1);
        mDemoBuffer.WriteBits(static_cast<int>(m.mWParam & 0xFFFF), 16);
        return;
    case WM_MOUSEWHEEL:
        record_demo_message(kWheel);
        mDemoBuffer.WriteBits(static_cast<short>(HIWORD(m.mWParam)) / WHEEL_DELTA, 8);
        return;
    case WM_MOUSEHOVER:
        if (ours) {
            int x = 0, y = 0;
            map_mouse(m.mLParam, &x, &y);
            record_demo_message(kHover);
            mDemoBuffer.WriteBits(x, 12);
            mDemoBuffer.WriteBits(y, 12);
        }
        return;
    case WM_MOUSELEAVE:
        record_demo_message(kLeaveNotice);
        return;
    default:
        break;
    }
    if (!is_mouse_message(m.mMessage))
        return;

    int x = 0, y = 0;
    map_mouse(m.mLParam, &x, &y);
    const int dx = x - mLastDemoMouseX;
    const int dy = y - mLastDemoMouseY;
    if (dx > -32 && dx < 32 && dy > -32 && dy < 32) {
        // A move to where the mouse already stands is written too, as a short move of (0, 0), where a recorder
        // that writes only changes would write nothing: live it reaches the controls all the same (after the
        // pointer has left the window, it is what lights the control under it again), and the replay must hear
        // it at the same update. It is an ordinary message, so every player reads it. A button message's own
        // move is not written: the replay makes it before the button, as live input does.
        if (dx != 0 || dy != 0 || m.mMessage == WM_MOUSEMOVE) {
            WriteDemoDelta();
            write_demo_header(true, kMouseBy);
            mDemoBuffer.WriteBits(dx, 6);
            mDemoBuffer.WriteBits(dy, 6);
        }
    } else {
        record_demo_message(kMouseAt);
        mDemoBuffer.WriteBits(x, 12);
        mDemoBuffer.WriteBits(y, 12);
    }
    int down = -1, button = 0;
    switch (m.mMessage) {
    case WM_LBUTTONDOWN:
        down = 1;
        button = 1;
        break;
    case WM_LBUTTONUP:
        down = 0;
        button = 1;
        break;
    case WM_LBUTTONDBLCLK:
        down = 1;
        button = 2;
        break;
    case WM_RBUTTONDOWN:
        down = 1;
        button = -1;
        break;
    case WM_RBUTTONUP:
        down = 0;
        button = -1;
        break;
    case WM_RBUTTONDBLCLK:
        down = 1;
        button = -2;
        break;
    case WM_MBUTTONDOWN:
        down = 1;
        button = 3;
        break;
    case WM_MBUTTONUP:
        down = 0;
        button = 3;
        break;
    default:
        break;
    }
    if (down >= 0) {
        WriteDemoDelta();
        write_demo_header(true, kButton);
        mDemoBuffer.WriteBits(down, 1);
        mDemoBuffer.WriteBits(button, 3);
    }
    mLastDemoMouseX = x;
    mLastDemoMouseY = y;
}

void KiteAppBase::record_mouse_presence(bool inside)
{
    if (IsRecordingDemo() && !mShutdown)
        record_demo_message(inside ? kMouseEnter : kMouseLeave);
}

Buffer* KiteAppBase::TransferDemo::DueDemoMessage(int message)
{
    if (!app_.ReadDemoHeader() || app_.mDemoIsShort || app_.mDemoCmdNum != message)
        return nullptr;
    return &app_.mDemoBuffer;
}

void KiteAppBase::TransferDemo::ConsumeDemoMessage() { app_.mDemoHeaderPending = false; }

int KiteAppBase::TransferDemo::GetDemoReadPosition() const { return app_.mDemoBuffer.GetReadPosition(); }

void KiteAppBase::TransferDemo::SetDemoReadPosition(int bit_position)
{
    app_.mDemoBuffer.SetReadPosition(bit_position);
}

Buffer* KiteAppBase::TransferDemo::BeginDemoMessage()
{
    if (!app_.IsRecordingDemo())
        return nullptr;
    app_.WriteDemoDelta();
    return &app_.mDemoBuffer;
}

void KiteAppBase::SetDemoSuspended(bool suspend)
{
    if (suspend == mDemoSuspended)
        return;
    reset_timing();
    if (suspend) {
        mDemoSuspended = true;
        SaveAppRandom();
        return;
    }
    mDemoSuspended = false;
    RestoreAppRandom();
    // The updates run while suspended do not count. The count goes on one past the last message that was
    // written (or, replaying, applied): a message written right after the suspension must not share its
    // count with the messages before it, where the replay would read it before the suspension began.
    int last = mLastDemoUpdateCnt;
    if (mPlayingDemo && mDemoHeaderPending)
        last -= demo_pending_delta_;
    mUpdateCount = last + 1;
    if (mRecordingDemo)
        mLastDemoUpdateCnt = last;
}

} // namespace Kite
