#pragma once
// Test hooks of the module names: the executable's module and path as a normal run cannot make them.
#include <optional>
#include <string>

namespace platform::testing {

// While set, GetModuleHandleA(nullptr) answers null, as when the executable's module cannot be obtained.
void set_module_unavailable(bool unavailable);
// Replaces the executable's path that GetModuleFileNameA/W report; std::nullopt returns to /proc/self/exe.
void set_module_file_name(std::optional<std::string> path);

} // namespace platform::testing
