#pragma once
// Test hooks of the saved games: a call made while a save has written half of its body to the temporary file, so
// a test can end the process there and look at what a killed save leaves behind.
#include <functional>

namespace oxlin::brackenfold::testing {

// Replaces the hook; an empty function removes it.
void set_save_midway_hook(std::function<void()> hook);

} // namespace oxlin::brackenfold::testing
