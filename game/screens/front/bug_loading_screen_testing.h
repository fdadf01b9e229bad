#pragma once
// Test hooks of the bug-loading overlay: whether it counts as open, for the screens that wait on it.
#include <functional>
#include <string>

#include "game/screens/front/bug_loading_screen.h"

namespace oxlin::brackenfold::testing {

void set_bug_loading_active(bool active);
// Called with each kind before it is loaded (on the worker, or on the main thread without one); empty for none.
void set_before_bug_kind(std::function<void(const std::string& kind)> hook);

} // namespace oxlin::brackenfold::testing
