#pragma once
// The one application object of the framework. It owns the main window and an invisible one, the managers of
// the framework (widget manager, drawing interface, sound manager, music interface), the registry settings and
// the command line, and it is the host that images and fonts ask for the application's services.
//
// Window messages arrive at MainWindowProc: what changes painting or timing is handled at once, input and state
// changes wait in a queue that the update step empties (HandleQueuedMessages), so that the order of input is the
// order the program sees it in. One instance runs per user: a second one tells the first through a registered
// message and ends before it makes a window.
//
// The units: kite_app_base.cpp (construction, Init, Shutdown, destruction), app_window.cpp (the main window and
// its placement), app_window_proc.cpp (messages, input, focus, cursors, debug keys), app_dialogs.cpp (the dialog
// list), app_main_loop.cpp (the update state machine, the two timing schemes, drawing, the safe-delete list and
// the run statistics), app_cursor_thread.cpp (the thread that hands the mouse to the software cursor),
// app_demo.cpp (the demo message stream: recording and replaying), app_demo_file.cpp (the demo file),
// app_demo_controls.cpp (the playback keys, the marker list and the jump to a time), app_settings.cpp (registry
// and command line), app_services.cpp (message boxes, volumes, images, versions), app_clipboard_links.cpp (the
// clipboard, links being opened, whole files into a buffer), app_image_dump.cpp (screenshots, the image dump and
// the video statistics), app_overlays.cpp (the two debug overlays and the drawing statistics behind them),
// app_screensaver_filter.cpp (the input filter of screensaver mode).
//
// The demo records everything that reaches the program from outside (input, focus, variable steps, registry
// results, clipboard text, HTTP transfer results), each stamped with the update count it was handled at;
// replayed with the same seed, the same code sees the same input at the same updates and repeats the run bit for
// bit.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appframework/fonts/font_host.h"
#include "appframework/image/memory_image.h"
#include "appframework/net/http_demo.h"
#include "appframework/widgets/dialog.h"
#include "oxlin/utils/bit_buffer.h"
#include "platform/win32.h"

namespace oxlin::resources {
class ResourceManager;
}

namespace Kite {

class D3DInterface;
class Font;
class Graphics;
class ResourceHost;
class SysFont;
class SoundHost;
class MusicInterface;
class SoundManager;
class WidgetManager;

class KiteAppBase : public ButtonListener, public DialogListener, public MemoryImageHost, public FontHost {
public:
    // One queued window message.
    struct QueuedMessage {
        HWND mWindow;
        UINT mMessage;
        std::uint32_t mWParam;
        std::int32_t mLParam;
    };

    // A widget queued for deletion at the update-step depth it was queued at.
    struct SafeDeleteEntry {
        int mDepth;
        Widget* mWidget;
    };

    enum UpdateState {
        UPDATESTATE_MESSAGES = 0,
        UPDATESTATE_PROCESS_1 = 1,
        UPDATESTATE_PROCESS_2 = 2,
        UPDATESTATE_DONE = 3
    };
    // Step modes: run, do one update and draw, hold.
    enum StepMode { STEPMODE_RUN = 0, STEPMODE_ONE_STEP = 1, STEPMODE_HOLD = 2 };

    static constexpr int NumCursors = 13;
    static constexpr UINT_PTR FrameTimerId = 100;

    KiteAppBase();
    KiteAppBase(const KiteAppBase&) = delete;
    KiteAppBase& operator=(const KiteAppBase&) = delete;
    ~KiteAppBase() override;

    // Life cycle.
    virtual void Init();
    virtual void Start();
    virtual void Shutdown();
    virtual void AfterInitHook() {}
    virtual void BeforeShutdown() {}
    virtual void AfterMainLoop() {}
    virtual void PreWindowHook() {}
    virtual bool ChangeDirectoryHook(const std::string&) { return false; }
    virtual void CrashHook();

