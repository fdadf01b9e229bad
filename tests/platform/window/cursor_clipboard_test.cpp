// Cursors, the clipboard and message boxes on the headless backend.
#include "platform/core/encoding.h"
#include "platform/module/resources.h"
#include "platform/ui/message_box_testing.h"
#include "tests/platform/window/window_fixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace window_test;
namespace hooks = platform::windows::testing;

// The fixtures add nothing to WindowTest; separate types only give the cursor tests and the
// clipboard tests their own suite names.
class WindowCursor : public WindowTest {};
class WindowClipboard : public WindowTest {};

// The cursor shows while the counter is 0 or more. Two hides take it from 0 to -2, so the first
// show only reaches -1 and leaves the cursor hidden, and the second brings it back.
TEST_F(WindowCursor, ShowCursorKeepsADisplayCounter)
{
    EXPECT_TRUE(hooks::cursor_visible());
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(hooks::cursor_visible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(hooks::cursor_visible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(hooks::cursor_visible());
    // The counter is not held at 0: an extra show raises it to 1, which a single later hide would
    // only bring back to 0.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_TRUE(hooks::cursor_visible());
}

TEST_F(WindowCursor, SystemCursorsAreSharedAndSetCursorSwapsThem)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM);
    ASSERT_NE(arrow, nullptr);
    // The narrow and the wide loader hand out the same handle for a system cursor, so comparing
    // handles is enough to tell cursors apart.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(beam, arrow);
    // Without a module only the system identifiers can be loaded, and 1 is none of them.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x400000), "FINGER"), nullptr);

    // The arrow is already current although this test has not set a cursor yet.
    EXPECT_EQ(GetCursor(), arrow);
    // SetCursor returns the cursor it replaces, so each call here also checks what the one before
    // it left in place.
    EXPECT_EQ(SetCursor(beam), arrow);
    ASSERT_NE(hooks::shown_cursor(), nullptr);
    EXPECT_EQ(hooks::shown_cursor()->system, 32513);
    EXPECT_EQ(SetCursor(nullptr), beam); // no cursor at all
    // A null cursor hides the pointer by itself; the ShowCursor counter has not been touched here.
    EXPECT_FALSE(hooks::cursor_visible());
    SetCursor(arrow);
    // Destroying a shared cursor reports success but keeps it, so the next load must give the same
    // handle.
    EXPECT_TRUE(DestroyCursor(arrow)); // shared ones stay
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
}

TEST_F(WindowCursor, CreateCursorFromMasks)
{
    // 32 x 32, rows of 4 bytes. Row 0: transparent, black, white, inverted in the first four pixels.
    unsigned char and_mask[128], xor_mask[128];
    // An AND bit of 1 with an XOR bit of 0 leaves the screen as it is, so this fill makes all
    // pixels transparent and only the first byte of each mask has to change.
    std::memset(and_mask, 0xFF, sizeof and_mask);
    std::memset(xor_mask, 0x00, sizeof xor_mask);
    // The highest bit is the leftmost pixel. Clearing the bits of pixels 1 and 2 makes them
    // opaque, and the XOR bit then picks the colour: 0 gives black for pixel 1, 1 gives white for
    // pixel 2.
    and_mask[0] = 0b10011111; // pixels 1 and 2 opaque
    xor_mask[0] = 0b00110000; // pixel 2 white, pixel 3 inverted
    HCURSOR c = CreateCursor(nullptr, 11, 4, 32, 32, and_mask, xor_mask);
    ASSERT_NE(c, nullptr);
    SetCursor(c);
    const auto* shape = hooks::shown_cursor();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 32);
    EXPECT_EQ(shape->hot_x, 11);
    EXPECT_EQ(shape->hot_y, 4);
    EXPECT_EQ(shape->argb[0], 0x00000000u);
    EXPECT_EQ(shape->argb[1], 0xFF000000u);
    EXPECT_EQ(shape->argb[2], 0xFFFFFFFFu);
    // Pixel 3 has both bits set, which means inverting the screen. An ARGB image cannot express
    // that, so opaque black takes its place.
    EXPECT_EQ(shape->argb[3], 0xFF000000u);
    // Index 32 is the first pixel of row 1. It stays transparent, which shows that the pattern of
    // row 0 is not repeated in the next row.
    EXPECT_EQ(shape->argb[32], 0x00000000u);
    EXPECT_TRUE(DestroyCursor(c));
    // A created cursor really goes away, unlike the shared ones, so its handle is no longer valid
    // the second time.
    EXPECT_FALSE(DestroyCursor(c));
    // A zero width and a missing AND mask are both refused with a null handle.
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 32, and_mask, xor_mask), nullptr);
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 32, 32, nullptr, xor_mask), nullptr);
}

TEST_F(WindowCursor, DefaultProcedureShowsTheClassCursorOverTheClientArea)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    // The wait cursor is set first so that the arrow expected at the end can only come from
    // handling the pointer move.
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    push(motion_event(hwnd, 5, 5));
    pump();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

