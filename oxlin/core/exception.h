#pragma once
// The maker's exception family, the throw hook every throw passes first, and the error-report message box.
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <typeinfo>

#include "platform/win32/types.h"

namespace oxlin {

// Where a throw or a report comes from. Any member may be null or empty.
struct SourceLocation {
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
};

// The location of the calling code.
#define OX_SOURCE_LOCATION (::oxlin::SourceLocation{__FILE__, __LINE__, __func__})

// A link in a chain of error descriptions, built on the stack by the thrower; it lives only until the exception's
// text has been made. The inner description writes first, then " ('context')" is appended.
class ErrorInfo {
public:
    explicit ErrorInfo(const char* context = nullptr, const ErrorInfo* inner = nullptr) : context(context), inner(inner)
    {
    }
    virtual ~ErrorInfo() = default;

    // Writes the description into buffer (always NUL-terminated when size > 0) and returns its length.
    virtual int format(char* buffer, int size) const;

    const char* context;
    const ErrorInfo* inner;
};

// A message followed by what the base writes.
class TextualErrorInfo : public ErrorInfo {
public:
    explicit TextualErrorInfo(const char* message, const char* context = nullptr, const ErrorInfo* inner = nullptr)
        : ErrorInfo(context, inner), message(message)
    {
    }
    int format(char* buffer, int size) const override;

    const char* message;
};

// The system's message for an error code. Built with 0 it takes the calling thread's last error.
class SystemErrorInfo : public ErrorInfo {
public:
    explicit SystemErrorInfo(DWORD code = 0, const char* context = nullptr, const ErrorInfo* inner = nullptr);
    void reset(DWORD code = 0);
    DWORD code() const { return code_; }
    int format(char* buffer, int size) const override;

private:
    DWORD code_;
};

// Writes the description (made in a 4096-byte buffer).
std::ostream& operator<<(std::ostream& out, const SystemErrorInfo& info);

// The system's message text for an error code, without a trailing line end.
std::string system_error_text(DWORD code);

// The readable name of a type (demangled), as log entries and reports show it.
std::string type_name(const std::type_info& type);

// Base of the maker's exceptions. The text lives inside the object (no allocation); an exception without a message
// reports its type name.
class Exception : public std::exception {
public:
    static constexpr int text_size = 2048;

    Exception() noexcept;
    explicit Exception(const char* message) noexcept;
    explicit Exception(const std::string& message) noexcept;
    explicit Exception(const ErrorInfo& info) noexcept;
    ~Exception() override = default;

    const char* what() const noexcept override;
    // Writes the run-time type name into buffer (at most text_size characters, NUL-terminated).
    virtual void describe(char* buffer) const;

protected:
    void set_text(const char* message) noexcept;
    void set_text(const ErrorInfo& info) noexcept;

private:
    mutable char text_[text_size];
};

namespace io {

// The exception of the object streams and files.
class Failure : public Exception {
public:
    Failure() noexcept;
    explicit Failure(const char* message) noexcept;
    explicit Failure(const std::string& message) noexcept;
    explicit Failure(const ErrorInfo& info) noexcept : Exception(info) {}
};

} // namespace io

// The throw hook: logs the exception on the "exception" channel. True asks the thrower to break into the
// debugger before throwing.
bool on_throw(const SourceLocation& location, const std::exception& e);
// The same for thrown objects that are not standard exceptions.
bool on_unknown_exception(const SourceLocation& location);

// Breaks into an attached debugger.
void debug_break();

[[noreturn]] void throw_logic_error(const SourceLocation& location, const char* message);
[[noreturn]] void throw_domain_error(const SourceLocation& location, const char* message);
[[noreturn]] void throw_runtime_error(const SourceLocation& location, const char* message);

// Throws oxlin::Exception "NOT IMPLEMENTED" for a case the code has no way for (an operator the ".log.ini" reader
// does not support, a stream record it cannot follow, a pixel layout an operation has no loop for). It passes no
// throw hook: no log entry and no debugger break, as these throws have always been.
[[noreturn]] void throw_not_implemented();

// Report modes (bit sets) and answers.
enum ReportMode : int { report_cancel = 1, report_retry = 2, report_ignore = 4 };

// The error-report message box: text, recent log lines, extra text. Answers 0 (OK), 1 (cancel or abort), 2 (retry)
// or 4 (ignore); 1 after an internal failure.
int report_error(const char* text, const char* caption, int mode, HWND owner, const char* extra);
int report_exception(const std::exception& e, int mode, HWND owner, const char* extra);
// The assertion dialog: 0 retry (debug), 1 continue, 2 abort.
int show_assertion_message(const SourceLocation& location, const char* text);

// Whether on_throw shows the assertion dialog; off, and nothing in the program turns it on.
void set_assertion_dialog_enabled(bool enabled);

} // namespace oxlin

// Throws an exception object at an explicit location: the hook is called first, then the debugger break when it
// asks for one, then the throw.
#define OX_THROW_AT(location, ...)                                                                                     \
    do {                                                                                                               \
        auto ox_exception_ = (__VA_ARGS__);                                                                            \
        if (::oxlin::on_throw((location), ox_exception_))                                                              \
            ::oxlin::debug_break();                                                                                    \
        throw ox_exception_;                                                                                           \
    } while (false)

// Throws an exception object at the calling code's location.
#define OX_THROW(...) OX_THROW_AT(OX_SOURCE_LOCATION, __VA_ARGS__)
