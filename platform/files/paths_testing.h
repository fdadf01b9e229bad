#pragma once
// Test hooks of the path unit: whether a desktop is there.
#include <optional>

namespace platform::testing {

// Forces headless() to an answer; std::nullopt returns to the environment's.
void set_headless(std::optional<bool> value);

} // namespace platform::testing
