#include "platform/ui/message_box.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/core/encoding.h"
#include "platform/win32/ui.h"

namespace platform {

namespace {

constexpr std::size_t kHistoryLimit = 256;

std::atomic<MessageBoxBackend> g_backend{nullptr};
std::atomic<MessageBoxLogger> g_logger{nullptr};

struct State {
    std::mutex mutex;
    std::deque<int> answers;
    std::deque<testing::ShownMessageBox> shown;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void set_message_box_backend(MessageBoxBackend backend) { g_backend.store(backend); }
void set_message_box_logger(MessageBoxLogger logger) { g_logger.store(logger); }

int default_message_box_answer(UINT type)
{
    static const int ok[] = {IDOK};
    static const int ok_cancel[] = {IDOK, IDCANCEL};
    static const int abort_retry_ignore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int yes_no_cancel[] = {IDYES, IDNO, IDCANCEL};
    static const int yes_no[] = {IDYES, IDNO};
    static const int retry_cancel[] = {IDRETRY, IDCANCEL};
    static const int cancel_try_continue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    const int* buttons = ok;
    unsigned count = 1;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = ok_cancel, count = 2;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = abort_retry_ignore, count = 3;
        break;
    case MB_YESNOCANCEL:
        buttons = yes_no_cancel, count = 3;
        break;
    case MB_YESNO:
        buttons = yes_no, count = 2;
        break;
    case MB_RETRYCANCEL:
        buttons = retry_cancel, count = 2;
        break;
    case MB_CANCELTRYCONTINUE:
        buttons = cancel_try_continue, count = 3;
        break;
    default:
        break;
    }
    const unsigned index = (type & MB_DEFMASK) >> 8;
    return buttons[index < count ? index : 0];
}

int show_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    bool scripted = false;
    int answer = 0;
    {
        State& s = state();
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
    if (MessageBoxBackend backend = g_backend.load()) {
        answer = backend(owner, text, caption, type);
        if (answer != 0)
            return answer;
    }
    std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return default_message_box_answer(type);
}

namespace testing {

void script_message_box_answers(const std::vector<int>& answers)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.insert(s.answers.end(), answers.begin(), answers.end());
}

void clear_message_box_answers()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.clear();
}

std::vector<ShownMessageBox> shown_message_boxes()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return {s.shown.begin(), s.shown.end()};
}

void clear_shown_message_boxes()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shown.clear();
}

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