    // The main window.
    virtual void CreateMainWindow();
    virtual void SwitchScreenMode(bool windowed, bool is_3d, bool force);
    void SwitchScreenMode(bool windowed);
    void SwitchScreenMode();
    virtual void OnNotifyMessage(WPARAM wparam, LPARAM lparam);
    virtual void OnAlreadyRunning();
    int GetOuterWidth() const { return mOuterWidth > 0 ? mOuterWidth : mWidth; }
    int GetOuterHeight() const { return mOuterHeight > 0 ? mOuterHeight : mHeight; }
    POINT& GameAreaOffset() { return mGameAreaOffset; }
    // The game area's size when one is set (both sizes above 0), else the window's.
    SIZE GameAreaSize() const
    {
        if (mFullScreenAreaWidth > 0 && mFullScreenAreaHeight > 0)
            return SIZE{mFullScreenAreaWidth, mFullScreenAreaHeight};
        return SIZE{mWidth, mHeight};
    }
    bool IsWidescreen() const;
    virtual bool IsWindowEnabled() { return !mWindowDisabled; }

    // Messages, input, focus.
    static LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    bool HandleQueuedMessages(bool one_only);
    void RefreshFocus();
    void ReleaseAllKeys();
    virtual bool KeyDownHook(int, bool, bool) { return false; }
    virtual bool SysCharHook(wchar_t ch);
    virtual void CloseRequestHook() {}
    virtual bool HandleDebugKey(int key);
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void BeginModal() {}
    virtual void EndModal() {}

    // Cursors. Kinds 0..12: arrow, pointing hand, open hand, text beam, not allowed, four sizes, wait, none, none
    // with its image always used.
    virtual void ApplyCursor();
    void SelectCursor(int kind);
    int CurrentCursor() const { return mCursorNum; }
    void EnableCustomCursors(bool enable);

