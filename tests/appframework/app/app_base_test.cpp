/*
 * Runs the application base class against a simulated window system, renderer and message boxes,
 * from construction through Init to destruction. Most tests configure an application, call Init
 * and then send window messages: sending puts input into the application's queue, and it takes
 * effect when the queue is pumped, so a check between the two sees the queued state. The script
 * object decides which renderer attempts fail and records the ones made. An application registers
 * itself as a global host when constructed and withdraws on destruction, which is why some tests
 * put it in an inner scope.
 */
#include <gtest/gtest.h>

#include "platform/files/paths.h"
#include "appframework/resources/resource_host.h"
#include "appframework/sound/sound_host.h"
#include "resources/registry/resource_manager.h"
#include "tests/appframework/app/app_fixture.h"

using namespace app_test;
using Kite::KiteAppBase;

namespace {

TEST_F(AppTest, DefaultsBeforeInit)
{
    KiteAppBase app;
    EXPECT_EQ(app.mWidth, 640);
    EXPECT_EQ(app.mHeight, 480);
    EXPECT_EQ(app.mFrameTime, 10);
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
    EXPECT_EQ(app.mTitle, L"KiteApp");
    EXPECT_EQ(app.mDemoFilePath, "kiteapp.dmo");
    // The table adds without overflow: a sum of 300 is held at 255, while 200 stays as it is.
    EXPECT_EQ(app.mAdd8BitMaxTable[300], 255);
    EXPECT_EQ(app.mAdd8BitMaxTable[200], 200);
    // Construction alone registers the application, before any call to Init.
    EXPECT_EQ(Kite::GetKiteApp(), &app);
    EXPECT_EQ(Kite::GetGlobalImageHost(), &app);
}

TEST_F(AppTest, InitPlacesTheDemoInTheApplicationDataFolderAndDestructionReleasesEverything)
{
    {
        KiteAppBase app;
        configure(app);
        app.Init();
        ASSERT_NE(app.mMainWindow, nullptr);
        EXPECT_TRUE(app.mRecordingDemo);
        EXPECT_NE(app.mAppDataFolder.find("/Oxlinworks/AppTest"), std::string::npos);
        // The run's recording is its state: the same folder under the state root, not among the saves.
        const std::string data_root = platform::user_root() + "/";
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. The next check depends on it, as it cuts off that many characters.
        ASSERT_EQ(app.mAppDataFolder.rfind(data_root, 0), 0u) << app.mAppDataFolder;
        EXPECT_EQ(app.mDemoFilePath,
                  platform::state_root() + "/" + app.mAppDataFolder.substr(data_root.size()) + "kiteapp.dmo");
        EXPECT_NE(app.GetScreenImage(), nullptr);
        EXPECT_TRUE(app.mInitialized);
        // The dialog is allocated here and not deleted by the test: it is left registered for the
        // application's destructor to deal with.
        app.RegisterDialog(new Kite::Dialog(nullptr, nullptr, 5, false, L"", L"", L"", 0));
    }
    EXPECT_EQ(Kite::GetKiteApp(), nullptr);
    // Unlike the application pointer, the image host does not become null: another host is in
    // place once the application has gone.
    EXPECT_NE(Kite::GetGlobalImageHost(), nullptr);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x10010)));
}

