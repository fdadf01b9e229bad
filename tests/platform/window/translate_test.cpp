// SDL events turned into window messages: values and packing, without any window behind them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32.h"
#include "platform/window/keys.h"
#include "platform/window/sdl/event_translator.h"

namespace {

using platform::windows::EventTranslator;
using platform::windows::Input;

// Feeds hand-made SDL events to an EventTranslator and compares the messages it returns, down to
// the packed bits. bind() ties an SDL window id to a handle and to the class's double-click
// setting; after unbind() events with that id give nothing. The translator remembers held keys,
// held buttons and the last press, so the order of events within a case matters and each table row
// starts with a new translator. run() passes a list of events through and keeps only the message
// inputs, while the window events are read from translate() directly.
const HWND kWindow = reinterpret_cast<HWND>(0x1234);
// The builders below stamp this id on their events, and bind() maps it to kWindow. The handle is
// only compared, never used as a window.
constexpr Uint32 kId = 7;

// Num Lock counts as on unless a case passes another mod. Alt, Control and Shift are not put into
// mod: a case that needs one held sends that key's own press first.
SDL_Event key(SDL_Scancode sc, SDL_Keycode sym, bool down, int repeat = 0, Uint16 mod = KMOD_NUM)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = kId;
    e.key.repeat = static_cast<Uint8>(repeat);
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// The time is the event's own stamp in milliseconds, from which double clicks are judged, so no
// clock is needed. SDL's click count stays 0.
SDL_Event button(Uint8 b, bool down, int x, int y, Uint32 time)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = kId;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    e.button.timestamp = time;
    return e;
}

// Leaves out the window handle, since run() has already checked it.
struct Triple {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Triple& o) const { return message == o.message && wparam == o.wparam && lparam == o.lparam; }
};

// GoogleTest finds this by its name and prints failures in hex, where key data can be read digit
// by digit. The stream is put back to decimal for whatever follows.
void PrintTo(const Triple& t, std::ostream* os)
{
    *os << std::hex << "{0x" << t.message << ", 0x" << t.wparam << ", 0x" << t.lparam << "}" << std::dec;
}

// The translator comes in by reference, so keys held in one call still count in the next. Inputs
// that are not messages are dropped without notice.
std::vector<Triple> run(EventTranslator& t, const std::vector<SDL_Event>& events)
{
    std::vector<Triple> out;
    for (const auto& e : events)
        for (const auto& in : t.translate(e))
            if (in.kind == Input::Kind::message) {
                EXPECT_EQ(in.hwnd, kWindow);
                out.push_back(Triple{in.message, in.wparam, in.lparam});
            }
    return out;
}

// Goes through the signed LONG so that a set top bit spreads into a 64-bit LPARAM: 0xC01E0001
// becomes 0xFFFFFFFFC01E0001. Widened unsigned, it would not equal a sign-extended value.
LPARAM data(DWORD bits) { return static_cast<LPARAM>(static_cast<LONG>(bits)); }

// Earlier events only set the scene, such as holding Alt; just the message of the final event is
// compared.
struct KeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    Triple last; // the message of the last event
};

