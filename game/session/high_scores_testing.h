#pragma once
// Test hooks of the high-score tables.
namespace oxlin::brackenfold::testing {

// Drops every table of the registry without saving it, as the end of the program does.
void reset_high_scores();

} // namespace oxlin::brackenfold::testing
