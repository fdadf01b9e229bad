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
// list and the update step), app_settings.cpp (registry and command line), app_services.cpp (message boxes,
// volumes, images, versions).
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "appframework/fonts/font_host.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/dialog.h"
#include "platform/win32.h"

namespace Kite {

class D3DInterface;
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
    // One step of the loop: window messages, the queued input, deferred deletions, one widget update and the
    // drawing of what changed. False once the application has shut down.
    virtual bool UpdateAppStep(bool* updated);
    virtual bool UpdateApp();
    virtual bool DrawDirtyStuff();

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
    virtual std::shared_ptr<Image> GetImageByPath(const std::string& path, bool flag) override;
    virtual std::shared_ptr<Image> GetImage(const std::string& path, bool* loaded);
    Image* GetScreenImage();

    // The image host.
    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override { UnregisterMemoryImage(image); }
    void ReleaseImageTextures(MemoryImage* image) override { ReleaseRendererData(image); }
    const std::uint8_t* GetAdditiveTable() const override { return mAdd8BitMaxTable; }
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
    int mRefreshRate = 100;
    double mTimeAccumulator = 0.0;
    std::uint32_t mLastAccumulationTime = 0;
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

    // Cursors.
    int mCursorNum = 0;
    bool mCustomCursorsEnabled = true;
    bool mSysCursor = true;
    bool mCursorChanged = false;
    std::shared_ptr<Image> mCursorImages[NumCursors];
    HCURSOR mHandCursor = nullptr;
    HCURSOR mDraggingCursor = nullptr;

    // Owned objects.
    D3DInterface* mD3DInterface = nullptr;
    WidgetManager* mWidgetManager = nullptr;
    SoundManager* mSoundManager = nullptr;
    MusicInterface* mMusicInterface = nullptr;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::deque<QueuedMessage> mMessageQueue;
    std::list<Widget*> mSafeDeleteList;
    std::set<MemoryImage*> mMemoryImageSet;
    std::uint8_t mAdd8BitMaxTable[512];

private:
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
    void update_mouse_mapping();
    void map_mouse(LPARAM lparam, int* x, int* y) const;
    std::string registry_key_path(const std::string& name, std::string* value_name) const;

    HMODULE version_library_ = nullptr;
    HMODULE ddraw_library_ = nullptr;
    HMODULE dsound_library_ = nullptr;
    bool j2k_loaded_ = false;
};

// The application object, while one exists.
KiteAppBase* GetKiteApp();

} // namespace Kite
