#pragma once
// Test hooks of the bug-loading overlay: whether it counts as open, and what opening it was given.
#include <set>
#include <string>

#include "game/screens/front/bug_loading_screen.h"

namespace oxlin::brackenfold::testing {

void set_bug_loading_active(bool active);
// The kinds of the last opening, and how often it was opened.
const std::set<std::string>& bug_loading_kinds();
int bug_loading_shows();

} // namespace oxlin::brackenfold::testing