TEST(WindowTranslate, KeysGiveVirtualKeysAndKeyData)
{
    // The low word is the repeat count, 1 throughout, and the next byte the scan code: 0x001E0001
    // is code 0x1E pressed once. Bit 24 marks an extended key (0x014D0001), bit 29 Alt held
    // (0x203E0001), bit 30 a key that was already down (0x401E0001), and bit 31 a release, which
    // comes with bit 30 (0xC01E0001). The last row ends with X let go while Alt is still down, so
    // bits 29, 30 and 31 are all set: 0xE02D0001.
    const std::vector<KeyCase> cases = {
        {"letter down", {key(SDL_SCANCODE_A, SDLK_a, true)}, {WM_KEYDOWN, 'A', data(0x001E0001)}},
        {"letter up", {key(SDL_SCANCODE_A, SDLK_a, false)}, {WM_KEYUP, 'A', data(0xC01E0001)}},
        {"auto-repeat", {key(SDL_SCANCODE_A, SDLK_a, true, 1)}, {WM_KEYDOWN, 'A', data(0x401E0001)}},
        {"layout decides letters", {key(SDL_SCANCODE_A, SDLK_q, true)}, {WM_KEYDOWN, 'Q', data(0x001E0001)}},
        {"digits by position", {key(SDL_SCANCODE_1, SDLK_AMPERSAND, true)}, {WM_KEYDOWN, '1', data(0x00020001)}},
        {"extended arrow", {key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true)}, {WM_KEYDOWN, VK_RIGHT, data(0x014D0001)}},
        {"right control", {key(SDL_SCANCODE_RCTRL, SDLK_RCTRL, true)}, {WM_KEYDOWN, VK_CONTROL, data(0x011D0001)}},
        {"keypad without num lock",
         {key(SDL_SCANCODE_KP_8, SDLK_KP_8, true, 0, 0)},
         {WM_KEYDOWN, VK_UP, data(0x00480001)}},
        {"keypad with num lock", {key(SDL_SCANCODE_KP_8, SDLK_KP_8, true)}, {WM_KEYDOWN, VK_NUMPAD8, data(0x00480001)}},
        {"alt alone", {key(SDL_SCANCODE_LALT, SDLK_LALT, true)}, {WM_SYSKEYDOWN, VK_MENU, data(0x20380001)}},
        {"alt released",
         {key(SDL_SCANCODE_LALT, SDLK_LALT, true), key(SDL_SCANCODE_LALT, SDLK_LALT, false)},
         {WM_SYSKEYUP, VK_MENU, data(0xE0380001)}},
        {"alt+f4",
         {key(SDL_SCANCODE_LALT, SDLK_LALT, true), key(SDL_SCANCODE_F4, SDLK_F4, true)},
         {WM_SYSKEYDOWN, VK_F4, data(0x203E0001)}},
        {"alt+enter",
         {key(SDL_SCANCODE_LALT, SDLK_LALT, true), key(SDL_SCANCODE_RETURN, SDLK_RETURN, true)},
         {WM_SYSKEYDOWN, VK_RETURN, data(0x201C0001)}},
        {"f10 alone is a system key",
         {key(SDL_SCANCODE_F10, SDLK_F10, true)},
         {WM_SYSKEYDOWN, VK_F10, data(0x00440001)}},
        {"ctrl+alt is no system key",
         {key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true), key(SDL_SCANCODE_LALT, SDLK_LALT, true),
          key(SDL_SCANCODE_D, SDLK_d, true)},
         {WM_KEYDOWN, 'D', data(0x00200001)}},
        {"alt up after alt+key",
         {key(SDL_SCANCODE_LALT, SDLK_LALT, true), key(SDL_SCANCODE_X, SDLK_x, true),
          key(SDL_SCANCODE_X, SDLK_x, false)},
         {WM_SYSKEYUP, 'X', data(0xE02D0001)}},
    };
    for (const auto& c : cases) {
        EventTranslator t;
        t.bind(kId, kWindow, true);
        auto out = run(t, c.events);
        // back() on an empty vector is undefined, so an empty result has to end the test here.
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out.back(), c.last) << c.name;
    }
}

