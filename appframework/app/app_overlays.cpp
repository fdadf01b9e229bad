// The two debug overlays (F3 with the debug keys on): the frame statistics, refreshed once a second, and the
// mouse position in game coordinates, redrawn every frame; both lie at the bottom right of the screen. Behind
// the statistics stand the drawing figures of each frame (triangles, render-state changes, video decoding time,
// draw calls), whose maxima restart every 100 frames.
#include <cmath>
#include <cstdio>
#include <iterator>

#include "appframework/app/kite_app_base.h"
#include "appframework/app/video_decode_time.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "d3d/device/device.h"
#include "oxlin/utils/string_utils.h"

namespace Kite {

namespace {

const Color kOverlayBackground(24, 24, 56);
const Color kOverlayText(255, 255, 255);

std::int64_t counter_now()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Multiplying before dividing keeps the part below a second: at 10,000,000 ticks a second,
// 15,000,000 ticks give 1500 ms, not 1000. A frequency of 0 gives 0 instead of a division by zero.
std::int64_t counter_ms(std::int64_t ticks)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? ticks * 1000 / frequency.QuadPart : 0;
}

} // namespace

// Made at the first request and then kept, because RefreshDebugOverlay asks for it at every draw.
std::shared_ptr<SysFont> KiteAppBase::GetDebugFont()
{
    if (!mDebugFont)
        mDebugFont = std::make_shared<SysFont>("Tahoma", 8, false, false, false);
    return mDebugFont;
}

// DrawDirtyStuff calls this just before the widgets draw, so that end_draw_stats finds only the
// decoding time of that one draw in the shared counter.
void KiteAppBase::begin_draw_stats() { video_decode_time = 0; }

// Folds the figures of the draw that just ended into the running maxima. Without a device the
// three device figures keep their DrawStats defaults; the video time is counted either way.
// RefreshDebugOverlay runs before the draw, so what it shows reaches only as far as the previous
// draw.
void KiteAppBase::end_draw_stats()
{
    DrawStats frame;
    if (mD3DInterface != nullptr && mD3DInterface->GetDevice() != nullptr) {
        const oxlin::g::d3d::FrameStats& stats = mD3DInterface->GetDevice()->stats();
        frame.mTriangles = static_cast<int>(stats.primitives);
        frame.mRenderStates = static_cast<int>(stats.render_state_changes);
        frame.mDrawCalls = static_cast<int>(stats.draw_calls);
    }
    frame.mVideoTime = static_cast<int>(video_decode_time);
    // The 101st frame opens a new window. The count goes to 1 and not 0 because this frame already
    // belongs to that window, and the maxima are cleared before its figures are folded in below.
    if (++mDrawStatsFrames > 100) {
        mDrawStatsFrames = 1;
        mMaxDrawStats = DrawStats();
    }
    mMaxDrawStats.mTriangles = std::max(mMaxDrawStats.mTriangles, frame.mTriangles);
    mMaxDrawStats.mRenderStates = std::max(mMaxDrawStats.mRenderStates, frame.mRenderStates);
    mMaxDrawStats.mVideoTime = std::max(mMaxDrawStats.mVideoTime, frame.mVideoTime);
    mMaxDrawStats.mDrawCalls = std::max(mMaxDrawStats.mDrawCalls, frame.mDrawCalls);
}

