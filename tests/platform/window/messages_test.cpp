// Windows, window procedures and the message loop on the headless backend.
#include "tests/platform/window/window_fixture.h"

namespace {

using namespace window_test;

// Runs the window layer through the Win32 calls a program would make and checks the messages that
// result. A test makes a window, feeds it desktop events with push() or moves the fixture's clock,
// then compares what log() or pump() gives, cut down by only() to the ids in question. Messages
// sent straight to a procedure are read from log() after the call; posted messages, desktop
// events, timers and painting need pump() first. The two procedures below and g_previous serve the
// subclassing test, which reads their call order from one shared list.
std::vector<std::string>& chain()
{
    // The list lives as long as the program, so a test clears it before each step it wants to
    // measure.
    static std::vector<std::string> calls;
    return calls;
}

// Holds the procedure that front_proc replaced. front_proc hands every message on through it, so
// it has to be set before the window gets its next message.
WNDPROC g_previous = nullptr;

// Notes and answers WM_USER + 1 alone. The rest goes to DefWindowProcW, without which WM_NCCREATE
// would not be accepted and the window could not be made. The 7 differs from the usual default
// answer of 0, so the test can tell who replied.
LRESULT CALLBACK base_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 1)
        chain().push_back("base");
    if (message == WM_USER + 1)
        return 7;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Notes itself before passing the message on, so the list reads front, then base. The result of
// WM_USER + 1 is multiplied by 10 on the way back, which shows that the inner answer passes
// through here; other results stay as they are, since creation and default handling depend on
// them.
LRESULT CALLBACK front_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 1)
        chain().push_back("front");
    LRESULT r = CallWindowProcW(g_previous, hwnd, message, wparam, lparam);
    return message == WM_USER + 1 ? r * 10 : r;
}

class WindowMessages : public WindowTest {};

TEST_F(WindowMessages, CreationSendsNcCreateCreateSizeAndMove)
{
    HWND hwnd = make_window();
    ASSERT_NE(hwnd, nullptr);
    auto seen = only(log(), {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_CREATE));
    // Size and position are packed with the horizontal value in the low word. WM_MOVE gives the
    // corner of the client area, not of the frame.
    EXPECT_EQ(seen[2], (Msg{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}));
    EXPECT_EQ(seen[3], (Msg{hwnd, WM_MOVE, 0, MAKELPARAM(100, 100)}));

    // The client area starts at (100, 100) on the screen, so the outer rectangle runs from 100 - 3
    // = 97 and 100 - 3 - 23 = 74 to 100 + 800 + 3 = 903 and 100 + 600 + 3 = 703.
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // The caption and fixed frame of this style: 3 pixels around, 23 more on top.
    EXPECT_EQ(outer.left, 97);
    EXPECT_EQ(outer.top, 74);
    EXPECT_EQ(outer.right, 903);
    EXPECT_EQ(outer.bottom, 703);
    // Client points count from the client corner, so (10, 20) becomes (110, 120); the frame's
    // width plays no part.
    POINT p{10, 20};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 120);
}

TEST_F(WindowMessages, CreateRefusedByTheProcedureGivesNoWindow)
{
    WNDCLASSW wc{};
    // Only WM_CREATE is refused. The default procedure still accepts WM_NCCREATE, so creation gets
    // as far as the -1, which makes CreateWindowExW give up the window and return null.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"Refuses";
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // Class names are compared without regard to case, so this finds the class registered above
    // and fails by the procedure's refusal. The next call fails earlier, at the lookup, and sets
    // its own error code.
    EXPECT_EQ(CreateWindowExW(0, L"refuses", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowMessages, SubclassedProcedureRunsFirstAndChainsToThePrevious)
{
    HWND hwnd = make_window(0, kGameStyle, 0, 0, 100, 100, base_proc);
    chain().clear();
    // SetWindowLongW returns the value it replaces, which is the only link from front_proc to the
    // procedure behind it.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(front_proc)));
    EXPECT_EQ(g_previous, base_proc);
    // SendMessageW calls the procedure directly, so no pump is needed: base_proc answers 7 and
    // front_proc turns it into 70.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 70);
    EXPECT_EQ(chain(), (std::vector<std::string>{"front", "base"}));

    // Pointers in the user data survive a 64-bit build.
    int anchor = 0;
    SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&anchor));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongW(hwnd, GWL_USERDATA)), &anchor);

    // Putting the old procedure back takes front_proc out of the chain: the answer is the bare 7
    // and only base is noted.
    SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    chain().clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 7);
    EXPECT_EQ(chain(), (std::vector<std::string>{"base"}));
}

