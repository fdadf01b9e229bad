// Construction, initialisation, the single-instance rule, shut-down and destruction of the application base.
#include "appframework/app/kite_app_base.h"
#include "appframework/resources/resource_host.h"
#include "appframework/sound/sound_host.h"

#include <algorithm>
#include <cstdlib>

#include "appframework/app/app_base_testing.h"
#include "appframework/app/crash_app.h"
#include "appframework/app/folder_path_proc.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/music/music_interface.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/random.h"
#include "platform/core/encoding.h"
#include "platform/files/paths.h"
#include "platform/module/program_folders.h"

namespace Kite {

namespace {

KiteAppBase* g_app = nullptr;

testing::D3DFactory& d3d_factory()
{
    static testing::D3DFactory f;
    return f;
}

testing::SoundFactory& sound_factory()
{
    static testing::SoundFactory f;
    return f;
}

} // namespace

namespace testing {
void set_d3d_factory(D3DFactory factory) { d3d_factory() = std::move(factory); }
void set_sound_manager_factory(SoundFactory factory) { sound_factory() = std::move(factory); }
} // namespace testing

KiteAppBase* GetKiteApp() { return g_app; }

KiteAppBase::KiteAppBase()
{
    g_app = this;
    SetCrashApp(ApplicationCrashApp());
    version_library_ = LoadLibraryA("version.dll");
    ddraw_library_ = LoadLibraryA("ddraw.dll");
    dsound_library_ = LoadLibraryA("dsound.dll");
    // The image readers find the JPEG 2000 codec once for the whole run.
    ImageLib::LoadJ2kCodec();
    j2k_loaded_ = true;

    mPrimaryThreadId = GetCurrentThreadId();
    char module[257] = {};
    GetModuleFileNameA(nullptr, module, 256);
    mProductVersion = ReadProductVersion(module);
    // The program's data folder: the executable's, unless start-up found the data in the installed data folder.
    mWorkingFolder = platform::data_folder();

    mScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    mScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    mIsTabletPC = GetSystemMetrics(SM_TABLETPC) != 0;
    for (int i = 0; i < 512; ++i)
        mAdd8BitMaxTable[i] = static_cast<std::uint8_t>(std::min(i, 255));
    mStartTick = GetTickCount();
    mLastDrawStart = timeGetTime();
    mLastDrawEnd = mLastDrawStart;

    mD3DInterface = d3d_factory() ? d3d_factory()(this) : new D3DInterface(this);
    mWidgetManager = new WidgetManager(this);
    SetGlobalImageHost(this);
    SetGlobalFontHost(this);
    install_hosts();
}

KiteAppBase::~KiteAppBase()
{
    mDebugFont.reset();
    if (GetGlobalFontHost() == this)
        SetGlobalFontHost(nullptr);
    for (auto& image : mCursorImages)
        image.reset();
    Shutdown();
    for (Dialog* dialog : mDialogList) {
        mWidgetManager->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogMap.clear();
    mDialogList.clear();
    while (!mSafeDeleteList.empty()) {
        Widget* widget = mSafeDeleteList.front().mWidget;
        mSafeDeleteList.pop_front();
        delete widget;
    }
    if (mInvisWindow != nullptr) {
        SetWindowLongPtrW(mInvisWindow, GWLP_USERDATA, 0);
        DestroyWindow(mInvisWindow);
        mInvisWindow = nullptr;
    }
    delete mWidgetManager;
    mWidgetManager = nullptr;
    mDebugOverlayImage.reset(); // a render-target image leaves the drawing interface, which goes below
    remove_hosts();
    if (mD3DInterface != nullptr) {
        mD3DInterface->Cleanup(); // its screen image still unregisters under the interface's lock
        D3DInterface* d3d = mD3DInterface;
        mD3DInterface = nullptr;
        delete d3d;
    }
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    if (mMainWindow != nullptr) {
        SetWindowLongPtrW(mMainWindow, GWLP_USERDATA, 0);
        DestroyWindow(mMainWindow);
        mMainWindow = nullptr;
    }
    if (mHandCursor != nullptr)
        DestroyCursor(mHandCursor);
    if (mDraggingCursor != nullptr)
        DestroyCursor(mDraggingCursor);
    if (g_app == this) {
        g_app = nullptr;
        SetCrashApp(nullptr);
    }
    if (GetHTTPTransferDemo() == &transfer_demo_)
        SetHTTPTransferDemo(nullptr);
    WriteDemoFile();
    if (mMutex != nullptr)
        CloseHandle(mMutex);
    for (HMODULE library : {version_library_, ddraw_library_, dsound_library_})
        if (library != nullptr)
            FreeLibrary(library);
    // Images that outlive the application register with the built-in host from now on.
    if (GetGlobalImageHost() == this)
        SetGlobalImageHost(nullptr);
}

void KiteAppBase::Init()
{
    mPrimaryThreadId = GetCurrentThreadId();
    if (mShutdown)
        return;
    ReadSettings();

    // The per-user application-data folder, where recordings and screenshots go.
    using FolderPathProc = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
    HMODULE shell = nullptr;
    FARPROC proc = LoadFolderPathProc("shell32.dll", &shell);
    if (proc == nullptr)
        proc = LoadFolderPathProc("shfolder.dll", &shell);
    char folder[MAX_PATH] = {};
    const bool found =
        proc != nullptr && reinterpret_cast<FolderPathProc>(proc)(nullptr, 0x23, nullptr, 0, folder) == S_OK;
    if (shell != nullptr)
        FreeLibrary(shell);
    if (found) {
        mAppDataFolder = RemoveTrailingSlash(folder) + "/";
        if (!mCompanyName.empty())
            mAppDataFolder += mCompanyName + "/";
        mAppDataFolder += mProductName + "/";
        // The run's own recording, written again by every run, is its state rather than the player's: under
        // $XDG_STATE_HOME, where the one an older run left in the data folder is moved. A demo the command line
        // names stays in the data folder.
        mDemoFilePath = platform::moved_out_of_user_root(PlaceInAppData(mDemoFilePath), platform::state_root());
    }

    if (!mCommandLineParsed) {
        mRecordingDemo = true;
        mPlayingDemo = false;
        DoParseCommandLine();
    }
    if (mScreenSaver)
        mNotifyAndExit = false;
    if (!ChangeDirectoryHook(mWorkingFolder) && !mWorkingFolder.empty())
        SetCurrentDirectoryA(mWorkingFolder.c_str());
    if (PakInterface* pak = get_pak_interface())
        pak->AddPakFile("main.pak");

    mNotifyMessage = RegisterWindowMessageW(platform::utf8_to_wide(mProductName + "Notify").c_str());
    mMutex = CreateMutexW(nullptr, TRUE, platform::utf8_to_wide(mProductName + "Mutex").c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        OnAlreadyRunning();

    // Recordings replay only with the seed they were made with.
    mRandSeed = (mRecordingDemo || mPlayingDemo) && !mDemoSuspended ? 1u : GetTickCount();
    SeedAppRandom(mRandSeed);
    srand(mRandSeed);
    if (mPlayingDemo) {
        std::string error;
        if (!ReadDemoFile(&error)) {
            mPlayingDemo = false;
            ShowFatalMessage(error);
            // Status 1: a replay that was refused did not run, and whatever started it (a script, a test driver,
            // the person at a shell) must be able to tell that from a replay that ran to its end.
            ExitProcess(1);
            return;
        }
    }
    // From here on the HTTP transfer records its results into this demo, or takes them from it in a replay.
    SetHTTPTransferDemo(&transfer_demo_);

    register_window_classes();
    build_cursors();
    PreWindowHook();
    mWidgetManager->SetScreenMapping(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));
    // A replay starts in the mode and size of its recording.
    if (mPlayingDemo)
        read_recorded_screen_mode();

    CreateMainWindow();
    if (mShutdown)
        return;

    if (mSoundManager == nullptr) {
        HWND window = mNoSound ? nullptr : mMainWindow;
        mSoundManager = sound_factory() ? sound_factory()(window, mUseFMod) : new DSoundManager(window, mUseFMod);
    }
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisWindow);
    SetMusicVolume(mMusicVolume);
    // Sound libraries draw from the C library's generator while they start (PulseAudio does): seeded again
    // here, the run's first random number is the seed's, as a replay needs it to be.
    SeedAppRandom(mRandSeed);
    srand(mRandSeed);
    if (mScreenSaver)
        SelectCursor(11);
    AfterInitHook();
    mInitialized = true;
}

void KiteAppBase::register_window_classes()
{
    WNDCLASSW main_class{};
    main_class.style = CS_DBLCLKS;
    main_class.lpfnWndProc = &KiteAppBase::MainWindowProc;
    main_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    main_class.lpszClassName = L"MainWindow";
    RegisterClassW(&main_class); // registered already by an earlier application of this process: kept
    WNDCLASSW invisible_class{};
    invisible_class.lpfnWndProc = &KiteAppBase::MainWindowProc;
    invisible_class.lpszClassName = L"InvisWindow";
    RegisterClassW(&invisible_class);
    mWideWindowClass = true;
    mInvisWindow =
        CreateWindowExW(0, L"InvisWindow", mTitle.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (mInvisWindow != nullptr)
        SetWindowLongPtrW(mInvisWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void KiteAppBase::OnAlreadyRunning()
{
    if (!mNotifyAndExit)
        return;
    PostMessageW(HWND_BROADCAST, mNotifyMessage, 0, 0);
    // The broadcast reaches only this process's windows here, so the running game's window cannot be raised: the
    // player is told, instead of seeing a start that ends without a word.
    MessageBoxW(nullptr, (mTitle + L" is already running.").c_str(), mTitle.c_str(), MB_OK | MB_ICONINFORMATION);
    ExitProcess(0);
}

void KiteAppBase::OnNotifyMessage(WPARAM wparam, LPARAM)
{
    if (wparam != 0 || mMainWindow == nullptr)
        return;
    if (IsIconic(mMainWindow))
        ShowWindow(mMainWindow, SW_RESTORE);
    SetForegroundWindow(mMainWindow);
}

void KiteAppBase::Shutdown()
{
    if (mShutdown)
        return;
    mShutdown = true;
    mEndStepRequest = true;
    BeforeShutdown();
    if (mPlayingDemo && demo_sound_off_) {
        // The volumes the player turned off for the replay are the user's again.
        SetMusicVolume(mDemoMusicVolume);
        SetSfxVolume(mDemoSfxVolume);
        demo_sound_off_ = false;
    }
    stop_cursor_thread();
    if (mMusicInterface != nullptr)
        mMusicInterface->StopAllMusic();
    if (mMainWindow != nullptr)
        ShowWindow(mMainWindow, SW_HIDE);
    if (mSettingsRead)
        WriteSettings();
    if (j2k_loaded_) {
        ImageLib::FreeJ2kCodec();
        j2k_loaded_ = false;
    }
}

void KiteAppBase::CrashHook()
{
    if (mMusicInterface != nullptr)
        mMusicInterface->SetVolume(0);
    if (mMainWindow != nullptr)
        ShowWindow(mMainWindow, SW_HIDE);
    mClosing = true;
    ApplyCursor();
}

} // namespace Kite
