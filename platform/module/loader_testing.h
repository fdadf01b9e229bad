#pragma once
// Test hooks of the library loader: switching a library off to reach the paths of a missing library, and
// counting the loads not yet freed.
#include <string>

namespace platform::testing {

// Switches a library on or off (all are on at first). LoadLibrary of a library that is off, like that of a
// name never registered, fails with ERROR_MOD_NOT_FOUND; handles already given out stay valid.
void set_library_enabled(const std::string& name, bool enabled);

// How many loads of a library are not yet freed.
int library_load_count(const std::string& name);

} // namespace platform::testing
