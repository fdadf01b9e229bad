/*
 * Exercises a Win32-style layer: its random numbers, GUID text conversion, message boxes and
 * process figures. The rand, GUID and process tests stand alone. The message box tests share
 * process-wide state, namely the recorded boxes, the scripted answers, the logger and the backend,
 * so a fixture resets it around them. A call to a message box is then followed to its answer, to
 * the recorded history and to the logged line.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/win32.h"

namespace {

// ---- rand ----

TEST(Rand, FollowsTheWindowsGeneratorAndStartsAtSeedOnePerThread)
{
    static_assert(RAND_MAX == 32767);
    srand(1);
    // The well-known recurrence multiplies the state by 214013, adds 2531011 and returns bits 16
    // to 30. From seed 1 the state becomes 2745024, and 2745024 >> 16 is 41, the first value here.
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    std::vector<int> got;
    for (std::size_t i = 0; i < expected.size(); ++i)
        got.push_back(rand());
    EXPECT_EQ(got, expected);

    // A new thread starts from seed 1 whatever this thread did.
    srand(12345);
    // Moves this thread's state well away from seed 1, so a generator shared between threads could
    // not give 41 first in the new thread.
    rand();
    std::vector<int> fresh;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            fresh.push_back(rand());
    }).join();
    EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334}));

    srand(7);
    const int a = rand();
    srand(7);
    EXPECT_EQ(rand(), a);
    for (int i = 0; i < 1000; ++i) {
        const int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RAND_MAX);
    }
}

// ---- GUIDs ----

TEST(Guids, TextFormRoundTripsAndFreshGuidsAreVersionFour)
{
    const GUID known = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. The
    // returned count includes that terminator, and a buffer of 38 gives 0.
    wchar_t text[39];
    ASSERT_EQ(StringFromGUID2(known, text, 39), 39);
    EXPECT_STREQ(text, L"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(StringFromGUID2(known, text, 38), 0);

    GUID back{};
    // Lower-case digits must parse to the same value, although the text form is written in upper
    // case.
    ASSERT_EQ(CLSIDFromString(L"{6b29fc40-ca47-1067-b31d-00dd010662da}", &back), S_OK);
    EXPECT_TRUE(back == known);
    // In order: empty text, one digit too few, no braces, a character after the closing brace, a
    // wrong separator, and a last digit that is not hexadecimal.
    for (const wchar_t* bad : {L"", L"{6B29FC40-CA47-1067-B31D-00DD010662D}", L"6B29FC40-CA47-1067-B31D-00DD010662DA",
                               L"{6B29FC40-CA47-1067-B31D-00DD010662DA}x", L"{6B29FC40xCA47-1067-B31D-00DD010662DA}",
                               L"{6B29FC40-CA47-1067-B31D-00DD010662DG}"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        // The two parsers reject the same text with different error codes, so callers cannot treat
        // them as interchangeable.
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
        EXPECT_EQ(IIDFromString(bad, &back), E_INVALIDARG);
    }

    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 carry the version, 4 for random GUIDs. The next check wants
        // the top two bits of Data4[0] to be binary 10, which puts that byte between 0x80 and
        // 0xBF.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        LPOLESTR allocated = nullptr;
        ASSERT_EQ(StringFromIID(g, &allocated), S_OK);
        EXPECT_EQ(std::wcslen(allocated), 38u);
        seen.insert(allocated);
        GUID parsed{};
        EXPECT_EQ(IIDFromString(allocated, &parsed), S_OK);
        EXPECT_TRUE(parsed == g);
        // StringFromIID hands the string over to the caller, so it is freed here, after its last
        // use; the set holds its own copy.
        CoTaskMemFree(allocated);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

// ---- message boxes ----

struct Logged {
    // Static because the logger is a plain function pointer and has no object to carry the lines.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void log(std::string_view caption, std::string_view text, UINT)
    {
        lines().push_back(std::string(caption) + "|" + std::string(text));
    }
};

// Clears what an earlier test may have left before installing the logger, and detaches the logger
// and backend afterwards. The recorded boxes are cleared in SetUp alone, so that is what lets the
// tests count from zero.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::clear_shown_message_boxes();
        platform::testing::clear_message_box_answers();
        Logged::lines().clear();
        platform::set_message_box_logger(&Logged::log);
    }
    void TearDown() override
    {
        platform::set_message_box_logger(nullptr);
        platform::set_message_box_backend(nullptr);
        platform::testing::clear_message_box_answers();
    }
};

TEST_F(MessageBoxes, HeadlessTheDefaultButtonAnswers)
{
    // The low bits choose the set of buttons and the MB_DEFBUTTON bits the position in it.
    // MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 picks the second of Abort, Retry, Ignore, hence IDRETRY.
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONHAND | MB_SETFOREGROUND | MB_TOPMOST, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}, // the assertion dialog's 0x102
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_OK | MB_DEFBUTTON3, IDOK}, // a default button the box does not have: the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer);
    }
    const auto shown = platform::testing::shown_message_boxes();
    ASSERT_EQ(shown.size(), std::size(cases));
    EXPECT_EQ(shown[0].caption, "caption");
    EXPECT_EQ(shown[0].text, "text");
    // The flags are recorded unchanged: MB_ICONHAND 0x10, MB_SETFOREGROUND 0x10000 and MB_TOPMOST
    // 0x40000 add up to 0x50010, with MB_OK being 0.
    EXPECT_EQ(shown[0].type, 0x50010u);
    EXPECT_EQ(Logged::lines().size(), std::size(cases));
}

TEST_F(MessageBoxes, ScriptedAnswersAreUsedInOrderAndWideTextIsShownAsUtf8)
{
    // Two answers for three boxes: the third box has to fall back to its default, the first
    // button.
    platform::testing::script_message_box_answers({IDNO, IDCANCEL});
    EXPECT_EQ(MessageBoxW(nullptr, L"Сохранить?", L"Игра", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Game", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Last", "Game", MB_YESNOCANCEL), IDYES); // script used up: the default
    const auto shown = platform::testing::shown_message_boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Игра");
    EXPECT_EQ(shown[0].text, "Сохранить?");
    EXPECT_EQ(Logged::lines().front(), "Игра|Сохранить?");
}

TEST_F(MessageBoxes, ABackendThatCannotShowFallsBackToHeadless)
{
    // A static can be used by the lambda without a capture. It is set to zero again below so that
    // repeating the test in one process still counts from zero.
    static int calls = 0;
    calls = 0;
    // Returning 0 names no button and means the box could not be shown. The default then answers,
    // here the second button, Cancel.
    platform::set_message_box_backend([](HWND, const std::string&, const std::string&, UINT) {
        ++calls;
        return 0;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(calls, 1);
    platform::set_message_box_backend([](HWND, const std::string&, const std::string&, UINT) { return IDRETRY; });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
}

// ---- process figures ----

TEST(Process, MemoryFiguresAndDebuggerOutput)
{
    PROCESS_MEMORY_COUNTERS counters{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    EXPECT_EQ(counters.cb, sizeof counters);
    EXPECT_GT(counters.WorkingSetSize, 0u);
    EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);
    EXPECT_GE(counters.PeakPagefileUsage, counters.PagefileUsage);
    // A size one byte short of the structure must be refused, with the reason in the last error.
    EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    MEMORYSTATUSEX status{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&status)); // dwLength not set
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);

    // Not traced in a test run: debugger output and breaks do nothing.
    if (!IsDebuggerPresent()) {
        // Captures the error stream so that stray debugger text would show up; reaching the
        // comparison also proves that DebugBreak returned.
        testing::internal::CaptureStderr();
        OutputDebugStringA("hidden\n");
        OutputDebugStringW(L"hidden\n");
        DebugBreak();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

} // namespace
