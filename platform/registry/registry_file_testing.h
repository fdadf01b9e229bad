#pragma once
// Test hooks of the registry file.

namespace platform::testing {

// Forgets the tree read earlier: the next registry call reads the file again (from the path of that moment).
void reload_registry();
// How many times the file was written by this process.
int registry_writes();

} // namespace platform::testing
