// Message boxes: the scripted answers of tests, the history, the logger, and the backend that shows the rest.
#include "platform/ui/message_box.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/core/encoding.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32/ui.h"

namespace platform {

namespace {

constexpr std::size_t kHistoryLimit = 256;

std::atomic<ui::Backend*> g_test_backend{nullptr};
std::atomic<MessageBoxLogger> g_logger{nullptr};

struct State {
    std::mutex mutex;
    std::deque<int> answers;
    std::deque<testing::ShownMessageBox> shown;
};

State& message_box_state()
{
    static State s;
    return s;
}

} // namespace

void set_message_box_logger(MessageBoxLogger logger) { g_logger.store(logger); }

std::vector<int> message_box_buttons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int default_message_box_answer(UINT type)
{
    const std::vector<int> buttons = message_box_buttons(type);
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

int show_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    bool scripted = false;
    int answer = 0;
    {
        State& s = message_box_state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.shown.push_back({caption, text, type});
        if (s.shown.size() > kHistoryLimit)
            s.shown.pop_front();
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
            scripted = true;
        }
    }
    if (MessageBoxLogger logger = g_logger.load())
        logger(caption, text, type);
    if (scripted)
        return answer;
    ui::Backend* test_backend = g_test_backend.load();
    ui::Backend& backend = test_backend ? *test_backend : ui::backend();
    answer = backend.show(owner, text, caption, type);
    if (answer == 0 && &backend != &ui::null_backend())
        answer = ui::null_backend().show(owner, text, caption, type);
    return answer;
}

namespace testing {

void script_message_box_answers(const std::vector<int>& answers)
{
    State& s = message_box_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.insert(s.answers.end(), answers.begin(), answers.end());
}

void clear_message_box_answers()
{
    State& s = message_box_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.clear();
}

std::vector<ShownMessageBox> shown_message_boxes()
{
    State& s = message_box_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return {s.shown.begin(), s.shown.end()};
}

void clear_shown_message_boxes()
{
    State& s = message_box_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shown.clear();
}

void set_message_box_backend(ui::Backend* backend) { g_test_backend.store(backend); }

} // namespace testing

} // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null caption shows "Error", as on Windows.
    return platform::show_message_box(owner, text ? text : "", caption ? caption : "Error", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return platform::show_message_box(owner, platform::wide_to_utf8(text ? text : L""),
                                      caption ? platform::wide_to_utf8(caption) : std::string("Error"), type);
}