    // Dialogs and the update step.
    virtual Dialog* MakeDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                               const std::wstring& footer, int button_mode);
    virtual Dialog* OpenDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                               const std::wstring& footer, int button_mode);
    virtual Dialog* FindDialog(int id);
    virtual void RegisterDialog(Dialog* dialog);
    virtual void RegisterDialog(int id, Dialog* dialog);
    virtual bool CloseDialog(Dialog* dialog);
    virtual bool CloseDialog(int id);
    virtual bool CloseDialog(int id, bool remove_widget, bool delete_dialog);
    virtual int CountDialogs() const { return static_cast<int>(mDialogList.size()); }
    void DialogButtonPress(int dialog_id, int button_id) override;
    void DialogButtonDepress(int dialog_id, int button_id) override;
    virtual void DeleteWidgetLater(Widget* widget);

    // The main loop. UpdateAppStep is one step of the state machine (messages, then updates, a draw or a sleep);
    // false only when an end-step request is pending. UpdateApp repeats steps until one ran an update.
    virtual void RunLoop();
    virtual bool UpdateAppStep(bool* updated);
    virtual bool UpdateApp();
    // The fixed and the variable scheme; false only when a sleep was due but not allowed.
    virtual bool Process(bool allow_sleep);
    virtual bool ProcessUnfixed(bool allow_sleep);
    // One update unless demo playback holds it; true when it ran.
    virtual bool DoUpdateFrames();
    virtual void UpdateFrames();
    virtual void UpdateFramesFraction(float) {}
    // True when a frame was presented.
    virtual bool DrawDirtyStuff();
    virtual void Redraw(const Rect* clip);
    void AccumulateFrameTime();
    void ProcessSafeDeleteList();
    void CursorThreadLoop();
    bool CursorThreadRunning() const { return cursor_thread_running_.load(); }

    // Demo recording and playback.
    void WriteDemoDelta();
    bool ReadDemoHeader();
    void ReadDemoMessages();
    void NoteScreenMode();
    // Recording: records the bytes; playing: replaces them by the recorded ones.
    void PassThroughDemo(std::string& bytes);
    void WriteDemoFile();
    bool ReadDemoFile(std::string* error);
    void SetDemoSuspended(bool suspend);
    void ToggleDemoSound();
    // A character typed while a demo plays; true when it controlled the playback.
    bool HandleDemoChar(wchar_t ch);
    // The marker list: a line "%s (%02d:%02d:%02d)" per marker ahead, with its update count.
    std::vector<std::pair<std::string, int>> DemoMarkerLines() const;
    // Fast-forwards to the marker of the line, when it is still ahead.
    void SelectDemoMarker(std::size_t line);
    void ShowMarkerList();
    // The jump to a time: the text "[[h:]m:]s" measured back from the end of the recording.
    bool JumpToDemoTime(const std::string& text);
    void ShowJumpToTime();
    bool IsRecordingDemo() const { return mRecordingDemo && !mDemoSuspended; }
    bool IsPlayingDemo() const { return mPlayingDemo && !mDemoSuspended; }
    int UpdateCount() const { return mUpdateCount; }
    int CurrentStep() const { return mCurrentStep; }

    // Registry settings and the command line.
    bool WriteRegistryValue(const std::string& name, DWORD type, const BYTE* data, DWORD length);
    bool WriteRegistryString(const std::string& name, const std::string& value);
    bool WriteRegistryInteger(const std::string& name, std::int32_t value);
    bool ReadRegistryValue(const std::string& name, DWORD* type, BYTE* data, DWORD* length, HKEY root);
    bool ReadRegistryInteger(const std::string& name, std::int32_t* value);
    virtual void ReadSettings();
    virtual void WriteSettings();
    virtual void DoParseCommandLine();
    virtual void ParseCommandLine(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& option, const std::string& value);
    virtual bool HandleGameCommandLineParam(const std::string&, const std::string&) { return false; }
    // The largest number of the numbered recordings base + "%d.dmo" in the application-data folder (0: none);
    // with delete_oldest, the smallest is deleted when there are at least keep of them.
    int ListNumberedDemos(const std::string& base, int keep, bool delete_oldest);
    // The path inside the application-data folder, unless it already names a place of its own.
    std::string PlaceInAppData(const std::string& path) const;

    // Services.
    virtual int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, UINT type);
    virtual void ShowFatalMessage(const std::wstring& text);
    virtual void ShowFatalMessage(const std::string& text);
    virtual void WriteScreenSaverError(const std::string& text);
    virtual void BeforeSystemPopup();
    virtual void AfterSystemPopup();
    virtual std::string ReadProductVersion(const std::string& path);
    virtual std::string GetCrashInfoText();
    virtual MusicInterface* CreateMusicInterface(HWND window);
    virtual void PlaySoundEffect(int id, int pan);
    virtual void PlaySoundEffect(int id);
    virtual double GetMainVolume();
    virtual void SetMainVolume(double volume);
    virtual double CurrentMusicVolume() { return mMusicVolume; }
    virtual double CurrentSfxVolume() { return mSfxVolume; }
    virtual bool IsSoundMuted() { return mMuteCount > 0; }
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    // The clipboard's text (CF_TEXT, UTF-8); while a demo plays the recorded text stands for it.
    virtual void PutClipboardText(const std::string& text);
    virtual std::string ReadClipboardText();
    // Opens an address or file with the desktop; the window timer later decides whether it opened (the
    // application lost the activation) or failed (it stayed active).
    virtual bool OpenLink(const std::string& url, bool shut_down_after);
    virtual void OnUrlOpenFailed(const std::string& url);
    virtual void OnUrlOpenSucceeded(const std::string& url);
    // The whole file, from a pak archive or the disk; false when it cannot be read.
    virtual bool LoadFileIntoBuffer(const std::string& path, Buffer& buffer);
    // The next "image%d.png" of "_screenshots", the widgets' drawing of the whole screen.
    virtual void SaveScreenshot();
    // "_dump": "imagelist.html" with every live memory image, each as "img%04d.png" and "thumb%04d.jpg".
    virtual void WriteImageDump();
    virtual void ShowVideoStats();
    // The renderer's texture bytes of an image, with its format kind (1 A8R8G8B8, 2 A4R4G4B4, 4 R5G6B5,
    // 8 Palette8; 0 without textures). The caller holds the drawing interface's lock.
    virtual int ImageTextureMemory(MemoryImage* image, int* format_kind);
    // The debug overlay: refreshed before a frame is drawn, drawn at the bottom right of g after it.
    void RefreshDebugOverlay();
    void DrawDebugOverlay(Graphics* g);
    MemoryImage* DebugOverlayImage() { return mDebugOverlayImage.get(); }
    std::shared_ptr<SysFont> GetDebugFont();
    // Screensaver mode sees every message here first; true when it answered, with the result.
    bool ScreenSaverInputFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

    virtual std::shared_ptr<Image> GetImageByPath(const std::string& path, bool flag) override;
    virtual std::shared_ptr<Image> GetImage(const std::string& path, bool* loaded);
    Image* GetScreenImage();

    // The image host.
    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override { UnregisterMemoryImage(image); }
    void ReleaseImageTextures(MemoryImage* image) override { ReleaseRendererData(image); }
    const std::uint8_t* GetAdditiveTable() const override { return mAdd8BitMaxTable; }
    // Through the drawing interface's tile of the pixel.
    bool ReadTexturePixel(MemoryImage* image, int x, int y, Color* out) override;
    void UnregisterMemoryImage(MemoryImage* image);
    void ReleaseRendererData(MemoryImage* image);
    void OnImageDestroyed(Image*) {}
    virtual void ReinitialiseImages();
    virtual void ReleaseImageCaches();
    virtual void ReleaseImageBuffers();
    std::size_t CountMemoryImages();

    // The font host.
    void ShowErrorMessage(const std::string& text) override { ShowFatalMessage(text); }
    HWND GetMainWindow() override { return mMainWindow; }
    MemoryImageHost* GetMemoryImageHost() override { return this; }

    // Widgets ask these.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int FrameTime() const { return mFrameTime; }
    bool IsActive() const { return mActive; }
    // Set at construction from the system metric; the edit widget then moves the system caret.
    bool IsTabletPC() const { return mIsTabletPC; }

    // Identity and paths.
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::wstring mTitle = L"KiteApp";
    std::string mRegKey;
    std::string mProductVersion;
    std::string mWorkingFolder;
    std::string mAppDataFolder;
    std::string mDemoBaseName = "kiteapp";
    std::string mDemoFilePath = "kiteapp.dmo";
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    bool mDemoSuspended = false;

    // Window and screen.
    int mWidth = 640;
    int mHeight = 480;
    int mFullScreenAreaWidth = 0;
    int mFullScreenAreaHeight = 0;
    bool mLetterbox = false;
    int mOuterWidth = 0;
    int mOuterHeight = 0;
    POINT mGameAreaOffset{0, 0};
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    int mPreferredX = -1;
    int mPreferredY = -1;
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    HWND mMainWindow = nullptr;
    HWND mInvisWindow = nullptr;
    UINT mNotifyMessage = 0;
    HANDLE mMutex = nullptr;
    bool mNotifyAndExit = true;
    bool mWideWindowClass = true;
    bool mScreenSaver = false;
    bool mShutdown = false;
    bool mEndStepRequest = false;
    bool mClosing = false;
    bool mInitialized = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mWindowDisabled = false;
    bool mMouseIn = false;
    bool mLastFocus = true;
    bool mCtrlDown = false;
    bool mAltDown = false;
    bool mLoopRunning = false;
    bool mCommandLineParsed = false;
    bool mSettingsRead = false;
    bool mSysPopup = false;
    bool mDebugKeysEnabled = false;
    bool mWireframe = false;
    bool mWaitForVSync = false;
    bool mIsTabletPC = false;

    // Timing.
    int mFrameTime = 10;
    int mCurrentStep = 0;
    double mUpdateMultiplier = 1.0;
    bool mVariableStep = true;
    bool mAllowSleep = true;
    bool mPaused = false;
    int mUpdateState = UPDATESTATE_MESSAGES;
    int mStepMode = STEPMODE_RUN;
    int mUpdatesInARow = 0;
    int mUpdateAppDepth = 0;
    int mUpdateCount = 0;
    int mDrawCount = 0;
    int mSleepCount = 0;
    int mDrawTime = 0;
    int mScreenBltTime = 0;
    std::uint32_t mLastDrawStart = 0;
    std::uint32_t mLastDrawEnd = 0;
    bool mDrawPending = true;
    bool mDrawing = false;
    int mRefreshRate = 100;
    int mDrawsSinceFrame = 0; // widget draws since the last presented frame
    double mTimeAccumulator = 0.0;
    std::uint32_t mLastAccumulationTime = 0;
    int mFastForwardTarget = 0;
    bool mFastForwardToEnd = false;
    bool mFastForwardStep = false;
    bool mMutedForFastForward = false;
    std::uint32_t mLastTimerTick = 0;
    std::uint32_t mLastTimerGapTick = 0;
    std::uint32_t mStartTick = 0;
    std::uint32_t mPrimaryThreadId = 0;

    // Sound.
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mMuteOnLostFocus = true;
    bool mNoSound = false;
    bool mUseFMod = false;

    // The link being opened.
    std::string mOpeningUrl;
    std::uint32_t mOpeningUrlTick = 0;
    bool mIsOpeningUrl = false;
    bool mShutdownOnUrlOpen = false;

    // The debug overlay: mode 0 the statistics, 1 the mouse position.
    bool mShowDebugOverlay = false;
    int mDebugOverlayMode = 0;
    bool mDebugOverlayRestart = true;
    std::int64_t mDebugOverlayRefreshTime = 0;   // high-resolution counter
    int mDebugOverlayDraws = 0;                  // draw attempts since the last refresh
    std::vector<std::string> mDebugOverlayLines; // the text of the overlay as last drawn
    // The drawing figures of one frame, and their maxima over the last up to 100 frames.
    struct DrawStats {
        int mTriangles = 0;
        int mRenderStates = 0;
        int mVideoTime = 0;
        int mDrawCalls = 0;
    };
    DrawStats mMaxDrawStats;
    int mDrawStatsFrames = 0;

    // Screensaver mode: moves seen, the tick of the last monitor-power command.
    int mScreenSaverMoves = 0;
    POINT mScreenSaverCursor{0, 0};
    bool mScreenSaverFilterDone = false;
    std::uint32_t mMonitorPowerTick = 0;
    bool mMonitorPowerSeen = false;

    // Cursors.
    int mCursorNum = 0;
    bool mCustomCursorsEnabled = true;
    bool mSysCursor = true;
    bool mCursorChanged = false;
    std::shared_ptr<Image> mCursorImages[NumCursors];
    HCURSOR mHandCursor = nullptr;
    HCURSOR mDraggingCursor = nullptr;
    // A cursor a hosted control shows in place of the selected kind's system cursor (null: none).
    HCURSOR mOverrideCursor = nullptr;

    // The registry of resource loaders by type key, and the answers the resources and the sound services get
    // from the application (the application installs them as the global hosts while it lives).
    virtual void CreateResourceManager();
    virtual void RegisterResourceLoaders();
    oxlin::resources::ResourceManager* mLoaderRegistry = nullptr;
    bool mPurgeImageBits = false;
    std::unique_ptr<ResourceHost> mResourceHost;
    std::unique_ptr<SoundHost> mSoundHost;
    // The loaded "dsound.dll", or null when it is missing.
    HMODULE DSoundLibrary() const { return dsound_library_; }

    // Owned objects.
    D3DInterface* mD3DInterface = nullptr;
    WidgetManager* mWidgetManager = nullptr;
    SoundManager* mSoundManager = nullptr;
    MusicInterface* mMusicInterface = nullptr;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::deque<QueuedMessage> mMessageQueue;
    std::list<SafeDeleteEntry> mSafeDeleteList;

    // Demo state.
    Buffer mDemoBuffer;
    std::uint32_t mRandSeed = 0;
    int mLastDemoUpdateCnt = 0;
    bool mDemoHeaderPending = false;
    bool mDemoIsShort = false;
    int mDemoCmdNum = 0;
    int mDemoCmdBitPos = 0;
    // A replayed move has just been applied in this update: the button message that follows belongs to the same
    // mouse message, whose live handling moved the mouse once before pressing.
    bool mDemoMoveApplied = false;
    int mLastDemoMouseX = 0;
    int mLastDemoMouseY = 0;
    bool mDemoNoMoreReads = false;
    int mDemoLength = 0;
    std::vector<std::pair<std::string, int>> mDemoMarkerList;
    std::map<std::string, std::string> mDemoDataBlocks;
    std::map<std::string, std::string> mDemoValueMap;
    double mDemoMusicVolume = 0.0;
    double mDemoSfxVolume = 0.0;
    std::set<MemoryImage*> mMemoryImageSet;
    std::uint8_t mAdd8BitMaxTable[512];
    std::shared_ptr<SysFont> mDebugFont;
    std::unique_ptr<MemoryImage> mDebugOverlayImage;