TEST_F(WindowMessages, PostedMessagesComeInOrderAndQuitLast)
{
    HWND hwnd = make_window();
    // The wParam values 1 and 2 only tell the two posted messages apart.
    PostMessageW(hwnd, WM_USER, 1, 0);
    // The quit is kept as a state of the queue, not as a message in line, so the message posted
    // after it is still delivered before it.
    PostQuitMessage(5);
    PostMessageW(hwnd, WM_USER, 2, 0);
    MSG m;
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.wParam, 2u);
    // WM_PAINT and timers wait while the quit is there; the quit ends the loop with its code.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);

    // A pending quit can be taken out alone, and put back.
    PostMessageW(hwnd, WM_USER, 3, 0);
    PostQuitMessage(9);
    // With both ends of the filter at WM_QUIT the peek passes over the waiting WM_USER and removes
    // the quit. The second peek finds none, and the posted message with wParam 3 is still there
    // afterwards.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);

    // No window has this handle. GetMessageW reports that with -1, which is not zero, so a loop
    // that only tests for a nonzero result would go on as if it had a message.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x999), WM_USER, 0, 0));
    EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x999), 0, 0), -1);
}

TEST_F(WindowMessages, PaintComesWhenNothingElseWaitsAndStopsOnceValidated)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    PostMessageW(hwnd, WM_USER, 0, 0);
    // ShowWindow comes before the post, yet WM_USER is read first: painting is made up only when
    // no other message waits.
    auto seen = only(pump(), {WM_USER, WM_PAINT});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_PAINT));
    EXPECT_TRUE(only(pump(), {WM_PAINT}).empty()); // DefWindowProc validated it
    // A null rectangle marks the whole client area as dirty, which brings back exactly one
    // WM_PAINT.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(only(pump(), {WM_PAINT}).size(), 1u);
}

