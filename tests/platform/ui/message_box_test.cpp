#include <gtest/gtest.h>

#include <algorithm>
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
    // No box was drawn: the error stream gets the sentence whole, as the log does, not broken at 60 columns.
    platform::testing::set_message_box_backend(&cannot);
    const std::string sentence = std::string(50, 'a') + " " + std::string(50, 'b');
    ::testing::internal::CaptureStderr();
    MessageBoxA(nullptr, sentence.c_str(), "c", MB_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(sentence), std::string::npos);
}

// What the backend shows: each path in the home folder as "~", each line within 60 columns, broken where the
// text has a space (else after a '/'); the history keeps the text as given beside it, and the log gets it whole.
struct ShownBackend final : platform::ui::Backend {
    int show(HWND, const std::string& text, const std::string&, UINT) override
    {
        shown = text;
        return IDOK;
    }
    std::string shown;
};

std::size_t widest_line(const std::string& text)
{
    std::size_t widest = 0, columns = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            columns = 0;
            continue;
        }
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            widest = std::max(widest, ++columns);
    }
    return widest;
}

TEST_F(MessageBoxes, ABoxShowsPathsFromHomeAndLinesOfAtMostSixtyColumns)
{
    std::optional<std::string> saved;
    if (const char* old = std::getenv("HOME"))
        saved = old;
    setenv("HOME", "/home/anna", 1);
    const std::string damaged = "The list of players could not be read; it was made again from the profile folders. "
                                "The damaged file was kept as /home/anna/.local/share/Oxlinworks/Brackenfold/"
                                "users.id.bad.";
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Short and sweet.", "Short and sweet."},
        {"/home/anna", "~"},
        {"Kept as /home/anna/x.bad, not /home/annabel/x or /x/home/anna/y.",
         "Kept as ~/x.bad, not /home/annabel/x or /x/home/anna/y."},
        // Exactly 60 columns stay one line; the space after them breaks it.
        {std::string(60, 'a') + " b", std::string(60, 'a') + "\nb"},
        {damaged, "The list of players could not be read; it was made again\nfrom the profile folders. The damaged "
                  "file was kept as\n~/.local/share/Oxlinworks/Brackenfold/users.id.bad."},
        // A path with no space in it breaks after a '/'; a word with neither at the column.
        {"/var/" + std::string(70, 'p') + "/f", "/var/\n" + std::string(60, 'p') + "\n" + std::string(10, 'p') + "/f"},
        // The text's own breaks stay, "\r\n" too; columns are characters, not bytes.
        {"One.\r\nTwo.\n\nThree.", "One.\r\nTwo.\n\nThree."},
        {std::string(30, 'x') + " " +
             [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i)
                     s += "\xd0\xb6"; // ж
                 return s;
             }(),
         std::string(30, 'x') + "\n" +
             [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i)
                     s += "\xd0\xb6";
                 return s;
             }()},
    };
    ShownBackend backend;
    platform::testing::set_message_box_backend(&backend);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::readable_message_text(c.text), c.shown);
        EXPECT_LE(widest_line(platform::readable_message_text(c.text)), platform::message_columns);
        MessageBoxA(nullptr, c.text.c_str(), "Brackenfold", MB_OK);
        EXPECT_EQ(backend.shown, c.shown);
        const auto boxes = platform::testing::shown_message_boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, c.text);
        EXPECT_EQ(boxes.back().shown, c.shown);
        EXPECT_EQ(Logged::lines().back(), "Brackenfold|" + c.text);
    }
    if (saved)
        setenv("HOME", saved->c_str(), 1);
    else
        unsetenv("HOME");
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