TEST(WindowTranslate, TextBecomesUtf16Characters)
{
    EventTranslator t;
    t.bind(kId, kWindow, true);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = kId;
    // The bytes are UTF-8 sequences of one, two, three and four bytes. The last is U+1F600, beyond
    // 16 bits, so it becomes a pair: less 0x10000 it is 0xF600, giving 0xD800 + 0x3D = 0xD83D and
    // 0xDC00 + 0x200 = 0xDE00.
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", sizeof e.text.text); // a é € 😀
    EXPECT_EQ(
        run(t, {e}),
        (std::vector<Triple>{
            {WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}, {WM_CHAR, 0x20AC, 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}));
    // Text typed with Alt held is a system character (Alt+R must not beep).
    run(t, {key(SDL_SCANCODE_LALT, SDLK_LALT, true)});
    // Alt is still held from the call before, because the same translator is used. It has to be
    // released before the AltGr part, or that would test plain Alt.
    SDL_strlcpy(e.text.text, "r", sizeof e.text.text);
    EXPECT_EQ(run(t, {e}), (std::vector<Triple>{{WM_SYSCHAR, 'r', 1}}));
    // AltGr only chooses the character.
    run(t, {key(SDL_SCANCODE_LALT, SDLK_LALT, false)});
    // The right Alt key with the SDLK_MODE symbol is AltGr. It gives WM_KEYDOWN, not
    // WM_SYSKEYDOWN, with the extended bit set and the Alt bit clear, and text typed while it is
    // held stays WM_CHAR.
    EXPECT_EQ(run(t, {key(SDL_SCANCODE_RALT, SDLK_MODE, true)}),
              (std::vector<Triple>{{WM_KEYDOWN, VK_MENU, data(0x01380001)}}));
    SDL_strlcpy(e.text.text, "@", sizeof e.text.text);
    EXPECT_EQ(run(t, {e}), (std::vector<Triple>{{WM_CHAR, '@', 1}}));
}

TEST(WindowTranslate, ControlCharactersOfKeysWithoutText)
{
    struct Case {
        UINT vk;
        bool ctrl, alt;
        wchar_t expected;
    };
    // Ctrl with a letter gives the letter's code less 64: 'C' is 67 - 64 = 3 and 'Z' is 90 - 64 =
    // 26. An expected 0 means no control character: a plain letter arrives as text, Ctrl+Alt is
    // left to AltGr, and F1 has none. Alt does not take the 13 from Return.
    const Case cases[] = {
        {'C', true, false, 3},         {VK_BACK, false, false, 8},    {VK_TAB, false, false, 9},
        {VK_RETURN, false, false, 13}, {'V', true, false, 22},        {'X', true, false, 24},
        {'Z', true, false, 26},        {VK_ESCAPE, false, false, 27}, {VK_RETURN, false, true, 13},
        {'C', false, false, 0},        {'C', true, true, 0},          {VK_F1, true, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::windows::control_character(c.vk, c.ctrl, c.alt), c.expected)
            << "vk " << c.vk << " ctrl " << c.ctrl << " alt " << c.alt;
}

TEST(WindowTranslate, MouseButtonsAndDoubleClicks)
{
    struct Case {
        const char* name;
        // Handed to bind(); without it a fast second press stays an ordinary one.
        bool class_double_clicks;
        std::vector<SDL_Event> events;
        std::vector<UINT> presses; // the press messages, in order
    };
    // A second press counts as double when the button is the same, the time short and the point
    // near. 200 ms and one pixel off still pass; 501 ms or three pixels do not. A double click
    // uses up the first press, so a third one starts a new count. Releases do not matter, and
    // several rows leave them out.
    const std::vector<Case> cases = {
        {"double click",
         true,
         {button(1, true, 10, 10, 1000), button(1, false, 10, 10, 1050), button(1, true, 11, 9, 1200)},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"third click starts again",
         true,
         {button(1, true, 10, 10, 1000), button(1, true, 10, 10, 1100), button(1, true, 10, 10, 1200)},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        {"too slow",
         true,
         {button(1, true, 10, 10, 1000), button(1, true, 10, 10, 1501)},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"too far",
         true,
         {button(1, true, 10, 10, 1000), button(1, true, 13, 10, 1100)},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"other button",
         true,
         {button(1, true, 10, 10, 1000), button(3, true, 10, 10, 1100)},
         {WM_LBUTTONDOWN, WM_RBUTTONDOWN}},
        {"right double click",
         true,
         {button(3, true, 10, 10, 1000), button(3, true, 10, 10, 1100)},
         {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
        {"middle",
         true,
         {button(2, true, 10, 10, 1000), button(2, true, 10, 10, 1100)},
         {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}},
        {"class without CS_DBLCLKS",
         false,
         {button(1, true, 10, 10, 1000), button(1, true, 10, 10, 1100)},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    };
    for (const auto& c : cases) {
        EventTranslator t;
        t.bind(kId, kWindow, c.class_double_clicks);
        std::vector<UINT> presses;
        // Releases are filtered out so each row lists only the messages that decide between a
        // single and a double click.
        for (const auto& m : run(t, c.events))
            if (m.message != WM_LBUTTONUP && m.message != WM_RBUTTONUP && m.message != WM_MBUTTONUP)
                presses.push_back(m.message);
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

TEST(WindowTranslate, MouseMessagesCarryButtonsModifiersAndSignedPoints)
{
    EventTranslator t;
    t.bind(kId, kWindow, true);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = kId;
    move.motion.x = -5; // outside, as a captured mouse reports it
    move.motion.y = 300;
    // Shift and both buttons are held by earlier events in this list, which is where the MK_ flags
    // of the later messages come from. The Shift press itself is out[0], so the mouse messages
    // start at out[1].
    auto out = run(t, {key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true), button(1, true, 4, 5, 0), button(3, true, 4, 5, 10),
                       move, button(1, false, 6, 7, 20)});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[1], (Triple{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(4, 5)}));
    EXPECT_EQ(out[2], (Triple{WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MAKELPARAM(4, 5)}));
    // 0xFFFB is -5 in 16 bits (65536 - 5 = 65531); the signed macro on the next line gets the -5
    // back.
    EXPECT_EQ(out[3], (Triple{WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MAKELPARAM(0xFFFB, 300)}));
    EXPECT_EQ(GET_X_LPARAM(out[3].lparam), -5);
    // An up message leaves its own button out.
    EXPECT_EQ(out[4], (Triple{WM_LBUTTONUP, MK_RBUTTON | MK_SHIFT, MAKELPARAM(6, 7)}));
}

TEST(WindowTranslate, WheelInStepsOf120)
{
    struct Case {
        int y;
        float precise;
        bool flipped;
        short delta; // 0: no message
    };
    // The precise value gives parts of a step, 0.5 becoming 60, and the whole step is used when
    // the precise value is 0, as in the fifth row. A flipped wheel turns the sign: 2.0 becomes
    // -240.
    const Case cases[] = {{1, 1.0f, false, 120}, {-1, -1.0f, false, -120}, {0, 0.5f, false, 60},
                          {2, 2.0f, true, -240}, {1, 0.0f, false, 120},    {0, 0.0f, false, 0}};
    for (const auto& c : cases) {
        EventTranslator t;
        t.bind(kId, kWindow, true);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = kId;
        e.wheel.y = c.y;
        e.wheel.preciseY = c.precise;
        e.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = 30;
        e.wheel.mouseY = 40;
        auto out = run(t, {e});
        // No movement at all must give no message, not one with a delta of 0.
        if (!c.delta) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(out[0].wparam), c.delta) << "y " << c.y << " precise " << c.precise;
        // The point is passed on as SDL gives it. The change to screen coordinates needs the
        // window's position, which the translator does not have.
        EXPECT_EQ(out[0].lparam, MAKELPARAM(30, 40));
    }
}

TEST(WindowTranslate, WindowEventsAndUnboundWindows)
{
    EventTranslator t;
    t.bind(kId, kWindow, true);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = kId;
    e.window.event = SDL_WINDOWEVENT_MOVED;
    e.window.data1 = 40;
    e.window.data2 = -20;
    // run() would drop these inputs, since a move or a close is not yet a message here but a kind
    // of its own.
    auto out = t.translate(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Input::Kind::moved);
    EXPECT_EQ(out[0].x, 40);
    // The position stays a signed number and is not packed into words, so a window partly above
    // the screen keeps its -20.
    EXPECT_EQ(out[0].y, -20);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // A close leaves nothing behind in the translator, so the same event can be translated again
    // with the same result.
    ASSERT_EQ(t.translate(e).size(), 1u);
    EXPECT_EQ(t.translate(e)[0].kind, Input::Kind::close);

    // Once unbound, the id has no handle to send to, so both the window event and the key press
    // give nothing.
    t.unbind(kId);
    EXPECT_TRUE(t.translate(e).empty());
    EXPECT_TRUE(t.translate(key(SDL_SCANCODE_A, SDLK_a, true)).empty());
}

} // namespace
