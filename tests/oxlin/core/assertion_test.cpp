// The assertion dialog and the error report's own failures: answers, the owner window, a pending quit message
// that must survive the box, nesting, and report_error's result when something inside it throws.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "platform/window/backend.h"
#include "platform/window/window_core_testing.h"
#include "tests/oxlin/core/log_capture.h"

namespace {

const oxlin::SourceLocation k_location{"game.cpp", 12, "Game::step"};

// What the box saw while it was shown.
struct Seen {
    HWND owner = nullptr;
    bool quit_pending = false;
    // Stays -1 unless the box made a nested call, whose results are 0, 1 or 2.
    int nested = -1;
    int calls = 0;
};
// The box functions are plain function pointers and cannot capture, so they take their orders and
// leave their findings in these globals.
Seen g_seen;
int g_answer = IDOK;
bool g_nest = false;

int recording_box(HWND owner, const std::string&, const std::string&, UINT)
{
    ++g_seen.calls;
    g_seen.owner = owner;
    MSG m;
    // PM_NOREMOVE only looks. Taking the message out here would hide from the test whether it was
    // posted again.
    g_seen.quit_pending = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    // If the nested call opened a box too, it would come back here with g_nest still set and
    // recurse without end.
    if (g_nest)
        g_seen.nested = oxlin::show_assertion_message(k_location, "inner");
    return g_answer;
}

int throwing_box(HWND, const std::string&, const std::string&, UINT) { throw std::runtime_error("no display left"); }

// A message-box backend that hands every box to one of the functions above.
class FunctionBox : public platform::ui::Backend {
public:
    using Show = int (*)(HWND, const std::string&, const std::string&, UINT);
    explicit FunctionBox(Show show) : show_(show) {}
    int show(HWND owner, const std::string& text, const std::string& caption, UINT type) override
    {
        return show_(owner, text, caption, type);
    }

private:
    Show show_;
};
// Backends are installed by address, so both live as long as the program and not just for one
// test.
FunctionBox g_recording_box(&recording_box);
FunctionBox g_throwing_box(&throwing_box);

class Assertion : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::set_headless(true);
        platform::windows::testing::reset();
        platform::testing::clear_message_box_answers();
        platform::testing::clear_shown_message_boxes();
        platform::testing::set_message_box_backend(&g_recording_box);
        // The globals outlive the fixture object, so what the previous test left is cleared here.
        g_seen = Seen{};
        g_answer = IDOK;
        g_nest = false;
    }
    void TearDown() override
    {
        platform::testing::set_message_box_backend(nullptr);
        MSG m;
        // Empties the thread's message queue. A quit message left behind would be found by the
        // next test that peeks for one.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        platform::windows::testing::reset();
        platform::testing::set_headless(std::nullopt);
    }
};

TEST_F(Assertion, AnswersMapToRetryContinueAndAbort)
{
    // IDOK is none of the three buttons named in the text and must count as Abort, so an
    // unexpected answer never means continue.
    const struct {
        int button;
        int result;
    } cases[] = {{IDIGNORE, 1}, {IDRETRY, 0}, {IDABORT, 2}, {IDOK, 2}};
    for (const auto& c : cases) {
        g_answer = c.button;
        EXPECT_EQ(oxlin::show_assertion_message(k_location, "x > 0"), c.result) << c.button;
    }
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Assertion failed!");
    EXPECT_EQ(boxes.back().type, 0x50112u);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(boxes.back().text.rfind("x > 0\n\n", 0), 0u) << boxes.back().text;
    EXPECT_NE(boxes.back().text.find("File:     game.cpp\nLine:     12\nFunction: Game::step\n\nPress 'Abort'  to "
                                     "stop program execution\nPress 'Retry'  to debug program\nPress 'Ignore' to "
                                     "continue program execution\n"),
              std::string::npos)
        << boxes.back().text;
}

TEST_F(Assertion, OwnedByTheActiveWindowAndAPendingQuitSurvivesTheBox)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AssertionOwner";
    RegisterClassA(&wc);
    const HWND window = CreateWindowExA(0, "AssertionOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetActiveWindow(window);
    ASSERT_EQ(GetActiveWindow(), window);

    // A quit message already in the queue would make a real message box close at once. The dialog
    // therefore has to take it out, show the box and post it again; the 7 lets the test recognise
    // it.
    PostQuitMessage(7);
    g_answer = IDIGNORE;
    EXPECT_EQ(oxlin::show_assertion_message(k_location, "x"), 1);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.owner, window);
    EXPECT_FALSE(g_seen.quit_pending) << "the quit message is held back while the box is shown";
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u) << "posted again with its exit code";
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "and only once";
    DestroyWindow(window);
}

TEST_F(Assertion, WithoutAQuitMessageNoneIsPostedAndReachedAgainItIsOnlyLogged)
{
    ox_test::DefaultLogTail log;
    g_nest = true;
    // Retry gives 0 while the nested call is expected to give 1, so the nested result cannot have
    // come from this answer.
    g_answer = IDRETRY;
    EXPECT_EQ(oxlin::show_assertion_message(k_location, "outer"), 0);
    EXPECT_EQ(g_seen.calls, 1) << "the nested call shows no box";
    EXPECT_EQ(g_seen.nested, 1);
    EXPECT_NE(log.text().find("Nested failed assertion: "), std::string::npos) << log.text();
    MSG m;
    // The counterpart of the test before: posting a quit message when none was pending would end
    // the program after a mere Retry.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Assertion, ReportErrorAnswersOneWhenSomethingInsideThrows)
{
    ox_test::DefaultLogTail log;
    // Replaces the recording box that SetUp installed.
    platform::testing::set_message_box_backend(&g_throwing_box);
    // The exception must not leave report_error. Its text goes to the log, and the caller gets 1,
    // the same value that Abort gives in mode 7.
    EXPECT_EQ(oxlin::report_error("text", "caption", 7, nullptr, nullptr), 1);
    EXPECT_NE(log.text().find("ox::report_error() failed with std::exception: no display left"), std::string::npos)
        << log.text();
}

} // namespace
