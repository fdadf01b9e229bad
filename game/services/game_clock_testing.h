#pragma once
// Test hooks of the game's time: a test that runs no updates moves it by hand.
#include <cstdint>

namespace oxlin::brackenfold::testing {

void advance_game_time(std::uint64_t ms);

} // namespace oxlin::brackenfold::testing