// What the application puts on the clipboard: the text as CF_TEXT and as CF_UNICODETEXT.
void put_text(HWND owner, const std::string& utf8)
{
    // A failed ASSERT leaves only this helper, not the test that called it. Emptying has to come
    // after opening and before the new data, as it drops the old formats and makes the owner
    // window the clipboard's owner.
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL narrow = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, utf8.size() + 1);
    std::memcpy(GlobalLock(narrow), utf8.c_str(), utf8.size() + 1);
    GlobalUnlock(narrow);
    // Once SetClipboardData succeeds the block belongs to the clipboard, so neither block is freed
    // here.
    ASSERT_EQ(SetClipboardData(CF_TEXT, narrow), narrow);
    std::wstring wide = platform::utf8_to_wide(utf8);
    // GlobalAlloc takes bytes while size() counts wide characters, so the length with its
    // terminator is multiplied by the character size.
    HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(unicode), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(unicode);
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, unicode), unicode);
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(WindowClipboard, TextGoesToTheDesktopAndComesBackInBothFormats)
{
    HWND hwnd = make_window();
    // The literal is split because "e" is a hex digit: written in one piece, the escape would run
    // on and swallow it.
    put_text(hwnd, "Gr\xC3\xBC\xC3\x9F"
                   "e");
    EXPECT_EQ(hooks::clipboard_text(), "Gr\xC3\xBC\xC3\x9F"
                                       "e");

    // No SetClipboardData call stands behind this text, so both formats have to be made from the
    // desktop's UTF-8.
    hooks::set_clipboard_text("\xD0\xBF\xD1\x80\xD0\xB8 42"); // from another program
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(hwnd));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_NE(narrow, nullptr);
    // The narrow format carries the UTF-8 bytes unchanged, two for each Cyrillic letter, while the
    // wide one below has one character for each.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "\xD0\xBF\xD1\x80\xD0\xB8 42");
    GlobalUnlock(narrow);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(wide))), L"\x043F\x0440\x0438 42");
    GlobalUnlock(wide);
    EXPECT_EQ(GetClipboardData(0x1234), nullptr);
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(WindowClipboard, OnlyAnOpenClipboardCanBeUsed)
{
    HWND hwnd = make_window();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The refused block still belongs to the caller, which is why the test frees it below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    GlobalFree(block);

    ASSERT_TRUE(OpenClipboard(hwnd));
    // Even the window that holds the clipboard open cannot open it a second time.
    EXPECT_FALSE(OpenClipboard(hwnd)); // already open
    // Emptied and closed without new data: the desktop's clipboard is emptied too.
    hooks::set_clipboard_text("old");
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(hooks::clipboard_text(), "");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(WindowClipboard, MessageBoxesAreScriptedHeadless)
{
    HWND hwnd = make_window();
    platform::testing::clear_shown_message_boxes();
    // One answer is scripted and the first box uses it up, so the two boxes after it fall back to
    // their default buttons.
    platform::testing::script_message_box_answers({IDNO});
    EXPECT_EQ(MessageBoxW(hwnd, L"Quit?", L"Brackenfold", MB_YESNO), IDNO);
    // Without a script the default button answers, and nothing blocks.
    EXPECT_EQ(MessageBoxA(hwnd, "Sure?", "Brackenfold", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(hwnd, "Done", "Brackenfold", MB_OK), IDOK);
    // Scripted and unscripted boxes are both recorded, hence three. The list was cleared at the
    // start so that boxes shown earlier do not count.
    auto shown = platform::testing::shown_message_boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Quit?");
    platform::testing::clear_shown_message_boxes();
}

} // namespace

namespace {

// A 2 x 2 PNG: red, green at half alpha / blue fully transparent, white.
const unsigned char two_by_two_png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                        0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06,
                                        0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44,
                                        0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x08, 0x1b, 0x18,
                                        0xc0, 0x34, 0x10, 0x00, 0x00, 0x3f, 0xd7, 0x08, 0x79, 0x8f, 0x13, 0x8a, 0x8a,
                                        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char not_a_png[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};

class WindowIcon : public window_test::WindowTest {};

} // namespace

TEST_F(WindowIcon, AnIconResourceOfTheExecutableBecomesTheClassIconTheDesktopShows)
{
    platform::register_resource(platform::RT_ICON_PNG, 900, two_by_two_png, sizeof two_by_two_png);
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    const HINSTANCE module = GetModuleHandleA(nullptr);
    const HICON icon = LoadIconA(module, MAKEINTRESOURCEA(900));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(900)), icon) << "a module's icon is loaded once and shared";

    // The return value is the previous icon, so 0 here means that the class had none.
    EXPECT_EQ(SetClassLongPtrW(hwnd, GCL_HICON, reinterpret_cast<LONG_PTR>(icon)), 0u);
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCL_HICON), reinterpret_cast<ULONG_PTR>(icon));
    EXPECT_EQ(SetClassLongPtrW(hwnd, GCL_HICONSM, reinterpret_cast<LONG_PTR>(icon)), 0u);
    const auto windows = platform::windows::testing::null_windows();
    ASSERT_EQ(windows.size(), 1u);
    const auto& shown = windows[0].icon;
    ASSERT_EQ(shown.width, 2);
    ASSERT_EQ(shown.height, 2);
    // Pixels run row by row as straight alpha: the half transparent green keeps its full 0xFF and
    // the invisible blue keeps its colour, as neither is multiplied by its alpha.
    const std::vector<std::uint32_t> argb = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu};
    EXPECT_EQ(shown.argb, argb);

    // Only the icons of a class can be changed.
    SetLastError(0);
    // A return of 0 can also mean that the old value was 0. Only the last error, cleared just
    // before, tells a failure apart.
    EXPECT_EQ(SetClassLongPtrW(hwnd, -12, 5), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowIcon, WhatIsNoIconResourceGivesNoIcon)
{
    platform::register_resource(platform::RT_ICON_PNG, 901, not_a_png, sizeof not_a_png);
    const HINSTANCE module = GetModuleHandleA(nullptr);
    // The resource is found under its number, but its bytes do not decode as an image.
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(901)), nullptr) << "bytes that are no PNG";
    SetLastError(0);
    // Nothing is registered under 902, so this fails in the lookup, and the last error says so.
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(902)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(platform::find_resource(reinterpret_cast<HMODULE>(0x1234), platform::RT_ICON_PNG, 900))
        << "a library's module has none of the executable's resources";
}
