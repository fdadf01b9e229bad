#pragma once
// Test hooks of the bouquet orders: the layout points, read once per run, forgotten.
namespace oxlin::brackenfold::testing {

// The next order arranged reads its layout points from the skin again.
void reset_bouquet_layout();

} // namespace oxlin::brackenfold::testing
