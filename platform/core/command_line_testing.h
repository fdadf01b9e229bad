#pragma once
// Test hooks of the command line and of ExitProcess.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace platform::testing {

// Replaces the process's own arguments (std::nullopt: back to them). GetCommandLineA/W answer the new text
// from the next call on.
void set_command_line_arguments(std::optional<std::vector<std::string>> arguments);
// Takes the command line text as it stands, for a line no argument list gives (an unterminated quote).
void set_command_line_text(std::optional<std::string> text);

// Thrown by ExitProcess while an exit hook is installed, after the hook has seen the code; the process goes on.
struct ProcessExit {
    UINT code;
};
// Installs a hook that sees the exit code of every ExitProcess (null removes it: the process really ends).
void set_exit_hook(std::function<void(UINT)> hook);

} // namespace platform::testing
