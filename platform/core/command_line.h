#pragma once
// The command line of the process as Windows programs read it, and the end of the process.
//
// Linux hands a process its arguments one by one; Windows hands it one text that the program splits itself. The
// text is rebuilt from the arguments (from /proc/self/cmdline, so nothing has to be passed from main) with the
// quoting that splits back into the same arguments.
#include <string>
#include <vector>

namespace platform {

// One argument quoted for a Windows command line: left alone when it has no blank, tab or quote and is not
// empty; else enclosed in quotes, each quote preceded by a backslash and the backslashes before a quote (or
// before the closing quote) doubled.
std::string quote_command_line_argument(const std::string& argument);
// The arguments joined by single blanks, each quoted.
std::string join_command_line(const std::vector<std::string>& arguments);

} // namespace platform
