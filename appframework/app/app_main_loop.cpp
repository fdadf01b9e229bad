// The heartbeat of the application: the update state machine, the fixed and the variable timing scheme, the
// drawing of what changed, the deferred deletion of widgets and the run statistics.
//
// One step of UpdateAppStep does one thing (pump messages, run one update, consume a span, draw or sleep), so
// that window messages are pumped between the updates of a backlog. All time comes from timeGetTime and Sleep,
// which tests replace with a manual clock.
#include <cmath>
#include <cstdio>

#include "appframework/app/app_base_testing.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/music/music_interface.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/profiler.h"
#include "oxlin/utils/random.h"
#include "platform/core/clock.h"
#include "platform/debug/crash_stack.h"

namespace Kite {

namespace {

testing::DrawScreenHook& draw_screen_hook()
{
    static testing::DrawScreenHook hook;
    return hook;
}

// The tick of the last draw of a fast-forward, shared by every fast-forward of the process.
bool g_fast_forward_draw_set = false;
std::uint32_t g_fast_forward_draw_tick = 0;

// A seeded-random section for the length of a scope: what draws or deletes there does not disturb the
// updates' random numbers.
class SeededSection {
public:
    SeededSection() { NestSeededRandom(false); }
    ~SeededSection() { NestSeededRandom(true); }
    SeededSection(const SeededSection&) = delete;
    SeededSection& operator=(const SeededSection&) = delete;
};

// The shortest time between two presents: no display this program meets refreshes faster than 60 Hz, and a frame
// shown sooner is never seen, only paid for.
constexpr std::uint64_t present_interval_ns = 1000000000u / 60;
// When the process last presented, on the machine's clock (0: not yet).
std::uint64_t g_last_present_ns = 0;

bool g_paced_as_on_machine_clock = false;

bool on_machine_clock()
{
    return g_paced_as_on_machine_clock || dynamic_cast<platform::RealClock*>(&platform::clock()) != nullptr;
}

// Holds a present back until a display's refresh has passed since the last one. The device is asked for
// immediate presents, and a swap that waits for the display is not there on every driver, so the loop keeps the
// pace itself. Only on the machine's clock: under a replaced clock a wait would move the time that the updates
// read, and a replay must see the times it recorded.
void wait_for_refresh()
{
    platform::Clock& clock = platform::clock();
    if (!on_machine_clock())
        return;
    const std::uint64_t now = clock.now_ns();
    if (g_last_present_ns != 0 && now - g_last_present_ns < present_interval_ns) {
        const std::uint64_t left = present_interval_ns - (now - g_last_present_ns);
        clock.sleep(static_cast<std::uint32_t>((left + 999999) / 1000000));
    }
    g_last_present_ns = clock.now_ns();
}

} // namespace

namespace testing {
void set_draw_screen_hook(DrawScreenHook hook) { draw_screen_hook() = std::move(hook); }
void pace_as_on_machine_clock(bool on) { g_paced_as_on_machine_clock = on; }
} // namespace testing

void KiteAppBase::reset_timing()
{
    mTimeAccumulator = 0.0;
    mLastAccumulationTime = timeGetTime();
}

void KiteAppBase::Start()
{
    if (mShutdown)
        return;
    if (!cursor_thread_running_.load()) {
        // The main thread outranks the game's helpers; priorities are best effort.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        publish_cursor_source();
        cursor_thread_running_.store(true);
        cursor_thread_ = std::thread([this] {
            platform::debug::prepare_thread_for_crash();
            CoInitialize(nullptr);
            CursorThreadLoop();
        });
    }
    if (mMainWindow != nullptr) {
        ShowWindow(mMainWindow, SW_SHOW);
        SetFocus(mMainWindow);
    }
    timeBeginPeriod(1);

    const std::uint32_t t0 = timeGetTime();
    mLoopRunning = true;
    RunLoop();
    ProcessSafeDeleteList();
    mLoopRunning = false;
    send_run_statistics(timeGetTime() - t0);

    timeEndPeriod(1);
    AfterMainLoop();
    WriteSettings();
}

void KiteAppBase::send_run_statistics(std::uint32_t elapsed_ms)
{
    char line[64];
    std::snprintf(line, sizeof line, "Seconds       = %g\r\n", static_cast<double>(elapsed_ms) / 1000.0);
    OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Sleep Count   = %d\r\n", mSleepCount);
    OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Update Count  = %d\r\n", mUpdateCount);
    OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Draw Count    = %d\r\n", mDrawCount);
    OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Draw Time     = %d\r\n", mDrawTime);
    OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Screen Blt    = %d\r\n", mScreenBltTime);
    OutputDebugStringA(line);
    const int busy = mDrawTime + mScreenBltTime;
    if (busy > 0) {
        std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n", mDrawCount * 1000 / busy);
        OutputDebugStringA(line);
    }
}

void KiteAppBase::RunLoop()
{
    while (!mShutdown) {
        mEndStepRequest = false;
        UpdateApp();
    }
}

bool KiteAppBase::UpdateApp()
{
    for (;;) {
        bool updated = false;
        if (!UpdateAppStep(&updated))
            return false;
        if (updated)
            return true;
    }
}

bool KiteAppBase::UpdateAppStep(bool* updated)
{
    oxlin::ProfileScope scope("KiteAppBase::UpdateAppStep");
    if (updated != nullptr)
        *updated = false;
    if (mEndStepRequest)
        return false;
    if (mUpdateState == UPDATESTATE_DONE)
        mUpdateState = UPDATESTATE_MESSAGES;
    // The input handled and the updates run in a step draw from the seeded generator, so that a replay sees the
    // numbers the recording saw.
    SeededSection seeded;
    ++mUpdateAppDepth;

    if (mUpdateState == UPDATESTATE_MESSAGES) {
        oxlin::ProfileScope messages("KiteAppBase::UpdateAppStep.UPDATESTATE_MESSAGES");
        MSG message;
        while (!mShutdown && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        ReadDemoMessages();
        if (!HandleQueuedMessages(false))
            mUpdateState = UPDATESTATE_PROCESS_1;
    } else if (mStepMode == STEPMODE_RUN) {
        oxlin::ProfileScope process("KiteAppBase::UpdateAppStep.Process");
        const int before = mUpdateCount;
        Process(mAllowSleep);
        if (updated != nullptr)
            *updated = mUpdateCount != before;
    } else if (mStepMode == STEPMODE_HOLD) {
        oxlin::ProfileScope sleep("KiteAppBase::UpdateAppStep.Sleep");
        Sleep(static_cast<DWORD>(mFrameTime));
        mUpdateState = UPDATESTATE_DONE;
    } else {
        oxlin::ProfileScope one("KiteAppBase::UpdateAppStep.DoUpdateFrames");
        mStepMode = STEPMODE_HOLD;
        DoUpdateFrames();
        UpdateFramesFraction(1.0f);
        DrawDirtyStuff();
    }

    --mUpdateAppDepth;
    publish_cursor_source();
    return true;
}

void KiteAppBase::AccumulateFrameTime()
{
    const std::uint32_t now = timeGetTime();
    if (mLastAccumulationTime != 0) {
        const std::uint32_t elapsed = now - mLastAccumulationTime;
        mTimeAccumulator = std::min(mTimeAccumulator + elapsed * mUpdateMultiplier, 1000.0);
    }
    mLastAccumulationTime = now;
}

bool KiteAppBase::Process(bool allow_sleep)
{
    if (mVariableStep)
        return ProcessUnfixed(allow_sleep);
    oxlin::ProfileScope scope("KiteAppBase::Process");
    const double span = mFrameTime / mUpdateMultiplier;
    mCurrentStep = mFrameTime;

    if (IsPlayingDemo()) {
        if (mUpdateCount < mFastForwardTarget || mFastForwardToEnd) {
            if (!mMutedForFastForward && !mFastForwardStep) {
                mMutedForFastForward = true;
                Mute(true);
            }
            if (!g_fast_forward_draw_set) {
                g_fast_forward_draw_set = true;
                g_fast_forward_draw_tick = GetTickCount();
            }
            while (IsPlayingDemo() && !mShutdown && (mUpdateCount < mFastForwardTarget || mFastForwardToEnd)) {
                mTimeAccumulator = 0.0;
                mLastAccumulationTime = timeGetTime();
                // The messages of this update count come first, or the update is held and the pass ends.
                ReadDemoMessages();
                const int before = mUpdateCount;
                if (DoUpdateFrames()) {
                    ProcessSafeDeleteList();
                    UpdateFramesFraction(1.0f);
                    ProcessSafeDeleteList();
                }
                if (mUpdateCount == before)
                    return true;
                if (GetTickCount() - g_fast_forward_draw_tick < 1000 && !mFastForwardStep)
                    continue;
                mFastForwardStep = false;
                g_fast_forward_draw_tick = GetTickCount();
                DrawDirtyStuff();
                return true;
            }
            // The recording ended during the fast-forward: what follows is a normal step.
            if (!IsPlayingDemo())
                mFastForwardToEnd = false;
        }
        if (IsPlayingDemo() && mMutedForFastForward) {
            mMutedForFastForward = false;
            if (mSoundManager != nullptr)
                mSoundManager->StopAllSounds();
            Unmute(true);
        }
    }
    if (mMutedForFastForward && !IsPlayingDemo()) {
        // The recording ran out in the middle of a fast-forward.
        mMutedForFastForward = false;
        mFastForwardToEnd = false;
        if (mSoundManager != nullptr)
            mSoundManager->StopAllSounds();
        Unmute(true);
    }

    if (mPaused || mUpdateMultiplier <= 0.0) {
        // Stopped time still pumps the messages: the next step goes back to them.
        mUpdateState = UPDATESTATE_DONE;
        ProcessSafeDeleteList();
        return true;
    }
    AccumulateFrameTime();

    if (mUpdateState == UPDATESTATE_PROCESS_1) {
        oxlin::ProfileScope p1("KiteAppBase::Process.UPDATESTATE_PROCESS_1");
        ++mUpdatesInARow;
        if (mUpdatesInARow < static_cast<int>(std::ceil(mUpdateMultiplier * 10.0)) && span <= mTimeAccumulator) {
            if (DoUpdateFrames())
                mUpdateState = UPDATESTATE_PROCESS_2;
            mDrawPending = true;
            ProcessSafeDeleteList();
            return true;
        }
    } else if (mUpdateState == UPDATESTATE_PROCESS_2) {
        oxlin::ProfileScope p2("KiteAppBase::Process.UPDATESTATE_PROCESS_2");
        mUpdateState = UPDATESTATE_DONE;
        ProcessSafeDeleteList();
        UpdateFramesFraction(1.0f);
        ProcessSafeDeleteList();
        mTimeAccumulator -= span;
        ProcessSafeDeleteList();
        return true;
    }

    mUpdateState = UPDATESTATE_DONE;
    mUpdatesInARow = 0;
    if (mDrawPending) {
        DrawDirtyStuff();
        ProcessSafeDeleteList();
        return true;
    }
    int sleep = static_cast<int>(span - mTimeAccumulator);
    // Under a millisecond short of the next update (a fractional span at a speed other than 1), the truncated
    // wait is 0 and the loop would spin until the clock moves by itself; it waits the one millisecond instead.
    if (sleep <= 0 && span > mTimeAccumulator)
        sleep = 1;
    if (sleep > 0) {
        if (!allow_sleep)
            return false;
        oxlin::ProfileScope sleeping("KiteAppBase::Process.Sleep");
        ++mSleepCount;
        Sleep(static_cast<DWORD>(sleep));
    }
    ProcessSafeDeleteList();
    return true;
}

bool KiteAppBase::ProcessUnfixed(bool allow_sleep)
{
    AccumulateFrameTime();
    mUpdateState = UPDATESTATE_DONE;
    const int refresh = mRefreshRate > 0 ? mRefreshRate : 100;
    const double refresh_ms = 1000.0 / refresh;
    if (allow_sleep && refresh_ms > mTimeAccumulator) {
        oxlin::ProfileScope sleeping("KiteAppBase::ProcessUnfixed.Sleep");
        // On the machine's clock the loop sleeps out the rest of the refresh at once: a millisecond at a time it
        // woke and pumped the messages a dozen times a frame for nothing. A replaced clock keeps the steps of a
        // millisecond, which a script driving that clock may count on.
        const double left = refresh_ms - mTimeAccumulator;
        Sleep(on_machine_clock() ? static_cast<DWORD>(std::ceil(left)) : 1);
        return true;
    }
    oxlin::ProfileScope scope("KiteAppBase::ProcessUnfixed");
    if (!IsPlayingDemo()) {
        mCurrentStep = static_cast<int>(mTimeAccumulator);
        if (IsRecordingDemo() && !mShutdown) {
            WriteDemoDelta();
            write_demo_header(false, 23);
            mDemoBuffer.WriteInt32(mCurrentStep);
        }
    }
    mTimeAccumulator -= mCurrentStep;
    if (!mPaused && mCurrentStep > 0 && DoUpdateFrames() && !mShutdown &&
        (!IsPlayingDemo() || (GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0))
        DrawDirtyStuff();
    ProcessSafeDeleteList();
    return true;
}

bool KiteAppBase::DoUpdateFrames()
{
    if (IsPlayingDemo() && ReadDemoHeader()) {
        // The messages of this update count are read first. One that an operation should have taken back
        // between the updates, but that nothing took, is passed over, so the replay cannot stall on it.
        skip_untaken_demo_message();
        return false;
    }
    if (IsRecordingDemo() && !mShutdown) {
        WriteDemoDelta();
        write_demo_header(false, 9);
    }
    UpdateFrames();
    return true;
}

void KiteAppBase::UpdateFrames()
{
    oxlin::ProfileScope scope("UpdateFrames()");
    ++mUpdateCount;
    if (!mMinimized)
        mWidgetManager->UpdateFrame();
    if (mMusicInterface != nullptr)
        mMusicInterface->Update();
    if (mSoundManager != nullptr)
        mSoundManager->Update();
}

bool KiteAppBase::DrawDirtyStuff()
{
    oxlin::ProfileScope scope("KiteAppBase::DrawDirtyStuff");
    SeededSection seeded;
    if (mShowDebugOverlay)
        RefreshDebugOverlay();
    const std::uint32_t now = timeGetTime();
    mDrawing = true;
    begin_draw_stats();
    bool dirty = false;
    if (mWidgetManager->mImage != nullptr)
        dirty = draw_screen_hook() ? draw_screen_hook()(*mWidgetManager) : mWidgetManager->DrawScreen();
    end_draw_stats();
    mDrawing = false;
    if (dirty)
        ++mDrawsSinceFrame; // the drawing interface presents only frames that something was drawn into

    if ((dirty || now - mLastDrawStart > 999 || mCursorChanged) && static_cast<std::int32_t>(now - mLastDrawEnd) >= 0) {
        ++mDrawCount;
        mDrawTime += static_cast<int>(timeGetTime() - now);
        if (mShowDebugOverlay && GetScreenImage() != nullptr) {
            Graphics g(GetScreenImage());
            DrawDebugOverlay(&g);
        }
        wait_for_refresh();
        const std::uint32_t t = timeGetTime();
        mLastDrawStart = t;
        Redraw(nullptr);
        AccumulateFrameTime();
        mLastDrawEnd = timeGetTime();
        mScreenBltTime = static_cast<int>(mLastDrawEnd - t);
        mDrawPending = false;
        mCursorChanged = false;
        return true;
    }
    mDrawPending = false;
    return false;
}

void KiteAppBase::Redraw(const Rect* clip)
{
    oxlin::ProfileScope scope("KiteAppBase::Redraw");
    if (mDrawing || mShutdown || mD3DInterface == nullptr)
        return;
    mD3DInterface->Redraw(clip);
}

void KiteAppBase::DeleteWidgetLater(Widget* widget)
{
    // A widget queued twice would be deleted twice.
    for (const SafeDeleteEntry& entry : mSafeDeleteList)
        if (entry.mWidget == widget)
            return;
    mSafeDeleteList.push_back(SafeDeleteEntry{mUpdateAppDepth, widget});
}

void KiteAppBase::ProcessSafeDeleteList()
{
    oxlin::ProfileScope scope("KiteAppBase::ProcessSafeDeleteList");
    SeededSection seeded;
    for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();) {
        if (it->mDepth >= mUpdateAppDepth) {
            Widget* widget = it->mWidget;
            it = mSafeDeleteList.erase(it);
            // A destructor may queue more widgets; they join the end of the list.
            delete widget;
        } else {
            ++it;
        }
    }
}

bool KiteAppBase::handle_loop_debug_key(int key)
{
    if (key != VK_F10)
        return false;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || mWidgetManager->IsKeyDown(VK_SHIFT);
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0 || mWidgetManager->IsKeyDown(VK_CONTROL);
    if (ctrl) {
        mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
    } else if (shift) {
        mStepMode = STEPMODE_RUN;
        reset_timing();
    } else {
        mStepMode = STEPMODE_ONE_STEP;
    }
    return true;
}

} // namespace Kite