// Renders the overlay into its own image only; DrawDebugOverlay later copies that image to the
// screen. Mode 0 rebuilds the statistics at most once a second unless a restart or a missing or
// foreign image forces it, while the other mode renders the mouse position at every call.
void KiteAppBase::RefreshDebugOverlay()
{
    const std::shared_ptr<SysFont> font = GetDebugFont();
    const int line_height = font->GetHeight();
    if (mDebugOverlayMode == 0) {
        ++mDebugOverlayDraws;
        const std::int64_t now = counter_now();
        const std::int64_t elapsed = counter_ms(now - mDebugOverlayRefreshTime);
        // The type of the image tells which mode made it: an RTImage is left over from the mouse
        // position, so the statistics replace it at once instead of waiting out the second.
        const bool fresh =
            mDebugOverlayRestart || !mDebugOverlayImage || dynamic_cast<RTImage*>(mDebugOverlayImage.get()) != nullptr;
        // The image of the last refresh stays in use, and the draw counted above goes into the
        // next rate. With 61 draws in 1016 ms that rate is 61 * 1000 / 1016, rounded to 60.
        if (!fresh && elapsed < 1000)
            return;
        // Right after switching on no time has passed: no rate to tell yet.
        const int fps = !mDebugOverlayRestart && elapsed > 0
                            ? static_cast<int>(std::lround(mDebugOverlayDraws * 1000.0 / static_cast<double>(elapsed)))
                            : 0;
        mDebugOverlayRestart = false;
        // Time and count restart together; if only one did, the next rate would divide the draws
        // of one period by the length of another.
        mDebugOverlayRefreshTime = now;
        mDebugOverlayDraws = 0;
        // A font height of 13 gives 13 * 8 + 32 = 136 pixels. The line step below is then (136 -
        // 8) / 9 = 14, so the ninth line starts at 4 + 8 * 14 = 116 and ends at 129, still inside
        // the image.
        const int height = line_height * 8 + 32;
        if (!mDebugOverlayImage || dynamic_cast<RTImage*>(mDebugOverlayImage.get()) != nullptr ||
            mDebugOverlayImage->GetWidth() != 150 || mDebugOverlayImage->GetHeight() != height) {
            mDebugOverlayImage = std::make_unique<MemoryImage>(this);
            mDebugOverlayImage->Create(150, height);
        }
        // GetChannelStats fills the free count before the playing count, while the text line
        // prints playing before free; keep the two orders apart when changing either.
        int all = 0, free_channels = 0, playing = 0, sounds = 0;
        if (mSoundManager != nullptr) {
            mSoundManager->GetChannelStats(&all, &free_channels, &playing);
            sounds = mSoundManager->GetNumSounds();
        }
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        MEMORYSTATUSEX status{};
        // GlobalMemoryStatusEx fails unless the length is filled in first. Both structures start
        // zeroed, so a failed query shows as 0 MB.
        status.dwLength = sizeof status;
        GlobalMemoryStatusEx(&status);
        const std::string lines[9] = {
            PrintfToString("FPS: %d", fps),
            PrintfToString("Triangles: %d", mMaxDrawStats.mTriangles),
            PrintfToString("RenderStates: %d", mMaxDrawStats.mRenderStates),
            PrintfToString("VP8 time: %d", mMaxDrawStats.mVideoTime),
            PrintfToString("n_dp: %d", mMaxDrawStats.mDrawCalls),
            PrintfToString("c(a, p, f): %d, %d, %d", all, playing, free_channels),
            PrintfToString("snds: %d/ %d", sounds, 512),
            PrintfToString("memory (MB): %d / peak: %d", static_cast<int>(memory.WorkingSetSize >> 20),
                           static_cast<int>(memory.PeakWorkingSetSize >> 20)),
            PrintfToString("mem free (MB): %d", static_cast<int>(status.ullAvailPhys >> 20)),
        };
        mDebugOverlayLines.assign(std::begin(lines), std::end(lines));
        Graphics g(mDebugOverlayImage.get());
        g.SetColor(kOverlayBackground);
        g.FillRect(0, 0, 150, height);
        g.SetFont(font);
        g.SetColor(kOverlayText);
        // Eight lines of the font height in 8 + 32 pixels: the ninth shares the margin.
        const int step = (height - 8) / 9;
        // Adding the ascent moves y from the top of a line to its baseline.
        for (int i = 0; i < 9; ++i)
            g.DrawString(StringToWide(lines[i]), 4, 4 + i * step + font->GetAscent());
        return;
    }

    // The mouse position needs one line: a font height of 13 gives an image of 50 by 17. The type
    // test is the reverse of the one above, so an image left by the statistics is replaced here.
    // The width needs no test, since the RTImage made here is 50 wide.
    const int height = line_height + 4;
    if (!mDebugOverlayImage || dynamic_cast<RTImage*>(mDebugOverlayImage.get()) == nullptr ||
        mDebugOverlayImage->GetHeight() != height) {
        mDebugOverlayImage = std::make_unique<RTImage>(this, mD3DInterface);
        mDebugOverlayImage->Create(50, height);
    }
    mDebugOverlayLines = {PrintfToString("%d,%d", mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY)};
    Graphics g(mDebugOverlayImage.get());
    g.SetColor(kOverlayBackground);
    g.FillRect(0, 0, 50, height);
    g.SetFont(font);
    g.SetColor(kOverlayText);
    g.DrawString(StringToWide(mDebugOverlayLines[0]), 2, 2 + font->GetAscent());
}

// Called from DrawDirtyStuff after the widgets have drawn and before the present. The image
// outlives switching the overlay off, so the flag is tested as well as the pointer. On a screen
// 800 wide, the statistics start at 800 - 150 - 10 = 640.
void KiteAppBase::DrawDebugOverlay(Graphics* g)
{
    if (!mShowDebugOverlay || !mDebugOverlayImage || g == nullptr)
        return;
    g->DrawImage(mDebugOverlayImage.get(), mWidth - mDebugOverlayImage->GetWidth() - 10,
                 mHeight - mDebugOverlayImage->GetHeight() - 10);
}

// Returns true when the key is used up here. F3 alone switches the overlay on or off; with Shift
// it changes the mode and shows the overlay even if it was off.
bool KiteAppBase::handle_service_debug_key(int key)
{
    // The bit 0x8000 of GetKeyState means the key is down; the widget manager's own record of held
    // keys counts as well.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || mWidgetManager->IsKeyDown(VK_SHIFT);
    switch (key) {
    case VK_F3:
        if (shift) {
            mDebugOverlayMode = mDebugOverlayMode == 0 ? 1 : 0;
            mShowDebugOverlay = true;
        } else {
            mShowDebugOverlay = !mShowDebugOverlay;
        }
        // Makes the next refresh build new statistics at once, with a rate of 0, rather than show
        // an old image or average over the time the overlay was off.
        if (mShowDebugOverlay)
            mDebugOverlayRestart = true;
        // The overlay is drawn over the screen image, so the widgets must repaint to clear its old
        // pixels after it is hidden or changes size.
        mWidgetManager->MarkAllDirty();
        return false; // the widgets see F3 too
    case VK_F8:
        ShowVideoStats();
        return true;
    case VK_F11:
        if (shift)
            WriteImageDump();
        else
            SaveScreenshot();
        return true;
    default:
        return false;
    }
}

} // namespace Kite
