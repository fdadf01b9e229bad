#pragma once
// Test hooks of the bug-loading overlay: whether it counts as open, for the screens that wait on it.
#include "game/screens/front/bug_loading_screen.h"

namespace oxlin::brackenfold::testing {

void set_bug_loading_active(bool active);

} // namespace oxlin::brackenfold::testing
