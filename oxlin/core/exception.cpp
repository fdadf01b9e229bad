/*
 * Builds exception texts and passes throws through a hook that logs them and can ask the user what
 * to do. Error descriptions are formatted through a chain of ErrorInfo links into a fixed buffer
 * inside the exception. OX_THROW_AT calls on_throw, which writes the log entry and, when the
 * dialog is enabled, first gets an answer from show_assertion_message. That function builds on
 * report_error, the general message box, and translates its answers into debug, continue or abort.
 * The dialog state is shared by all threads and guarded by one recursive lock.
 */
#include "oxlin/core/exception.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <fstream>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include "oxlin/core/log.h"
#include "platform/win32.h"

namespace oxlin {

namespace {

LogChannel exception_log("exception", log_error, 0);
LogChannel assertion_log("assertion", log_error, 0);
LogChannel assertion_info_log("assertion", log_info, 0);

bool g_assertion_dialog = false;
// Depth of open assertion dialogs, minus one: -1 when none is open, 0 while one is showing. A
// value above 0 means that the dialog was reached again from within itself.
int g_assertion_nesting = -1;

std::recursive_mutex& assertion_lock()
{
    // Made at first use, so it is ready even for a throw during the static initialization of
    // another source file. It is recursive because a nested assertion comes on the thread that
    // already holds it; a plain mutex would hang there.
    static std::recursive_mutex lock;
    return lock;
}

// Copies at most size - 1 characters of text to buffer + used, NUL-terminated; returns the new length.
int append_text(char* buffer, int size, int used, const char* text)
{
    // A null text returns before a terminator is written, so callers set buffer[0] first.
    if (!text || used >= size - 1)
        return used;
    // One byte is kept for the terminator. With size 10 and used 7 the room is 2: "abc" is cut to
    // "ab", the NUL goes to index 9 and 9 is returned. Further calls then add nothing.
    const std::size_t room = static_cast<std::size_t>(size - 1 - used);
    std::size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(buffer + used, text, n);
    used += static_cast<int>(n);
    buffer[used] = '\0';
    return used;
}

// Message-box styles and answers.
constexpr UINT k_mb_ok = 0x0;
constexpr UINT k_mb_abortretryignore = 0x2;
constexpr UINT k_mb_retrycancel = 0x5;
constexpr UINT k_mb_defbutton2 = 0x100;
constexpr UINT k_mb_report_style = 0x50010; // hand icon, set foreground, topmost
constexpr int k_id_cancel = 2;
constexpr int k_id_abort = 3;
constexpr int k_id_retry = 4;
constexpr int k_id_ignore = 5;
constexpr int k_id_tryagain = 10;
constexpr int k_id_continue = 11;

// Lines longer than this are cut in the report.
constexpr std::size_t k_report_line_width = 258;
constexpr std::size_t k_report_lines = 8;

// The last lines of a log file, oldest first, empty lines left out. An overlong line is cut and reading goes on.
void append_recent_lines(std::string& out, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::deque<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a Windows line end has to
        // be removed here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > k_report_line_width)
            line.resize(k_report_line_width);
        lines.push_back(line);
        // Holds the last eight lines while reading. Blank lines count among them and are dropped
        // only on output, so a log whose last eight lines include one blank line shows seven.
        if (lines.size() > k_report_lines)
            lines.pop_front();
    }
    for (const std::string& l : lines)
        if (!l.empty())
            out += l + "\n";
}

[[noreturn]] void abort_process()
{
    std::raise(SIGABRT);
    // Reached when a SIGABRT handler returns; the function is declared noreturn and must not come
    // back.
    __builtin_trap();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

int ErrorInfo::format(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    // The innermost link writes first and each outer link adds its context behind it. A message
    // "Not found" with context "a.txt", wrapped in a link with context "load", gives "Not found
    // ('a.txt') ('load')".
    int used = inner ? inner->format(buffer, size) : 0;
    if (used < 0)
        used = 0;
    // format is virtual, so an override may return a length beyond the buffer. Clamping keeps the
    // appends below inside it.
    if (used > size - 1)
        used = size - 1;
    if (context && *context) {
        used = append_text(buffer, size, used, " ('");
        used = append_text(buffer, size, used, context);
        used = append_text(buffer, size, used, "')");
    }
    return used;
}

int TextualErrorInfo::format(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    const int used = append_text(buffer, size, 0, message);
    // append_text leaves used at size - 1 at most, so the base always gets at least one byte for
    // its terminator. It writes the inner description and then the context directly after the
    // message, with no separator.
    return used + ErrorInfo::format(buffer + used, size - used);
}

// The last error is read here, at construction, so the object has to be built before another
// system call on this thread changes it. A code of 0 cannot be stored on purpose, since it means
// "ask the system".
SystemErrorInfo::SystemErrorInfo(DWORD code, const char* context, const ErrorInfo* inner)
    : ErrorInfo(context, inner), code_(code ? code : GetLastError())
{
}

void SystemErrorInfo::reset(DWORD code) { code_ = code ? code : GetLastError(); }

int SystemErrorInfo::format(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    const std::string text = system_error_text(code_);
    const int used = append_text(buffer, size, 0, text.c_str());
    return used + ErrorInfo::format(buffer + used, size - used);
}

std::ostream& operator<<(std::ostream& out, const SystemErrorInfo& info)
{
    char buffer[4096];
    info.format(buffer, sizeof buffer);
    return out << buffer;
}

std::string system_error_text(DWORD code)
{
    char text[4096];
    // Inserts are ignored because no arguments are passed; a message with placeholders such as %1
    // keeps them as plain text.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    if (length == 0) {
        // The system has no message for the code: name it, so that the report still says something.
        std::snprintf(text, sizeof text, "Unknown error %lu.", static_cast<unsigned long>(code));
        return text;
    }
    text[sizeof text - 1] = '\0';
    std::string result(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n'))
        result.pop_back();
    return result;
}

std::string type_name(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below, which also accepts
    // null. When demangling fails, the raw name is used.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return result;
}

// ---------------------------------------------------------------------------------------------------------------

Exception::Exception() noexcept { text_[0] = '\0'; }

Exception::Exception(const char* message) noexcept { set_text(message); }

Exception::Exception(const std::string& message) noexcept { set_text(message.c_str()); }

Exception::Exception(const ErrorInfo& info) noexcept { set_text(info); }

void Exception::set_text(const char* message) noexcept
{
    text_[0] = '\0';
    append_text(text_, text_size, 0, message);
}

void Exception::set_text(const ErrorInfo& info) noexcept
{
    text_[0] = '\0';
    // This runs inside noexcept constructors, where an escaping exception would end the process.
    // Whatever was written before the failure stays as the text.
    try {
        info.format(text_, text_size);
    } catch (...) {
    }
    text_[text_size - 1] = '\0';
}

const char* Exception::what() const noexcept
{
    // The type name is made on the first call and kept in the mutable buffer, so later calls
    // return it directly. An exception built with a null or empty message ends up here too.
    if (text_[0] == '\0') {
        try {
            describe(text_);
        } catch (...) {
        }
        text_[text_size - 1] = '\0';
    }
    return text_;
}

void Exception::describe(char* buffer) const
{
    buffer[0] = '\0';
    append_text(buffer, text_size, 0, type_name(typeid(*this)).c_str());
}

namespace io {

Failure::Failure() noexcept : Exception("i/o error") {}

// A null or empty message is replaced, so that what() does not fall back to the type name.
Failure::Failure(const char* message) noexcept : Exception(message && *message ? message : "i/o error") {}

Failure::Failure(const std::string& message) noexcept : Failure(message.c_str()) {}

} // namespace io

// ---------------------------------------------------------------------------------------------------------------

void set_assertion_dialog_enabled(bool enabled) { g_assertion_dialog = enabled; }

void debug_break()
{
    // Without a debugger attached, the signal's default action would end the process, so nothing
    // is raised.
    if (IsDebuggerPresent())
        std::raise(SIGTRAP);
}

bool on_throw(const SourceLocation& location, const std::exception& e)
{
    // With the dialog off the result is 1, so the throw is logged and goes on. With it on, the
    // dialog comes before the log entry: 0 makes the caller break into the debugger, 1 continues,
    // and 2 falls through to abort_process, after the entry has been written.
    const int result = g_assertion_dialog ? show_assertion_message(location, e.what()) : 1;
    exception_log << type_name(typeid(e)) << "\n    " << location << "\n    " << e.what() << std::endl;
    if (result == 0)
        return true;
    if (result == 1)
        return false;
    abort_process();
}

bool on_unknown_exception(const SourceLocation& location)
{
    const int result = g_assertion_dialog ? show_assertion_message(location, "Unknown Exception") : 1;
    exception_log << "Unknown Exception: "
                  << "    " << location << "..." << std::endl;
    if (result == 0)
        return true;
    if (result == 1)
        return false;
    abort_process();
}

void throw_logic_error(const SourceLocation& location, const char* message)
{
    // Constructing the standard exception from a null pointer would be undefined, so null becomes
    // an empty text.
    OX_THROW_AT(location, std::logic_error(message ? message : ""));
}

void throw_domain_error(const SourceLocation& location, const char* message)
{
    OX_THROW_AT(location, std::domain_error(message ? message : ""));
}

void throw_runtime_error(const SourceLocation& location, const char* message)
{
    OX_THROW_AT(location, std::runtime_error(message ? message : ""));
}

void throw_not_implemented() { throw Exception("NOT IMPLEMENTED"); }

// ---------------------------------------------------------------------------------------------------------------

int report_error(const char* text, const char* caption, int mode, HWND owner, const char* extra)
{
    try {
        if ((mode & (report_retry | report_ignore)) == 0)
            mode &= ~report_cancel;
        // Just two combinations get their own buttons: 3 (cancel, retry) and 7 (cancel, retry,
        // ignore), the latter with Retry as the default. Others, such as 2 or 5, show a single OK
        // button.
        UINT style = k_mb_ok;
        if (mode == (report_cancel | report_retry))
            style = k_mb_retrycancel;
        else if (mode == (report_cancel | report_retry | report_ignore))
            style = k_mb_abortretryignore | k_mb_defbutton2;
        style |= k_mb_report_style;

        std::string message;
        if (text) {
            message += text;
            message += "\n\n";
        }
        const LogStream* sink = info_log.sink();
        if (sink && !sink->buffer()->file_name().empty()) {
            const LogFileBuf& buffer = *sink->buffer();
            message += "Recent log entries (\"" + buffer.file_name() + "\"):\n";
            // Read the file where it was really opened: the fallback folders may have moved it.
            append_recent_lines(message, buffer.opened_path().empty() ? buffer.file_name() : buffer.opened_path());
            message += "\n";
        }
        if (extra)
            message += extra;

        // The button codes are folded into ReportMode values, so cancel and abort both give 1. OK
        // gives 0, as does a box that could not be shown.
        switch (MessageBoxA(owner, message.c_str(), caption, style)) {
        case k_id_cancel:
        case k_id_abort:
            return 1;
        case k_id_retry:
        case k_id_tryagain:
            return 2;
        case k_id_ignore:
        case k_id_continue:
            return 4;
        default:
            return 0;
        }
    } catch (const std::exception& e) {
        error_log << "ox::report_error() failed with std::exception: " << e.what() << std::endl;
    } catch (...) {
        error_log << "ox::report_error() failed" << std::endl;
    }
    // Failures while reporting are logged and not passed on, and the caller sees them as cancel.
    return 1;
}

int report_exception(const std::exception& e, int mode, HWND owner, const char* extra)
{
    const std::string caption = type_name(typeid(e));
    return report_error(e.what(), caption.c_str(), mode, owner, extra);
}

int show_assertion_message(const SourceLocation& location, const char* text)
{
    // Held while the dialog is open, so an assertion on another thread waits until this one has
    // been answered.
    std::lock_guard<std::recursive_mutex> guard(assertion_lock());
    // The first entry raises the depth from -1 to 0 and goes on. A nested one reaches 1, restores
    // 0 and answers "continue" without a second box. Each way out must undo the increment, or
    // later assertions would be taken for nested ones.
    if (++g_assertion_nesting > 0) {
        // Reached again from inside the open dialog (its message loop): only note it.
        --g_assertion_nesting;
        assertion_log << "Nested failed assertion: \n"
                      << "    " << location << (text ? text : "") << std::endl;
        return 1;
    }
    int answer = 0;
    MSG quit{};
    bool quit_removed = false;
    try {
        // This window layer keeps no owned pop-ups apart from their owners, so the last active pop-up of the
        // active window is the active window itself.
        const HWND owner = GetActiveWindow();
        // A pending quit message would end the box's own message loop before it is seen.
        quit_removed = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        std::string extra;
        if (location.file && *location.file)
            extra += std::string("File:     ") + location.file + "\n";
        if (location.line != 0)
            extra += "Line:     " + std::to_string(location.line) + "\n";
        if (location.function)
            extra += std::string("Function: ") + location.function + "\n";
        extra += "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
                 "Press 'Ignore' to continue program execution\n";
        answer = report_error(text, "Assertion failed!", 7, owner, extra.c_str());
        // The quit message taken out above is posted again with its exit code, here and in the
        // handler, so that the program's own message loop still ends.
        if (quit_removed)
            PostQuitMessage(static_cast<int>(quit.wParam));
    } catch (...) {
        if (quit_removed)
            PostQuitMessage(static_cast<int>(quit.wParam));
        --g_assertion_nesting;
        assertion_log << "\n"
                      << "    " << location << std::endl
                      << "    "
                      << "Unexpected exception within ox::show_assertion_message()" << std::endl;
        return 2;
    }
    --g_assertion_nesting;
    // Turns report answers into dialog answers: 4 (ignore) becomes 1, continue; 2 (retry) becomes
    // 0, debug. The rest become 2, abort, including the 1 that report_error returns after an
    // internal failure.
    if (answer == 4)
        return 1;
    if (answer == 2)
        return 0;
    return 2;
}

} // namespace oxlin
