#pragma once
// Test hooks of water: forgets the price read from the items document, so a test's document is read again.
namespace oxlin::brackenfold::testing {

void reset_water_price();

} // namespace oxlin::brackenfold::testing
