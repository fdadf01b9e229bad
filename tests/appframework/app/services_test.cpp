// The application's smaller services: screenshots, the crash text, the clipboard through demos, links decided
// by the window timer, whole files into a buffer, sound effects and the music interface, and the screensaver's
// input filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/music/bass_music_interface.h"
#include "appframework/music/fmod_music_interface.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "appframework/sound/dsound_manager.h"
#include "tests/appframework/app/app_fixture.h"

using namespace app_test;
using Kite::KiteAppBase;

namespace {

// A widget that paints itself one colour.
class Paint : public Kite::Widget {
public:
    void Draw(Kite::Graphics* g) override
    {
        // The three channels differ, so a swapped channel order would show in the pixel checked
        // after the screenshot: 10, 200, 30 is 0x0AC81E.
        g->SetColor(Kite::Color(10, 200, 30));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

TEST_F(AppTest, ScreenshotsTakeTheNextNumberAndDoNotCatchUpTheirTime)
{
    KiteAppBase app;
    configure(app);
    app.Init();
    const std::filesystem::path folder = app.mAppDataFolder + "_screenshots";
    std::filesystem::create_directories(folder);
    // These files hold a single letter, so the number can come from their names alone. The next
    // one is 8, the highest plus one: the gap after image1.png is not filled, and notes.png does
    // not count.
    for (const char* name : {"image1.png", "image7.png", "notes.png"})
        std::ofstream(folder / name) << "x";
    Paint paint;
    paint.Resize(0, 0, 800, 600);
    app.mWidgetManager->AddWidget(&paint);
    // A leftover amount and a clock moved by 5 ms, so that both later checks can fail: the
    // accumulator has to drop to zero and its time stamp has to move to the present tick.
    app.mTimeAccumulator = 600.0;
    clock.advance(5);

    app.SaveScreenshot();
    // The widget lives on this test's stack and is destroyed before app, so the manager must let
    // go of it here. It comes before the ASSERT below, which would leave the test early on
    // failure.
    app.mWidgetManager->RemoveWidget(&paint);
    EXPECT_EQ(app.mTimeAccumulator, 0.0);
    EXPECT_EQ(app.mLastAccumulationTime, timeGetTime());
    std::unique_ptr<ImageLib::Image> shot(ImageLib::GetPNGImage((folder / "image8.png").string()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 800);
    EXPECT_EQ(shot->height, 600);
    // Index 479999 is the bottom right pixel, so the widget's fill reached the far corner of the
    // 800 by 600 picture. The mask leaves alpha out of the comparison.
    EXPECT_EQ(shot->pixels[600 * 800 - 1] & 0xFFFFFF, 0x0AC81Eu);

    // F11 takes one only with the debug keys on; an empty folder starts at 1.
    std::filesystem::remove_all(folder);
    // The run with the keys off comes first, while the folder does not exist. A screenshot taken
    // by mistake would leave image1.png behind and fail that round; the second round must also
    // make the folder again.
    for (bool debug_keys : {false, true}) {
        app.mDebugKeysEnabled = debug_keys;
        app.mMessageQueue.push_back(KiteAppBase::QueuedMessage{app.mMainWindow, WM_KEYDOWN, VK_F11, 0});
        app.HandleQueuedMessages(false);
        EXPECT_EQ(std::filesystem::exists(folder / "image1.png"), debug_keys);
    }
}

TEST_F(AppTest, CrashInfoText)
{
    for (bool windowed : {false, true}) {
        KiteAppBase app;
        app.mProductName = "Brackenfold";
        app.mProductVersion = "1.0.3";
        // A value with letters among its digits, so the expected text shows that the id is printed
        // in upper case hexadecimal without a prefix.
        app.mPrimaryThreadId = 0x1A2B;
        app.mStartTick = GetTickCount();
        app.mIsWindowed = windowed;
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The extra 999 ms must be cut off and
        // not rounded up to 01:02:06. The start tick is taken before this step, because the time
        // loaded is the difference.
        clock.advance(3725 * 1000 + 999);
        EXPECT_EQ(app.GetCrashInfoText(),
                  std::string("Product: Brackenfold\r\nVersion: 1.0.3\r\nTime Loaded: 01:02:05") +
                      "\r\nFullscreen: " + (windowed ? "No" : "Yes") + "\r\nPrimary ThreadId: 1A2B\r\n");
    }
}

TEST_F(AppTest, ClipboardTextComesFromTheRecordingDuringPlayback)
{
    KiteAppBase app;
    configure(app);
    app.mRecordingDemo = true;
    // The dash and the ö lie outside ASCII, so a conversion that merely widened bytes would give a
    // different wide string below.
    app.PutClipboardText("Zwiebel – zwölf");
    EXPECT_EQ(platform::windows::testing::clipboard_text(), "Zwiebel – zwölf");
    EXPECT_EQ(app.ReadClipboardText(), "Zwiebel – zwölf");
    // The wide form holds the same text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* wide = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), L"Zwiebel – zwölf");
    CloseClipboard();

    // The replay reads what was recorded, and leaves the user's clipboard alone.
    KiteAppBase player;
    configure(player);
    player.mPlayingDemo = true;
    // The buffer is copied after the recording application has put and read the text, so the
    // replay begins with that exchange already in it.
    player.mDemoBuffer.AssignData(app.mDemoBuffer.GetData().data(), static_cast<int>(app.mDemoBuffer.GetData().size()));
    // A text different from the recorded one tells the two sources apart: the read below must
    // return the recorded text while this one stays on the clipboard.
    platform::windows::testing::set_clipboard_text("live text");
    player.PutClipboardText("overwritten?");
    EXPECT_EQ(platform::windows::testing::clipboard_text(), "live text");
    EXPECT_EQ(player.ReadClipboardText(), "Zwiebel – zwölf");
}

// Fixture with one initialised application whose window timer is driven by hand. The tests move
// the fake clock, queue a timer message and handle it, so the ticks come at exact times and no
// real waiting is needed.
class LinkTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        owned = std::make_unique<KiteAppBase>();
        app = owned.get();
        configure(*app);
        app->Init();
        // Set directly, because these tests call HandleQueuedMessages themselves and do not enter
        // the main loop.
        app->mLoopRunning = true;
    }
    void TearDown() override
    {
        // The application goes before the base fixture is torn down. The plain pointer app dangles
        // from here on.
        owned.reset();
        AppTest::TearDown();
    }
    // One tick of the frame timer, ms after the last.
    void timer(std::uint32_t ms)
    {
        // The clock moves before the message is handled, so the handler sees a tick that lies ms
        // after the previous one.
        clock.advance(ms);
        app->mMessageQueue.push_back(KiteAppBase::QueuedMessage{app->mMainWindow, WM_TIMER, 100, 0});
        app->HandleQueuedMessages(false);
    }
    // Timer ticks every 100 ms until ms have passed; the tick at which the opening ended, or -1.
    int ticks_until_decided(int ms)
    {
        // The result is a multiple of 100 counted from this call, not from the opening of the
        // link. The loop stops at the first tick that ends the opening, so the clock stays at that
        // moment for whatever the test does next.
        for (int t = 100; t <= ms; t += 100) {
            timer(100);
            if (!app->mIsOpeningUrl)
                return t;
        }
        return -1;
    }
    // Owns the application; app is a shorthand for the same object and must not be deleted.
    std::unique_ptr<KiteAppBase> owned;
    KiteAppBase* app = nullptr;
};

// The same waiting link is decided at different times depending on whether the application is
// active, and without a shutdown because the links were opened with false.
TEST_F(LinkTest, AnInactiveApplicationOpenedTheLinkAnActiveOneFailed)
{
    timer(0); // the first tick is a gap
    ASSERT_TRUE(app->OpenLink("https://brackenfold.example/help", false));
    const std::uint32_t opened = app->mOpeningUrlTick;
    // These 50 ms shift the ticks against the opening. The tick at 7900 comes 7950 ms after it,
    // which is too early; the one at 8000 comes after 8050 ms and decides. Had the second OpenLink
    // restarted the wait, the result would be later.
    clock.advance(50);
    EXPECT_TRUE(app->OpenLink("https://brackenfold.example/help", false)); // pending: not opened again
    EXPECT_EQ(app->mOpeningUrlTick, opened);
    app->mActive = false;
    EXPECT_EQ(ticks_until_decided(20000), 8000); // the first tick past 8000 ms since the opening
    EXPECT_FALSE(app->mShutdown);

    app->mActive = true;
    ASSERT_TRUE(app->OpenLink("https://brackenfold.example/forum", false));
    // No shift this time, so the tick at 12000 falls exactly 12000 ms after the opening and still
    // leaves it pending. The next one, at 12100, ends it.
    EXPECT_EQ(ticks_until_decided(20000), 12100);
}

// After 9000 ms without a tick an inactive application is already past the 8000 ms of the test
// before, yet the link stays open. The gap starts a wait of its own: the tick 5000 ms after it is
// still too early and the one at 5100 decides.
TEST_F(LinkTest, NothingIsDecidedUntilFiveSecondsAfterAGapInTheTimer)
{
    timer(0);
    ASSERT_TRUE(app->OpenLink("https://brackenfold.example/", false));
    app->mActive = false;
    timer(9000); // the program stood still: a gap
    EXPECT_TRUE(app->mIsOpeningUrl);
    EXPECT_EQ(ticks_until_decided(20000), 5100);
}

// The clock does not move here, so the decision comes from the lost activation and not from a time
// limit. The second argument of OpenLink asks for the shutdown that follows.
TEST_F(LinkTest, LosingTheActivationShutsDownWhenAsked)
{
    ASSERT_TRUE(app->OpenLink("https://brackenfold.example/buy", true));
    send(*app, WM_ACTIVATEAPP, 0);
    app->HandleQueuedMessages(false);
    EXPECT_FALSE(app->mIsOpeningUrl);
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(AppTest, LoadFileIntoBufferFromAPakAndFromTheDisk)
{
    std::string data;
    // The cast wraps the products, and since 7 and 256 share no factor, the 3000 bytes run through
    // all 256 byte values, zero included. A loader that treated the data as text would be caught.
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<char>(i * 7));
    // The entry is stored with a backslash but loaded with a forward slash below, so the lookup
    // must treat the two separators alike.
    ASSERT_TRUE(write_pak_archive(dir.str() + "/test.pak", {PakWriterEntry{"data\\sample.bin", data, 0}}));
    // The length is given because the text has a zero byte in the middle: 5 + 1 + 5 = 11. Without
    // it the string would end after "loose".
    std::ofstream(dir.path() / "loose.bin", std::ios::binary) << std::string("loose\0bytes", 11);
    PakInterface pak;
    // This test's archive alone, for the length of the test.
    struct Publish {
        PakInterface* previous;
        // Puts the earlier interface back even when an ASSERT leaves the test early. publish is
        // declared after pak and so is destroyed first, which means that the global pointer does
        // not outlive the local archive.
        ~Publish() { publish_pak_interface(previous); }
    } publish{publish_pak_interface(&pak)};
    ASSERT_TRUE(pak.AddPakFile(dir.str() + "/test.pak"));

    KiteAppBase app;
    Kite::Buffer buffer;
    buffer.WriteInt32(99); // replaced, not appended to
    ASSERT_TRUE(app.LoadFileIntoBuffer("data/sample.bin", buffer));
    EXPECT_EQ(std::string(buffer.GetData().begin(), buffer.GetData().end()), data);
    EXPECT_EQ(buffer.GetBitSize(), 3000 * 8);
    ASSERT_TRUE(app.LoadFileIntoBuffer("loose.bin", buffer));
    EXPECT_EQ(std::string(buffer.GetData().begin(), buffer.GetData().end()), std::string("loose\0bytes", 11));
    EXPECT_FALSE(app.LoadFileIntoBuffer("missing.bin", buffer));
    // A failed load leaves the earlier contents alone: the 11 bytes of loose.bin are still there.
    EXPECT_EQ(buffer.GetData().size(), 11u);
}

// A sound manager that hands out instances it can report on.
class FakeInstance : public Kite::SoundInstance {
public:
    void Release() override {}
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void FadeOut(bool, double, bool) override {}
    void FadeIn(double) override {}
    void SetAutoRelease(bool) override {}
    void SetPosition(float) override {}
    float GetLength() override { return 0; }
    int GetDataSize() override { return 0; }
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int p) override { pan = p; }
    // Keeps the arguments in the order loop, release, and reports success so that the caller goes
    // on as with a real sound.
    bool Play(bool loop, bool release) override
    {
        plays.push_back({loop, release});
        return true;
    }
    void Stop() override {}
    bool IsPlaying() override { return false; }
    bool IsReleased() override { return false; }
    double GetVolume() override { return 1; }
    void UpdateFade() override {}
    // A value that no call in the test passes. While it stands, SetPan has not been called.
    int pan = -12345;
    std::vector<std::pair<bool, bool>> plays;
};

// Replaces the lookup and the master volume of the real manager, so the application's calls can be
// checked without sound data. Id 4 gives the one instance; any other id gives null, as for a sound
// that is not loaded.
class FakeSounds : public Kite::DSoundManager {
public:
    FakeSounds() : DSoundManager(nullptr, false) {}
    Kite::SoundInstance* GetSoundInstance(unsigned id) override { return id == 4 ? &instance : nullptr; }
    void SetMasterVolume(double v) override { master = v; }
    FakeInstance instance;
    double master = -1;
};

TEST_F(AppTest, SoundEffectsAndTheMusicInterfaceChoice)
{
    KiteAppBase app;
    auto* sounds = new FakeSounds;
    app.mSoundManager = sounds;
    app.PlaySoundEffect(4);
    // Without a pan argument the instance's pan is left untouched, not set to zero.
    EXPECT_EQ(sounds->instance.pan, -12345);
    app.PlaySoundEffect(4, -300);
    EXPECT_EQ(sounds->instance.pan, -300);
    app.PlaySoundEffect(5, 10); // nothing loaded there
    // Two entries for three calls: the sound with the null instance adds none. Both are played
    // once, with no loop, and are released when done.
    EXPECT_EQ(sounds->instance.plays, (std::vector<std::pair<bool, bool>>{{false, true}, {false, true}}));
    app.SetMainVolume(0.4);
    EXPECT_EQ(sounds->master, 0.4);
    EXPECT_EQ(app.CurrentSfxVolume(), 0.4);

    struct Case {
        bool no_sound;
        bool fmod;
        int kind; // 0 silent, 1 BASS, 2 FMOD
    };
    // The first case sets both flags, so it shows that no sound wins over the choice of FMOD. Even
    // then an interface must come back, one that is neither of the two real kinds, so callers need
    // no null check.
    for (const Case& c : {Case{true, true, 0}, Case{false, true, 2}, Case{false, false, 1}}) {
        app.mNoSound = c.no_sound;
        app.mUseFMod = c.fmod;
        std::unique_ptr<Kite::MusicInterface> music(app.CreateMusicInterface(nullptr));
        ASSERT_TRUE(music);
        EXPECT_EQ(dynamic_cast<Kite::BassMusicInterface*>(music.get()) != nullptr, c.kind == 1);
        EXPECT_EQ(dynamic_cast<Kite::FModMusicInterface*>(music.get()) != nullptr, c.kind == 2);
    }
}

// Fixture for an application in screensaver mode. The tests call the filter directly and then look
// for the WM_CLOSE it posts to its own window, so its return value and its request to close can be
// checked apart from each other.
class ScreenSaverFilterTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        owned = std::make_unique<KiteAppBase>();
        app = owned.get();
        configure(*app);
        app->Init();
        app->mScreenSaver = true;
        SetCursorPos(900, 700); // away from every move below
    }
    // Whether the filter asked the window to close (the request is taken off the queue).
    bool close_posted()
    {
        MSG m;
        bool posted = false;
        // Takes out every waiting request, so one call's answer does not carry over into the next
        // check.
        while (PeekMessageW(&m, app->mMainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE))
            posted = true;
        return posted;
    }
    bool filtered(UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
    {
        // Starts at a value other than 0, so a filter that swallows a message without setting the
        // result is noticed.
        LRESULT result = 99;
        const bool handled = app->ScreenSaverInputFilter(app->mMainWindow, message, wparam, lparam, &result);
        if (handled) {
            EXPECT_EQ(result, 0);
        }
        return handled;
    }
    void restart()
    {
        close_posted();
        // Once the filter has asked for a close it stops checking. The flag, the count of moves
        // and any waiting request must all be cleared before another input can be tested in the
        // same application.
        app->mScreenSaverFilterDone = false;
        app->mScreenSaverMoves = 0;
    }
    void TearDown() override
    {
        owned.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<KiteAppBase> owned;
    KiteAppBase* app = nullptr;
};

TEST_F(ScreenSaverFilterTest, SwallowsTheSwitchesAndClosesOnAUser)
{
    for (WPARAM command : {SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE})
        EXPECT_TRUE(filtered(WM_SYSCOMMAND, command)) << command;
    EXPECT_FALSE(filtered(WM_SYSCOMMAND, SC_MINIMIZE));
    // Through the window procedure: the close command never reaches the queue.
    EXPECT_EQ(send(*app, WM_SYSCOMMAND, SC_CLOSE), 0);
    EXPECT_TRUE(app->mMessageQueue.empty());

    // Moves to x = 10, 20 and 30 are swallowed as possible jitter. The fourth real move, to x =
    // 40, is passed on and posts the close; the repeated position in between does not bring the
    // count forward.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(filtered(WM_MOUSEMOVE, 0, MAKELPARAM(10 * i, 5))) << i;
    EXPECT_FALSE(filtered(WM_MOUSEMOVE, 0, MAKELPARAM(30, 5))); // the same place: not a move
    EXPECT_FALSE(close_posted());
    EXPECT_FALSE(filtered(WM_MOUSEMOVE, 0, MAKELPARAM(40, 5)));
    EXPECT_TRUE(close_posted());
    EXPECT_FALSE(filtered(WM_KEYDOWN, 'A')); // it stopped checking
    EXPECT_FALSE(close_posted());

    for (UINT message :
         {UINT(WM_KEYDOWN), UINT(WM_SYSKEYDOWN), UINT(WM_LBUTTONDOWN), UINT(WM_RBUTTONDOWN), UINT(WM_MBUTTONDOWN)}) {
        // Each message needs a fresh start, since the close posted for the one before has ended
        // the checking.
        restart();
        filtered(message);
        EXPECT_TRUE(close_posted()) << message;
    }
    restart();
    // Gaining the activation is no sign of a user; losing it, tested next, closes the screensaver.
    EXPECT_FALSE(filtered(WM_ACTIVATEAPP, 1));
    EXPECT_FALSE(close_posted());
    filtered(WM_ACTIVATEAPP, 0);
    EXPECT_TRUE(close_posted());
}

TEST_F(ScreenSaverFilterTest, AfterTheMonitorPowerCommandMovesAndActivationsAreLeftAloneForASecond)
{
    restart();
    send(*app, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    // Six moves are more than the four that normally close, so their staying without effect is due
    // to the power command.
    for (int i = 1; i <= 6; ++i)
        filtered(WM_MOUSEMOVE, 0, MAKELPARAM(10 * i, 5));
    filtered(WM_ACTIVATEAPP, 0);
    filtered(WM_CLOSE);
    EXPECT_FALSE(close_posted());
    filtered(WM_KEYDOWN, 'K'); // a key is a user all the same
    EXPECT_TRUE(close_posted());

    restart();
    send(*app, WM_SYSCOMMAND, SC_MONITORPOWER, -1);
    // Exactly 1000 ms is already enough to end the pause: four moves to new places close the
    // screensaver again.
    clock.advance(1000);
    for (int i = 1; i <= 4; ++i)
        filtered(WM_MOUSEMOVE, 0, MAKELPARAM(7 * i, 9));
    EXPECT_TRUE(close_posted());
}

} // namespace