TEST_F(WindowMessages, RegisteredMessagesShareIdsByNameWithoutRegardToCase)
{
    UINT a = RegisterWindowMessageW(L"ProductNotify");
    // Registered messages take ids from 0xC000 to 0xFFFF, clear of WM_USER and the ids counted
    // from it.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(L"productnotify"), a);
    // The narrow and the wide call share one table of names, so both give the same id.
    EXPECT_EQ(RegisterWindowMessageA("PRODUCTNOTIFY"), a);
    EXPECT_NE(RegisterWindowMessageW(L"OtherNotify"), a);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(WindowMessages, TimersFireAfterTheirPeriodAndNeverPileUp)
{
    HWND hwnd = make_window();
    ASSERT_EQ(SetTimer(hwnd, 100, 32, nullptr), 100u);
    EXPECT_TRUE(only(pump(), {WM_TIMER}).empty());
    // The period is 32 ms: nothing is due after 31, and one more millisecond brings the message
    // with the timer's id in wParam.
    clock.advance(31);
    EXPECT_TRUE(only(pump(), {WM_TIMER}).empty());
    clock.advance(1);
    EXPECT_EQ(only(pump(), {WM_TIMER}), (std::vector<Msg>{{hwnd, WM_TIMER, 100, 0}}));
    // In 500 ms the 32 ms period passes 15 times.
    clock.advance(500); // many periods: still one message
    EXPECT_EQ(only(pump(), {WM_TIMER}).size(), 1u);
    ASSERT_TRUE(KillTimer(hwnd, 100));
    clock.advance(500);
    EXPECT_TRUE(only(pump(), {WM_TIMER}).empty());
    EXPECT_FALSE(KillTimer(hwnd, 100));

    // The callback has no captures, as a plain function pointer requires, so it counts in a
    // static. That keeps its value when the test is repeated in one run, hence the reset.
    static int calls;
    calls = 0;
    // Without a window the id passed in does not count; SetTimer chooses one and returns it. The
    // callback runs while messages are pumped, not while the clock moves.
    UINT_PTR id = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    clock.advance(9); // below 10 ms a period is 10 ms
    pump();
    EXPECT_EQ(calls, 0);
    clock.advance(1);
    pump();
    EXPECT_EQ(calls, 1);
    // Destroying a window ends its timers.
    SetTimer(hwnd, 5, 10, nullptr);
    DestroyWindow(hwnd);
    // 20 ms is past the 10 ms period, so a timer that outlived its window would show up here.
    clock.advance(20);
    EXPECT_TRUE(only(pump(), {WM_TIMER}).empty());
}

TEST_F(WindowMessages, ActivationAndFocusAsWindowsSendsThem)
{
    HWND hwnd = make_window();
    log().clear();
    ShowWindow(hwnd, SW_SHOW);
    // WM_ACTIVATEAPP comes first when the window gains activation but third when it loses it,
    // after WM_NCACTIVATE and WM_ACTIVATE. The focus message is last both ways.
    auto on = only(log(), {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS});
    ASSERT_EQ(on.size(), 4u);
    EXPECT_EQ(on[0], (Msg{hwnd, WM_ACTIVATEAPP, TRUE, 0}));
    EXPECT_EQ(on[1], (Msg{hwnd, WM_NCACTIVATE, TRUE, 0}));
    EXPECT_EQ(on[2], (Msg{hwnd, WM_ACTIVATE, WA_ACTIVE, 0}));
    EXPECT_EQ(on[3].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);

    push(window_event(hwnd, SDL_WINDOWEVENT_FOCUS_LOST));
    auto off = only(pump(), {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS});
    ASSERT_EQ(off.size(), 4u);
    EXPECT_EQ(off[0], (Msg{hwnd, WM_NCACTIVATE, FALSE, 0}));
    EXPECT_EQ(off[1], (Msg{hwnd, WM_ACTIVATE, WA_INACTIVE, 0}));
    EXPECT_EQ(off[2], (Msg{hwnd, WM_ACTIVATEAPP, FALSE, 0}));
    EXPECT_EQ(off[3].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(GetActiveWindow(), nullptr);

    push(window_event(hwnd, SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(only(pump(), {WM_SIZE}), (std::vector<Msg>{{hwnd, WM_SIZE, SIZE_MINIMIZED, 0}}));
    EXPECT_TRUE(IsIconic(hwnd));
    // The first field is the structure's length, which Win32 expects to be set before the call.
    WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    GetWindowPlacement(hwnd, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    push(window_event(hwnd, SDL_WINDOWEVENT_RESTORED));
    push(window_event(hwnd, SDL_WINDOWEVENT_FOCUS_GAINED));
    // Both desktop events are handled in one pump and keep their order: the size comes back first,
    // then the activation.
    auto back = only(pump(), {WM_SIZE, WM_ACTIVATEAPP});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (Msg{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}));
    EXPECT_EQ(back[1], (Msg{hwnd, WM_ACTIVATEAPP, TRUE, 0}));
    GetWindowPlacement(hwnd, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // The normal position is the outer frame, so it is 97 and 74 and not the client corner at
    // (100, 100).
    EXPECT_EQ(wp.rcNormalPosition.left, 97);
    EXPECT_EQ(wp.rcNormalPosition.top, 74);
}

TEST_F(WindowMessages, MovesAndSizesSendMoveAndSize)
{
    HWND hwnd = make_window();
    log().clear();
    // MoveWindow takes the outer rectangle. The client area is 406 - 6 = 400 wide and 329 - 6 - 23
    // = 300 high, and its corner lies at 200 + 3 = 203 and 150 + 26 = 176.
    ASSERT_TRUE(MoveWindow(hwnd, 200, 150, 406, 329, TRUE));
    auto seen = only(log(), {WM_SIZE, WM_MOVE});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Msg{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300)}));
    EXPECT_EQ(seen[1], (Msg{hwnd, WM_MOVE, 0, MAKELPARAM(203, 176)}));
    log().clear();
    // SWP_NOSIZE makes the two zeros meaningless, so no WM_SIZE follows. The new client corner is
    // 10 + 3 = 13 and 10 + 26 = 36.
    SetWindowPos(hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(only(log(), {WM_SIZE, WM_MOVE}), (std::vector<Msg>{{hwnd, WM_MOVE, 0, MAKELPARAM(13, 36)}}));
    // The desktop moving the window tells it too.
    push(window_event(hwnd, SDL_WINDOWEVENT_MOVED, 50, 60));
    // The desktop's event already speaks of the client corner, so 50 and 60 arrive without the
    // frame added.
    EXPECT_EQ(only(pump(), {WM_MOVE}), (std::vector<Msg>{{hwnd, WM_MOVE, 0, MAKELPARAM(50, 60)}}));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1920);
    EXPECT_EQ(work.bottom, 1040);
}

TEST_F(WindowMessages, FullScreenAt800x600AndBack)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    // This window is never shown; it is there to prove that the mode change is told to hidden
    // windows as well.
    HWND hidden = make_window();
    log().clear();
    ASSERT_TRUE(platform::windows::set_fullscreen(hwnd, true, 800, 600));
    EXPECT_TRUE(platform::windows::is_fullscreen(hwnd));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    // Only the window that goes full screen moves. Its client corner lands on the screen's corner.
    EXPECT_EQ(only(log(), {WM_MOVE}), (std::vector<Msg>{{hwnd, WM_MOVE, 0, 0}}));
    // The mode change reaches every top-level window, shown or not (the game redraws on it).
    EXPECT_EQ(only(log(), {WM_DISPLAYCHANGE}),
              (std::vector<Msg>{{hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600)},
                                {hidden, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600)}}));
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 0);

    log().clear();
    // Leaving full screen brings back the desktop's size in the metrics and the window's old place
    // and size, with a second round of WM_DISPLAYCHANGE to both windows.
    ASSERT_TRUE(platform::windows::set_fullscreen(hwnd, false));
    EXPECT_FALSE(platform::windows::is_fullscreen(hwnd));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(only(log(), {WM_MOVE}), (std::vector<Msg>{{hwnd, WM_MOVE, 0, MAKELPARAM(100, 100)}}));
    EXPECT_EQ(only(log(), {WM_DISPLAYCHANGE}).size(), 2u);
    EXPECT_EQ(only(log(), {WM_DISPLAYCHANGE})[0].lparam, MAKELPARAM(1920, 1080));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 800);

    // A topmost pop-up over the whole screen counts as full screen, as it looks on Windows.
    HWND popup = CreateWindowExW(WS_EX_TOPMOST, L"TestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr,
                                 nullptr, nullptr, nullptr);
    // set_fullscreen was not called for this window; it is recognised from how it lies on the
    // screen.
    EXPECT_TRUE(platform::windows::is_fullscreen(popup));
    EXPECT_FALSE(platform::windows::set_fullscreen(reinterpret_cast<HWND>(0x999), true));
}

