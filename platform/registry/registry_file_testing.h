#pragma once
// Test hooks of the registry file.

#include <functional>

namespace platform::testing {

// Forgets the tree read earlier: the next registry call reads the file again (from the path of that moment).
void reload_registry();
// Called when half of the file's bytes are in its temporary (a test ends the process there to see what a killed
// write leaves); an empty function removes it.
void set_write_midway_hook(std::function<void()> hook);
// How many times the file was written by this process.
int registry_writes();

} // namespace platform::testing
