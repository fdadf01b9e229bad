#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_box_testing.h"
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
        platform::testing::set_message_box_backend(nullptr);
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

// A backend that answers every box with one button, counting the boxes.
struct FixedBackend final : platform::ui::Backend {
    explicit FixedBackend(int answer) : answer(answer) {}
    int show(HWND, const std::string&, const std::string&, UINT) override
    {
        ++calls;
        return answer;
    }
    int answer;
    int calls = 0;
};

TEST_F(MessageBoxes, ABackendThatCannotShowFallsBackToHeadless)
{
    FixedBackend cannot(0);
    platform::testing::set_message_box_backend(&cannot);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(cannot.calls, 1);
    FixedBackend retry(IDRETRY);
    platform::testing::set_message_box_backend(&retry);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
}

} // namespace

namespace {

// Which backend shows a box: the desktop decides unless BRACKENFOLD_UI names one. Only the choice is looked at:
// an SDL box on the test display would wait for a click.
TEST(MessageBoxBackend, ChosenByTheDesktopUnlessNamed)
{
    const struct {
        const char* name; // null: unset
        bool headless;
        bool null_chosen;
    } cases[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"null", false, true},
        {"sdl", true, false},  {"vulkan", true, true},  {"vulkan", false, false},
    };
    std::optional<std::string> saved;
    if (const char* old = std::getenv("BRACKENFOLD_UI"))
        saved = old;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(unset)") + (c.headless ? " headless" : " desktop"));
        if (c.name)
            setenv("BRACKENFOLD_UI", c.name, 1);
        else
            unsetenv("BRACKENFOLD_UI");
        platform::testing::set_headless(c.headless);
        platform::ui::Backend& chosen = platform::ui::backend();
        EXPECT_EQ(&chosen == &platform::ui::null_backend(), c.null_chosen);
        EXPECT_EQ(&chosen == &platform::ui::sdl_backend(), !c.null_chosen);
    }
    platform::testing::set_headless(std::nullopt);
    if (saved)
        setenv("BRACKENFOLD_UI", saved->c_str(), 1);
    else
        unsetenv("BRACKENFOLD_UI");
}

} // namespace