TEST_F(WindowMessages, KeysReachTheProcedureWithCharactersAndKeyStates)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    pump();
    push(key_event(hwnd, SDL_SCANCODE_LCTRL, SDLK_LCTRL, true));
    push(key_event(hwnd, SDL_SCANCODE_C, SDLK_c, true));
    // The asynchronous state follows the keyboard at once, the other one the messages read.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    // A held key sets the high bit, which makes the SHORT negative. Both presses are queued but
    // not yet read, so only the asynchronous state shows Control as down.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    auto seen = only(pump(), {WM_KEYDOWN, WM_CHAR});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].wparam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(seen[1].wparam, static_cast<WPARAM>('C'));
    // Ctrl+C gives character 3, the code of 'C' less 64 (67 - 64), with the key data of its
    // WM_KEYDOWN. Control itself gives no character, so there are three messages in all.
    EXPECT_EQ(seen[2], (Msg{hwnd, WM_CHAR, 3, seen[1].lparam}));
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_LCONTROL), 0);
    push(key_event(hwnd, SDL_SCANCODE_C, SDLK_c, false));
    push(key_event(hwnd, SDL_SCANCODE_LCTRL, SDLK_LCTRL, false));
    push(key_event(hwnd, SDL_SCANCODE_RETURN, SDLK_RETURN, true));
    push(text_event(hwnd, "x"));
    // Return yields its character 13 from the key press, while 'x' comes from the text event
    // alone. The two releases add no character.
    seen = only(pump(), {WM_CHAR});
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].wparam, 13u);
    EXPECT_EQ(seen[1].wparam, static_cast<WPARAM>('x'));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);

    // Caps Lock toggles the low bit with each press.
    SHORT before = GetKeyState(VK_CAPITAL) & 1;
    // One full press flips the toggle once; a second one would bring it back to where it was.
    push(key_event(hwnd, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true));
    push(key_event(hwnd, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false));
    pump();
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
}

