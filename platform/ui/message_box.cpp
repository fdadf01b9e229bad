// Message boxes: the scripted answers of tests, the history, the logger, and the backend that shows the rest.
#include "platform/ui/message_box.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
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

// A UTF-8 continuation byte does not start a column.
bool starts_column(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

bool in_name(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
}

std::string home_as_tilde(const std::string& text)
{
    const char* env = std::getenv("HOME");
    std::string home = env != nullptr ? env : "";
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.size() < 2)
        return text;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(home, from)) != std::string::npos;) {
        const std::size_t end = at + home.size();
        // The home folder itself or a path in it; not "/home/annabel" for "/home/anna".
        const bool whole = end == text.size() || text[end] == '/' || text[end] == '\\' || !in_name(text[end]);
        // And where a path starts: not "/x/home/anna".
        const bool starts = at == 0 || !(in_name(text[at - 1]) || text[at - 1] == '/' || text[at - 1] == '~');
        out.append(text, from, at - from);
        out += whole && starts ? std::string("~") : home;
        from = end;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// One line (no line break in it) broken into lines of at most message_columns columns.
void wrap_line(const std::string& line, std::string& out)
{
    std::size_t start = 0;
    while (true) {
        // The byte index past message_columns columns from start, or the line's end.
        std::size_t columns = 0, end = start;
        while (end < line.size() && (columns < message_columns || !starts_column(line[end]))) {
            if (starts_column(line[end]))
                ++columns;
            ++end;
        }
        if (end >= line.size()) {
            out.append(line, start, std::string::npos);
            return;
        }
        std::size_t cut = std::string::npos, next = 0;
        // A space at the column itself ends the line as well as one before it.
        for (std::size_t i = end + 1; i-- > start + 1;)
            if (line[i] == ' ') {
                cut = i;
                next = i + 1;
                break;
            }
        if (cut == std::string::npos)
            for (std::size_t i = end; i-- > start + 1;)
                if (line[i] == '/' || line[i] == '\\') {
                    cut = i + 1;
                    next = i + 1;
                    break;
                }
        if (cut == std::string::npos)
            cut = next = end;
        std::size_t keep = cut;
        while (keep > start && line[keep - 1] == ' ')
            --keep;
        out.append(line, start, keep - start);
        out += '\n';
        while (next < line.size() && line[next] == ' ')
            ++next;
        start = next;
        if (start >= line.size())
            return;
    }
}

} // namespace

std::string readable_message_text(const std::string& text)
{
    const std::string homed = home_as_tilde(text);
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t nl = homed.find('\n', from);
        std::string line = homed.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.pop_back();
        wrap_line(line, out);
        if (nl == std::string::npos)
            return out;
        out += cr ? "\r\n" : "\n";
        from = nl + 1;
    }
}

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
    const std::string shown = readable_message_text(text);
    {
        State& s = message_box_state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.shown.push_back({caption, text, type, shown});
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
    // The lines are broken for a box the desktop draws; headless, the text goes to the error stream whole, as to
    // the log, where a program or a person searching it finds the sentence unbroken.
    answer = backend.show(owner, &backend == &ui::null_backend() ? text : shown, caption, type);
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
