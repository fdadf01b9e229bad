#pragma once
// Test hooks of the player's notices.
namespace oxlin::kite::testing {

// Forgets which notices were shown, as a new run would.
void reset_player_notices();

} // namespace oxlin::kite::testing