TEST_F(WindowMessages, AltF4ClosesThroughSysCommandAndClose)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    pump();
    push(key_event(hwnd, SDL_SCANCODE_LALT, SDLK_LALT, true));
    push(key_event(hwnd, SDL_SCANCODE_F4, SDLK_F4, true));
    // Five messages: Alt down, F4 down, then WM_SYSCOMMAND, WM_CLOSE and WM_DESTROY. Each of the
    // last three results from the default handling of the one before.
    auto seen = only(pump(), {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].wparam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(seen[2].wparam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(seen[3].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(seen[4].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(hwnd));

    // The close box of the desktop takes the same way.
    HWND other = make_window();
    push(window_event(other, SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(only(pump(), {WM_CLOSE}).size(), 1u);
    EXPECT_FALSE(IsWindow(other));
}

TEST_F(WindowMessages, CaptureTakesTheMouseOutsideTheClientArea)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    pump();
    push(motion_event(hwnd, 900, 10)); // outside, not captured: nobody gets it
    EXPECT_TRUE(only(pump(), {WM_MOUSEMOVE}).empty());

    push(motion_event(hwnd, 10, 20));
    auto seen = only(pump(), {WM_MOUSEMOVE, WM_SETCURSOR});
    ASSERT_EQ(seen.size(), 2u);
    // WM_SETCURSOR goes ahead of the move so the cursor can be chosen first. Its lParam holds the
    // hit test in the low word and the mouse message in the high one.
    EXPECT_EQ(seen[0], (Msg{hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}));
    EXPECT_EQ(seen[1], (Msg{hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)}));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 120);

    EXPECT_EQ(SetCapture(hwnd), nullptr);
    EXPECT_TRUE(platform::windows::testing::mouse_captured());
    // The client area is 800 by 600, so this point is left of it and below it. The coordinates
    // stay relative to the client corner and may be negative.
    push(motion_event(hwnd, -30, 700));
    seen = only(pump(), {WM_MOUSEMOVE});
    ASSERT_EQ(seen.size(), 1u);
    // The GET_X_LPARAM macro keeps the sign; a plain low word would read as 65506 in place of -30.
    EXPECT_EQ(GET_X_LPARAM(seen[0].lparam), -30);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lparam), 700);
    log().clear();
    ASSERT_TRUE(ReleaseCapture());
    // The message is sent during ReleaseCapture itself, so it is in the log without a pump.
    EXPECT_EQ(only(log(), {WM_CAPTURECHANGED}).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(platform::windows::testing::mouse_captured());

    // The wheel goes to the focus window with screen coordinates.
    push(wheel_event(hwnd, -1, -1.0f, 10, 20));
    seen = only(pump(), {WM_MOUSEWHEEL});
    ASSERT_EQ(seen.size(), 1u);
    // One notch towards the user is -120. The client point (10, 20) is given as (110, 120) on the
    // screen.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[0].wparam), -120);
    EXPECT_EQ(seen[0].lparam, MAKELPARAM(110, 120));
}

