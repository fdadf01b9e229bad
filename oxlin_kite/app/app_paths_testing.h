#pragma once
// Test hooks of the game's file names: every kept name forgotten, so that the next call computes it afresh.

namespace oxlin::kite::testing {

// Forgets the kept names and the publisher name.
void reset_app_paths();

} // namespace oxlin::kite::testing
