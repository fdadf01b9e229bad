// GetCommandLineA/W from the process's arguments, and ExitProcess with its test hook.
#include "platform/core/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/command_line_testing.h"
#include "platform/core/encoding.h"
#include "platform/win32/startup.h"

namespace platform {

namespace {

// One lock guards all the fields. `text` wins over `arguments`, and with neither set the process's
// own arguments are used.
struct CommandLineState {
    std::mutex lock;
    std::optional<std::vector<std::string>> arguments;
    std::optional<std::string> text;
    // The texts handed out stay valid until the next call changes them, as the pointers Windows gives do.
    std::string narrow;
    std::wstring wide;
    std::function<void(UINT)> exit_hook;
};

CommandLineState& command_line_state()
{
    static CommandLineState s;
    return s;
}

std::vector<std::string> own_arguments()
{
    // The kernel ends each argument with a zero byte, so an empty argument shows as two zeros in a
    // row and is kept.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Keeps a last argument that has no zero after it.
    if (!current.empty())
        out.push_back(current);
    return out;
}

// The caller holds the lock.
std::string& current_text(CommandLineState& s)
{
    if (s.text)
        s.narrow = *s.text;
    else
        s.narrow = join_command_line(s.arguments ? *s.arguments : own_arguments());
    return s.narrow;
}

} // namespace

std::string quote_command_line_argument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they stand before a quote,
    // since only there do they have to be doubled.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Two for each one held back, and one to escape the quote itself: one backslash and a
            // quote become three backslashes and a quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so a trailing backslash is doubled; left single, it would escape
    // that quote and the argument would run on.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string join_command_line(const std::vector<std::string>& arguments)
{
    std::string out;
    for (const std::string& a : arguments) {
        // An empty first argument is already written as two quotes, so the blank after it is not
        // lost.
        if (!out.empty())
            out += ' ';
        out += quote_command_line_argument(a);
    }
    return out;
}

namespace testing {

void set_command_line_arguments(std::optional<std::vector<std::string>> arguments)
{
    CommandLineState& s = command_line_state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.arguments = std::move(arguments);
    // A fixed text would hide the new arguments, as current_text looks at it first.
    s.text.reset();
}

void set_command_line_text(std::optional<std::string> text)
{
    CommandLineState& s = command_line_state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.text = std::move(text);
}

void set_exit_hook(std::function<void(UINT)> hook)
{
    CommandLineState& s = command_line_state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.exit_hook = std::move(hook);
}

} // namespace testing

} // namespace platform

LPSTR GetCommandLineA()
{
    auto& s = platform::command_line_state();
    std::lock_guard<std::mutex> guard(s.lock);
    return platform::current_text(s).data();
}

LPWSTR GetCommandLineW()
{
    auto& s = platform::command_line_state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Rebuilt from the narrow text at each call, so both forms follow the same replacement.
    s.wide = platform::utf8_to_wide(platform::current_text(s));
    return s.wide.data();
}

void ExitProcess(UINT exit_code)
{
    std::function<void(UINT)> hook;
    {
        auto& s = platform::command_line_state();
        std::lock_guard<std::mutex> guard(s.lock);
        // Copied so that the hook runs without the lock; a hook that asks for the command line or
        // replaces itself would otherwise deadlock.
        hook = s.exit_hook;
    }
    if (hook) {
        hook(exit_code);
        throw platform::testing::ProcessExit{exit_code};
    }
    // _Exit runs no destructors or atexit handlers and need not flush the C streams, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exit_code));
}