TEST_F(WindowMessages, HoverAfterTheCursorRestsAndLeaveWhenItGoes)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    push(motion_event(hwnd, 50, 60));
    pump();
    // The default hover time is 400 ms here: nothing after 399, the message at 400.
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, hwnd, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    clock.advance(399);
    EXPECT_TRUE(only(pump(), {WM_MOUSEHOVER}).empty());
    push(motion_event(hwnd, 52, 58)); // within the hover rectangle: the time goes on
    pump();
    clock.advance(1);
    // The message carries the latest cursor position, not the one where the time began.
    EXPECT_EQ(only(pump(), {WM_MOUSEHOVER}), (std::vector<Msg>{{hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(52, 58)}}));
    clock.advance(1000);
    EXPECT_TRUE(only(pump(), {WM_MOUSEHOVER}).empty()); // once per request

    // A hover uses up its request, so it has to be asked for again. The far move at 300 ms
    // restarts the count; 300 more are too few, and another 100 make the full 400.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    clock.advance(300);
    push(motion_event(hwnd, 90, 60)); // a real move starts the time again
    pump();
    clock.advance(300);
    EXPECT_TRUE(only(pump(), {WM_MOUSEHOVER}).empty());
    clock.advance(100);
    EXPECT_EQ(only(pump(), {WM_MOUSEHOVER}).size(), 1u);

    push(window_event(hwnd, SDL_WINDOWEVENT_LEAVE));
    EXPECT_EQ(only(pump(), {WM_MOUSELEAVE}), (std::vector<Msg>{{hwnd, WM_MOUSELEAVE, 0, 0}}));
    // The first leave used up the request, so a second one is not reported.
    push(window_event(hwnd, SDL_WINDOWEVENT_LEAVE));
    EXPECT_TRUE(only(pump(), {WM_MOUSELEAVE}).empty());

    // Asking for the leave while the cursor is elsewhere reports it at once.
    tme.dwFlags = TME_LEAVE;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    EXPECT_EQ(only(pump(), {WM_MOUSELEAVE}).size(), 1u);

    // A given hover time is used as it is.
    push(motion_event(hwnd, 10, 10));
    pump();
    tme.dwFlags = TME_HOVER;
    tme.dwHoverTime = 50;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    clock.advance(50);
    EXPECT_EQ(only(pump(), {WM_MOUSEHOVER}).size(), 1u);
}

TEST_F(WindowMessages, DestroyedWindowsLoseTheirQueuedMessagesAndFocus)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    pump();
    // A posted message and a key event are both left unread, so that the window is destroyed with
    // something still waiting for it.
    PostMessageW(hwnd, WM_USER, 0, 0);
    push(key_event(hwnd, SDL_SCANCODE_A, SDLK_a, true));
    log().clear();
    ASSERT_TRUE(DestroyWindow(hwnd));
    auto seen = only(log(), {WM_ACTIVATEAPP, WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Msg{hwnd, WM_ACTIVATEAPP, FALSE, 0}));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(GetFocus(), nullptr);
    // Neither the WM_USER nor the key press may arrive at a procedure whose window is gone.
    EXPECT_TRUE(pump().empty());
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

} // namespace
