#pragma once
// Test hooks of shell open: the program that opens a file, so that a test sees what would be opened.
#include <optional>
#include <string>

namespace platform::testing {

// Replaces the program that ShellExecute starts with the file ("xdg-open"); std::nullopt restores it.
void set_shell_command(std::optional<std::string> program);

} // namespace platform::testing
