#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/win32.h"

namespace {

// ---- message boxes ----

struct Logged {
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
    EXPECT_EQ(shown[0].type, 0x50010u);
    EXPECT_EQ(Logged::lines().size(), std::size(cases));
}

TEST_F(MessageBoxes, ScriptedAnswersAreUsedInOrderAndWideTextIsShownAsUtf8)
{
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
    static int calls = 0;
    calls = 0;
    platform::set_message_box_backend([](HWND, const std::string&, const std::string&, UINT) {
        ++calls;
        return 0;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(calls, 1);
    platform::set_message_box_backend([](HWND, const std::string&, const std::string&, UINT) { return IDRETRY; });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
}

} // namespace