private:
    void install_hosts();
    void remove_hosts();
    LRESULT window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void handle_queued(const QueuedMessage& m);
    void handle_key_down(const QueuedMessage& m);
    void handle_mouse(const QueuedMessage& m);
    void place_windowed(int outer_width, int outer_height, int* x, int* y, bool* centre_after) const;
    void apply_volumes();
    void register_window_classes();
    void build_cursors();
    bool renderer_failed();
    void reset_timing();
    bool handle_loop_debug_key(int key);
    void record_queued(const QueuedMessage& m);
    void record_mouse_presence(bool inside);
    void record_demo_message(int id);
    bool record_registry_result(int id, bool result);
    void apply_demo_message();
    void skip_untaken_demo_message();
    void write_demo_header(bool is_short, int id);
    // Takes the pending message when it is due and has the id; false leaves the stream alone.
    bool take_demo_message(int id);
    void read_screen_mode();
    bool read_recorded_screen_mode();
    void publish_cursor_source();
    void stop_cursor_thread();
    void send_run_statistics(std::uint32_t seconds_ms);
    void check_url_opening(bool timer);
    void begin_draw_stats();
    void end_draw_stats();
    bool handle_service_debug_key(int key);
    void update_mouse_mapping();
    void map_mouse(LPARAM lparam, int* x, int* y) const;
    std::string registry_key_path(const std::string& name, std::string* value_name) const;

    // The HTTP transfer's view of this demo (app_demo.cpp): the transfer lies below the application, so Init
    // hands it this, and a transfer's results go into the recording and come back from it in a replay.
    class TransferDemo final : public HTTPTransferDemo {
    public:
        explicit TransferDemo(KiteAppBase& app) : app_(app) {}
        bool IsPlayingDemo() const override { return app_.IsPlayingDemo(); }
        bool IsRecordingDemo() const override { return app_.IsRecordingDemo(); }
        Buffer* DueDemoMessage(int message) override;
        void ConsumeDemoMessage() override;
        int GetDemoReadPosition() const override;
        void SetDemoReadPosition(int bit_position) override;
        Buffer* BeginDemoMessage() override;

    private:
        KiteAppBase& app_;
    };
    TransferDemo transfer_demo_{*this};

    HMODULE version_library_ = nullptr;
    HMODULE ddraw_library_ = nullptr;
    HMODULE dsound_library_ = nullptr;
    bool j2k_loaded_ = false;
    int demo_pending_delta_ = 0;
    bool demo_sound_off_ = false;
    // What the cursor thread may read, copied by the main thread after each step: the demo's mouse while a
    // demo plays, whether a frame was drawn, the window and the mouse mapping of the widget manager.
    struct CursorSource {
        bool demo = false;
        int demo_x = 0;
        int demo_y = 0;
        bool drawn = false;
        HWND window = nullptr;
        Rect dest;
        Rect source;
    };
    std::thread cursor_thread_;
    std::atomic<bool> cursor_thread_running_{false};
    std::mutex cursor_mutex_;
    std::condition_variable cursor_wake_;
    bool cursor_stop_ = false;
    CursorSource cursor_source_;
};

// The application object, while one exists.
KiteAppBase* GetKiteApp();

} // namespace Kite
