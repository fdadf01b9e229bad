#pragma once
// Test hooks of the crash dumps.
#include <functional>
#include <string>

namespace oxlin::testing {

// The dump-path setting and the name suffix.
void set_minidump_path(const std::string& path);
void set_minidump_suffix(const std::string& suffix);
// Run by the walking thread before it walks (a hook that blocks holds the walker).
void set_walk_hook(std::function<void()> hook);
// How long write_call_stack waits for the walker (5000 ms by default).
void set_walk_timeout_ms(int ms);

} // namespace oxlin::testing