TEST_F(AppTest, WindowedPlacement)
{
    // The work area is 40 pixels lower than the screen, so the checks below can tell which of the
    // two a coordinate was computed from.
    platform::windows::testing::set_screen(1920, 1080, RECT{0, 0, 1920, 1040});
    KiteAppBase app;
    configure(app);
    app.Init();
    ASSERT_NE(app.mMainWindow, nullptr);
    // The mask keeps the upper 16 bits, where the general window styles are. The lower bits depend
    // on the window class.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(app.mMainWindow, GWL_STYLE)) & 0xFFFF0000u, 0x82CA0000u);
    RECT r;
    GetWindowRect(app.mMainWindow, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The window is centred across the full screen width, but its height is placed within the work
    // area, with 38.2 percent of the free space above it.
    EXPECT_EQ(r.left, (1920 - w) / 2);
    EXPECT_EQ(r.top, static_cast<int>((1040 - h) * 0.382));
    RECT c;
    GetClientRect(app.mMainWindow, &c);
    // The requested 800 by 600 is the client area, so the window itself has to be larger by its
    // frame and caption.
    EXPECT_EQ(c.right, 800);
    EXPECT_EQ(c.bottom, 600);

    // A preferred place stays 4 pixels inside the work area.
    app.mPreferredX = 5000;
    app.mPreferredY = -50;
    app.SwitchScreenMode(true, true, true);
    GetWindowRect(app.mMainWindow, &r);
    // The wish for x = 5000 is pulled back until the right edge is at 1916, and y = -50 is raised
    // to 4. The place (100, 90) further down already fits and is taken unchanged.
    EXPECT_EQ(r.right, 1920 - 4);
    EXPECT_EQ(r.top, 4);
    app.mPreferredX = 100;
    app.mPreferredY = 90;
    app.SwitchScreenMode(true, true, true);
    GetWindowRect(app.mMainWindow, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 90);
}

TEST_F(AppTest, FullScreenStyleAndLetterboxedGameArea)
{
    KiteAppBase app;
    configure(app, 1024, 768);
    app.mIsWindowed = false;
    app.mFullScreenAreaWidth = 800;
    app.mFullScreenAreaHeight = 600;
    app.mLetterbox = true;
    app.Init();
    ASSERT_NE(app.mMainWindow, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(app.mMainWindow, GWL_STYLE)) & (WS_POPUP | WS_VISIBLE),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    EXPECT_TRUE(GetWindowLongPtrW(app.mMainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Half of what the game area leaves free: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
    // From here on mWidth means the area, and the outer size has to be asked for separately.
    EXPECT_EQ(app.GameAreaOffset().x, 112);
    EXPECT_EQ(app.GameAreaOffset().y, 84);
    EXPECT_EQ(app.GetOuterWidth(), 1024);
    EXPECT_EQ(app.GetOuterHeight(), 768);
    EXPECT_EQ(app.mWidth, 800);
    // Re-created: the outer size comes back first, then the area is applied again.
    app.SwitchScreenMode();
    // If the area were applied to the size it had already reduced, the offset would come out as
    // (800 - 800) / 2 = 0.
    EXPECT_EQ(app.GameAreaOffset().x, 112);
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.GetOuterWidth(), 1024);
    // KillTimer succeeds only for a timer that exists, so this call doubles as the check.
    EXPECT_TRUE(KillTimer(app.mMainWindow, Kite::KiteAppBase::FrameTimerId)); // the frame timer runs
}

TEST_F(AppTest, RendererFailingInEveryModeEndsTheRunWithOneBox)
{
    script.fail_windowed = script.fail_full_screen = true;
    KiteAppBase app;
    configure(app);
    app.mIsWindowed = false;
    app.Init();
    EXPECT_TRUE(app.mShutdown);
    auto boxes = platform::testing::shown_message_boxes();
    // Several modes were tried, but the user must see a single message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This application requires 3D Acceleration to run.");
    EXPECT_EQ(boxes[0].caption, "You need 3D Acceleration");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
}

// A second start that finds the game running says so before it ends, rather than ending without a word.
TEST_F(AppTest, ASecondStartSaysTheGameIsAlreadyRunning)
{
    KiteAppBase app;
    configure(app);
    app.mTitle = L"Brackenfold";
    // The handler ends the process. In the tests that exit arrives as an exception, so control
    // comes back here and the box and exit code can be checked.
    EXPECT_THROW(app.OnAlreadyRunning(), platform::testing::ProcessExit);
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Brackenfold is already running.");
    EXPECT_EQ(exit_codes, std::vector<UINT>{0});
}

TEST_F(AppTest, RendererFailingOnlyInFullScreenRunsOnWindowed)
{
    script.fail_full_screen = true;
    KiteAppBase app;
    configure(app);
    app.mIsWindowed = false;
    app.Init();
    EXPECT_FALSE(app.mShutdown);
    EXPECT_TRUE(app.mIsPhysWindowed);
    EXPECT_TRUE(app.mForceWindowed);
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());
    // Each entry is the windowed flag of one attempt: first full screen, which fails, then
    // windowed, which works. The same list is compared again at the end to show that no third
    // attempt was made.
    EXPECT_EQ(script.attempts, (std::vector<bool>{false, true}));
    // Alt+Enter does nothing under a forced mode.
    send(app, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    pump(app);
    EXPECT_TRUE(app.mIsPhysWindowed);
    // Nor does the options' full screen applied after the start: no second device only to fail again.
    app.SwitchScreenMode(false);
    EXPECT_TRUE(app.mIsPhysWindowed);
    EXPECT_EQ(script.attempts, (std::vector<bool>{false, true}));
}

TEST_F(AppTest, SecondFailureInARowForcesTheOtherMode)
{
    // The first two attempts fail whatever their mode, so full screen fails, windowed fails, and
    // the third attempt, full screen again, succeeds and is then forced.
    script.fail_first = 2;
    KiteAppBase app;
    configure(app);
    app.mIsWindowed = false;
    app.Init();
    EXPECT_EQ(script.attempts, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(app.mShutdown);
    EXPECT_TRUE(app.mForceFullscreen);
    EXPECT_FALSE(app.mIsPhysWindowed);
}

// Notes each debug key and passes it on to the base class, so the normal effect of the key still
// takes place.
struct KeyApp : KiteAppBase {
    std::vector<int> debug_keys;
    bool HandleDebugKey(int key) override
    {
        debug_keys.push_back(key);
        return KiteAppBase::HandleDebugKey(key);
    }
};

TEST_F(AppTest, QueueCollapsesTimersAndColourChangesAndStopsAfterClose)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    // Init may leave messages behind, and the exact comparison below must see only those sent
    // here.
    app.mMessageQueue.clear();
    send(app, WM_TIMER, 100);
    send(app, WM_TIMER, 100);
    send(app, WM_SYSCOLORCHANGE);
    send(app, WM_DISPLAYCHANGE);
    send(app, WM_KEYDOWN, 'A');
    // A result of 0 marks the message as handled. The window's default handling of WM_CLOSE would
    // destroy the window at once, before the queue is processed.
    EXPECT_EQ(send(app, WM_CLOSE), 0);
    send(app, WM_KEYDOWN, 'B');
    send(app, WM_KEYDOWN, 'C');
    std::vector<UINT> queued;
    for (const auto& m : app.mMessageQueue)
        queued.push_back(m.mMessage);
    // Seven messages before the end shrink to four entries: the second timer is dropped, the
    // display change shares the entry of the colour change, and the keys after the close are not
    // taken.
    EXPECT_EQ(queued, (std::vector<UINT>{WM_TIMER, WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_CLOSE}));
    // False tells the caller that the run is over, as the queued close set the shutdown flag.
    EXPECT_FALSE(app.HandleQueuedMessages(false));
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(AppTest, InputIsDroppedDuringASystemPopupAndAltF4ClosesThroughTheQueue)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    app.mMessageQueue.clear();
    app.mSysPopup = true;
    send(app, WM_KEYDOWN, 'A');
    EXPECT_TRUE(app.mMessageQueue.empty());
    app.mSysPopup = false;
    // Bit 29 of the message's parameter says that Alt is held. The result 0 means that an Alt
    // combination without a meaning is swallowed here.
    EXPECT_EQ(send(app, WM_SYSKEYDOWN, 'X', 1 << 29), 0);
    send(app, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    // Alt+F4 is turned into a queued close, so nothing shuts down before the next pump.
    EXPECT_EQ(app.mMessageQueue.back().mMessage, static_cast<UINT>(WM_CLOSE));
    pump(app);
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(AppTest, MouseButtonsCaptureAndWheel)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    const LPARAM at = MAKELPARAM(10, 20);
    const struct {
        UINT message;
        int buttons_after;
    } presses[] = {{WM_LBUTTONDOWN, 1}, {WM_RBUTTONDOWN, 3}};
    for (const auto& p : presses) {
        send(app, p.message, 0, at);
        pump(app);
        EXPECT_EQ(app.mWidgetManager->mDownButtons, p.buttons_after);
        EXPECT_EQ(GetCapture(), app.mMainWindow);
    }
    send(app, WM_LBUTTONUP, 0, at);
    pump(app);
    EXPECT_EQ(GetCapture(), app.mMainWindow); // the right button is still down
    send(app, WM_RBUTTONUP, 0, at);
    pump(app);
    // The capture is given up only with the last button, so a drag that leaves the window still
    // gets its release.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(app.mWidgetManager->mDownButtons, 0);
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 10);

    // Overrides every handler with an empty body except the wheel, whose notches it collects.
    struct Wheel : Kite::InputProcessorBase {
        std::vector<int> notches;
        void MouseMove(int, int) override {}
        void MouseDown(int, int, int) override {}
        void MouseUp(int, int, int) override {}
        void MouseWheel(int n) override { notches.push_back(n); }
        void MouseHover(int, int) override {}
        void TrackHover() override {}
        void KeyUp(int) override {}
        void KeyDown(int) override {}
        void KeyChar(wchar_t) override {}
    };
    auto wheel = std::make_shared<Wheel>();
    app.mWidgetManager->SetInputProcessor(wheel);
    for (short delta : {120, -120, 60}) {
        // The distance travels in the upper half of wParam as 16 bits: -120 is sent as 0xFF88 and
        // has to be read back with its sign.
        send(app, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), at);
        pump(app);
    }
    // One notch is 120 units, and the division drops the rest, so 60 is still delivered, as 0
    // notches.
    EXPECT_EQ(wheel->notches, (std::vector<int>{1, -1, 0}));
    app.mWidgetManager->SetInputProcessor(nullptr);
}

TEST_F(AppTest, MutesAreCountedAndOnlyTheUsersAreStored)
{
    KiteAppBase app;
    configure(app);
    app.mRegKey = "Oxlinworks\\MuteTest";
    app.Init();
    app.Mute(false);
    app.Mute(false);
    // Two mutes and one unmute leave a count of 1, so the sound stays off.
    app.Unmute(false);
    EXPECT_TRUE(app.IsSoundMuted());
    app.WriteSettings();
    // Starts with a value that is never stored, so a read that left it untouched would be noticed.
    std::int32_t muted = -1;
    EXPECT_TRUE(app.ReadRegistryInteger("Muted", &muted));
    EXPECT_EQ(muted, 1);
    app.Unmute(false);
    app.Mute(true); // a focus loss
    app.WriteSettings();
    EXPECT_TRUE(app.ReadRegistryInteger("Muted", &muted));
    // The user's own count is back at 0 and only the automatic mute remains. It silences the sound
    // but is not saved, or the next start would be silent because of a lost focus.
    EXPECT_EQ(muted, 0);
    EXPECT_TRUE(app.IsSoundMuted());
}

TEST_F(AppTest, AltEnterSwitchesOncePerPress)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    ASSERT_TRUE(app.mIsPhysWindowed);
    send(app, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    // Bit 30 says that the key was already down. If this repeat counted, the second switch would
    // undo the first and the window would end up windowed again.
    send(app, WM_SYSKEYDOWN, VK_RETURN, (1 << 29) | (1 << 30)); // auto-repeat
    pump(app);
    EXPECT_FALSE(app.mIsPhysWindowed);
    send(app, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    pump(app);
    EXPECT_TRUE(app.mIsPhysWindowed);
}

TEST_F(AppTest, CtrlAltDTogglesTheDebugKeys)
{
    KeyApp app;
    configure(app);
    app.Init();
    send(app, WM_KEYDOWN, VK_F11);
    pump(app);
    EXPECT_TRUE(app.debug_keys.empty()); // the widgets only
    // While debug keys are off, F11 reaches the widgets as an ordinary key and HandleDebugKey is
    // not called.
    EXPECT_TRUE(app.mWidgetManager->IsKeyDown(VK_F11));
    send(app, WM_KEYDOWN, VK_CONTROL);
    send(app, WM_KEYDOWN, VK_MENU);
    send(app, WM_KEYDOWN, 'D');
    // A second toggle would switch the debug keys off again, so the check below would fail.
    send(app, WM_KEYDOWN, 'D', 1 << 30); // held: no second toggle
    pump(app);
    EXPECT_TRUE(app.mDebugKeysEnabled);
    // Removes whatever the key combination itself may have recorded, so that the list compared
    // next holds F5 alone.
    app.debug_keys.clear();
    send(app, WM_KEYDOWN, VK_F5);
    pump(app);
    EXPECT_EQ(app.debug_keys, (std::vector<int>{VK_F5}));
    // The override passed F5 on to the base class, which switched wireframe on.
    EXPECT_TRUE(app.mWireframe);
}

TEST_F(AppTest, CursorTable)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    // No mouse message is sent in this test, so the flag that the mouse is inside the window is
    // set by hand.
    app.mMouseIn = true;
    // Indexed by cursor kind. Kinds 11 and 12 show no cursor at all, and 13 is the arrow again.
    const HCURSOR expected[] = {LoadCursorW(nullptr, IDC_ARROW),
                                app.mHandCursor,
                                app.mDraggingCursor,
                                LoadCursorW(nullptr, IDC_IBEAM),
                                LoadCursorW(nullptr, IDC_NO),
                                LoadCursorW(nullptr, IDC_SIZEALL),
                                LoadCursorW(nullptr, IDC_SIZENESW),
                                LoadCursorW(nullptr, IDC_SIZENS),
                                LoadCursorW(nullptr, IDC_SIZENWSE),
                                LoadCursorW(nullptr, IDC_SIZEWE),
                                LoadCursorW(nullptr, IDC_WAIT),
                                nullptr,
                                nullptr,
                                LoadCursorW(nullptr, IDC_ARROW)};
    ASSERT_NE(app.mHandCursor, nullptr);
    for (int kind = 0; kind <= 13; ++kind) {
        app.SelectCursor(kind);
        EXPECT_EQ(GetCursor(), expected[kind]) << "kind " << kind;
    }
    // A custom image takes the place of the system cursor.
    auto image = std::make_shared<Kite::MemoryImage>(&app);
    image->Create(8, 8);
    app.mCursorImages[3] = image;
    app.SelectCursor(3);
    // The image goes to the renderer's interface, and mSysCursor turns false so that the system
    // cursor is not used as well.
    EXPECT_EQ(app.mD3DInterface->mCursorImage, image);
    EXPECT_FALSE(app.mSysCursor);
    app.EnableCustomCursors(false);
    // Switching custom cursors off takes the image away from the renderer, although the table
    // still holds it for kind 3.
    EXPECT_EQ(app.mD3DInterface->mCursorImage, nullptr);
    // Drops the table's reference, so the last one is the local pointer. Locals are destroyed in
    // reverse order, so the image goes before the application it was created with.
    app.mCursorImages[3].reset();
}

struct ButtonApp : KiteAppBase {
    std::vector<int> pressed, released;
    void OnPress(int id) override { pressed.push_back(id); }
    void OnRelease(int id) override { released.push_back(id); }
};

TEST_F(AppTest, DialogsArePlacedAndReportTheirTwoButtons)
{
    ButtonApp app;
    configure(app);
    app.Init();
    Kite::Dialog* dialog = app.OpenDialog(7, true, L"H", L"L", L"F", 0);
    EXPECT_EQ(dialog->mWidth, 400);
    // Centred in the 800 pixels of the application: (800 - 400) / 2.
    EXPECT_EQ(dialog->mX, 200);
    EXPECT_EQ(dialog->mY, 120);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, dialog);
    EXPECT_EQ(app.FindDialog(7), dialog);
    EXPECT_EQ(app.CountDialogs(), 1);
    // The buttons have the ids 1000 and 1001. Pressing the first reports 2000 plus the dialog's
    // id, 2007, and releasing the second 3000 plus the id, 3007. The id 1002 belongs to neither
    // and is not reported.
    dialog->mDialogListener->DialogButtonPress(7, 1000);
    dialog->mDialogListener->DialogButtonDepress(7, 1001);
    dialog->mDialogListener->DialogButtonPress(7, 1002);
    EXPECT_EQ(app.pressed, (std::vector<int>{2007}));
    EXPECT_EQ(app.released, (std::vector<int>{3007}));
    // Pressing a button does not close the dialog. It has no result until CloseDialog is called.
    EXPECT_EQ(dialog->mResult, Kite::Dialog::NoResult);
    EXPECT_TRUE(app.CloseDialog(7));
    // The dialog can still be read after closing because its deletion is put off: the pointer
    // stays valid until the safe delete list is processed.
    EXPECT_EQ(dialog->mResult, 0);
    // A closed dialog can no longer be found by its id, even though the object still exists at
    // this point.
    EXPECT_FALSE(app.CloseDialog(7));
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, nullptr);
    EXPECT_EQ(app.mSafeDeleteList.size(), 1u);
    // Closed outside any update step: deleted when the list is processed at that depth.
    app.ProcessSafeDeleteList();
    EXPECT_TRUE(app.mSafeDeleteList.empty());
}

} // namespace

