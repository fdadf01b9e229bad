/*
 * Passes the player's messages to one replaceable function and composes the text of its errors.
 * The function pointer is atomic, so it can be swapped while another thread logs.
 */
#include "video/theora/theora_support.h"

#include <atomic>
#include <iostream>

namespace {

void log_to_stdout(const std::string& text) { std::cout << text << std::endl; }

std::atomic<TheoraLogFunction> g_log_function{&log_to_stdout};

std::string short_file(const std::string& file)
{
    const std::size_t at = file.find("src");
    // Skips "src" and the separator: "lib/src/a.cpp" gives "a.cpp". The min keeps substr from
    // throwing when the path ends in "src".
    std::string kept = at == std::string::npos ? file : file.substr(std::min(file.size(), at + 4));
    if (kept.size() > 1000)
        kept.resize(1000);
    return kept;
}

} // namespace

void theora_log(const std::string& text) { g_log_function.load()(text); }

TheoraLogFunction set_theora_log_function(TheoraLogFunction function)
{
    // One exchange both installs and returns the previous function, so a caller can put it back
    // later.
    return g_log_function.exchange(function ? function : &log_to_stdout);
}

// The base class is built before the members, so its text is composed from the arguments.
_TheoraGenericException::_TheoraGenericException(const std::string& error_text, const std::string& type,
                                                 const std::string& file, int line)
    : std::runtime_error(compose(error_text, type, short_file(file), line)), mErrText(error_text),
      mFile(short_file(file)), mType(type), mLineNumber(line)
{
}

_TheoraGenericException::~_TheoraGenericException() = default;

std::string _TheoraGenericException::compose(const std::string& error_text, const std::string& type,
                                             const std::string& file, int line)
{
    std::string text = type;
    if (!type.empty())
        text += ": ";
    if (!file.empty())
        text += "[" + file + ":" + std::to_string(line) + "] - ";
    return text + error_text;
}

std::string _TheoraGenericException::full_text() const { return compose(mErrText, mType, mFile, mLineNumber); }