namespace {

TEST_F(AppTest, TheApplicationHostsTheResourcesAndTheSoundServicesWhileItLives)
{
    // Remembered before the application exists, to show later that this very host comes back and
    // not just a similar one.
    Kite::ResourceHost* built_in = Kite::GetGlobalResourceHost();
    {
        KiteAppBase app;
        configure(app);
        Kite::ResourceHost* host = Kite::GetGlobalResourceHost();
        // The constructor has already replaced the host. Init is not called anywhere in this test.
        ASSERT_NE(host, built_in);
        EXPECT_EQ(host->GetResourceRegistry(), app.mLoaderRegistry);
        EXPECT_EQ(host->GetMemoryImageHost(), &app);
        EXPECT_EQ(host->GetFontHost(), &app);
        EXPECT_EQ(Kite::GetSoundHost().GetResourceRegistry(), app.mLoaderRegistry);
        EXPECT_EQ(Kite::GetSoundHost().DSoundLibrary(), app.DSoundLibrary());
        // The image and font loaders are registered under their keys: a missing file loads as an unloaded image.
        ASSERT_NE(app.mLoaderRegistry, nullptr);
        EXPECT_NO_THROW(app.mLoaderRegistry->load("kite::image", "no/such/image.png"));
        // A volume set through the sound host must end up in the application's own setting.
        Kite::GetSoundHost().SetSfxVolume(0.25);
        EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.25);
    }
    EXPECT_EQ(Kite::GetGlobalResourceHost(), built_in);
    // The sound host can still be asked after the application's end, but it must not hand out the
    // registry that went with it.
    EXPECT_EQ(Kite::GetSoundHost().GetResourceRegistry(), nullptr);
}

} // namespace
